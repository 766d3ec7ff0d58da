#include "tests/support/Terminal.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brightmote::testsupport {

namespace {

using namespace std::chrono_literals;

// Single quotes for the shell: nothing inside them is special but the quote.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

}  // namespace

Terminal::Terminal() {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) throw std::runtime_error("cannot become a child subreaper");
  // Everything the child needs is made before the fork: after it, only
  // what is safe in a child of a threaded process may run.
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view e(*entry);
    if (e.starts_with("PS1=") || e.starts_with("TERM=") || e.starts_with("HISTFILE=")) continue;
    env.emplace_back(e);
  }
  env.emplace_back("PS1=$ ");
  env.emplace_back("TERM=dumb");
  env.emplace_back("HISTFILE=/dev/null");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* const argv[] = {"bash", "--norc", "--noprofile", "-i", nullptr};
  sigset_t none;
  sigemptyset(&none);

  stop_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_ < 0) throw std::runtime_error("eventfd failed");
  shell_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
  if (shell_ < 0) {
    ::close(stop_);
    throw std::runtime_error("forkpty failed");
  }
  if (shell_ == 0) {
    // As a terminal window starts its shell: nothing held back, nothing ignored.
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int s : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE}) ::signal(s, SIG_DFL);
    ::execve("/bin/bash", const_cast<char* const*>(argv), envp.data());
    ::_exit(127);
  }
  ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
  reader_ = std::thread([this] { read(); });
}

Terminal::~Terminal() {
  close();
  if (shell_ > 0) ::waitpid(shell_, nullptr, 0);
}

void Terminal::read() {
  // Reads until the shell's side is gone or the window closes; the jobs
  // must never find the terminal full.
  pollfd ready[2] = {{terminal_, POLLIN, 0}, {stop_, POLLIN, 0}};
  char buffer[4096];
  for (;;) {
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready[1].revents != 0) return;
    const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;  // EIO: every process of the terminal's side has closed it
    }
    const std::lock_guard lock(mutex_);
    shown_.append(buffer, static_cast<std::size_t>(n));
  }
}

void Terminal::type(const std::string& line) {
  const std::string keys = line + "\r";
  for (std::size_t done = 0; done < keys.size();) {
    const ssize_t n = ::write(terminal_, keys.data() + done, keys.size() - done);
    if (n <= 0) throw std::runtime_error("cannot type on the terminal");
    done += static_cast<std::size_t>(n);
  }
}

std::string Terminal::shown() const {
  const std::lock_guard lock(mutex_);
  return shown_;
}

bool Terminal::waitForShown(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (shown().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

void Terminal::close() {
  if (terminal_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
  reader_.join();
  ::close(terminal_);
  ::close(stop_);
  terminal_ = -1;
  stop_ = -1;
}

std::string Terminal::jobLine(const std::filesystem::path& folder, const std::filesystem::path& program,
                              const std::filesystem::path& pidFile, const std::string& launcher) {
  return "cd " + quoted(folder.string()) + " && " + (launcher.empty() ? "" : launcher + " ") + "sh -c 'echo $$ > \"$0\" && exec \"$1\"' " +
         quoted(pidFile.string()) + " " + quoted(program.string());
}

std::unique_ptr<Job> waitForJob(const std::filesystem::path& pidFile, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::ifstream in(pidFile);
    // A whole line: the job may still be writing it.
    std::string line;
    if (std::getline(in, line) && !in.eof()) {
      const long pid = std::strtol(line.c_str(), nullptr, 10);
      if (pid > 0) return std::make_unique<Job>(static_cast<pid_t>(pid));
    }
    if (std::chrono::steady_clock::now() > end) return nullptr;
    std::this_thread::sleep_for(20ms);
  }
}

Job::~Job() {
  if (status_) return;
  ::kill(pid_, SIGKILL);
  try {
    waitForEnd(5s);
  } catch (const std::runtime_error&) {
    // Its shell reaped it: gone all the same.
  }
}

std::optional<int> Job::waitForEnd(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      endedBy_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // Not ours yet: its shell still lives. Gone without being ours: its
    // shell reaped it, and how it ended can't be known any more.
    if (got < 0 && errno == ECHILD && ::kill(pid_, 0) != 0 && errno == ESRCH) {
      throw std::runtime_error("process " + std::to_string(pid_) + " was reaped by its shell");
    }
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace brightmote::testsupport
