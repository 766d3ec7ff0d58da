#pragma once
// build/brightmote run as a child process in a folder of our choosing,
// with its standard output and error collected as they come.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace brightmote::testsupport {

class ChildProgram {
public:
  // `launcher`, when given, is a command line that runs the program for
  // us (for instance one that drops to another user). `outLines`, when
  // not 0, is how many lines of standard output are read before its pipe
  // is closed, as `brightmote | head -<outLines>` would.
  explicit ChildProgram(const std::filesystem::path& workingDir, const std::string& launcher = "",
                        std::size_t outLines = 0);
  ~ChildProgram();  // kills the child if it still runs
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  std::string out() const;
  std::string err() const;
  // Waits until standard output holds `text`.
  bool waitForOut(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Waits until standard output holds `text` at least `count` times.
  bool waitForOutCount(const std::string& text, std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  pid_t pid() const { return pid_; }
  // Sends `signal` to the child.
  void signal(int signal);
  // Waits for the child to end; its exit status, or nothing on time-out.
  // A child ended by a signal shows as a shell shows it, 128 + the signal.
  std::optional<int> waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The signal that ended the child once waitExit has seen it end; 0 when
  // it exited by itself.
  int endedBy() const { return endedBy_; }

private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  int endedBy_ = 0;
  mutable std::mutex mutex_;
  std::string out_, err_;
  std::thread outReader_, errReader_;
};

}  // namespace brightmote::testsupport
