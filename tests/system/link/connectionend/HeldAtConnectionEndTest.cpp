// A key and a button the device holds when its connection ends, on a real
// X server: the controller serves a simulated device on loopback with the
// X11 desktop, a focused window of the test's own counts the key events
// that arrive, and the server's keymap and button mask show what is down.
// The clock is the test's, so the silence drop needs no real 5 s.
#include "tests/support/ControllerRig.h"
#include "tests/support/DesktopProbe.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include "tests/support/Observer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace brightmote {
namespace {

using namespace std::chrono_literals;
using testsupport::HeldInput;
using testsupport::heldInput;
using testsupport::waitUntil;

constexpr double T0 = 1.7e9;  // the test's clock at the start, seconds since the epoch
constexpr const char* kSilence = "Client Not Responding Recheck Connection";

enum class Way { goodbye, endOfStream, reset, silence };

struct EndCase {
  const char* label;
  Way way;
};

// A data frame of the Presentation group with this key code.
devsim::Frame presentation(double keyCode, double left, double frameCounter) {
  devsim::DataFrame frame;
  frame.keyGroup = 0;
  frame.keyCode = keyCode;
  frame.left = left;
  frame.frameCounter = frameCounter;
  return frame.frame();
}

bool heldBecomes(const HeldInput& expected, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return heldInput() == expected; }, timeout, 10ms);
}

class HeldAtConnectionEnd : public ::testing::TestWithParam<EndCase> {
protected:
  static void SetUpTestSuite() { testsupport::sharedDisplay(); }

  HeldAtConnectionEnd() {
    rig.setup->keyboard.set("");             // no "None" on every pass
    rig.desktop().setCursorPos(500, 300);  // away from the corners, where keys are refused
    port = rig.listenOnLoopback();
    rig.startConnectionThread();
  }
  ~HeldAtConnectionEnd() override { rig.stopConnectionThread(); }

  devsim::Device connect() const { return devsim::Device::connect("127.0.0.1", port); }

  // The silence timer runs from the first empty pass, at T0.
  void dropForSilence() {
    clock = T0 + 5.5;
    ASSERT_TRUE(rig.window.waitFor([](const fakes::RecordingWindow::View& view) {
      return std::find(view.log.begin(), view.log.end(), kSilence) != view.log.end();
    }));
  }

  std::atomic<double> clock{T0};
  testsupport::Observer observer;  // holds the focus: the injected keys arrive there
  testsupport::ControllerRig rig{
      {.desktop = testsupport::RigOptions::Desktop::x11, .now = [this] { return clock.load(); }}};
  std::uint16_t port = 0;
};

TEST_P(HeldAtConnectionEnd, NothingStaysDownAndTheNextPressGoesOut) {
  const Way way = GetParam().way;
  const HeldInput leftAndButton{{"Left"}, HeldInput::kLeftButton};
  devsim::Device device = connect();
  device.send(presentation(101, 1, 1));
  ASSERT_TRUE(heldBecomes(leftAndButton, 10s)) << heldInput();
  // While the connection lasts, both stay down.
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(heldInput(), leftAndButton);

  switch (way) {
    case Way::goodbye: device.send(devsim::goodbyeFrame()); break;
    case Way::endOfStream: device.halfClose(); break;
    case Way::reset: device.reset(); break;
    case Way::silence: dropForSilence(); break;
  }
  EXPECT_TRUE(heldBecomes({}, 1s)) << heldInput();

  // Everything up to the button's release has arrived; after it, no key
  // repeats and nothing more goes up.
  const auto beforeRelease = observer.takeUntil("release 1");
  ASSERT_TRUE(beforeRelease.has_value()) << "the button never went up";
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(observer.eventsUntilMarker(rig.desktop()), std::vector<std::string>{});

  // A device whose stream ended is still served until the silence drop.
  if (way == Way::endOfStream || way == Way::reset) dropForSilence();
  devsim::Device next = connect();
  next.send(presentation(100, 0, 2));  // PageUp
  const auto beforePress = observer.takeUntil("down Prior");
  ASSERT_TRUE(beforePress.has_value()) << "the next connection's first press was swallowed";
  EXPECT_EQ(std::count(beforePress->begin(), beforePress->end(), "release 1"), 0) << "the button went up twice";
  EXPECT_EQ(heldInput(), (HeldInput{{"Prior"}, 0}));
}

INSTANTIATE_TEST_SUITE_P(Ways, HeldAtConnectionEnd,
                         ::testing::Values(EndCase{"Goodbye", Way::goodbye}, EndCase{"EndOfStream", Way::endOfStream},
                                           EndCase{"Reset", Way::reset}, EndCase{"Silence", Way::silence}),
                         [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace brightmote
