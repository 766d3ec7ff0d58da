// The clipboard owner when its thread is stalled past the caller's time
// limit: the late answer belongs to the call that gave up on it, not to
// the next one, whose paste would otherwise get the older text; the text
// given up on is never served late; and the owner thread still ends when
// it is asked to while it was busy.
#include "tests/support/Xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) would break the headers above.
#include "platform/X11Clipboard.h"
#include "tests/support/Observer.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace brightmote {
namespace {

using namespace std::chrono_literals;

// Holds the owner thread before it serves request number `stalled` until
// release(); before the next one, waits a while for the caller to come
// back and notes whether it did.
class StalledOwner {
public:
  explicit StalledOwner(int stalled = 1) : stalled_(stalled) {}
  void beforeServing() {
    std::unique_lock lock(mutex_);
    ++served_;
    changed_.notify_all();
    if (served_ == stalled_) {
      changed_.wait(lock, [&] { return released_; });
    } else if (served_ == stalled_ + 1) {
      callerBackEarly_ = changed_.wait_for(lock, 500ms, [&] { return callerBack_; });
    }
  }
  void waitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return served_ >= stalled_; });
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
  const int stalled_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int served_ = 0;
  bool released_ = false;
  bool callerBack_ = false;
  bool callerBackEarly_ = false;
};

TEST(X11ClipboardTest, LateAnswerIsNotTakenForTheNextRequest) {
  testsupport::sharedDisplay();
  StalledOwner owner;
  platform::x11::Clipboard clipboard([&owner] { owner.beforeServing(); });

  try {
    clipboard.setText("old");
    ADD_FAILURE() << "a stalled owner thread gave no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), testing::StartsWith("Error calling OpenClipboard ("));
  }
  owner.waitUntilHeld();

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

// Asks for "old" while the owner thread is stalled, until the call gives up.
void giveUpOn(platform::x11::Clipboard& clipboard, StalledOwner& owner) {
  EXPECT_THROW(clipboard.setText("old"), std::runtime_error);
  owner.waitUntilHeld();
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

TEST(X11ClipboardTest, OwnerThreadEndsWhenStoppedWhileItRetries) {
  testsupport::sharedDisplay();
  // Left behind if the owner thread never ends: the test then fails
  // instead of hanging.
  auto owner = std::make_shared<StalledOwner>(2);
  auto* clipboard = new platform::x11::Clipboard([owner] { owner->beforeServing(); });
  clipboard->setText("first");

  // Without its window the owner thread can't take the clipboard again:
  // every later request retries until its time limit.
  const platform::x11::DisplayPtr other = platform::x11::openDisplay("another program");
  const Window ours = XGetSelectionOwner(other.get(), XInternAtom(other.get(), "CLIPBOARD", False));
  ASSERT_NE(ours, 0u);
  XDestroyWindow(other.get(), ours);
  XSync(other.get(), False);

  giveUpOn(*clipboard, *owner);
  std::thread unstall([owner] {
    std::this_thread::sleep_for(100ms);
    owner->release();
  });
  auto gone = std::make_shared<std::promise<void>>();
  std::future<void> destroyed = gone->get_future();
  std::thread([clipboard, gone] {
    delete clipboard;
    gone->set_value();
  }).detach();
  const bool ended = destroyed.wait_for(5s) == std::future_status::ready;
  unstall.join();
  EXPECT_TRUE(ended) << "the owner thread slept through its stop";
}

}  // namespace
}  // namespace brightmote
