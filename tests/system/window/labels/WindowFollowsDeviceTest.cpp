// The program's objects as its main module makes them (the controller on
// the real X11 desktop, the Tk window, the server start of the main
// layout), a simulated device on the window's listening socket, and the
// window's status labels and the system arrow read back as frames arrive.
// The test's thread is the UI thread and runs the event loop.
#include "link/MousePointer.h"
#include "platform/X11Desktop.h"
#include "tests/support/Checkout.h"
#include "tests/support/ControllerRig.h"
#include "tests/support/PortLock.h"
#include "tests/support/TkPump.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"
#include "window/GUI.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include "platform/X11Handles.h"

#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace brightmote {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using testsupport::pumpUntil;

class WindowFollowsDevice : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::holdProgramPort();
    testsupport::sharedDisplay();
    testsupport::provideResources(fs::current_path());
    observer_.reset(XOpenDisplay(nullptr));
    ASSERT_TRUE(observer_);
    const std::string cursorPath = (fs::current_path() / "red_dot.cur").string();
    fs::remove(cursorPath);
    rig_.emplace(testsupport::RigOptions{.desktop = testsupport::RigOptions::Desktop::x11, .cursorPath = cursorPath});
    desktop_ = &rig_->x11Desktop();
    setup_ = rig_->setup.get();
    app_ = &rig_->openMainLayout();
    ASSERT_FALSE(app_->ip.empty());
  }

  void TearDown() override {
    if (app_) {
      if (!setup_->endTask) app_->onCloss();
      pumpUntil([&] { return !app_->t || app_->t->finished(); });
      curssor::restore_default_cursor(*desktop_);
      app_->waitForThreads();
    }
  }

  std::string option(const std::string& widget, const char* name) { return app_->tk->eval({widget, "cget", name}); }
  std::string text(const std::string& widget) { return option(widget, "-text"); }

  // Sends `frame` every 20 ms (a silent device is dropped) while running
  // the event loop, until `done` holds.
  bool sendUntil(devsim::Device& device, const devsim::Frame& frame, const std::function<bool()>& done) {
    auto last = std::chrono::steady_clock::now() - 1s;
    return pumpUntil([&] {
      if (std::chrono::steady_clock::now() - last > 20ms) {
        device.send(frame);
        last = std::chrono::steady_clock::now();
      }
      return done();
    });
  }

  bool dotShown() {
    XWarpPointer(observer_.get(), None, DefaultRootWindow(observer_.get()), 0, 0, 0, 0, 1000, 600);
    XSync(observer_.get(), False);
    const platform::x11::XPtr<XFixesCursorImage> image(XFixesGetCursorImage(observer_.get()));
    return image && image->width == 32 && image->height == 32 && image->xhot == 0 && image->yhot == 0 &&
           (image->pixels[16 * 32 + 16] & 0xFFFFFFFFu) == 0xFFFA5252u;
  }

  platform::x11::DisplayPtr observer_;
  std::optional<testsupport::ControllerRig> rig_;  // made in SetUp, once the cursor file is gone
  platform::X11Desktop* desktop_ = nullptr;
  brightmote::Setup* setup_ = nullptr;
  GUI* app_ = nullptr;
};

TEST_F(WindowFollowsDevice, LabelsAndTheDotFollowTheFrames) {
  EXPECT_EQ(text(app_->connLable), "Disconnected");
  devsim::Device device = devsim::Device::connect(app_->ip, 9999);

  devsim::DataFrame frame;
  frame.pointing = 1;
  frame.left = 1;
  frame.frameCounter = 1;
  EXPECT_TRUE(sendUntil(device, frame.frame(), [&] {
    return text(app_->connLable) == "Connected" && text(app_->gyroLable) == "Gyro On" &&
           text(app_->mouseBtClick) == "Left" && dotShown();
  })) << text(app_->connLable) << " / " << text(app_->gyroLable) << " / " << text(app_->mouseBtClick);
  EXPECT_EQ(option(app_->connLable, "-fg"), app_->Green);
  EXPECT_EQ(text(app_->mouseLocX).rfind("X: ", 0), 0u);
  EXPECT_NE(text(app_->mouseLocX), "X: None") << "the pointer was placed";

  frame.pointing = 0;
  frame.left = 0;
  frame.touch = 1;
  frame.text = "Hello";
  frame.textCounter = 1;
  frame.frameCounter = 2;
  EXPECT_TRUE(sendUntil(device, frame.frame(), [&] {
    return text(app_->gyroLable) == "Gyro Off" && text(app_->mouseBtClick) == "Touch" &&
           text(app_->keyboard2) == "Hello" && !dotShown();
  })) << text(app_->gyroLable) << " / " << text(app_->mouseBtClick) << " / " << text(app_->keyboard2);
  EXPECT_EQ(option(app_->gyroLable, "-fg"), app_->Red);
  EXPECT_EQ(option(app_->keyboard2, "-fg"), app_->Green);
  EXPECT_EQ(option(app_->keyboard2, "-font"), "Helvetica 12 bold");

  // The device leaves with pointing on: "Disconnected", the refresh button
  // back, and the dot until the program's exit steps.
  frame.pointing = 1;
  frame.touch = 0;
  frame.frameCounter = 3;
  EXPECT_TRUE(sendUntil(device, frame.frame(), [&] { return dotShown(); }));
  device.send(devsim::goodbyeFrame());
  EXPECT_TRUE(pumpUntil([&] { return text(app_->connLable) == "Disconnected"; }));
  EXPECT_EQ(text(app_->gyroLable), "Gyro On");
  EXPECT_EQ(text(app_->keyboard2), "Hello") << "kept until the next text";
  EXPECT_TRUE(dotShown());

  app_->onCloss();
  EXPECT_TRUE(pumpUntil([&] { return app_->t->finished(); }));
  curssor::restore_default_cursor(*desktop_);
  EXPECT_FALSE(dotShown());
}

}  // namespace

}  // namespace brightmote
