#pragma once
// Orientation from an accelerometer vector `acc` and a magnetometer vector
// `mag`: East and North by cross products, direction records, pitch and
// heading in radians, and heading and pitch less a role's calibration
// offsets. Nothing is cached; every read recomputes from acc and mag.
//
// Errors: reading anything before both vectors are set throws
// std::logic_error; a zero |acc| and the pitch quotient's zero denominator
// throw std::domain_error ("float division by zero"); a role without an
// offset throws std::out_of_range. Divisions by a zero |E| or |N| follow
// IEEE and give NaN.
#include "link/allDefData.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

namespace brightmote {

struct Vector3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// The length of a sequence of numbers, squares added in element order
// from zero; 0 for an empty sequence.
double _Vmag(std::span<const double> V);
double _Vmag(std::initializer_list<double> V);

class vecCalc {
public:
  using Cross = std::array<double, 3>;  // x, y, z at 0, 1, 2

  vecCalc() = default;

  Cross _VecEast() const;   // acc x mag
  Cross _VecNorth() const;  // East x acc
  Vector3 Dirx() const;
  Vector3 Diry() const;
  double pitch() const;    // one-argument arctangent of Diry.z / |(Diry.y, Diry.x)|
  double heading() const;  // atan2(Diry.y, Diry.x)

  // Stores a and m, then returns {heading, pitch} less the offsets of
  // `name` (none subtracted while defD.Centre is true).
  std::array<double, 2> headNpitch(const Vector3& a, const Vector3& m, const std::string& name,
                                   const defData& defD);

  std::optional<Vector3> acc;
  std::optional<Vector3> mag;

private:
  const Vector3& requireAcc() const;
  const Vector3& requireMag() const;
  // acc.<axis> negated over |acc|; a zero |acc| is an error.
  double downComponent(double component) const;
};

}  // namespace brightmote
