// Each way a device connection ends: its console lines, its log lines and
// the number of status refreshes it starts.
#include "tests/unit/link/connection/ConnectionFixture.h"

#include "link/HostNameReply.h"

#include <chrono>

namespace brightmote::testsupport {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWaiting = "waiting for Connection";
constexpr const char* kGoodbye = "Connection Closed By Client";
constexpr const char* kSilence = "Client Not Responding Recheck Connection";
constexpr const char* kBadFd = "eroor1:  [Errno 9] Bad file descriptor";

using ConnectionEnds = ConnectionTest;

// A frame that is in the connection before the thread accepts it is read
// by the first pass: the refresh count of such a connection is exact.

TEST_F(ConnectionEnds, GoodbyeClosesAtOnceWithOneRefresh) {
  devsim::Device device = connect();
  device.send(devsim::goodbyeFrame());
  startThread();

  ASSERT_TRUE(console.waitForLine(kWaiting, 2));
  EXPECT_TRUE(consoleInOrder({kWaiting, checkingLine(device), kGoodbye, kWaiting}));
  EXPECT_EQ(refreshes.load(), 1);  // only the one at the connection's end
  EXPECT_TRUE(waitForLog(kWaiting, 2));
  EXPECT_TRUE(waitForLog(checkingLine(device)));
  EXPECT_TRUE(waitForLog(kGoodbye));
  EXPECT_FALSE(setup->Connection);

  const devsim::Device::Received got = device.receiveUntilClosed(10s);
  EXPECT_TRUE(got.closed);
  EXPECT_TRUE(got.bytes.empty());
}

TEST_F(ConnectionEnds, ProbeIsAnsweredWithTheHostNameThenClosedAfterThePass) {
  devsim::Device device = connect();
  device.send(devsim::probeFrame());
  startThread();

  EXPECT_EQ(device.readHostNameReply(10s), std::optional<std::string>("testhost"));
  const devsim::Device::Received rest = device.receiveUntilClosed(10s);
  EXPECT_TRUE(rest.closed);
  EXPECT_TRUE(rest.bytes.empty());  // nothing but the reply is ever sent

  const std::string ready = "Connection ready click testhost to begin Brightmote";
  ASSERT_TRUE(console.waitForLine(kWaiting, 2));
  EXPECT_TRUE(consoleInOrder({kWaiting, checkingLine(device), ready, kWaiting}));
  EXPECT_EQ(refreshes.load(), 2);  // the pass's own and the connection end's
  EXPECT_TRUE(waitForLog(ready));
  EXPECT_FALSE(setup->Connection);
}

TEST_F(ConnectionEnds, SilenceDropsTheDeviceWithOneMoreRefresh) {
  std::atomic<int> refreshesBeforeDrop{-1};
  onClockRead([&](double now) {
    if (now > T0 + 5) refreshesBeforeDrop = refreshes.load();
  });
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(passes(3));  // empty passes at T0: the timer runs from T0
  setClock(T0 + 5.5);

  ASSERT_TRUE(console.waitForLine(kWaiting, 2));
  EXPECT_TRUE(consoleInOrder({kWaiting, checkingLine(device), kSilence, kWaiting}));
  EXPECT_EQ(refreshes.load(), refreshesBeforeDrop.load() + 1);
  EXPECT_TRUE(waitForLog(kSilence));
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
}

TEST_F(ConnectionEnds, EndRequestStartsNoRefreshAfterItIsSeen) {
  // The request arrives inside a pass, before its end check: that pass
  // and the connection's end start no refresh.
  std::atomic<int> refreshesAtRequest{-1};
  onClockRead([&](double now) {
    if (now > T0 + 1 && !setup->endTask) {
      refreshesAtRequest = refreshes.load();
      setup->endTask = true;
    }
  });
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(passes(3));
  setClock(T0 + 2);

  ASSERT_TRUE(threadEnded());
  EXPECT_EQ(refreshes.load(), refreshesAtRequest.load());
  EXPECT_EQ(console.count(kWaiting), 1);
  EXPECT_EQ(console.count("Refreshing..."), 0);
  EXPECT_EQ(console.count(kSilence), 0);
  EXPECT_EQ(console.count("System Closed"), 1);
  EXPECT_EQ(window.quitCount(), 1);
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
}

TEST_F(ConnectionEnds, RefreshRequestLeavesAfterTheRefreshOfThePass) {
  devsim::Device device = connect();
  device.send(devsim::kindlessFrame());
  setup->refreshApp = true;
  startThread();

  ASSERT_TRUE(console.waitForLine(kWaiting, 2));
  EXPECT_TRUE(consoleInOrder({kWaiting, checkingLine(device), "Refreshing...", kWaiting}));
  EXPECT_EQ(refreshes.load(), 2);
  EXPECT_FALSE(setup->refreshApp);
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);

  window.soc->close();  // the refresh handler's close, seen by the next accept
  ASSERT_TRUE(threadEnded());
  EXPECT_TRUE(consoleInOrder({"Refreshing...", kWaiting, kBadFd}));
  EXPECT_EQ(window.quitCount(), 0);
  EXPECT_EQ(console.count("System Closed"), 0);
  window.waitFor([](const fakes::RecordingWindow::View& view) { return view.log.size() >= 3; });
  EXPECT_EQ(logCount("Refreshing..."), 0);  // printed, never logged
}

TEST_F(ConnectionEnds, DevicesAreServedOneAfterAnother) {
  startThread();
  for (int i = 1; i <= 3; ++i) {
    devsim::Device device = connect();
    device.send(devsim::goodbyeFrame());
    ASSERT_TRUE(device.receiveUntilClosed(10s).closed) << "device " << i;
    ASSERT_TRUE(console.waitForLine(checkingLine(device)));
  }
  ASSERT_TRUE(console.waitForLine(kWaiting, 4));
  EXPECT_EQ(console.count(kGoodbye), 3);
}

// --- the probe reply ---

struct ReplyCase {
  std::string name;
  std::vector<int> bytes;  // empty: the encoder refuses the name
};

class ProbeReplyBytes : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ProbeReplyBytes, EncodesOrRefuses) {
  const ReplyCase& c = GetParam();
  if (c.bytes.empty()) {
    EXPECT_THROW(HostNameReply::encode(c.name), std::invalid_argument);
    return;
  }
  std::vector<std::byte> expected;
  for (const int b : c.bytes) expected.push_back(static_cast<std::byte>(b));
  const std::vector<std::byte> reply = HostNameReply::encode(c.name);
  EXPECT_EQ(reply, expected);
  EXPECT_EQ(HostNameReply::decode(reply), std::optional<std::string>(c.name));
}

std::vector<int> replyOf(const std::string& name) {
  std::vector<int> bytes{143, static_cast<int>(name.size())};
  for (const char c : name) bytes.push_back(static_cast<unsigned char>(c));
  bytes.push_back(124);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProbeReplyBytes,
    ::testing::Values(ReplyCase{"", {143, 0, 124}}, ReplyCase{"PC-1", {143, 4, 'P', 'C', '-', '1', 124}},
                      ReplyCase{std::string(255, 'a'), replyOf(std::string(255, 'a'))},
                      ReplyCase{std::string(256, 'a'), {}}, ReplyCase{"caf\xC3\xA9", {}},
                      ReplyCase{"pc\x80", {}}));

struct BadNameCase {
  const char* label;
  std::string hostName;
  std::string error;
};

class UnsendableHostName : public ConnectionTest, public ::testing::WithParamInterface<BadNameCase> {};

TEST_P(UnsendableHostName, ReportsTheErrorAndKeepsTheConnection) {
  const BadNameCase& c = GetParam();
  window.hn = c.hostName;
  devsim::Device device = connect();
  device.send(devsim::probeFrame());
  startThread();

  ASSERT_TRUE(console.waitForLine("error2:  " + c.error));
  EXPECT_TRUE(consoleInOrder({"Connection ready click " + c.hostName + " to begin Brightmote",
                              "error2:  " + c.error}));
  EXPECT_TRUE(waitForLog(c.error));  // the error's text alone
  // No reply, and the connection stays open until the device ends it.
  const devsim::Device::Received got = device.receiveUntilClosed(300ms);
  EXPECT_FALSE(got.closed);
  EXPECT_TRUE(got.bytes.empty());
  EXPECT_FALSE(setup->Connection);

  device.send(devsim::goodbyeFrame());
  EXPECT_TRUE(console.waitForLine(kGoodbye));
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnsendableHostName,
    ::testing::Values(
        BadNameCase{"NotAscii", "caf\xC3\xA9",
                    "'ascii' codec can't encode character U+00E9 in position 3: ordinal not in range(128)"},
        BadNameCase{"TooLong", std::string(256, 'h'),
                    "host name of 256 bytes is longer than the 255 a reply can carry"}),
    [](const ::testing::TestParamInfo<BadNameCase>& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace brightmote::testsupport
