#pragma once
// The byte-level pieces of the device frame: little-endian doubles and the
// strict UTF-8 check of the text block. Kept apart from the controller so
// that the fuzz targets and the device simulator use the same code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brightmote {

constexpr double kFrameStart = 143;
constexpr double kFrameEnd = 1432;

// `bytes.size() / 8` doubles, each read little-endian, whatever the host.
std::vector<double> decodeDoubles(std::span<const std::byte> bytes);
// The 8 little-endian bytes of `value`.
void appendDoubleBytes(double value, std::vector<std::uint8_t>& out);

// Realigns a decoded block: rotates the first value equal to 143 to the
// front and checks that the last value is 1432. No frame when either
// marker is missing or out of place.
std::optional<std::vector<double>> realign(std::vector<double> values);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool isValidUtf8(std::span<const std::uint8_t> bytes);

}  // namespace brightmote
