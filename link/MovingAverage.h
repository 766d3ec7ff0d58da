#pragma once
// A moving mean over the most recent rate pairs (and, unused by the
// program, over magnitudes). Empty slots hold NaN and take no part in a
// mean; a row without any value has the mean NaN.
#include <utility>
#include <vector>

namespace brightmote {

class Moving_Average {
public:
  // Window lengths of at least 1; the defaults come from the built-in
  // settings (10 and 20).
  explicit Moving_Average(int lengthPix = defaultLengthPix(), int lengthMag = defaultLengthMag());

  // (mean of row 0, mean of row 1) of historyPix, computed on every read.
  std::pair<double, double> XY() const;
  double X() const;
  double Y() const;
  // Drops the oldest pair and appends `value` as the newest.
  void add_pointPix(std::pair<double, double> value);

  // The magnitude half keeps one row and answers per row: one element
  // each (meanDev: one row of deviations).
  std::vector<double> magAvg() const;
  std::vector<std::vector<double>> meanDev() const;
  std::vector<double> magDef() const;
  void add_pointMag(double magnitude);

  std::vector<std::vector<double>> historyPix;  // 2 rows x lengthPix, oldest first
  std::vector<std::vector<double>> historyMag;  // 1 row x lengthMag, oldest first

  static int defaultLengthPix();
  static int defaultLengthMag();
};

}  // namespace brightmote
