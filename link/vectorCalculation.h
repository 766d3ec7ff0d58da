#pragma once
// Orientation from accelerometer and magnetometer vectors. (Being built.)

class vecCalc {
public:
  vecCalc() = default;
};
