// Data frames on the connection: the connection flag, and a failure in one
// frame's handling that costs that frame and nothing more.
#include "ConnectionFixture.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

using DataFrames = ConnectionTest;

// Polls about every millisecond for up to 20 seconds. The condition is tested before the deadline,
// so it is tried at least once.
bool waitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST_F(DataFrames, ConnectedFromTheFirstDataFrameUntilAProbe) {
  devsim::Device device = connect();
  startThread();
  ASSERT_TRUE(passes(3));
  EXPECT_FALSE(setup->Connection);  // accepted, but no data frame yet

  device.send(devsim::DataFrame{}.frame());
  ASSERT_TRUE(waitUntil([&] { return setup->Connection.load(); }));

  device.send(devsim::probeFrame());
  EXPECT_EQ(device.readHostNameReply(10s), std::optional<std::string>("testhost"));
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
  EXPECT_FALSE(setup->Connection);
}

// label becomes the last part of the test's name, so it holds only letters and digits, and no two
// cases may share one.
struct BadFrameCase {
  const char* label;
  devsim::DataFrame frame;
};

// rateZ is 7 here and in withText so that the test can recognise the frame's data in gyroZ.
devsim::DataFrame withKeyCode(double code) {
  devsim::DataFrame frame;
  frame.rateZ = 7;
  frame.keyCode = code;
  return frame;
}

devsim::DataFrame withText(std::string bytes) {
  devsim::DataFrame frame;
  frame.rateZ = 7;
  frame.text = std::move(bytes);
  frame.textCounter = 1;
  return frame;
}

class BadDataFrame : public ConnectionTest, public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(BadDataFrame, IsReportedAndTheDeviceIsStillServed) {
  devsim::Device device = connect();
  // The frame is sent before the thread starts, so it is already on its way when the thread first
  // reads.
  device.send(GetParam().frame.frame());
  startThread();

  ASSERT_TRUE(console.waitFor([](const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("Error handling frame: ", 0) == 0;
    });
  }));
  // What the frame stored before the failure stays; it still counts as data.
  EXPECT_EQ(setup->Gyro.gyroZ.load(), 7);
  EXPECT_TRUE(setup->Connection);

  // Later frames are served as before.
  ASSERT_TRUE(passes(3));
  device.send(devsim::goodbyeFrame());
  EXPECT_TRUE(console.waitForLine("Connection Closed By Client"));
  EXPECT_TRUE(device.receiveUntilClosed(10s).closed);
  // The count is 2 because the line printed before this device was served would already satisfy a
  // count of 1.
  EXPECT_TRUE(console.waitForLine("waiting for Connection", 2));

  // And the window can still be closed.
  setup->endTask = true;
  // endTask is set first, so whatever reacts to the socket's closing finds it already true.
  window.soc->close();
  ASSERT_TRUE(threadEnded());
  EXPECT_EQ(window.quitCount(), 1);
}

// The values fail in different ways: 1e300 is finite but beyond the range of every integer type,
// 0xFF occurs nowhere in UTF-8, and 0xE2 opens a three-byte character of which only two bytes are
// there.
INSTANTIATE_TEST_SUITE_P(
    Frames, BadDataFrame,
    ::testing::Values(BadFrameCase{"NaNKeyCode", withKeyCode(std::numeric_limits<double>::quiet_NaN())},
                      BadFrameCase{"InfiniteKeyCode", withKeyCode(-std::numeric_limits<double>::infinity())},
                      BadFrameCase{"KeyCodePastAnyInteger", withKeyCode(1e300)},
                      BadFrameCase{"TextNotUtf8", withText("\xFF\xFE")},
                      BadFrameCase{"TextCutInsideACharacter", withText("ab\xE2\x82")}),
    [](const ::testing::TestParamInfo<BadFrameCase>& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace testsupport
