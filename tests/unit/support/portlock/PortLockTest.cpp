// The lock that keeps the test programs of every checkout off port 9999 at
// the same time: holders take turns, and a lock file that one user made
// never stops another user's run.
#include "tests/support/PortLock.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <thread>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brightmote::testsupport {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

// Whether some process holds the lock on `path`: a lock on a descriptor of
// our own would have to wait.
bool lockHeld(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// A PortLock taken by a child process, as `user` when one is given; the
// child holds it until release().
class ChildHolder {
public:
  ChildHolder(const fs::path& path, std::optional<uid_t> user) {
    int up[2], down[2];  // child to us: "held"; us to child: closed for "let go"
    if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only the pipe ends stay open: an inherited copy of a descriptor
      // of the parent's lock would hold that lock on in here.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != up[1] && fd != down[0]) ::close(fd);
      }
      if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) ::_exit(2);
      try {
        const PortLock lock(path.string());
        const char held = 'h';
        if (::write(up[1], &held, 1) != 1) ::_exit(4);
        char ignored = 0;
        while (::read(down[0], &ignored, 1) > 0) {
        }
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    fromChild_ = up[0];
    toChild_ = down[1];
  }
  ~ChildHolder() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    release();
    ::close(fromChild_);
  }
  ChildHolder(const ChildHolder&) = delete;
  ChildHolder& operator=(const ChildHolder&) = delete;

  // Whether the child says it holds the lock within `timeout`.
  bool holdsWithin(std::chrono::milliseconds timeout) {
    pollfd ready{fromChild_, POLLIN, 0};
    char held = 0;
    return ::poll(&ready, 1, static_cast<int>(timeout.count())) == 1 && ::read(fromChild_, &held, 1) == 1;
  }
  // Lets go of the lock; the child's exit status (0 when it held the lock,
  // 3 when PortLock threw, -1 when it was still waiting for the lock 30 s
  // on and had to be killed).
  int release() {
    if (pid_ <= 0) return status_;
    ::close(toChild_);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

private:
  pid_t pid_ = -1;
  int fromChild_ = -1, toChild_ = -1;
  int status_ = -1;
};

TEST(PortLock, HoldersOfOneFileTakeTurns) {
  const ScratchDir dir;
  const fs::path file = dir / "port.lock";
  std::optional<ChildHolder> next;
  {
    const PortLock first(file.string());
    EXPECT_TRUE(lockHeld(file));
    next.emplace(file, std::nullopt);
    EXPECT_FALSE(next->holdsWithin(200ms)) << "a second holder got in";
  }
  EXPECT_TRUE(next->holdsWithin(30s)) << "closing the first lets the next in";
  EXPECT_TRUE(lockHeld(file));
  EXPECT_EQ(next->release(), 0);
  EXPECT_FALSE(lockHeld(file));
}

// One user's run leaves a file that another may only read, as a run with
// sudo does (root's umask, root's file): the other still gets the lock,
// and it still keeps everyone else out.
TEST(PortLock, FileThatWeMayOnlyReadStillGivesTheLock) {
  const ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
  const fs::path file = dir / "port.lock";
  std::ofstream{file};
  std::optional<uid_t> user;
  if (::geteuid() == 0) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    user = kNobody;  // root may write anything: the other user is nobody
  } else {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  ChildHolder holder(file, user);
  EXPECT_TRUE(holder.holdsWithin(30s));
  EXPECT_TRUE(lockHeld(file)) << "a read-only descriptor locks as well";
  EXPECT_EQ(holder.release(), 0);
}

TEST(PortLock, NewFileIsOpenToEveryUserWhateverTheUmask) {
  const ScratchDir dir;
  const fs::path file = dir / "port.lock";
  const mode_t saved = ::umask(077);
  {
    const PortLock lock(file.string());
  }
  ::umask(saved);
  const fs::perms readWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
  const fs::perms made = fs::status(file).permissions() & fs::perms::all;
  EXPECT_EQ(made, readWrite) << "mode " << std::oct << static_cast<unsigned>(made);
}

}  // namespace
}  // namespace brightmote::testsupport
