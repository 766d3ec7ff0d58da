#pragma once
// Calibration ranges in "database.txt". (Being built.)
#include <string>

class dataBase {
public:
  explicit dataBase(std::string roleName) : name(std::move(roleName)) {}
  std::string name;
};
