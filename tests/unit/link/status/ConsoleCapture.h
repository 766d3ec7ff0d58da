#pragma once
// Captures what the program writes to standard output while it lives, by
// pointing file descriptor 1 at a scratch file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace brightmote::statustest {

class ConsoleCapture {
public:
  ConsoleCapture() : path_("console-" + std::to_string(::getpid()) + ".txt") {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    std::FILE* file = std::fopen(path_.c_str(), "w");
    if (saved_ < 0 || !file) throw std::runtime_error("cannot capture the console");
    ::dup2(::fileno(file), STDOUT_FILENO);
    std::fclose(file);
  }
  ~ConsoleCapture() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    std::remove(path_.c_str());
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything written so far.
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

private:
  std::string path_;
  int saved_ = -1;
};

}  // namespace brightmote::statustest
