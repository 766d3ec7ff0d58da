// The red dot driven by a device: the controller serves a simulated device
// on loopback with the real X11 desktop, and the cursor on the X server
// follows the device's pointing state, then the exit step puts the arrow
// back. The window is a recording one; everything else is the program's.
#include "link/MousePointer.h"
#include "tests/support/ControllerRig.h"
#include "tests/support/DesktopProbe.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include "platform/X11Handles.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brightmote {

namespace {

using testsupport::waitUntil;

using namespace std::chrono_literals;

using Shot = testsupport::CursorShot;

class DeviceCursor : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::sharedDisplay();
    observer_.reset(XOpenDisplay(nullptr));
    ASSERT_TRUE(observer_);
    Display* d = observer_.get();
    // A window of another program with the themed arrow: what the standard
    // arrow looks like here, and a place where the dot must show too.
    testsupport::openArrowWindow(d, 0, 0);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 100, 100);
    XSync(d, False);
    standard_ = shown();
    ASSERT_GT(standard_.width, 0);

    // The program writes its own cursor file when none is there.
    cursorFile_ = std::filesystem::absolute("red_dot.cur").string();
    std::filesystem::remove(cursorFile_);
    rig_.emplace(testsupport::RigOptions{.desktop = testsupport::RigOptions::Desktop::x11, .cursorPath = cursorFile_});
    rig_->setup->keyboard.set("");  // no "None" on every pass: keeps the test log readable
    port_ = rig_->listenOnLoopback();
    rig_->startConnectionThread();
  }

  void TearDown() override {
    if (!rig_) return;
    closeWindow();
    curssor::restore_default_cursor(rig_->desktop());
  }

  // What closing the window does, and the wait for the connection thread.
  void closeWindow() { rig_->stopConnectionThread(); }

  Shot shown() { return testsupport::cursorShot(observer_.get()); }

  bool dotShown() {
    const Shot s = shown();
    return s.width == 32 && s.height == 32 && s.xhot == 0 && s.yhot == 0 && s.pixels[16 * 32 + 16] == 0xFFFA5252u;
  }

  bool gyroLabelIs(const std::string& text) {
    return rig_->window.waitFor([&](const fakes::RecordingWindow::View& view) {
      for (auto it = view.labels.rbegin(); it != view.labels.rend(); ++it)
        if (it->label == StatusLabel::gyroLable) return it->change.text == text;
      return false;
    });
  }

  void pointAt(int x, int y) {
    XWarpPointer(observer_.get(), None, DefaultRootWindow(observer_.get()), 0, 0, 0, 0, x, y);
    XSync(observer_.get(), False);
  }

  platform::x11::DisplayPtr observer_;
  Shot standard_;
  std::string cursorFile_;
  // Made once the standard arrow has been read and the cursor file is gone.
  std::optional<testsupport::ControllerRig> rig_;
  std::uint16_t port_ = 0;
};

TEST_F(DeviceCursor, DotShowsExactlyWhilePointingIsOn) {
  devsim::Device device = devsim::Device::connect("127.0.0.1", port_);
  device.send(devsim::pointingFrame(0, 1));
  ASSERT_TRUE(gyroLabelIs("Gyro Off"));
  EXPECT_EQ(shown(), standard_);

  device.send(devsim::pointingFrame(1, 2));
  ASSERT_TRUE(gyroLabelIs("Gyro On"));
  EXPECT_TRUE(waitUntil([&] { return dotShown(); })) << "over another program's arrow";
  pointAt(700, 500);
  EXPECT_TRUE(dotShown()) << "over the root window";

  device.send(devsim::pointingFrame(0, 3));
  ASSERT_TRUE(gyroLabelIs("Gyro Off"));
  EXPECT_TRUE(waitUntil([&] { return shown() == standard_; }));
  pointAt(100, 100);
  EXPECT_EQ(shown(), standard_);
}

TEST_F(DeviceCursor, ExitStepsPutTheArrowBackWhilePointingIsOn) {
  devsim::Device device = devsim::Device::connect("127.0.0.1", port_);
  device.send(devsim::pointingFrame(1, 1));
  ASSERT_TRUE(waitUntil([&] { return dotShown(); }));

  // The device says goodbye with pointing on: the dot stays.
  device.send(devsim::goodbyeFrame());
  ASSERT_TRUE(rig_->window.waitFor([](const fakes::RecordingWindow::View& view) {
    return !view.refBt.empty() && !view.refBt.back();
  }));
  EXPECT_TRUE(dotShown());

  closeWindow();
  EXPECT_TRUE(dotShown()) << "closing alone leaves the cursor";
  curssor::restore_default_cursor(rig_->desktop());  // the main module's exit step
  EXPECT_EQ(shown(), standard_);
  pointAt(700, 500);
  EXPECT_EQ(shown(), standard_);
}

}  // namespace

}  // namespace brightmote
