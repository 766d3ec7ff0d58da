// The program's objects as its main module makes them (the controller on
// the real X11 desktop, the Tk window, the server start of the main
// layout), a simulated device on the window's listening socket, and the
// window's status labels and the system arrow read back as frames arrive.
// The test's thread is the UI thread and runs the event loop.
#include "link/MousePointer.h"
#include "link/SetupClass.h"
#include "platform/X11Desktop.h"
#include "tests/support/PortLock.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"
#include "window/GUI.h"

#include <gtest/gtest.h>

#include <tcl.h>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/Xlib.h>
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

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

void linkResources() {
  const char* source = std::getenv("BRIGHTMOTE_SOURCE_DIR");
  if (!source) throw std::runtime_error("BRIGHTMOTE_SOURCE_DIR is not set");
  for (const char* sub : {"Images", "icon"}) {
    fs::remove_all(sub);
    fs::create_directory_symlink(fs::path(source) / sub, sub);
  }
}

class WindowFollowsDevice : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::holdProgramPort();
    testsupport::sharedDisplay();
    linkResources();
    observer_.reset(XOpenDisplay(nullptr));
    ASSERT_TRUE(observer_);
    desktop_ = std::make_unique<platform::X11Desktop>();
    SetupDeps deps;
    deps.desktop = desktop_.get();
    deps.cursorPath = (fs::current_path() / "red_dot.cur").string();
    fs::remove(deps.cursorPath);
    setup_ = std::make_unique<brightmote::Setup>(std::move(deps), false);
    app_ = std::make_unique<GUI>();
    setup_->app = app_.get();
    app_->setup = setup_.get();
    // The main layout at once instead of after the start picture.
    app_->tk->eval({"after", "cancel", "bm_mainWin"});
    app_->tk->eval({"bm_mainWin"});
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

  // Runs the event loop until `done` holds; false after 20 s.
  static bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
      }
      std::this_thread::sleep_for(5ms);
    }
    return true;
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
    std::unique_ptr<XFixesCursorImage, int (*)(void*)> image(XFixesGetCursorImage(observer_.get()), XFree);
    return image && image->width == 32 && image->height == 32 && image->xhot == 0 && image->yhot == 0 &&
           (image->pixels[16 * 32 + 16] & 0xFFFFFFFFu) == 0xFFFA5252u;
  }

  std::unique_ptr<Display, DisplayCloser> observer_;
  std::unique_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<brightmote::Setup> setup_;
  std::unique_ptr<GUI> app_;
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
