// A listening socket that can't accept for a while: with the process's
// descriptor table full, every accept fails at once. The connection thread
// must wait that out and serve the next device, and a close must still end
// it.
#include "tests/unit/link/connection/ConnectionFixture.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace brightmote::testsupport {
namespace {

using namespace std::chrono_literals;

constexpr const char* kShortage = "Cannot accept a connection now, retrying: [Errno 24] Too many open files";
constexpr const char* kBadFd = "eroor1:  [Errno 9] Bad file descriptor";

// Takes every free descriptor below a soft limit lowered to just above the
// highest one open, so that the next descriptor anyone asks for fails with
// EMFILE; gives them back, and the limit, when it goes.
class FullDescriptorTable {
public:
  FullDescriptorTable() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;  // the listing's own descriptor is free again
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO)) taken_.push_back(fd);
  }
  ~FullDescriptorTable() {
    for (const int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  FullDescriptorTable(const FullDescriptorTable&) = delete;
  FullDescriptorTable& operator=(const FullDescriptorTable&) = delete;

private:
  rlimit saved_{};
  std::vector<int> taken_;
};

// UBSan's vptr check opens a pipe to probe memory the first time it meets
// a pair of types; with no descriptor left that fails, and it reports a
// fault that isn't there. Its type cache is linked only where it runs.
extern "C" __attribute__((weak)) unsigned long __ubsan_vptr_type_cache[];

class AcceptErrors : public ConnectionTest {
protected:
  void SetUp() override {
    if (__ubsan_vptr_type_cache != nullptr) GTEST_SKIP() << "UBSan's vptr check needs free descriptors";
  }
};

TEST_F(AcceptErrors, AShortageOfDescriptorsIsSaidOnceAndWaitedOut) {
  {
    FullDescriptorTable full;
    startThread();
    ASSERT_TRUE(console.waitForLine(kShortage));
    std::this_thread::sleep_for(300ms);  // several retries, all failing
    console.settle();
    EXPECT_EQ(console.count(kShortage), 1);
    EXPECT_FALSE(window.t->finished());
  }
  devsim::Device device = connect();
  EXPECT_TRUE(console.waitForLine(checkingLine(device)));
  device.send(devsim::goodbyeFrame());
  EXPECT_TRUE(console.waitForLine("Connection Closed By Client"));
  EXPECT_EQ(console.count(kBadFd), 0);
}

TEST_F(AcceptErrors, ACloseDuringAShortageEndsTheThread) {
  FullDescriptorTable full;
  startThread();
  ASSERT_TRUE(console.waitForLine(kShortage));
  setup->endTask = true;
  window.soc->close();
  ASSERT_TRUE(threadEnded());
  EXPECT_TRUE(consoleInOrder({kShortage, kBadFd, "System Closed"}));
  EXPECT_EQ(window.quitCount(), 1);
}

}  // namespace
}  // namespace brightmote::testsupport
