#include "link/vectorCalculation.h"

#include <cmath>
#include <stdexcept>

namespace brightmote {

namespace {

vecCalc::Cross cross(const Vector3& u, const Vector3& v) {
  return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

Vector3 asVector(const vecCalc::Cross& c) { return {c[0], c[1], c[2]}; }

// C++ division never raises; these are the divisions whose zero
// denominator must end the computation rather than yield inf or NaN.
double checkedDivide(double numerator, double denominator) {
  // Negative zero compares equal and throws too; a NaN denominator passes through into the result.
  if (denominator == 0) throw std::domain_error("float division by zero");
  return numerator / denominator;
}

double offsetOf(const std::map<std::string, double>& offsets, const std::string& name, const char* table) {
  const auto it = offsets.find(name);
  if (it == offsets.end()) {
    throw std::out_of_range(std::string("no ") + table + " entry for the role '" + name + "'");
  }
  return it->second;
}

}  // namespace

double _Vmag(std::span<const double> V) {
  double sum = 0;
  for (const double v : V) sum += v * v;
  return std::sqrt(sum);
}

double _Vmag(std::initializer_list<double> V) { return _Vmag(std::span<const double>(V.begin(), V.size())); }

const Vector3& vecCalc::requireAcc() const {
  if (!acc) throw std::logic_error("vecCalc has no accelerometer vector");
  return *acc;
}

const Vector3& vecCalc::requireMag() const {
  if (!mag) throw std::logic_error("vecCalc has no magnetometer vector");
  return *mag;
}

vecCalc::Cross vecCalc::_VecEast() const { return cross(requireAcc(), requireMag()); }

vecCalc::Cross vecCalc::_VecNorth() const { return cross(asVector(_VecEast()), requireAcc()); }

double vecCalc::downComponent(double component) const {
  const Vector3& a = requireAcc();
  return checkedDivide(-component, _Vmag({a.x, a.y, a.z}));
}

Vector3 vecCalc::Dirx() const {
  const Cross e = _VecEast();
  const Cross n = _VecNorth();
  return {e[0] / _Vmag(e), n[0] / _Vmag(n), downComponent(requireAcc().x)};
}

// Collects the y components of unit East, unit North and the negated unit acc. With acc (0, 0, 1)
// and mag (0, 1, 0), East is (-1, 0, 0) and North (0, 1, 0), so the result is {0, 1, 0} and the
// heading pi/2.
Vector3 vecCalc::Diry() const {
  const Cross e = _VecEast();
  const Cross n = _VecNorth();
  return {e[1] / _Vmag(e), n[1] / _Vmag(n), downComponent(requireAcc().y)};
}

// When acc lies along the y axis, d.x and d.y are both zero and the division throws.
double vecCalc::pitch() const {
  const Vector3 d = Diry();
  return std::atan(checkedDivide(d.z, _Vmag({d.y, d.x})));
}

double vecCalc::heading() const {
  const Vector3 d = Diry();
  return std::atan2(d.y, d.x);
}

std::array<double, 2> vecCalc::headNpitch(const Vector3& a, const Vector3& m, const std::string& name,
                                          const defData& defD) {
  acc = a;
  mag = m;
  const double head = heading();
  // k only cancels the offsets: both lookups still run, so a role without an entry throws even
  // while Centre is true.
  const int k = defD.Centre ? 0 : 1;
  const double headOut = head - k * offsetOf(defD.CalbOffHead, name, "CalbOffHead");
  const double p = pitch() - k * offsetOf(defD.CalboffPitch, name, "CalboffPitch");
  return {headOut, p};
}

}  // namespace brightmote
