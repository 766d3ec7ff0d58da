/*
 * Builds an executable shell script that logs its calls, then turns that log back into argument
 * lists. The constructor writes the script into the folder that path_ has already made the whole
 * of PATH, and runs() reads the log from the start on each call, so it can be called between runs.
 */
#include "tests/support/StandIn.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brightmote::testsupport {

RecordingStandIn::RecordingStandIn(const std::string& name) : path_(dir_.path().string()) {
  const auto script = dir_ / name;
  {
    std::ofstream out(script);
    // Each run is a block of "<arg>" lines closed by "--".
    out << "#!/bin/sh\n"
        << "log='" << (dir_ / "runs.log").string() << "'\n"
        << "printf '<%s>\\n' \"${0##*/}\" \"$@\" >> \"$log\"\n"
        << "echo -- >> \"$log\"\n"
        << "echo '" << name << " ran'\n"
        << "exit 1\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::vector<std::vector<std::string>> RecordingStandIn::runs() const {
  std::vector<std::vector<std::string>> runs;
  std::ifstream in(dir_ / "runs.log");
  std::vector<std::string> current;
  for (std::string line; std::getline(in, line);) {
    // An argument "--" is logged as "<-->", so it can't end a run early.
    if (line == "--") {
      runs.push_back(current);
      current.clear();
    } else if (line.size() >= 2 && line.front() == '<' && line.back() == '>') {
      // "<>" gives an empty argument.
      current.push_back(line.substr(1, line.size() - 2));
    }
  }
  return runs;
}

ScopedPath::ScopedPath(const std::string& value) {
  if (const char* path = std::getenv("PATH")) saved_ = path, had_ = true;
  ::setenv("PATH", value.c_str(), 1);
}

ScopedPath::~ScopedPath() {
  if (had_) {
    ::setenv("PATH", saved_.c_str(), 1);
  } else {
    ::unsetenv("PATH");
  }
}

}  // namespace brightmote::testsupport
