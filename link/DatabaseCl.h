#pragma once
// Calibration ranges for three axes, one line per role in "database.txt"
// in the working directory: line 1 for "master", line 2 for "slave". A
// store reads its role's line once, at construction, creating the file with
// default ranges when it is missing, and derives an offset and a scale for
// each axis. Every failure throws std::runtime_error with a message that
// names the cause; the store catches nothing.
#include <string>
#include <vector>

namespace brightmote {

class dataBase {
public:
  static constexpr const char* FILE_NAME = "database.txt";
  static constexpr const char* DEFAULT_LINE = "-150 150 -150 150 -150 150";

  explicit dataBase(std::string name);

  // The role's numbers in file order, read afresh on every call; creates
  // the file with the default line twice when it is missing. Roles other
  // than "master" and "slave" get the default numbers (the file is still
  // read or created).
  std::vector<double> getdatabasevalue() const;
  // Sets dataB from one read and derives the offsets and scales.
  void updateCaldata();
  // Rewrites the role's line from the first six values of `lData`, each
  // rounded to two decimals. Leaves the store's fields as they are. The
  // file keeps at most two lines; a role line the file doesn't have is an
  // error and leaves the file unchanged.
  void updateDatabase(const std::vector<double>& lData) const;

  std::string name;
  std::vector<double> dataB;
  double offsetX = 0;
  double offsetY = 0;
  double offsetZ = 0;
  double scalX = 0;
  double scalY = 0;
  double scalZ = 0;
};

}  // namespace brightmote
