#include "platform/Console.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace brightmote::platform {
namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed console must not take the program down
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void writeLine(int fd, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  writeAll(fd, line);
}

}  // namespace

void println(std::string_view text) { writeLine(STDOUT_FILENO, text); }
void print(std::string_view text) { writeAll(STDOUT_FILENO, text); }
void eprintln(std::string_view text) { writeLine(STDERR_FILENO, text); }

}  // namespace brightmote::platform
