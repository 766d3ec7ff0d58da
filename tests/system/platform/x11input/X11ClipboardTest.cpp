// The clipboard owner when its thread is stalled past the caller's time
// limit: the late answer belongs to the call that gave up on it, not to
// the next one, whose paste would otherwise get the older text; and the
// text given up on is never served late.
#include "tests/support/Xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) would break the headers above.
#include "platform/X11Clipboard.h"
#include "tests/support/Observer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace brightmote {
namespace {

using namespace std::chrono_literals;

// Holds the owner thread before it serves its first request until
// release(); before the second, waits a while for the caller to come back
// and notes whether it did.
class StalledOwner {
public:
  void beforeServing() {
    std::unique_lock lock(mutex_);
    ++served_;
    changed_.notify_all();
    if (served_ == 1) {
      changed_.wait(lock, [&] { return released_; });
    } else if (served_ == 2) {
      callerBackEarly_ = changed_.wait_for(lock, 500ms, [&] { return callerBack_; });
    }
  }
  void waitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return served_ >= 1; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  void callerBack() {
    std::lock_guard lock(mutex_);
    callerBack_ = true;
    changed_.notify_all();
  }
  bool callerBackEarly() {
    std::lock_guard lock(mutex_);
    return callerBackEarly_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int served_ = 0;
  bool released_ = false;
  bool callerBack_ = false;
  bool callerBackEarly_ = false;
};

// Asks for "old" while the owner thread is stalled, until the call gives up.
void giveUpOn(platform::x11::Clipboard& clipboard, StalledOwner& owner) {
  try {
    clipboard.setText("old");
    ADD_FAILURE() << "a stalled owner thread gave no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), testing::StartsWith("Error calling OpenClipboard ("));
  }
  owner.waitUntilHeld();
}

TEST(X11ClipboardTest, LateAnswerIsNotTakenForTheNextRequest) {
  testsupport::sharedDisplay();
  StalledOwner owner;
  platform::x11::Clipboard clipboard([&owner] { owner.beforeServing(); });

  giveUpOn(clipboard, owner);

  // The next request goes out while the first one is still being served;
  // the stall then ends and "old" is answered, late.
  std::thread unstall([&owner] {
    std::this_thread::sleep_for(100ms);
    owner.release();
  });
  clipboard.setText("new");
  owner.callerBack();
  unstall.join();
  EXPECT_FALSE(owner.callerBackEarly()) << "the call returned before its own text was served";
  EXPECT_EQ(testsupport::convertClipboard("UTF8_STRING"), "new");
}

TEST(X11ClipboardTest, TextGivenUpOnIsNeverServedLate) {
  testsupport::sharedDisplay();
  StalledOwner owner;
  platform::x11::Clipboard clipboard([&owner] { owner.beforeServing(); });
  giveUpOn(clipboard, owner);

  // Meanwhile the user copies something in another program.
  const platform::x11::DisplayPtr user = platform::x11::openDisplay("the user's program");
  const Window window = XCreateSimpleWindow(user.get(), DefaultRootWindow(user.get()), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboardAtom = XInternAtom(user.get(), "CLIPBOARD", False);
  XSetSelectionOwner(user.get(), clipboardAtom, window, CurrentTime);
  XSync(user.get(), False);

  owner.release();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(XGetSelectionOwner(user.get(), clipboardAtom), window)
      << "the old device text took the clipboard from what the user copied";
}

}  // namespace
}  // namespace brightmote
