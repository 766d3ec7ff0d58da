// The window's close and refresh requests in each state of the connection
// thread: waiting for a device, serving one, closing its connection.
#include "tests/unit/link/connection/ConnectionFixture.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace brightmote::testsupport {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWaiting = "waiting for Connection";
constexpr const char* kSilence = "Client Not Responding Recheck Connection";
constexpr const char* kBadFd = "eroor1:  [Errno 9] Bad file descriptor";

using CloseAndRefresh = ConnectionTest;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(CloseAndRefresh, CloseWhileWaitingEndsThreadAndEventLoop) {
  startThread();
  ASSERT_TRUE(console.waitForLine(kWaiting));
  setup->endTask = true;
  window.soc->close();

  ASSERT_TRUE(threadEnded());
  EXPECT_TRUE(consoleInOrder({kWaiting, kBadFd, "System Closed"}));
  EXPECT_EQ(window.quitCount(), 1);
  EXPECT_FALSE(setup->refreshApp);
  EXPECT_EQ(refreshes.load(), 0);  // no refresh while no device is connected

  // The end wait: its own record, first in the list, is looked at once
  // without a wait; the log worker's record follows.
  std::vector<std::string> endWait;
  for (const std::string& line : console.lines()) {
    if (startsWith(line, "Running:") || startsWith(line, "Joined:")) endWait.push_back(line);
  }
  ASSERT_GE(endWait.size(), 3u);
  EXPECT_TRUE(startsWith(endWait[0], "Running:  <Thread(update, started ")) << endWait[0];
  EXPECT_TRUE(endWait[0].ends_with(")> args: ")) << endWait[0];
  EXPECT_TRUE(startsWith(endWait[1], "Joined: <Thread(update, started ")) << endWait[1];
  EXPECT_TRUE(startsWith(endWait.back(), "Joined: <Thread(addText, ")) << endWait.back();
}

TEST_F(CloseAndRefresh, RefreshWhileWaitingIsConsumedAndTheNextThreadServesNormally) {
  startThread();
  ASSERT_TRUE(console.waitForLine(kWaiting));
  setup->refreshApp = true;
  window.soc->close();

  ASSERT_TRUE(threadEnded());
  EXPECT_EQ(console.count(kBadFd), 1);
  EXPECT_FALSE(setup->refreshApp);
  EXPECT_EQ(window.quitCount(), 0);
  EXPECT_EQ(console.count("System Closed"), 0);

  // The server starts again: a new socket and a new connection thread.
  newListeningSocket();
  startThread();
  devsim::Device device = connect();
  device.send(devsim::kindlessFrame());
  ASSERT_TRUE(passes(3));
  device.send(devsim::goodbyeFrame());
  EXPECT_TRUE(console.waitForLine("Connection Closed By Client"));
  EXPECT_EQ(console.count("Refreshing..."), 0);  // the old request did not linger
}

TEST_F(CloseAndRefresh, CloseWhileServingClosesTheDeviceWithoutAnAcceptError) {
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(console.waitForLine(checkingLine(device)));
  ASSERT_TRUE(passes(3));
  const int before = refreshes.load();
  setup->endTask = true;
  window.soc->close();

  ASSERT_TRUE(threadEnded());
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
  EXPECT_EQ(console.count(kBadFd), 0);  // the outer loop ended on the request
  EXPECT_EQ(console.count(kWaiting), 1);
  EXPECT_EQ(console.count("System Closed"), 1);
  EXPECT_EQ(window.quitCount(), 1);
  // At most the pass in progress had read the flag before it was set.
  EXPECT_LE(refreshes.load(), before + 1);
}

TEST_F(CloseAndRefresh, RefreshWhileServingEndsTheConnectionThenTheThread) {
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(console.waitForLine(checkingLine(device)));
  ASSERT_TRUE(passes(3));
  setup->refreshApp = true;
  window.soc->close();

  ASSERT_TRUE(threadEnded());
  EXPECT_TRUE(consoleInOrder({checkingLine(device), "Refreshing...", kWaiting, kBadFd}));
  EXPECT_EQ(console.count("Refreshing..."), 1);
  EXPECT_FALSE(setup->refreshApp);
  EXPECT_EQ(window.quitCount(), 0);
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
}

// Requests that arrive while the connection closes: the clock read of the
// pass that drops a silent device is the last step before Closing.

TEST_F(CloseAndRefresh, CloseWhileClosingStartsNoRefresh) {
  std::atomic<int> refreshesAtRequest{-1};
  onClockRead([&](double now) {
    if (now > T0 + 5 && !setup->endTask) {
      refreshesAtRequest = refreshes.load();
      setup->endTask = true;
    }
  });
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(passes(3));
  setClock(T0 + 6);

  ASSERT_TRUE(threadEnded());
  EXPECT_EQ(console.count(kSilence), 1);
  EXPECT_EQ(refreshes.load(), refreshesAtRequest.load());
  EXPECT_EQ(console.count(kWaiting), 1);
  EXPECT_EQ(console.count("System Closed"), 1);
  EXPECT_EQ(window.quitCount(), 1);
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
}

TEST_F(CloseAndRefresh, RefreshWhileClosingEndsAtTheNextAccept) {
  std::atomic<int> refreshesAtRequest{-1};
  onClockRead([&](double now) {
    if (now > T0 + 5 && refreshesAtRequest < 0) {
      refreshesAtRequest = refreshes.load();
      setup->refreshApp = true;
    }
  });
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(passes(3));
  setClock(T0 + 6);

  ASSERT_TRUE(console.waitForLine(kWaiting, 2));
  window.soc->close();
  ASSERT_TRUE(threadEnded());
  EXPECT_TRUE(consoleInOrder({kSilence, kWaiting, kBadFd}));
  EXPECT_EQ(console.count("Refreshing..."), 0);  // the pass had already left
  EXPECT_EQ(refreshes.load(), refreshesAtRequest.load() + 1);
  EXPECT_FALSE(setup->refreshApp);
  EXPECT_EQ(window.quitCount(), 0);
}

TEST_F(CloseAndRefresh, AcceptOnAClosedSocketFailsAtOnceEveryTime) {
  // A blocked accept wakes when another thread closes the socket, and
  // every later accept fails at once, as the close and refresh rely on.
  platform::Socket& listening = *window.soc;
  std::atomic<bool> failed{false};
  std::thread waiter([&] {
    try {
      listening.accept();
    } catch (const platform::SystemError&) {
      failed = true;
    }
  });
  std::this_thread::sleep_for(50ms);  // most likely blocked by now; either way it must fail
  listening.close();
  waiter.join();
  EXPECT_TRUE(failed);
  for (int i = 0; i < 3; ++i) EXPECT_THROW(listening.accept(), platform::SystemError);
  EXPECT_THROW(connect(), platform::SystemError);  // nobody listens any more
}

}  // namespace
}  // namespace brightmote::testsupport
