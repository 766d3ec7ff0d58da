#include "link/MovingAverage.h"

#include "link/allDefData.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace brightmote {

namespace {

constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

double nanMean(const std::vector<double>& row) {
  double sum = 0;
  int count = 0;
  for (const double v : row) {
    // A NaN that was added as a value is skipped just like an empty slot.
    if (std::isnan(v)) continue;
    sum += v;
    ++count;
  }
  return count == 0 ? kEmpty : sum / count;
}

// The length never changes: {1, 2, 3} with 4 becomes {2, 3, 4}. back() needs a non-empty row,
// which checkedLength ensures at construction.
void shiftIn(std::vector<double>& row, double value) {
  for (std::size_t i = 0; i + 1 < row.size(); ++i) row[i] = row[i + 1];
  row.back() = value;
}

// Tested while still signed, because -1 would convert to an enormous size.
std::size_t checkedLength(int length) {
  if (length < 1) throw std::invalid_argument("a moving mean needs at least one slot");
  return static_cast<std::size_t>(length);
}

}  // namespace

// The defaults are taken once, from two settings records, and fixed after.
int Moving_Average::defaultLengthPix() {
  static const int length = defData().defPixl;
  return length;
}

int Moving_Average::defaultLengthMag() {
  static const int length = defData().defMagl;
  return length;
}

Moving_Average::Moving_Average(int lengthPix, int lengthMag)
    : historyPix(2, std::vector<double>(checkedLength(lengthPix), kEmpty)),
      historyMag(1, std::vector<double>(checkedLength(lengthMag), kEmpty)) {}

std::pair<double, double> Moving_Average::XY() const {
  return {nanMean(historyPix[0]), nanMean(historyPix[1])};
}

double Moving_Average::X() const { return XY().first; }
double Moving_Average::Y() const { return XY().second; }

void Moving_Average::add_pointPix(std::pair<double, double> value) {
  shiftIn(historyPix[0], value.first);
  shiftIn(historyPix[1], value.second);
}

std::vector<double> Moving_Average::magAvg() const { return {nanMean(historyMag[0])}; }

std::vector<std::vector<double>> Moving_Average::meanDev() const {
  const double mean = magAvg()[0];
  std::vector<double> row;
  row.reserve(historyMag[0].size());
  // Empty slots stay NaN here, so they drop out of the mean of the deviations too.
  for (const double v : historyMag[0]) row.push_back(std::fabs(v - mean));
  return {row};
}

// Magnitudes 10 and 20 have the mean 15 and each lies 5 away from it, which gives about 33.3.
std::vector<double> Moving_Average::magDef() const {
  const double deviation = nanMean(meanDev()[0]);
  // The quotient first, then the percentage: 100 * (5 / 15), not 500 / 15.
  return {100 * (deviation / magAvg()[0])};
}

void Moving_Average::add_pointMag(double magnitude) { shiftIn(historyMag[0], magnitude); }

}  // namespace brightmote
