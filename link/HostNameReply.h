#pragma once
// The PC's answer to a probe frame: raw bytes, n + 3 of them.
//
//   offset 0      143, start marker
//   offset 1      n, bytes of the host name, 0 to 255
//   offset 2      the host name, ASCII, no terminator
//   offset 2 + n  124 ('|'), end marker
//
// It is the only thing the PC ever sends to the device.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brightmote {

struct HostNameReply {
  static constexpr std::uint8_t kStart = 143;
  static constexpr std::uint8_t kEnd = 124;
  static constexpr std::size_t kMaxName = 255;
  static constexpr std::size_t kLengthAt = 1;
  static constexpr std::size_t kNameAt = 2;
  static constexpr std::size_t kMaxSize = kNameAt + kMaxName + 1;
  // The size of the reply for a name of `nameBytes` bytes.
  static constexpr std::size_t sizeFor(std::size_t nameBytes) { return kNameAt + nameBytes + 1; }

  // The reply for `hostName` (UTF-8 as the system reports it). Throws
  // std::invalid_argument naming the first character outside ASCII, or
  // the length of a name longer than 255 bytes.
  static std::vector<std::byte> encode(std::string_view hostName);

  // The name in `bytes` when they are exactly one well-formed reply;
  // no value otherwise. The device's side; the PC never reads one.
  static std::optional<std::string> decode(std::span<const std::byte> bytes);
};

}  // namespace brightmote
