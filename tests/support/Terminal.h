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
#include <memory>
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

// A job's process, which this test process may reap: its child, or one
// left to it by an ended shell. Killed and reaped when it goes while it
// still runs, so that no failed test leaves a program behind.
class Job {
public:
  explicit Job(pid_t pid) : pid_(pid) {}
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  pid_t pid() const { return pid_; }
  // Its exit status once it has ended, or 128 + the signal that killed
  // it; nothing when it still runs after `timeout`.
  std::optional<int> waitForEnd(std::chrono::milliseconds timeout);
  // The signal that ended it once waitForEnd has seen it end; 0 for an exit.
  int endedBy() const { return endedBy_; }

private:
  pid_t pid_;
  std::optional<int> status_;
  int endedBy_ = 0;
};

// The job whose process id is in `pidFile`, once it has written it.
std::unique_ptr<Job> waitForJob(const std::filesystem::path& pidFile,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace brightmote::testsupport
