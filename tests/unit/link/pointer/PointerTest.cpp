// Pointer and buttons against the recording desktop: the order of events,
// the whole-pixel cut, the moving mean and the touch anchor.
#include "link/Rounding.h"
#include "tests/support/ControllerRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brightmote {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class PointerTest : public ::testing::Test {
protected:
  PointerTest() { desktop.setPointer({500, 300}); }

  // One data frame's pointer handling as the connection thread does it.
  void motionFrame(double gyroZ, double gyroX) {
    setup.Gyro.En = 1;
    setup.moveMouse(setup.addRawPix({roundTenth(gyroZ), roundTenth(gyroX)}));
  }
  void touchFrame(double x, double y) {
    setup.Gyro.En = 0;
    setup.mouseDbl = 1;
    setup.moveMouse({x, y});
  }
  void idleFrame() {
    setup.Gyro.En = 0;
    setup.mouseDbl = 0;
    setup.moveMouse({0, 0});
  }

  testsupport::ControllerRig rig{{.sleep = [](double) {}}};
  fakes::FakeDesktop& desktop = rig.fakeDesktop();
  brightmote::Setup& setup = *rig.setup;
};

TEST(RoundTenth, FollowsTheExactBinaryValueWithTiesToEven) {
  const struct {
    double in, out;
  } cases[] = {
      {0.25, 0.2},  {-0.25, -0.2}, {0.35, 0.3},  {0.05, 0.1}, {0.04, 0.0},     {-0.04, 0.0},
      {0.15, 0.1},  {1.25, 1.2},   {1.35, 1.4},  {2.5, 2.5},  {-487.26, -487.3}, {1e300, 1e300},
  };
  for (const auto& c : cases) EXPECT_EQ(roundTenth(c.in), c.out) << c.in;
  EXPECT_TRUE(std::isnan(roundTenth(NAN)));
  EXPECT_EQ(roundTenth(-INFINITY), -INFINITY);
}

TEST_F(PointerTest, TranslateMapsLinearlyAndRefusesAnEmptyRange) {
  EXPECT_EQ(setup.translate(5, 0, 10, 0, 100), 50);
  EXPECT_EQ(setup.translate(0.5, 0, 1, -1, 1), 0);
  EXPECT_EQ(setup.translate(-2, -4, 0, 10, 20), 15);
  EXPECT_THROW(setup.translate(1, 3, 3, 0, 1), std::domain_error);
}

TEST_F(PointerTest, ButtonsSendOneEventPerChangeLeftFirst) {
  const struct {
    double left, right;
    std::vector<std::string> calls;
  } frames[] = {
      {1, 0, {"button left down"}},
      {1, 0, {}},
      {NAN, 0, {}},  // NaN still counts as held
      {0, 2, {"button left up", "button right down"}},
      {-0.0, -1, {}},  // -0.0 is clear, -1 is held
      {1, 0, {"button left down", "button right up"}},
  };
  for (const auto& f : frames) {
    setup.mouseLeft = f.left;
    setup.mouseRight = f.right;
    idleFrame();
    EXPECT_EQ(desktop.takeCalls(), f.calls) << f.left << " " << f.right;
  }
  EXPECT_TRUE(setup.codePressedL);
  EXPECT_FALSE(setup.codePressedR);
}

TEST_F(PointerTest, ButtonEventComesBeforeCentreJumpAndMotion) {
  setup.mouseLeft = 1;
  setup.Centre = 1;
  motionFrame(1, 2);
  EXPECT_THAT(desktop.takeCalls(), ElementsAre("button left down", "move 680 380", "move 670 400"));
  EXPECT_EQ(setup.mouseX.get(), 670.0);
  EXPECT_EQ(setup.mouseY.get(), 400.0);
}

TEST_F(PointerTest, FirstMotionFrameStepsByTenTimesTheRoundedRates) {
  motionFrame(1.26, -0.5);  // rounds to 1.3: 13 pixels left, 5 up
  EXPECT_EQ(desktop.pointer(), (platform::Point{487, 295}));
  EXPECT_EQ(setup.mouseX.get(), 487.0);
  EXPECT_EQ(setup.mouseY.get(), 295.0);
  motionFrame(0.04, 0.04);  // rounds to 0: the mean halves
  EXPECT_EQ(desktop.pointer(), (platform::Point{480, 292}));  // 487 - 6.5, 295 - 2.5
}

TEST_F(PointerTest, FractionalStepsMoveTowardSmallerCoordinatesOnly) {
  // One rate of 0.1 amid zeros: for the ten frames it stays in the window
  // the step is -0.1 pixel, which the cut turns into a whole pixel left.
  const struct {
    double rate;
    int pixelsMoved;
  } cases[] = {{0.1, 10}, {-0.1, 0}, {0.05, 10}, {0.04, 0}};
  for (const auto& c : cases) {
    for (int i = 0; i < 10; ++i) motionFrame(0, 0);
    desktop.setPointer({500, 300});
    motionFrame(c.rate, 0);
    for (int i = 0; i < 15; ++i) motionFrame(0, 0);
    EXPECT_EQ(desktop.pointer(), (platform::Point{500 - c.pixelsMoved, 300})) << c.rate;
  }
}

TEST_F(PointerTest, OldPairsKeepSteppingAfterAPause) {
  for (int i = 0; i < 10; ++i) motionFrame(-1, 0);
  idleFrame();
  const int before = desktop.pointer().x;
  int steps = 0;
  for (int i = 0; i < 12; ++i) {
    const int x = desktop.pointer().x;
    motionFrame(0, 0);
    if (desktop.pointer().x != x) ++steps;
  }
  EXPECT_EQ(steps, 9);
  EXPECT_EQ(desktop.pointer().x, before + 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 1);
}

TEST_F(PointerTest, TouchPlacesRelativeToTheAnchor) {
  touchFrame(100, 50);  // anchor: the pointer stays
  EXPECT_EQ(desktop.pointer(), (platform::Point{500, 300}));
  EXPECT_EQ(setup.mpos, (platform::Point{500, 300}));
  desktop.setPointer({10, 10});  // a move by other means is undone
  touchFrame(110.25, 45);
  EXPECT_EQ(desktop.pointer(), (platform::Point{520, 290}));
  EXPECT_EQ(setup.mouseX.get(), 520.5);
  EXPECT_EQ(setup.mouseY.get(), 290.0);

  // Motion pointing neither takes nor clears the anchor.
  motionFrame(0, 0);
  touchFrame(100, 60);
  EXPECT_EQ(desktop.pointer(), (platform::Point{500, 320}));

  idleFrame();  // neither mode: the anchor goes
  EXPECT_FALSE(setup.pointadded);
  desktop.setPointer({200, 200});
  touchFrame(0, 0);
  EXPECT_EQ(setup.mpos, (platform::Point{200, 200}));
}

TEST_F(PointerTest, CentreDuringFirstTouchAnchorsAtTheCentre) {
  setup.Centre = 1;
  touchFrame(5, 5);
  EXPECT_THAT(desktop.takeCalls(), ElementsAre("move 680 380", "move 680 380"));
  EXPECT_EQ(setup.mpos, (platform::Point{680, 380}));
}

TEST_F(PointerTest, NaNTouchContactCountsAsTouch) {
  setup.mouseDbl = NAN;
  setup.moveMouse({1, 1});
  EXPECT_TRUE(setup.pointadded);
}

TEST_F(PointerTest, TargetOffScreenIsShownAsComputed) {
  desktop.setPointer({5, 5});
  motionFrame(3, -3);
  EXPECT_EQ(setup.mouseX.get(), -25.0);
  EXPECT_EQ(setup.mouseY.get(), -25.0);
  EXPECT_EQ(desktop.pointer(), (platform::Point{0, 0}));
  EXPECT_THAT(desktop.takeCalls(), ElementsAre("move -25 -25"));
}

TEST_F(PointerTest, NoMotionKeepsStatusEmpty) {
  idleFrame();
  EXPECT_FALSE(setup.mouseX.get().has_value());
  EXPECT_THAT(desktop.calls(), IsEmpty());
}

TEST_F(PointerTest, UnplaceableTargetSkipsTheMotionAndSaysSoOncePerRun) {
  motionFrame(1, 1);
  desktop.takeCalls();
  const auto placed = setup.mouseX.get();

  ::testing::internal::CaptureStdout();
  const double bad[] = {NAN, INFINITY, 1e12, -1e12};
  for (const double v : bad) {
    setup.Gyro.En = 1;
    setup.moveMouse({v, 0});
  }
  EXPECT_EQ(setup.mouseX.get(), placed);
  EXPECT_THAT(desktop.calls(), IsEmpty());
  setup.Gyro.En = 0;
  setup.mouseDbl = 1;
  setup.moveMouse({0, 0});  // the anchor: placed again, the run ends
  setup.moveMouse({std::numeric_limits<double>::max(), 0});
  const std::string out = ::testing::internal::GetCapturedStdout();

  int lines = 0;
  for (const char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 2) << out;
  // Only the anchor frame placed the pointer.
  EXPECT_EQ(desktop.takeCalls().size(), 1u);
}

}  // namespace

}  // namespace brightmote
