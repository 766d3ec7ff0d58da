#include "tests/support/ChildProgram.h"

#include "tests/support/Checkout.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brightmote::testsupport {

namespace {

std::string programPath() { return (buildDir() / "brightmote").string(); }

}  // namespace

ChildProgram::ChildProgram(const std::filesystem::path& workingDir, const std::string& launcher,
                           std::size_t outLines) {
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string program = programPath();
  // posix_spawn has no portable chdir action, so the child starts through a
  // tiny shell line; the program itself gets no argument.
  const std::string command = "cd \"$0\" && exec " + launcher + " \"$1\"";
  std::vector<std::string> args = {"/bin/sh", "-c", command, workingDir.string(), program};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  const int rc = ::posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) throw std::runtime_error("cannot start the program");
  // Reads until the pipe ends or `lines` lines are in (0: no limit).
  const auto reader = [this](int fd, std::string ChildProgram::*into, std::size_t lines) {
    char buffer[4096];
    ssize_t n;
    std::size_t seen = 0;
    bool enough = false;
    while (!enough && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
      std::string_view chunk(buffer, static_cast<std::size_t>(n));
      for (std::size_t i = 0; lines != 0 && i < chunk.size(); ++i) {
        if (chunk[i] == '\n' && ++seen == lines) {
          chunk = chunk.substr(0, i + 1);
          enough = true;
          break;
        }
      }
      std::lock_guard lock(mutex_);
      (this->*into).append(chunk);
    }
    ::close(fd);
  };
  outReader_ = std::thread(reader, outPipe[0], &ChildProgram::out_, outLines);
  errReader_ = std::thread(reader, errPipe[0], &ChildProgram::err_, std::size_t{0});
}

ChildProgram::~ChildProgram() {
  if (!status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
}

std::string ChildProgram::out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string ChildProgram::err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool ChildProgram::waitForOut(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (out().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool ChildProgram::waitForOutCount(const std::string& text, std::size_t count,
                                   std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string now = out();
    std::size_t seen = 0;
    // Matches do not overlap, as the search resumes after the whole match: "aa" is counted twice
    // in "aaaa". The text must not be empty.
    for (auto at = now.find(text); at != std::string::npos; at = now.find(text, at + text.size())) ++seen;
    if (seen >= count) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ChildProgram::signal(int signal) {
  // Until waitpid has reaped the child its pid cannot be reused, so an empty status_ means the
  // signal cannot reach a stranger.
  if (!status_) ::kill(pid_, signal);
}

std::optional<int> ChildProgram::waitExit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  const auto end = std::chrono::steady_clock::now() + timeout;
  // Looks at least once, so that a timeout of 0 asks whether it has ended.
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      endedBy_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // The readers end once the child's pipes close, so all output is in.
      outReader_.join();
      errReader_.join();
      return status_;
    }
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace brightmote::testsupport
