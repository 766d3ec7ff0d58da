#include "tests/unit/link/frames/FrameFixture.h"

#include "link/DeviceFrame.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <sys/ioctl.h>
#include <thread>

namespace brightmote::testsupport {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::vector<double> dataFrame(double salt) {
  std::vector<double> values(21);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1000 + salt + static_cast<double>(i);
  values[0] = 143;
  values[1] = 1;  // motion pointing on
  values[5] = 0;  // no centre request
  values[13] = values[14] = values[15] = 0;
  values[20] = 1432;
  return values;
}

std::vector<std::byte> bytesOf(const std::vector<double>& values) { return frameBytes(values); }

std::array<double, 3> textFields(const std::vector<std::uint8_t>& block) {
  std::array<std::uint8_t, 24> padded{};
  std::copy(block.begin(), block.end(), padded.begin());
  std::array<double, 3> fields{};
  for (std::size_t f = 0; f < 3; ++f) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(padded[f * 8 + i]) << (8 * i);
    fields[f] = std::bit_cast<double>(bits);
  }
  return fields;
}

void FrameReader::SetUp() {
  listener = platform::Socket::tcp4();
  listener.bind("127.0.0.1", 0);
  listener.listen(5);
  device = platform::Socket::tcp4();
  device.connect("127.0.0.1", listener.localAddress().port);
  ct = listener.accept();
  ct.setRecvTimeout(0.005);
}

void FrameReader::send(const std::vector<std::byte>& bytes, std::size_t from, std::size_t count) {
  const std::size_t end = count == SIZE_MAX ? bytes.size() : from + count;
  std::size_t at = from;
  while (at < end) at += device.send(std::span(bytes).subspan(at, end - at));
}

void FrameReader::waitForBytes(std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int available = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::ioctl(ct.fd(), FIONREAD, &available) == 0 && static_cast<std::size_t>(available) >= count) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FAIL() << "only " << available << " of " << count << " bytes arrived";
}

std::optional<DeviceFrame> FrameReader::read(std::string* console) {
  CaptureStdout();
  auto result = setup->processa(ct, setup->Ndata);
  const std::string printed = GetCapturedStdout();
  if (console) *console = printed;
  return result;
}

}  // namespace brightmote::testsupport
