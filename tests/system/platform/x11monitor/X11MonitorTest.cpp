// The controller on an X screen of two monitors: a laptop screen on the
// left and, as the primary display, a projector on its right. The device's
// pixels are the primary display's, so the centre jump and the corner rule
// follow it, while the pointer still reaches both monitors.
#include "platform/X11Desktop.h"
#include "tests/support/ControllerRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) would break the headers above.
#include "tests/support/Observer.h"
#include "tests/system/platform/x11monitor/Monitors.h"

#include <optional>
#include <stdexcept>

namespace brightmote {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::deleteMonitor;
using testsupport::kScreenHeight;
using testsupport::kScreenWidth;
using testsupport::setMonitor;
using Events = std::vector<std::string>;

class X11MonitorTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { testsupport::startMonitorServer(); }

  // The monitors are in place before the desktop reads them.
  explicit X11MonitorTest(bool primaryOnTheRight = true) {
    setMonitor(observer.display(), "LEFT", false, 0);
    setMonitor(observer.display(), "RIGHT", primaryOnTheRight, 683);
    rig.emplace(testsupport::RigOptions{.desktop = testsupport::RigOptions::Desktop::x11, .sleep = [](double) {}});
    desktop = &rig->x11Desktop();
    setup = rig->setup.get();
  }
  ~X11MonitorTest() override {
    deleteMonitor(observer.display(), "RIGHT");
    deleteMonitor(observer.display(), "LEFT");
  }

  // The pointer in root-window pixels, as every other X program sees it.
  void warp(int x, int y) {
    XWarpPointer(observer.display(), None, DefaultRootWindow(observer.display()), 0, 0, 0, 0, x, y);
    XSync(observer.display(), False);
  }
  std::pair<int, int> pointer() {
    desktop->cursorPos();  // a round trip: earlier requests are done
    return observer.pointer();
  }

  void frameWithoutMotion() {
    setup->Gyro.En = 0;
    setup->mouseDbl = 0;
    setup->moveMouse({0, 0});
  }
  void keyFrame(double group, std::int64_t code) {
    setup->genA = group;
    setup->genB = code;
    setup->typeKey();
  }
  Events eventsUntilMarker() { return observer.eventsUntilMarker(*desktop); }

  testsupport::Observer observer;
  std::optional<testsupport::ControllerRig> rig;  // made once the monitors are in place
  platform::X11Desktop* desktop = nullptr;
  brightmote::Setup* setup = nullptr;
};

TEST_F(X11MonitorTest, CentreJumpLandsOnThePrimaryDisplay) {
  EXPECT_EQ(desktop->screenSize(), (platform::Size{683, 768}));
  warp(100, 100);
  setup->Centre = 1;
  frameWithoutMotion();
  EXPECT_EQ(pointer(), std::make_pair(1363, 380));
  EXPECT_EQ(desktop->cursorPos(), (platform::Point{680, 380}));

  // A step from there: the status shows the primary display's pixels.
  setup->Gyro.En = 1;
  setup->moveMouse(setup->addRawPix({1, 1}));
  setup->Centre = 0;
  EXPECT_EQ(pointer(), std::make_pair(1353, 390));
  EXPECT_EQ(setup->mouseX.get(), 670.0);
  EXPECT_EQ(setup->mouseY.get(), 390.0);
}

TEST_F(X11MonitorTest, PointerLeftOfThePrimaryDisplayReadsNegative) {
  const struct {
    int rootX, rootY, x, y;
  } cases[] = {{0, 0, -683, 0}, {682, 767, -1, 767}, {683, 0, 0, 0}, {1365, 767, 682, 767}};
  for (const auto& c : cases) {
    warp(c.rootX, c.rootY);
    EXPECT_EQ(desktop->cursorPos(), (platform::Point{c.x, c.y})) << c.rootX << "," << c.rootY;
  }
}

TEST_F(X11MonitorTest, PlacementReachesEveryMonitorAndStopsAtTheScreensEdge) {
  const struct {
    int x, y, rootX, rootY;
  } cases[] = {{0, 0, 683, 0},           {-683, 767, 0, 767},       {-1, 5, 682, 5},
               {-100000, 100000, 0, 767}, {100000, -100000, 1365, 0}, {682, 767, 1365, 767}};
  for (const auto& c : cases) {
    desktop->setCursorPos(c.x, c.y);
    EXPECT_EQ(pointer(), std::make_pair(c.rootX, c.rootY)) << c.x << "," << c.y;
  }
}

TEST_F(X11MonitorTest, KeysAreRefusedOnThePrimaryDisplaysCornersOnly) {
  const struct {
    int rootX, rootY;
    bool refused;
  } cases[] = {{683, 0, true},    {1365, 0, true},  {683, 767, true}, {1365, 767, true},
               {0, 0, false},     {682, 767, false}, {684, 0, false}, {1365, 766, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.rootX << "," << c.rootY);
    warp(c.rootX, c.rootY);
    if (c.refused) {
      EXPECT_THROW(keyFrame(0, 101), std::runtime_error);
      setup->Done = false;
      EXPECT_THAT(eventsUntilMarker(), IsEmpty());
    } else {
      keyFrame(0, 101);
      keyFrame(0, 201);
      EXPECT_THAT(eventsUntilMarker(), ElementsAre("down Left", "up Left"));
    }
  }
}

class X11NoPrimaryMonitorTest : public X11MonitorTest {
protected:
  X11NoPrimaryMonitorTest() : X11MonitorTest(false) {}
};

TEST_F(X11NoPrimaryMonitorTest, TheWholeScreenCounts) {
  EXPECT_EQ(desktop->screenSize(), (platform::Size{kScreenWidth, kScreenHeight}));
  setup->Centre = 1;
  frameWithoutMotion();
  setup->Centre = 0;
  EXPECT_EQ(pointer(), std::make_pair(680, 380));
  warp(683, 0);
  keyFrame(0, 101);
  keyFrame(0, 201);
  EXPECT_THAT(eventsUntilMarker(), ElementsAre("down Left", "up Left"));
  warp(0, 0);
  EXPECT_THROW(keyFrame(0, 101), std::runtime_error);
  setup->Done = false;
  EXPECT_THAT(eventsUntilMarker(), IsEmpty());
}

}  // namespace
}  // namespace brightmote
