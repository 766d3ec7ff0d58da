#include "platform/Console.h"

#include "platform/File.h"
#include "platform/SystemError.h"

#include <string>
#include <unistd.h>

namespace brightmote::platform {
namespace {

void write(int fd, std::string_view text) {
  try {
    writeAll(fd, text);
  } catch (const SystemError&) {
    // A closed console must not take the program down.
  }
}

void writeLine(int fd, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  write(fd, line);
}

void appendEscaped(std::string& out, unsigned value) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kHex[value >> 4]);
  out.push_back(kHex[value & 0xF]);
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto byteAt = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned byte = byteAt(i);
    if (byte < 0x20 || byte == 0x7F) {
      appendEscaped(out, byte);
    } else if (byte == 0xC2 && i + 1 < text.size() && byteAt(i + 1) >= 0x80 && byteAt(i + 1) <= 0x9F) {
      appendEscaped(out, byteAt(++i));  // U+0080 to U+009F
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void println(std::string_view text) { writeLine(STDOUT_FILENO, text); }
void print(std::string_view text) { write(STDOUT_FILENO, text); }
void eprintln(std::string_view text) { writeLine(STDERR_FILENO, text); }

}  // namespace brightmote::platform
