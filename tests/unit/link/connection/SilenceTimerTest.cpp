// The silence timer: it starts at the first pass without a frame, only a
// data frame (or the end of a connection) stops it, and it drops the
// device only when more than 5 seconds have passed.
#include "tests/unit/link/connection/ConnectionFixture.h"

#include <chrono>
#include <ostream>
#include <thread>

namespace brightmote::testsupport {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSilence = "Client Not Responding Recheck Connection";

using SilenceTimer = ConnectionTest;

TEST_F(SilenceTimer, ExactlyFiveSecondsIsNoDropJustOverIs) {
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(passes(3));  // the timer runs from T0

  setClock(T0 + 5);
  ASSERT_TRUE(passes(5));
  EXPECT_EQ(console.count(kSilence), 0);

  setClock(T0 + 5.000001);
  EXPECT_TRUE(console.waitForLine(kSilence));
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
}

TEST_F(SilenceTimer, StartsAtTheFirstEmptyPassNotAtConstruction) {
  // The controller was made at T0; a thread started much later must not
  // count that time as silence.
  setClock(T0 + 100);
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(passes(5));
  EXPECT_EQ(console.count(kSilence), 0);

  setClock(T0 + 105.5);
  EXPECT_TRUE(console.waitForLine(kSilence));
}

TEST_F(SilenceTimer, DataFramesWithGapsOfUpToFiveSecondsKeepTheDevice) {
  devsim::Device device = connect();
  startThread();
  for (int gap = 1; gap <= 3; ++gap) {
    ASSERT_TRUE(passes(3));  // the timer (re)starts at the clock's reading
    setClock(T0 + 4.9 * gap);
    device.send(devsim::DataFrame{}.frame());
    ASSERT_TRUE(passes(3));
  }
  EXPECT_EQ(console.count(kSilence), 0);
  EXPECT_TRUE(setup->Connection);

  device.send(devsim::goodbyeFrame());
  EXPECT_TRUE(console.waitForLine("Connection Closed By Client"));
}

TEST_F(SilenceTimer, FramesOfNoKindNeverStopARunningTimer) {
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(passes(3));  // running from T0
  setClock(T0 + 3);
  for (int i = 0; i < 5; ++i) device.send(devsim::kindlessFrame(i == 0 ? 3 : 0.5));
  ASSERT_TRUE(passes(8));
  EXPECT_EQ(console.count(kSilence), 0);

  setClock(T0 + 5.5);
  EXPECT_TRUE(console.waitForLine(kSilence));
  EXPECT_FALSE(setup->Connection);
}

TEST_F(SilenceTimer, AProbeAfterEmptyPassesLeavesTheTimerOff) {
  {
    devsim::Device prober = connect();
    startThread();
    ASSERT_TRUE(passes(3));  // the timer runs from T0
    prober.send(devsim::probeFrame());
    ASSERT_EQ(prober.readHostNameReply(10s), std::optional<std::string>("testhost"));
    ASSERT_TRUE(prober.receiveUntilClosed(10s).closed);
  }
  // The app connects again well over 5 seconds later.
  setClock(T0 + 10);
  devsim::Device device = connect();
  ASSERT_TRUE(console.waitForLine(checkingLine(device)));
  ASSERT_TRUE(passes(5));
  EXPECT_EQ(console.count(kSilence), 0);

  setClock(T0 + 15.5);  // its own silence still counts
  EXPECT_TRUE(console.waitForLine(kSilence));
}

TEST_F(SilenceTimer, AFailedProbeReplyLeavesTheTimerRunning) {
  window.hn = "h\xC3\xB8st";
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(passes(3));  // running from T0
  device.send(devsim::probeFrame());
  ASSERT_TRUE(console.waitFor([](const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.rfind("error2:  ", 0) == 0; });
  }));
  setClock(T0 + 5.5);
  EXPECT_TRUE(console.waitForLine(kSilence));
}

TEST_F(SilenceTimer, AHalfClosedDeviceIsDroppedBySilence) {
  devsim::Device device = connect();
  device.halfClose();  // every receive now returns at once with nothing
  startThread();
  ASSERT_TRUE(passes(3));
  EXPECT_EQ(console.count(kSilence), 0);
  setClock(T0 + 5.5);

  EXPECT_TRUE(console.waitForLine(kSilence));
  EXPECT_EQ(console.count("Connection Error"), 0);  // the end of a stream is no error
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);  // this side can still read
}

TEST_F(SilenceTimer, AResetDeviceIsReportedThenDroppedBySilence) {
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(console.waitForLine(checkingLine(device)));
  device.reset();

  ASSERT_TRUE(console.waitForLine("Connection Error"));
  EXPECT_TRUE(consoleInOrder({"[Errno 104] Connection reset by peer", "Connection Error"}));
  EXPECT_TRUE(waitForLog("Connection Error"));
  EXPECT_TRUE(waitForLog("[Errno 104] Connection reset by peer"));
  ASSERT_TRUE(passes(3));  // the failing pass and later ones have run the timer: it runs from T0
  EXPECT_EQ(console.count(kSilence), 0);

  setClock(T0 + 5.5);
  EXPECT_TRUE(console.waitForLine(kSilence));
  EXPECT_TRUE(console.waitForLine("waiting for Connection", 2));  // and the service goes on
}

// Until the silence timer drops it, a device that sends nothing costs one
// pass per receive time-out, whether it is silent, has closed its side or
// has reset the connection: after the end of a stream or a reset every
// receive would return at once.
struct QuietDeviceCase {
  const char* label;
  void (*quieten)(devsim::Device&);
};

void PrintTo(const QuietDeviceCase& c, std::ostream* out) { *out << c.label; }

class QuietDevice : public ConnectionTest, public ::testing::WithParamInterface<QuietDeviceCase> {};

TEST_P(QuietDevice, EveryPassLastsTheReceiveTimeOut) {
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(console.waitForLine(checkingLine(device)));
  GetParam().quieten(device);
  ASSERT_TRUE(passes(3));

  // Passes that each wait 5 ms start at most one refresh per 5 ms (and
  // one already under way); passes that return at once start thousands.
  const auto start = std::chrono::steady_clock::now();
  const int before = refreshes.load();
  std::this_thread::sleep_for(300ms);
  const int counted = refreshes.load() - before;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(counted, static_cast<int>(elapsed / 0.005) + 2) << elapsed << " s";

  EXPECT_EQ(console.count(kSilence), 0);  // the clock has not moved: no drop
  setClock(T0 + 5.5);
  EXPECT_TRUE(console.waitForLine(kSilence));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, QuietDevice,
    ::testing::Values(QuietDeviceCase{"Silent", [](devsim::Device&) {}},
                      QuietDeviceCase{"HalfClosed", [](devsim::Device& d) { d.halfClose(); }},
                      QuietDeviceCase{"Reset", [](devsim::Device& d) { d.reset(); }}),
    [](const ::testing::TestParamInfo<QuietDeviceCase>& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace brightmote::testsupport
