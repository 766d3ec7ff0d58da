// Data frames on the connection: the connection flag, and a failure in one
// frame's handling that costs that frame and nothing more.
#include "tests/support/WaitUntil.h"
#include "tests/unit/link/connection/ConnectionFixture.h"

#include "link/MovingAverage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace brightmote::testsupport {
namespace {

using namespace std::chrono_literals;

using DataFrames = ConnectionTest;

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

TEST_F(DataFrames, ControlCharactersInATextAreEscapedOnTheConsoleOnly) {
  const std::string sent = "\x1b[2J\x1b]0;hi\x07\xc2\x9bm\xc3\xa9";
  const std::string shown = "\\x1b[2J\\x1b]0;hi\\x07\\x9bm\xc3\xa9";
  devsim::DataFrame frame;
  frame.text = sent;
  frame.textCounter = 1;
  devsim::Device device = connect();
  device.send(frame.frame());
  device.send(devsim::goodbyeFrame());
  startThread();

  // Printed when it arrives and again by the refresh that shows it.
  ASSERT_TRUE(console.waitForLine(shown, 2));
  EXPECT_EQ(console.count(sent), 0);
  EXPECT_TRUE(window.waitFor([&](const fakes::RecordingWindow::View& view) {
    return std::any_of(view.labels.begin(), view.labels.end(), [&](const fakes::RecordingWindow::LabelCall& call) {
      return call.label == StatusLabel::keyboard2 && call.change.text == sent;
    });
  }));
  const fakes::FakeDesktop::Calls calls = desktop.calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "clipboard " + sent), calls.end());
}

// The pointer input the connection thread picks for a frame: with motion
// pointing on, the rates (field 4, field 2 negated) rounded to one decimal
// go through the moving mean; otherwise the touch position goes to the
// pointer as it came.
struct PointerInputCase {
  const char* label;
  devsim::DataFrame frame;
  std::optional<std::pair<double, double>> mean;    // no value: the mean was not fed
  std::optional<std::pair<double, double>> anchor;  // touch position taken as anchor
};

devsim::DataFrame motion(double rateZ, double rateX) {
  devsim::DataFrame frame;
  frame.pointing = 1;
  frame.rateZ = rateZ;
  frame.rateX = rateX;
  return frame;
}

devsim::DataFrame touchAt(double x, double y) {
  devsim::DataFrame frame;
  frame.touch = 1;
  frame.padX = x;
  frame.padY = y;
  frame.rateZ = 3;  // rates are ignored in touch mode
  return frame;
}

class PointerInput : public ConnectionTest, public ::testing::WithParamInterface<PointerInputCase> {};

TEST_P(PointerInput, IsChosenByThePointingFlag) {
  const PointerInputCase& c = GetParam();
  devsim::Device device = connect();
  device.send(c.frame.frame());
  device.send(devsim::goodbyeFrame());
  startThread();
  ASSERT_TRUE(console.waitForLine("waiting for Connection", 2));  // the connection is over

  const std::pair<double, double> mean = setup->MA->XY();
  if (c.mean) {
    EXPECT_EQ(mean, *c.mean);
  } else {
    EXPECT_TRUE(std::isnan(mean.first) && std::isnan(mean.second));
  }
  EXPECT_EQ(setup->tpos, c.anchor);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PointerInput,
    ::testing::Values(
        PointerInputCase{"MotionRatesRoundedToTenths", motion(0.25, -0.35), std::pair{0.2, 0.3}, std::nullopt},
        PointerInputCase{"MotionSmallRatesRoundToZero", motion(0.04, 0.049), std::pair{0.0, 0.0}, std::nullopt},
        PointerInputCase{"TouchPositionAsItCame", touchAt(100.26, 50.04), std::nullopt, std::pair{100.26, 50.04}}),
    [](const ::testing::TestParamInfo<PointerInputCase>& p) { return std::string(p.param.label); });

struct BadFrameCase {
  const char* label;
  devsim::DataFrame frame;
};

devsim::DataFrame withKeyCode(double code, double group = 0) {
  devsim::DataFrame frame;
  frame.rateZ = 7;
  frame.keyGroup = group;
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
  devsim::DataFrame held;
  held.left = 1;
  devsim::Device device = connect();
  device.send(held.frame());
  device.send(GetParam().frame.frame());  // lets the button go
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
  EXPECT_TRUE(console.waitForLine("waiting for Connection", 2));

  // The bad frame's button release was not lost with its key.
  const fakes::FakeDesktop::Calls calls = desktop.calls();
  const auto down = std::find(calls.begin(), calls.end(), "button left down");
  ASSERT_NE(down, calls.end());
  EXPECT_NE(std::find(down, calls.end(), "button left up"), calls.end());
  EXPECT_FALSE(setup->codePressedL);

  // And the window can still be closed.
  setup->endTask = true;
  window.soc->close();
  ASSERT_TRUE(threadEnded());
  EXPECT_EQ(window.quitCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BadDataFrame,
    ::testing::Values(BadFrameCase{"NaNKeyCode", withKeyCode(std::numeric_limits<double>::quiet_NaN())},
                      BadFrameCase{"InfiniteKeyCode", withKeyCode(-std::numeric_limits<double>::infinity())},
                      BadFrameCase{"KeyCodePastAnyInteger", withKeyCode(1e300)},
                      BadFrameCase{"KeyCodeNamingNoKey", withKeyCode(199)},
                      BadFrameCase{"TextNotUtf8", withText("\xFF\xFE")},
                      BadFrameCase{"TextCutInsideACharacter", withText("ab\xE2\x82")}),
    [](const ::testing::TestParamInfo<BadFrameCase>& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace brightmote::testsupport
