#pragma once
// An interactive bash on a pseudo-terminal of its own, as a terminal
// window runs it: the test types lines to the shell, reads back what the
// shell and its jobs print there, and closes the window, which hangs the
// terminal up (the shell gets SIGHUP, passes it on to its jobs and ends;
// the kernel then sends it to the foreground job once more).
//
// Processes that the ended shell leaves behind become children of the
// test process (a child subreaper from the first terminal on), so a test
// can wait for them and learn how they ended.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace brightmote::testsupport {

class Terminal {
public:
  // Starts `bash --norc --noprofile -i` on a new terminal, with this
  // process's environment. Throws std::runtime_error when it can't.
  Terminal();
  // Closes the terminal if it is still open and waits for the shell.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Types `line` and Return.
  void type(const std::string& line);
  // Everything the terminal has shown so far.
  std::string shown() const;
  bool waitForShown(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Closes the window: the terminal's other side goes away.
  void close();

  // A command line that runs `program` in `folder` as the shell's job,
  // through `launcher` when one is given ("nohup"), its process id written
  // to the file `pidFile` first (the program keeps the id: the line execs
  // it).
  static std::string jobLine(const std::filesystem::path& folder, const std::filesystem::path& program,
                             const std::filesystem::path& pidFile, const std::string& launcher = "");

private:
  void read();

  pid_t shell_ = -1;
  int terminal_ = -1;  // our side
  int stop_ = -1;      // an eventfd that ends the reader
  mutable std::mutex mutex_;
  std::string shown_;
  std::thread reader_;
};

// The process id in `pidFile` once a job has written it.
std::optional<pid_t> waitForPidFile(const std::filesystem::path& pidFile,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20));

// How a process this test process may reap (its child, or one left to it
// by an ended shell) ended: its exit status, or 128 + the signal that
// killed it, with that signal in `endedBy` (0 for an exit). Nothing when
// it is still running after `timeout`.
std::optional<int> waitForEnd(pid_t pid, std::chrono::milliseconds timeout, int* endedBy = nullptr);

}  // namespace brightmote::testsupport
