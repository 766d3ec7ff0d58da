// The layout changes while the program runs: the presenter plugs in the
// projector and makes it the primary display after the program has
// started, with a device already connected, then unplugs it again; or the
// screen itself grows. The device's pixels follow, on the connection being
// served and on the next one.
#include "platform/X11Desktop.h"
#include "tests/support/ControllerRig.h"
#include "tests/support/WaitUntil.h"
#include "tools/devsim/DeviceSim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) would break the headers above.
#include "tests/support/Observer.h"
#include "tests/system/platform/x11monitor/Monitors.h"

#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brightmote {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::deleteMonitor;
using testsupport::setMonitor;
using testsupport::waitUntil;
using namespace std::chrono_literals;
using Events = std::vector<std::string>;
using RootPoint = std::pair<int, int>;

// Far longer than the layout may lag behind the server.
constexpr auto kFollowBound = 10s;
constexpr auto kPoll = 20ms;

class ProjectorPluggedIn : public ::testing::Test {
protected:
  static void SetUpTestSuite() { testsupport::startMonitorServer(); }

  ProjectorPluggedIn() {
    rig_.setup->keyboard.set("");  // no "None" on every pass: keeps the test log readable
    port_ = rig_.listenOnLoopback();
    rig_.startConnectionThread();
    connect();
  }
  ~ProjectorPluggedIn() override {
    rig_.stopConnectionThread();
    if (projector_) unplug();
  }

  // A laptop screen on the left, the projector on its right as the
  // primary display.
  void plugIn() {
    setMonitor(observer_.display(), "LEFT", false, 0);
    setMonitor(observer_.display(), "RIGHT", true, 683);
    projector_ = true;
  }
  void unplug() {
    deleteMonitor(observer_.display(), "RIGHT");
    deleteMonitor(observer_.display(), "LEFT");
    projector_ = false;
  }

  void connect() { device_.emplace(devsim::Device::connect("127.0.0.1", port_)); }
  void reconnect() {
    device_->send(devsim::goodbyeFrame());
    connect();
  }
  void send(devsim::DataFrame frame) {
    frame.frameCounter = ++frames_;
    device_->send(frame.frame());
  }

  // Sends centre jumps until one lands at `root`.
  bool centreLandsAt(RootPoint root) {
    return waitUntil(
        [&] {
          send({.centre = 1});
          return observer_.pointer() == root;
        },
        kFollowBound, kPoll);
  }

  // The events that the "View" key (Alt+W, a chord) sends with the
  // pointer at `x`, `y` of the primary display, which is `root` on the
  // screen. The device puts the pointer there by touch, from an anchor at
  // the centre point, and the keys go in the frames after that.
  Events viewKeyAt(int x, int y, RootPoint root, RootPoint centre) {
    send({.centre = 1, .touch = 1});
    send({.padX = (x - 680) / 2.0, .padY = (y - 380) / 2.0, .touch = 1});
    if (!waitUntil([&] { return observer_.pointer() == root; }, kFollowBound, kPoll)) {
      ADD_FAILURE() << "the pointer never reached " << root.first << "," << root.second;
      return {};
    }
    send({.keyCode = 106});
    send({.keyCode = 206});
    // The device's frames are served in order: once the next centre jump
    // shows, the keys before it have been sent or refused.
    send({.centre = 1});
    if (!waitUntil([&] { return observer_.pointer() == centre; }, kFollowBound, kPoll)) {
      ADD_FAILURE() << "the frames after the keys were never served";
      return {};
    }
    return observer_.eventsUntilMarker(rig_.desktop());
  }

  testsupport::Observer observer_;
  testsupport::ControllerRig rig_{{.desktop = testsupport::RigOptions::Desktop::x11}};
  std::uint16_t port_ = 0;
  std::optional<devsim::Device> device_;
  double frames_ = 0;
  bool projector_ = false;
};

TEST_F(ProjectorPluggedIn, TheDeviceFollowsThePrimaryDisplayOnThisConnectionAndTheNext) {
  ASSERT_TRUE(centreLandsAt({680, 380}));
  plugIn();

  constexpr RootPoint centre{1363, 380};
  for (const char* connection : {"the connection served during the change", "the next connection"}) {
    SCOPED_TRACE(connection);
    ASSERT_TRUE(centreLandsAt(centre));
    const struct {
      int x, y;
      RootPoint root;
      bool refused;
    } keys[] = {
        {0, 0, {683, 0}, true},         // the projector's top-left corner
        {682, 767, {1365, 767}, true},  // its bottom-right one: the corner rule has its new size
        {-683, 0, {0, 0}, false},       // the laptop's top-left corner
    };
    for (const auto& k : keys) {
      SCOPED_TRACE(testing::Message() << "at " << k.root.first << "," << k.root.second);
      const Events events = viewKeyAt(k.x, k.y, k.root, centre);
      if (k.refused) {
        EXPECT_THAT(events, IsEmpty());
      } else {
        EXPECT_THAT(events, ElementsAre("down Alt_L", "down w +alt", "up w +alt", "up Alt_L +alt"));
      }
    }
    reconnect();
  }

  unplug();
  EXPECT_TRUE(centreLandsAt({680, 380}));
  EXPECT_THAT(viewKeyAt(0, 0, {0, 0}, {680, 380}), IsEmpty());
}

// The server's one output off and its screen smaller, as
// `xrandr --output screen --off --fb 1000x700` makes it: the desktop
// starts on the smaller screen. RandR announces every step.
class ScreenGrows : public ::testing::Test {
protected:
  static void SetUpTestSuite() { testsupport::startMonitorServer(); }

  ScreenGrows() {
    Display* dpy = observer_.display();
    const Window root = DefaultRootWindow(dpy);
    resources_.reset(XRRGetScreenResources(dpy, root));
    crtc_.reset(XRRGetCrtcInfo(dpy, resources_.get(), resources_->crtcs[0]));
    XRRSetCrtcConfig(dpy, resources_.get(), resources_->crtcs[0], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    setScreenSize(1000, 700);
    rig_.emplace(testsupport::RigOptions{.desktop = testsupport::RigOptions::Desktop::x11});
  }
  ~ScreenGrows() override {
    setScreenSize(testsupport::kScreenWidth, testsupport::kScreenHeight);
    XRRSetCrtcConfig(observer_.display(), resources_.get(), resources_->crtcs[0], CurrentTime, crtc_->x, crtc_->y,
                     crtc_->mode, crtc_->rotation, crtc_->outputs, crtc_->noutput);
    XSync(observer_.display(), False);
  }

  void setScreenSize(int width, int height) {
    XRRSetScreenSize(observer_.display(), DefaultRootWindow(observer_.display()), width, height, 180 * width / 683,
                     200 * height / 768);
    XSync(observer_.display(), False);
  }

  // Places the pointer far beyond the bottom-right corner and tells where
  // it stopped.
  RootPoint farTargetStopsAt() {
    rig_->desktop().setCursorPos(100000, 100000);
    rig_->desktop().cursorPos();  // a round trip: the placement is done
    return observer_.pointer();
  }

  testsupport::Observer observer_;
  std::unique_ptr<XRRScreenResources, decltype(&XRRFreeScreenResources)> resources_{nullptr,
                                                                                     XRRFreeScreenResources};
  std::unique_ptr<XRRCrtcInfo, decltype(&XRRFreeCrtcInfo)> crtc_{nullptr, XRRFreeCrtcInfo};
  std::optional<testsupport::ControllerRig> rig_;  // made on the smaller screen
};

TEST_F(ScreenGrows, AFarTargetStopsAtTheNewEdge) {
  EXPECT_EQ(farTargetStopsAt(), (RootPoint{999, 699}));
  // As `xrandr --fb 1366x768`.
  setScreenSize(testsupport::kScreenWidth, testsupport::kScreenHeight);
  RootPoint stop;
  EXPECT_TRUE(waitUntil([&] { return (stop = farTargetStopsAt()) == RootPoint{1365, 767}; }, kFollowBound, kPoll))
      << "stopped at " << stop.first << "," << stop.second;
  EXPECT_EQ(rig_->desktop().screenSize(), (platform::Size{testsupport::kScreenWidth, testsupport::kScreenHeight}));
}

}  // namespace
}  // namespace brightmote
