// The running program against a device that sends what no app would: junk
// bytes, torn and flooded streams, non-numbers in every field, key codes
// out of every range, over-long and broken texts, Tcl script, crowds of
// connections. After each attack the program must still answer the next
// well-formed device; at the end it must still close cleanly, with its
// memory back near where it started.
#include <gtest/gtest.h>

#include "tests/support/ChildProgram.h"
#include "tests/support/PortLock.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/WindowShot.h"
#include "tests/support/Xvfb.h"
#include "tools/devsim/DeviceSim.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <thread>
#include <unistd.h>

namespace brightmote {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using devsim::Device;
using devsim::Frame;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<std::byte> randomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::byte> bytes(count);
  for (auto& b : bytes) b = std::byte(random() & 0xFF);
  return bytes;
}

Frame dataFrame() { return devsim::DataFrame{}.frame(); }

// Fields 13 to 15 from 24 raw bytes: a length byte that may lie.
void putTextBlock(Frame& frame, const std::string& raw) {
  std::array<unsigned char, 24> block{};
  std::memcpy(block.data(), raw.data(), std::min(raw.size(), block.size()));
  std::memcpy(&frame[field::text], block.data(), block.size());
}

class Hostile : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::holdProgramPort();
    testsupport::sharedDisplay();
    folder_ = testsupport::scratchFolder("hostile");
    std::string failure;
    program_ = testsupport::startServing(folder_, failure);
    ASSERT_TRUE(program_) << failure;
    address_ = testsupport::shownAddress(program_->out());
  }

  Device connect() { return Device::connect(address_, 9999); }

  // A data frame whose text the program takes: the next counter in turn.
  Frame textFrame(const std::string& raw) {
    Frame frame = dataFrame();
    putTextBlock(frame, raw);
    frame[field::textCounter] = ++textCounter_;
    return frame;
  }

  fs::path folder_;
  std::unique_ptr<testsupport::ChildProgram> program_;
  std::string address_;
  double textCounter_ = 0;
};

TEST_F(Hostile, EveryAttackLeavesTheProgramServing) {
  const std::string host = testsupport::hostName();
  // A file the program would make in its own folder if a text ran.
  const fs::path marker = folder_ / "pwned";

  // Warm up: the first connections settle the program's own allocations.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(testsupport::probeName(address_), host);
  {
    Device device = connect();
    for (int i = 0; i < 500; ++i) device.send(dataFrame());
    ASSERT_TRUE(testsupport::sayGoodbye(device));
  }
  ASSERT_EQ(testsupport::probeName(address_), host);
  const long baseline = testsupport::residentKiB(program_->pid());

  const struct {
    std::string name;
    std::function<void()> attack;
  } attacks[] = {
      {"random bytes",
       [&] {
         Device device = connect();
         device.sendBytes(randomBytes(64 * 1024 + 5, 1));
         EXPECT_TRUE(testsupport::sayGoodbye(device));
       }},
      {"one byte at a time, frames and a goodbye",
       [&] {
         Device device = connect();
         std::vector<std::byte> bytes;
         for (const Frame& f : {dataFrame(), dataFrame(), devsim::goodbyeFrame()}) {
           const auto b = devsim::bytesOf(f);
           bytes.insert(bytes.end(), b.begin(), b.end());
         }
         for (std::size_t i = 0; i < bytes.size(); ++i) device.sendBytes(std::span(bytes).subspan(i, 1));
         EXPECT_TRUE(testsupport::sayGoodbye(device));
       }},
      {"megabytes of junk",
       [&] {
         Device device = connect();
         // Junk holds no frame, so the silence timer may drop the device
         // before it has all been read: that ends the send early.
         try {
           device.sendBytes(randomBytes(2 * 1024 * 1024, 2));
         } catch (const std::exception&) {
           EXPECT_TRUE(program_->waitForOut("Client Not Responding Recheck Connection\n"));
         }
         EXPECT_TRUE(testsupport::sayGoodbye(device));
       }},
      {"megabytes of frames",
       [&] {
         Device device = connect();
         std::vector<std::byte> frames;
         const auto one = devsim::bytesOf(dataFrame());
         for (int i = 0; i < 12000; ++i) frames.insert(frames.end(), one.begin(), one.end());
         device.sendBytes(frames);
         EXPECT_TRUE(testsupport::sayGoodbye(device, 60s));
       }},
      {"NaN, infinities, 1e308 and subnormals in every field",
       [&] {
         Device device = connect();
         const double values[] = {kNaN, -kNaN, kInf, -kInf, 1e308, -1e308, 4.9e-324, -4.9e-324, -0.0, 2.2e-308};
         for (const double value : values) {
           for (std::size_t field = 1; field < 20; ++field) {
             for (const double mode : {0.0, 1.0}) {
               Frame frame = dataFrame();
               frame[field::pointing] = mode;
               frame[field::touch] = mode;
               frame[field] = value;
               device.send(frame);
             }
           }
         }
         EXPECT_TRUE(testsupport::sayGoodbye(device));
       }},
      {"key codes out of every range, in every group",
       [&] {
         Device device = connect();
         const double groups[] = {0, 1, 2, 3, -1, 0.5, kNaN, kInf, 1e308};
         const double codes[] = {-1e300, -9.3e18, -2147483649.0, -1, 0,   99,     99.9,    108,   112,
                                 136,    199,     199.9,         208, 212, 236,    1e6,     2147483648.0,
                                 9.3e18, 1e300,   kNaN,          kInf, -kInf, 4.9e-324, 1e308};
         for (const double group : groups) {
           for (const double code : codes) {
             Frame frame = dataFrame();
             frame[field::keyGroup] = group;
             frame[field::keyCode] = code;
             device.send(frame);
           }
         }
         // A real press and release last, so no key is left held.
         for (const double code : {101.0, 201.0}) {
           Frame frame = dataFrame();
           frame[field::keyCode] = code;
           device.send(frame);
         }
         EXPECT_TRUE(testsupport::sayGoodbye(device));
       }},
      {"texts whose length byte reaches past 23 bytes",
       [&] {
         Device device = connect();
         for (const int length : {24, 100, 255}) {
           device.send(textFrame(std::string(1, static_cast<char>(length)) + std::string(23, 'A')));
         }
         EXPECT_TRUE(testsupport::sayGoodbye(device));
       }},
      {"invalid UTF-8",
       [&] {
         Device device = connect();
         for (const std::string& bytes : {std::string("\xff\xfe"), std::string("\xc3"), std::string("\xed\xa0\x80"),
                                         std::string("\xc0\xaf"), std::string("a\0b", 3), std::string("\xf4\x90\x80\x80")}) {
           device.send(textFrame(std::string(1, static_cast<char>(bytes.size())) + bytes));
         }
         EXPECT_TRUE(testsupport::sayGoodbye(device));
       }},
      {"Tcl metacharacters and 23-byte texts",
       [&] {
         Device device = connect();
         const std::string script = "[exec touch pwned]";
         for (const std::string& text : {script, std::string("[exit 3]"), std::string("$tcl_version"), std::string("{"),
                                        std::string("}"), std::string("\\"), std::string("\"; exit 4; \""),
                                        std::string("[destroy .]"), std::string("[open pwned w]"), std::string(23, 'x'),
                                        std::string("[exit 5]01234567890123")}) {
           ASSERT_LE(text.size(), 23u) << text;
           device.send(textFrame(std::string(1, static_cast<char>(text.size())) + text));
         }
         EXPECT_TRUE(testsupport::sayGoodbye(device));
         EXPECT_TRUE(program_->waitForOut("[exit 5]01234567890123\n")) << "texts are printed as they came";
         EXPECT_TRUE(program_->waitForOut(script + "\n"));
       }},
      {"many connections at once: one is served, the rest wait in the backlog",
       [&] {
         Device served = connect();
         served.send(dataFrame());
         std::vector<Device> waiting;
         for (int i = 0; i < 5; ++i) {
           waiting.push_back(connect());
           waiting.back().send(devsim::probeFrame());
         }
         EXPECT_FALSE(waiting.front().readHostNameReply(1500ms)) << "answered while another device was served";
         served.send(dataFrame());
         EXPECT_TRUE(testsupport::sayGoodbye(served));
         for (auto& device : waiting) EXPECT_EQ(device.readHostNameReply(30s), host);
       }},
      {"connect and vanish, with and without a reset",
       [&] {
         for (int i = 0; i < 2; ++i) {
           Device device = connect();
           if (i == 0) device.close();
           if (i == 1) device.reset();
         }
       }},
  };

  for (const auto& attack : attacks) {
    SCOPED_TRACE(attack.name);
    attack.attack();
    // Vanished devices each hold the line for the silence time-out.
    EXPECT_EQ(testsupport::probeName(address_, 40s), host) << program_->out().substr(0, 4000) << program_->err();
    ASSERT_TRUE(testsupport::residentKiB(program_->pid()) > 0) << "the program died: " << program_->err();
  }

  EXPECT_FALSE(fs::exists(marker)) << "a device text ran as a script";
  // Device input is reported on the console, never as an error of the window.
  EXPECT_EQ(program_->err(), "");
  // The workers of the floods have all ended: memory and threads are back.
  const long after = testsupport::residentKiB(program_->pid());
  std::cout << "VmRSS " << baseline << " KiB before the attacks, " << after << " KiB after\n";
  if (!testsupport::kAddressSanitizer) {
    EXPECT_LT(after, baseline + 24 * 1024) << "VmRSS " << baseline << " KiB before, " << after << " KiB after";
  }
  EXPECT_LT(testsupport::threadCount(program_->pid()), 20);

  const auto window = testsupport::waitForWindow();
  ASSERT_TRUE(window);
  testsupport::sendDeleteWindow(*window);
  EXPECT_EQ(program_->waitExit(), 0) << program_->err();
}

}  // namespace

}  // namespace brightmote
