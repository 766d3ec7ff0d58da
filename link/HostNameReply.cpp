#include "link/HostNameReply.h"

#include "link/Utf8.h"

#include <cstdio>
#include <stdexcept>

namespace brightmote {

namespace {

// The code point that starts at `bytes[at]`; a byte that starts no
// sequence stands for itself.
std::uint32_t codePointAt(std::string_view bytes, std::size_t at) {
  const std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                                           bytes.size() - at);
  const std::optional<Utf8Sequence> sequence = readUtf8(rest);
  return sequence ? sequence->code : rest[0];
}

std::string codePointText(std::uint32_t code) {
  char text[16];
  // At least four digits, or six above FFFF: U+00E9, U+01F600.
  std::snprintf(text, sizeof text, code > 0xFFFF ? "U+%06X" : "U+%04X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

std::vector<std::byte> HostNameReply::encode(std::string_view hostName) {
  std::size_t position = 0;  // in characters, as a reader of the name counts them
  for (std::size_t at = 0; at < hostName.size(); ++position) {
    if (static_cast<std::uint8_t>(hostName[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::uint32_t code = codePointAt(hostName, at);
    throw std::invalid_argument("'ascii' codec can't encode character " + codePointText(code) +
                                " in position " + std::to_string(position) +
                                ": ordinal not in range(128)");
  }
  if (hostName.size() > kMaxName) {
    throw std::invalid_argument("host name of " + std::to_string(hostName.size()) +
                                " bytes is longer than the 255 a reply can carry");
  }
  std::vector<std::byte> reply(sizeFor(hostName.size()), std::byte{0});
  reply[0] = std::byte{kStart};
  reply[kLengthAt] = static_cast<std::byte>(hostName.size());
  for (std::size_t i = 0; i < hostName.size(); ++i) reply[kNameAt + i] = static_cast<std::byte>(hostName[i]);
  reply.back() = std::byte{kEnd};
  return reply;
}

std::optional<std::string> HostNameReply::decode(std::span<const std::byte> bytes) {
  if (bytes.size() < sizeFor(0) || bytes[0] != std::byte{kStart}) return std::nullopt;
  const auto n = std::to_integer<std::size_t>(bytes[kLengthAt]);
  if (bytes.size() != sizeFor(n) || bytes.back() != std::byte{kEnd}) return std::nullopt;
  std::string name;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = std::to_integer<unsigned char>(bytes[kNameAt + i]);
    if (c >= 0x80) return std::nullopt;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

}  // namespace brightmote
