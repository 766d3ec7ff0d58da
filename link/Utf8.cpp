#include "link/Utf8.h"

namespace brightmote {

std::optional<Utf8Sequence> readUtf8(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  const std::uint8_t lead = bytes[0];
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t smallest = 0;
  if (lead < 0x80) {
    return Utf8Sequence{lead, 1, true};
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1Fu, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0Fu, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07u, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (length > bytes.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const std::uint8_t next = bytes[k];
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3Fu);
  }
  const bool wellFormed = code >= smallest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
  return Utf8Sequence{code, length, wellFormed};
}

bool isValidUtf8(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::optional<Utf8Sequence> sequence = readUtf8(bytes);
    if (!sequence || !sequence->wellFormed) return false;
    bytes = bytes.subspan(sequence->length);
  }
  return true;
}

}  // namespace brightmote
