#pragma once
// Reading UTF-8, for the device's text and for naming what a host name
// holds beyond ASCII.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace brightmote {

// One UTF-8 sequence: the code point its bits spell and its length.
// `wellFormed` is false for an overlong form, a surrogate or a code point
// past U+10FFFF; such a sequence still spells its bits.
struct Utf8Sequence {
  std::uint32_t code = 0;
  std::size_t length = 0;  // 1 to 4
  bool wellFormed = false;
};

// The sequence `bytes` starts with. No value when `bytes` is empty, its
// first byte starts no sequence, or the continuation bytes it announces
// are missing or aren't continuation bytes.
std::optional<Utf8Sequence> readUtf8(std::span<const std::uint8_t> bytes);

// True when `bytes` is all well-formed UTF-8 sequences.
bool isValidUtf8(std::span<const std::uint8_t> bytes);

}  // namespace brightmote
