#pragma once
// A recording stand-in for a program the controller runs: a small script
// in a scratch folder that appends each argument it was given, one per
// line, to a log, prints "<name> ran" and exits with status 1. While the
// object lives, PATH is that folder alone, so the script uses shell
// built-ins only.
#include "tests/support/ScratchDir.h"

#include <string>
#include <vector>

namespace brightmote::testsupport {

// PATH is set to `value` until the object goes away.
class ScopedPath {
public:
  explicit ScopedPath(const std::string& value);
  ~ScopedPath();
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

private:
  std::string saved_;
  bool had_ = false;
};

class RecordingStandIn {
public:
  explicit RecordingStandIn(const std::string& name);
  RecordingStandIn(const RecordingStandIn&) = delete;
  RecordingStandIn& operator=(const RecordingStandIn&) = delete;

  // The arguments of every run so far, in order, each run starting with
  // the name of the program that ran.
  std::vector<std::vector<std::string>> runs() const;
  std::string folder() const { return dir_.path().string(); }

private:
  ScratchDir dir_;
  ScopedPath path_;
};

}  // namespace brightmote::testsupport
