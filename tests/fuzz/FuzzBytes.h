#pragma once
// Reads a fuzz input front to back. Running out of bytes is not an error:
// every read then returns zeros, so each target can treat its input as an
// endless stream and stop when remaining() is 0.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace brightmote::fuzz {

class FuzzBytes {
public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  std::size_t remaining() const { return bytes_.size() - at_; }

  std::uint8_t byte() { return remaining() > 0 ? bytes_[at_++] : 0; }

  std::uint16_t u16() {
    const auto low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
  }

  // Up to `count` bytes, fewer at the end of the input.
  std::span<const std::uint8_t> take(std::size_t count) {
    const std::size_t n = std::min(count, remaining());
    const auto part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }

  // The next 8 bytes as a little-endian double, zero-filled at the end.
  double number() {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return std::bit_cast<double>(bits);
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The same double, bit for bit (NaN payloads and the sign of zero count).
inline bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace brightmote::fuzz
