#pragma once
// Captures the process's standard output for the life of the object, so a
// test can read back the console lines the program writes (they go to
// file descriptor 1 directly). When the test has failed, everything
// captured is written back to the real output at the end, so the lines
// show next to the failure.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brightmote::testsupport {

class ConsoleCapture {
public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // The whole lines written so far. The status refresh writes "None"
  // without a line end many times a second; such a run at the start of a
  // line is taken off, so the line reads as its writer wrote it.
  std::vector<std::string> lines() const;
  // How many whole lines equal `line`.
  int count(const std::string& line) const;
  // Everything written so far, byte for byte, line ends and "None"s
  // included (the line being written too). Settles first.
  std::string text() const;
  // Waits until `done(lines())` holds, re-checking after every write.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Waits until everything written before this call has been read back,
  // so that counts taken next see it.
  void settle() const;
  // Waits until at least `times` lines equal `line`.
  bool waitForLine(const std::string& line, int times = 1,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
  void readLoop();

  int savedStdout_ = -1;
  int readEnd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;  // whole lines, as lines() gives them
  std::vector<std::string> marks_;  // settle()'s lines, kept apart
  std::string written_;             // the whole lines as written, for text()
  std::string partial_;             // the line being written
  mutable std::atomic<int> markCount_{0};
};

}  // namespace brightmote::testsupport
