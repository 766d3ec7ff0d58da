#pragma once
// Runs a shell command line to its end, as a developer runs a tool from
// the terminal, and keeps what it wrote to standard output.
#include <string>

namespace brightmote::testsupport {

struct CommandRun {
  int status = -1;  // exit status; -1 when it didn't exit normally or didn't start
  std::string output;
};

CommandRun runCommand(const std::string& commandLine);

}  // namespace brightmote::testsupport
