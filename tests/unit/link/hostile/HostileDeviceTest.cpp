// Hostile devices against the connection thread on a real loopback socket:
// after each attack the controller must still serve the next well-formed
// device, and closing must still end it. The recording desktop shows what
// reached the desktop; nothing here may crash, hang or leak (the suite also
// runs under ASan and TSan).
//
// The controller's clock runs 100 times fast, so a silent or vanished
// device is dropped after 50 ms instead of 5 s and a table of attacks stays
// quick.
#include "link/Utf8.h"
#include "tests/support/ControllerRig.h"
#include "tools/devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace brightmote {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kInf = std::numeric_limits<double>::infinity();
const platform::Point kCentre{680, 380};

double fastClock() { return 100 * std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

struct Attack {
  const char* name;
  std::function<void(std::uint16_t port)> run;
};
void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.name; }

// Sends `bytes` in sends of at most 64 KiB until done or the controller
// drops the connection (a drop is a fair answer to most attacks).
void flood(devsim::Device& device, const std::vector<std::byte>& bytes) {
  try {
    for (std::size_t at = 0; at < bytes.size(); at += 65536) {
      device.sendBytes(std::span(bytes).subspan(at, std::min<std::size_t>(65536, bytes.size() - at)));
    }
  } catch (const std::exception&) {
  }
}

void sendFrames(std::uint16_t port, const std::vector<devsim::Frame>& frames) {
  auto device = devsim::Device::connect("127.0.0.1", port);
  std::vector<std::byte> bytes;
  for (const auto& frame : frames) {
    const auto b = devsim::bytesOf(frame);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  const auto goodbye = devsim::bytesOf(devsim::goodbyeFrame());
  bytes.insert(bytes.end(), goodbye.begin(), goodbye.end());
  flood(device, bytes);
}

// Every value that is no ordinary number, in every field of a data frame,
// with motion pointing on and with touch-pad pointing.
std::vector<devsim::Frame> extremeFrames() {
  const double values[] = {NAN, kInf, -kInf, 1e308, -1e308, 5e-324, -5e-324, 2.2e-308, -0.0};
  std::vector<devsim::Frame> frames;
  for (const double value : values) {
    for (std::size_t i = 2; i < 20; ++i) {
      if (i == field::centre) continue;  // keeps it a data frame
      for (const bool motion : {true, false}) {
        devsim::DataFrame base;
        base.pointing = motion ? 1 : 0;
        base.touch = motion ? 0 : 1;
        auto frame = base.frame();
        frame[i] = value;
        frames.push_back(frame);
      }
    }
  }
  return frames;
}

// Key codes outside every table, in every group and none.
std::vector<devsim::Frame> keyCodeFrames() {
  const double groups[] = {0, 1, 2, 3, -1, NAN, 1e308};
  const double codes[] = {-1e308, -1, 99, 108, 136, 150, 199, 208, 212, 236, 299, 1e9, 1e19, NAN, kInf, -kInf};
  std::vector<devsim::Frame> frames;
  for (const double group : groups) {
    for (const double code : codes) {
      devsim::DataFrame f;
      f.keyGroup = group;
      f.keyCode = code;
      frames.push_back(f.frame());
    }
  }
  return frames;
}

// Texts that are not UTF-8, Tcl metacharacters, the longest text, and a
// length byte that points past the block.
std::vector<devsim::Frame> textFrames(double& counter) {
  const std::string texts[] = {"\xff\xfe", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "[exec rm -rf ~]",
                               "$env(HOME)", "{}\\;\"[", std::string(23, 'a')};
  std::vector<devsim::Frame> frames;
  for (const auto& text : texts) {
    devsim::DataFrame f;
    f.text = text;
    f.textCounter = ++counter;
    frames.push_back(f.frame());
  }
  auto frame = devsim::DataFrame{}.frame();
  const std::uint8_t block[8] = {200, 'x', 'y', 0, 0, 0, 0, 0};
  std::memcpy(&frame[field::text], block, sizeof block);
  frame[field::textCounter] = ++counter;
  frames.push_back(frame);
  return frames;
}

const std::vector<Attack>& attacks() {
  static const std::vector<Attack> table = {
      {"RandomBytes",
       [](std::uint16_t port) {
         std::mt19937 rng(9999);
         std::vector<std::byte> junk(4 << 20);
         for (auto& b : junk) b = static_cast<std::byte>(rng());
         auto device = devsim::Device::connect("127.0.0.1", port);
         flood(device, junk);
       }},
      {"OneByteAtATime",
       [](std::uint16_t port) {
         devsim::DataFrame f;
         f.pointing = 1;
         f.rateZ = 1;
         const auto bytes = devsim::bytesOf(f.frame());
         auto device = devsim::Device::connect("127.0.0.1", port);
         try {
           for (int round = 0; round < 3; ++round) {
             for (const std::byte b : bytes) device.sendBytes(std::span(&b, 1));
           }
         } catch (const std::exception&) {
         }
       }},
      {"FloodOfFrames",
       [](std::uint16_t port) {
         devsim::DataFrame f;
         f.pointing = 1;
         f.rateZ = 0.5;
         std::vector<devsim::Frame> frames(5000, f.frame());
         sendFrames(port, frames);
       }},
      {"ExtremeValues", [](std::uint16_t port) { sendFrames(port, extremeFrames()); }},
      {"KeyCodesOutOfRange", [](std::uint16_t port) { sendFrames(port, keyCodeFrames()); }},
      {"HostileTexts",
       [](std::uint16_t port) {
         double counter = 0;
         sendFrames(port, textFrames(counter));
       }},
      {"ManyAtOnce",
       [](std::uint16_t port) {
         std::vector<devsim::Device> crowd;
         for (int i = 0; i < 20; ++i) crowd.push_back(devsim::Device::connect("127.0.0.1", port));
         for (auto& device : crowd) device.send(devsim::probeFrame());
         for (auto& device : crowd) device.reset();
       }},
      {"ConnectAndVanish",
       [](std::uint16_t port) {
         for (int i = 0; i < 40; ++i) {
           auto device = devsim::Device::connect("127.0.0.1", port);
           if (i % 2) device.reset();
         }
       }},
      {"ResetMidFrame",
       [](std::uint16_t port) {
         auto device = devsim::Device::connect("127.0.0.1", port);
         const auto bytes = devsim::bytesOf(devsim::DataFrame{}.frame());
         device.sendBytes(std::span(bytes).first(100));
         device.reset();
       }},
  };
  return table;
}

class HostileDevice : public ::testing::TestWithParam<Attack> {
protected:
  HostileDevice() {
    port = rig.listenOnLoopback();
    rig.startConnectionThread();
  }
  ~HostileDevice() override { rig.stopConnectionThread(); }

  // A well-formed device is served: its centre frames put the pointer at
  // the centre point. Reconnects when the controller dropped it meanwhile.
  bool servesWellFormedDevice() {
    desktop.setPointer({5, 5});
    devsim::DataFrame f;
    f.centre = 1;
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      try {
        auto device = devsim::Device::connect("127.0.0.1", port);
        for (int i = 0; i < 500 && Clock::now() < deadline; ++i) {
          device.send(f.frame());
          std::this_thread::sleep_for(5ms);
          if (desktop.pointer() == kCentre) {
            device.send(devsim::goodbyeFrame());
            return true;
          }
        }
      } catch (const std::exception&) {
      }
    }
    return false;
  }

  // Key pauses would only slow the table down.
  testsupport::ControllerRig rig{{.now = fastClock, .sleep = [](double) {}}};
  fakes::FakeDesktop& desktop = rig.fakeDesktop();
  fakes::RecordingWindow& window = rig.window;
  std::unique_ptr<brightmote::Setup>& setup = rig.setup;
  std::uint16_t port = 0;
};

TEST_P(HostileDevice, NextDeviceIsServedAndCloseStillEnds) {
  GetParam().run(port);
  EXPECT_TRUE(servesWellFormedDevice());

  // Device text reaches the desktop only as a text that fits a frame.
  for (const std::string& call : desktop.calls()) {
    if (call.rfind("clipboard ", 0) != 0) continue;
    const std::string text = call.substr(10);
    EXPECT_LE(text.size(), 23u) << call;
    EXPECT_TRUE(isValidUtf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) << call;
  }

  setup->endTask = true;
  window.soc->close();
  EXPECT_TRUE(window.waitFor([](const auto& seen) { return seen.quits == 1; }, 30s));
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostileDevice, ::testing::ValuesIn(attacks()),
                         [](const auto& attack) { return std::string(attack.param.name); });

}  // namespace

}  // namespace brightmote
