// The red dot driven by a device: the controller serves a simulated device
// on loopback with the real X11 desktop, and the cursor on the X server
// follows the device's pointing state, then the exit step puts the arrow
// back. The window is a recording one; everything else is the program's.
#include "tests/support/WaitUntil.h"
#include "link/MousePointer.h"
#include "link/SetupClass.h"
#include "platform/X11Desktop.h"
#include "tests/fakes/RecordingWindow.h"
#include "tests/support/DesktopProbe.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace brightmote {

namespace {

using testsupport::waitUntil;

using namespace std::chrono_literals;

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

using Shot = testsupport::CursorShot;

// A data frame with pointing on or off.
devsim::Frame frame(double pointing, double counter) {
  devsim::DataFrame data;
  data.pointing = pointing;
  data.frameCounter = counter;
  return data.frame();
}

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

    desktop_ = std::make_unique<platform::X11Desktop>();
    // The program writes its own cursor file when none is there.
    cursorFile_ = std::filesystem::absolute("red_dot.cur").string();
    std::filesystem::remove(cursorFile_);
    SetupDeps deps;
    deps.desktop = desktop_.get();
    deps.cursorPath = cursorFile_;
    setup_ = std::make_unique<brightmote::Setup>(std::move(deps), false);
    setup_->app = &window_;
    setup_->keyboard.set("");  // no "None" on every pass: keeps the test log readable
    window_.hn = "testhost";
    auto socket = std::make_shared<platform::Socket>(platform::Socket::tcp4());
    socket->bind("127.0.0.1", 0);
    socket->listen(5);
    port_ = socket->localAddress().port;
    window_.soc = std::move(socket);
    setup_->runT([this](const std::vector<std::string>&, bool) { setup_->update(); }, TArgs::update(), "update");
  }

  void TearDown() override {
    closeWindow();
    curssor::restore_default_cursor(*desktop_);
  }

  // What closing the window does, and the wait for the connection thread.
  void closeWindow() {
    if (!window_.t) return;
    setup_->endTask = true;
    window_.soc->close();
    window_.t->join();
  }

  Shot shown() { return testsupport::cursorShot(observer_.get()); }

  bool dotShown() {
    const Shot s = shown();
    return s.width == 32 && s.height == 32 && s.xhot == 0 && s.yhot == 0 && s.pixels[16 * 32 + 16] == 0xFFFA5252u;
  }

  bool gyroLabelIs(const std::string& text) {
    return window_.waitFor([&](const fakes::RecordingWindow::View& view) {
      for (auto it = view.labels.rbegin(); it != view.labels.rend(); ++it)
        if (it->label == StatusLabel::gyroLable) return it->change.text == text;
      return false;
    });
  }

  void pointAt(int x, int y) {
    XWarpPointer(observer_.get(), None, DefaultRootWindow(observer_.get()), 0, 0, 0, 0, x, y);
    XSync(observer_.get(), False);
  }

  std::unique_ptr<Display, DisplayCloser> observer_;
  Shot standard_;
  std::unique_ptr<platform::X11Desktop> desktop_;
  std::string cursorFile_;
  fakes::RecordingWindow window_;
  std::unique_ptr<brightmote::Setup> setup_;
  std::uint16_t port_ = 0;
};

TEST_F(DeviceCursor, DotShowsExactlyWhilePointingIsOn) {
  devsim::Device device = devsim::Device::connect("127.0.0.1", port_);
  device.send(frame(0, 1));
  ASSERT_TRUE(gyroLabelIs("Gyro Off"));
  EXPECT_EQ(shown(), standard_);

  device.send(frame(1, 2));
  ASSERT_TRUE(gyroLabelIs("Gyro On"));
  EXPECT_TRUE(waitUntil([&] { return dotShown(); })) << "over another program's arrow";
  pointAt(700, 500);
  EXPECT_TRUE(dotShown()) << "over the root window";

  device.send(frame(0, 3));
  ASSERT_TRUE(gyroLabelIs("Gyro Off"));
  EXPECT_TRUE(waitUntil([&] { return shown() == standard_; }));
  pointAt(100, 100);
  EXPECT_EQ(shown(), standard_);
}

TEST_F(DeviceCursor, ExitStepsPutTheArrowBackWhilePointingIsOn) {
  devsim::Device device = devsim::Device::connect("127.0.0.1", port_);
  device.send(frame(1, 1));
  ASSERT_TRUE(waitUntil([&] { return dotShown(); }));

  // The device says goodbye with pointing on: the dot stays.
  device.send(devsim::goodbyeFrame());
  ASSERT_TRUE(window_.waitFor([](const fakes::RecordingWindow::View& view) {
    return !view.refBt.empty() && !view.refBt.back();
  }));
  EXPECT_TRUE(dotShown());

  closeWindow();
  EXPECT_TRUE(dotShown()) << "closing alone leaves the cursor";
  curssor::restore_default_cursor(*desktop_);  // the main module's exit step
  EXPECT_EQ(shown(), standard_);
  pointAt(700, 500);
  EXPECT_EQ(shown(), standard_);
}

}  // namespace

}  // namespace brightmote
