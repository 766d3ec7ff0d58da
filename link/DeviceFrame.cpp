#include "link/DeviceFrame.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace brightmote {

double valueAt(std::span<const std::byte> bytes, std::size_t index) {
  const std::span<const std::byte> value = bytes.subspan(index * kValueBytes, kValueBytes);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kValueBytes; ++i) {
    bits |= static_cast<std::uint64_t>(std::to_integer<std::uint8_t>(value[i])) << (8 * i);
  }
  return std::bit_cast<double>(bits);
}

std::vector<double> decodeDoubles(std::span<const std::byte> bytes) {
  std::vector<double> values;
  const std::size_t count = bytes.size() / kValueBytes;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) values.push_back(valueAt(bytes, i));
  return values;
}

void appendDoubleBytes(double value, std::vector<std::uint8_t>& out) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < kValueBytes; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

std::vector<std::byte> frameBytes(std::span<const double> values) {
  std::vector<std::byte> bytes;
  bytes.reserve(values.size() * kValueBytes);
  for (const double value : values) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < kValueBytes; ++i) bytes.push_back(static_cast<std::byte>(bits >> (8 * i)));
  }
  return bytes;
}

std::optional<DeviceFrame> realign(std::vector<double> values) {
  const auto start = std::find(values.begin(), values.end(), kFrameStart);
  if (start == values.end()) return std::nullopt;
  if (std::find(values.begin(), values.end(), kFrameEnd) == values.end()) return std::nullopt;
  std::rotate(values.begin(), start, values.end());
  if (values.front() == kFrameStart && values.back() == kFrameEnd) return values;
  return std::nullopt;
}

std::array<double, kTextFields> textBlock(std::string_view text) {
  if (text.size() > kMaxTextBytes) {
    throw std::invalid_argument("a text block holds at most " + std::to_string(kMaxTextBytes) + " bytes");
  }
  std::array<std::byte, kTextBlockBytes> block{};
  block[0] = static_cast<std::byte>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) block[1 + i] = static_cast<std::byte>(text[i]);
  std::array<double, kTextFields> values{};
  for (std::size_t i = 0; i < kTextFields; ++i) values[i] = valueAt(block, i);
  return values;
}

std::vector<std::uint8_t> textBytes(std::span<const double> parts) {
  std::vector<std::uint8_t> block;
  block.reserve(parts.size() * kValueBytes);
  for (const double part : parts) appendDoubleBytes(part, block);
  if (block.empty()) return {};
  const std::size_t length = block[0];
  const std::size_t end = std::min(block.size(), length + 1);
  return {block.begin() + 1, block.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace brightmote
