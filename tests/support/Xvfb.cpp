#include "tests/support/Xvfb.h"

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brightmote::testsupport {

XvfbServer::XvfbServer(int width, int height) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  // The child inherits the write end under the same descriptor number, so that number can be
  // passed as the -displayfd argument. A close-on-exec pipe would break this.
  const std::string fd = std::to_string(pipeFds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen,
                                   "-noreset", "-nolisten", "tcp"};
  // Points into the strings of `args`, which therefore must stay unchanged until the spawn call is
  // over.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // Not the test's output either: a server left behind by a test program
  // that crashed would otherwise hold CTest's output pipe open for ever.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("cannot start Xvfb");
  }
  // Xvfb writes the number and a newline, so "7\n" becomes ":7". With the parent's write end
  // closed, a server that dies early ends the read with an empty number instead of a hang.
  std::string number;
  char c;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(pipeFds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not report its display");
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    // A stopped server would hold SIGTERM pending and the wait for ever.
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

const std::string& sharedDisplay() {
  // Lives until the test program exits; its destructor then stops Xvfb.
  static const std::unique_ptr<XvfbServer> server = [] {
    auto s = std::make_unique<XvfbServer>();
    ::setenv("DISPLAY", s->display().c_str(), 1);
    return s;
  }();
  return server->display();
}

}  // namespace brightmote::testsupport
