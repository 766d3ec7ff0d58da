// What the device holds down when its connection ends: let go once, in
// every way a connection can end, and nothing carried into the next one.
#include "tests/support/WaitUntil.h"
#include "tests/unit/link/connection/ConnectionFixture.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace brightmote::testsupport {
namespace {

using namespace std::chrono_literals;
using Calls = fakes::FakeDesktop::Calls;

constexpr const char* kWaiting = "waiting for Connection";
constexpr const char* kSilence = "Client Not Responding Recheck Connection";

enum class Way { goodbye, probe, refresh, close, endOfStream, reset, silence, threadFailure };

struct EndCase {
  const char* label;
  Way way;
  bool streamEnds;     // released before the silence drop, which then ends it
  bool threadGoesOn;   // the connection thread serves the next device
};

// Left (Presentation, press 101) and the left button, held from this frame on.
devsim::Frame holding(double frameCounter) {
  devsim::DataFrame frame;
  frame.keyGroup = 0;
  frame.keyCode = 101;
  frame.left = 1;
  frame.frameCounter = frameCounter;
  return frame.frame();
}

class HeldAtEnd : public ConnectionTest, public ::testing::WithParamInterface<EndCase> {
protected:
  HeldAtEnd() {
    setup->keyboard.set("");           // no "None" on every pass
    desktop.setPointer({500, 300});    // away from the corners, where keys are refused
  }

  void end(Way way, devsim::Device& device) {
    switch (way) {
      case Way::goodbye: device.send(devsim::goodbyeFrame()); break;
      case Way::probe: device.send(devsim::probeFrame()); break;
      case Way::refresh: setup->refreshApp = true; break;
      case Way::close: stopThread(); break;
      case Way::endOfStream: device.halfClose(); break;
      case Way::reset: device.reset(); break;
      case Way::silence: setClock(T0 + 5.5); break;  // the timer runs from the first empty pass, at T0
      case Way::threadFailure:
        onClockRead([](double) -> void { throw std::runtime_error("the clock failed"); });
        break;
    }
  }

  bool released(int times = 1) {
    return waitUntil([&] {
      const Calls calls = desktop.calls();
      return std::count(calls.begin(), calls.end(), "release held") >= times;
    }, 10s);
  }

  // Whether the last change of the key name label is the one a refresh
  // makes when no key is shown: red, its text kept.
  bool keyLabelShowsNoKey() {
    return window.waitFor([&](const fakes::RecordingWindow::View& view) {
      for (auto it = view.labels.rbegin(); it != view.labels.rend(); ++it) {
        if (it->label == StatusLabel::genral3) return !it->change.text && it->change.fg == window.Red;
      }
      return false;
    });
  }
};

TEST_P(HeldAtEnd, WhatTheDeviceHeldIsLetGoOnceAndTheNextPressGoesOut) {
  const EndCase& c = GetParam();
  startThread();
  devsim::Device device = connect();
  device.send(holding(1));
  device.send(holding(2));  // a press code repeated while held sends nothing
  ASSERT_TRUE(waitUntil([&] { return desktop.calls().size() >= 2; }, 10s));
  ASSERT_TRUE(passes(10));
  // While the connection lasts, the key and the button stay down.
  EXPECT_EQ(desktop.takeCalls(), (Calls{"key 0x25 down", "button left down"}));

  end(c.way, device);
  ASSERT_TRUE(released()) << "nothing was let go";
  if (c.streamEnds) {
    ASSERT_TRUE(passes(10));
    EXPECT_EQ(console.count(kSilence), 0) << "released only by the silence drop";
    EXPECT_TRUE(setup->Connection);  // still served until the drop
    setClock(T0 + 5.5);
    ASSERT_TRUE(console.waitForLine(kSilence));
  }
  if (c.threadGoesOn) {
    ASSERT_TRUE(console.waitForLine(kWaiting, 2));
    EXPECT_TRUE(keyLabelShowsNoKey());
  } else {
    ASSERT_TRUE(threadEnded());
  }
  EXPECT_EQ(desktop.takeCalls(), (Calls{"release held", "key 0x25 up", "button left up"}));
  EXPECT_FALSE(setup->Done);
  EXPECT_FALSE(setup->codePressedL);
  EXPECT_EQ(setup->genralB.get(), std::optional<std::string>(""));
  if (!c.threadGoesOn) return;

  // The next device's first press goes out, and no button is let go twice.
  devsim::Device next = connect();
  devsim::DataFrame pageUp;
  pageUp.keyCode = 100;
  pageUp.frameCounter = 3;
  next.send(pageUp.frame());
  ASSERT_TRUE(waitUntil([&] { return !desktop.calls().empty(); }, 10s));
  ASSERT_TRUE(passes(3));
  EXPECT_EQ(desktop.calls(), (Calls{"key 0x21 down"}));
  EXPECT_EQ(setup->genralB.get(), std::optional<std::string>("PageUp"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HeldAtEnd,
    ::testing::Values(EndCase{"Goodbye", Way::goodbye, false, true}, EndCase{"Probe", Way::probe, false, true},
                      EndCase{"Refresh", Way::refresh, false, true}, EndCase{"Close", Way::close, false, false},
                      EndCase{"EndOfStream", Way::endOfStream, true, true},
                      EndCase{"Reset", Way::reset, true, true}, EndCase{"Silence", Way::silence, false, true},
                      EndCase{"ThreadFailure", Way::threadFailure, false, false}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace brightmote::testsupport
