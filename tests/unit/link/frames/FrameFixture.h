#pragma once
// A controller on a real loopback connection: `device` is the phone's end,
// `ct` the accepted connection that processa reads, with the 5 ms receive
// time-out the connection thread sets.
#include "platform/Socket.h"
#include "tests/support/ControllerRig.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brightmote::testsupport {

// The 21 values of a data frame, each field distinct and none a marker.
std::vector<double> dataFrame(double salt = 0);
// The little-endian bytes of `values`.
std::vector<std::byte> bytesOf(const std::vector<double>& values);
// The three text fields for a block whose first byte is the length.
std::array<double, 3> textFields(const std::vector<std::uint8_t>& block);

class FrameReader : public ::testing::Test {
protected:
  void SetUp() override;

  void send(const std::vector<std::byte>& bytes, std::size_t from = 0, std::size_t count = SIZE_MAX);
  // Waits until `count` bytes wait on ct, so that one receive sees them all.
  void waitForBytes(std::size_t count);
  // processa once, with what it printed.
  std::optional<DeviceFrame> read(std::string* console = nullptr);

  ScratchDir work{ScratchDir::Entered{}};  // the calibration file lands here
  ControllerRig rig{{.cursorPath = (work / "red_dot.cur").string()}};
  fakes::RecordingWindow& window = rig.window;
  std::unique_ptr<brightmote::Setup>& setup = rig.setup;
  platform::Socket listener;
  platform::Socket device;
  platform::Socket ct;
};

}  // namespace brightmote::testsupport
