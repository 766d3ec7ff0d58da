// The whole program and the system arrow: a device switches motion
// pointing on and off, the arrow of every X program and of the root window
// becomes the red dot exactly meanwhile, and after the window is closed
// and the program has ended the arrow is the standard one again.
#include "tests/support/ChildProgram.h"
#include "tests/support/DesktopProbe.h"
#include "tests/support/PortLock.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/WindowShot.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include "platform/X11Handles.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brightmote {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Shot = testsupport::CursorShot;

class ProgramCursor : public ::testing::Test {
protected:
  // Where the pointer is put to read the cursor: over another program's
  // window that uses the themed arrow, over the root window, and over
  // Brightmote's own window (869 x 491 at the top left).
  static constexpr int kOtherX = 1100, kOtherY = 500;
  struct Spot {
    const char* what;
    int x, y;
  };
  static constexpr Spot kSpots[] = {
      {"over another program's arrow", kOtherX + 50, kOtherY + 50},
      {"over the root window", 1000, 100},
      {"over Brightmote's window", 400, 250},
  };

  void SetUp() override {
    testsupport::holdProgramPort();
    testsupport::sharedDisplay();
    observer_.reset(XOpenDisplay(nullptr));
    ASSERT_TRUE(observer_);
    Display* d = observer_.get();
    const Cursor arrow = testsupport::openArrowWindow(d, kOtherX, kOtherY).arrow;
    // The arrow on the root window too, as a desktop session sets it
    // (xsetroot -cursor_name left_ptr); a bare X server shows its cross.
    XDefineCursor(d, DefaultRootWindow(d), arrow);
    XSync(d, False);
    pointAt(kSpots[0].x, kSpots[0].y);
    standard_ = shown();
    ASSERT_GT(standard_.width, 0);
  }

  void pointAt(int x, int y) {
    XWarpPointer(observer_.get(), None, DefaultRootWindow(observer_.get()), 0, 0, 0, 0, x, y);
    XSync(observer_.get(), False);
  }

  Shot shown() { return testsupport::cursorShot(observer_.get()); }

  static bool isDot(const Shot& s) {
    return s.width == 32 && s.height == 32 && s.xhot == 0 && s.yhot == 0 && s.pixels[16 * 32 + 16] == 0xFFFA5252u &&
           s.pixels[0] == 0;
  }

  // Sends `frame` every 20 ms (a silent device would be dropped) until
  // `done` holds at every spot; false after 20 s.
  bool sendUntil(devsim::Device& device, const devsim::Frame& frame, const std::function<bool(const Shot&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      device.send(frame);
      std::this_thread::sleep_for(20ms);
      bool all = true;
      for (const Spot& spot : kSpots) {
        pointAt(spot.x, spot.y);
        all = all && done(shown());
      }
      if (all) return true;
    }
    return false;
  }

  std::string whereNot(const std::function<bool(const Shot&)>& done) {
    std::string places;
    for (const Spot& spot : kSpots) {
      pointAt(spot.x, spot.y);
      if (!done(shown())) places += std::string(spot.what) + "; ";
    }
    return places;
  }

  platform::x11::DisplayPtr observer_;
  Shot standard_;
};

TEST_F(ProgramCursor, DotWhilePointingIsOnAndTheArrowAfterExit) {
  // A folder for the program that holds its pictures, as `make run` has it.
  testsupport::ChildProgram program(testsupport::scratchFolder("run"));
  ASSERT_TRUE(program.waitForOut("Wait for Auto Scan or Type above IP Address in App\n")) << program.err();
  const std::string address = testsupport::shownAddress(program.out());
  ASSERT_FALSE(address.empty()) << program.out();
  const auto isStandard = [this](const Shot& s) { return s == standard_; };
  EXPECT_EQ(whereNot(isStandard), "") << "before any device";

  devsim::Device device = devsim::Device::connect(address, 9999);
  EXPECT_TRUE(sendUntil(device, devsim::pointingFrame(0, 1), isStandard)) << whereNot(isStandard);
  EXPECT_TRUE(sendUntil(device, devsim::pointingFrame(1, 2), isDot)) << "pointing on: " << whereNot(isDot) << program.out();
  EXPECT_TRUE(sendUntil(device, devsim::pointingFrame(0, 3), isStandard)) << "pointing off: " << whereNot(isStandard);
  EXPECT_TRUE(sendUntil(device, devsim::pointingFrame(1, 4), isDot)) << "on again: " << whereNot(isDot);

  // Closed with pointing on and the device still connected.
  const auto window = testsupport::findWindowByTitle("Brightmote");
  ASSERT_TRUE(window);
  testsupport::sendDeleteWindow(*window);
  ASSERT_EQ(program.waitExit(), 0) << program.out() << program.err();
  EXPECT_EQ(whereNot(isStandard), "") << "after exit";
  const std::string out = program.out();
  int loads = 0;
  for (auto at = out.find("Loading cursor from: "); at != std::string::npos;
       at = out.find("Loading cursor from: ", at + 1))
    ++loads;
  EXPECT_EQ(loads, 2) << out;
}

}  // namespace

}  // namespace brightmote
