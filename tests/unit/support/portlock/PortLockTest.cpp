// The lock that keeps the test programs of every checkout off port 9999 at
// the same time: holders take turns, and a lock file that one user made
// never stops another user's run.
#include "tests/support/ForkedChild.h"
#include "tests/support/PortLock.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace brightmote::testsupport {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

// Whether someone holds the lock on `path`: a lock through a descriptor of
// our own would have to wait (flock locks of two opens of one file exclude
// each other, in one process too).
bool lockHeld(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

TEST(PortLock, HoldersOfOneFileTakeTurns) {
  const ScratchDir dir;
  const fs::path file = dir / "port.lock";
  std::optional<PortLock> first(std::in_place, file.string());
  EXPECT_TRUE(lockHeld(file));

  std::atomic<bool> secondHolds{false};
  std::thread next([&] {
    const PortLock second(file.string());
    secondHolds = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(secondHolds) << "a second holder got in";
  first.reset();  // closing lets the next in
  next.join();
  EXPECT_TRUE(secondHolds);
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
  const bool root = ::geteuid() == 0;
  // Root may write anything: for root the other user is nobody.
  fs::permissions(file, root ? fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read
                             : fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const std::string got = runForked(
      [&] {
        const PortLock lock(file.string());
        return std::string(lockHeld(file) ? "held" : "not held");
      },
      [&] {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
          throw std::runtime_error("cannot become nobody");
        }
      });
  EXPECT_EQ(got, "held") << "a read-only descriptor locks as well";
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
