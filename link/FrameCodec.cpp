#include "link/FrameCodec.h"

#include <algorithm>
#include <bit>

namespace brightmote {

std::vector<double> decodeDoubles(std::span<const std::byte> bytes) {
  std::vector<double> values;
  values.reserve(bytes.size() / 8);
  for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      bits |= static_cast<std::uint64_t>(std::to_integer<std::uint8_t>(bytes[at + i])) << (8 * i);
    }
    values.push_back(std::bit_cast<double>(bits));
  }
  return values;
}

void appendDoubleBytes(double value, std::vector<std::uint8_t>& out) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

std::optional<std::vector<double>> realign(std::vector<double> values) {
  const auto start = std::find(values.begin(), values.end(), kFrameStart);
  if (start == values.end()) return std::nullopt;
  if (std::find(values.begin(), values.end(), kFrameEnd) == values.end()) return std::nullopt;
  std::rotate(values.begin(), start, values.end());
  if (values.front() == kFrameStart && values.back() == kFrameEnd) return values;
  return std::nullopt;
}

bool isValidUtf8(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = bytes[i];
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07u, smallest = 0x10000;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const std::uint8_t next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace brightmote
