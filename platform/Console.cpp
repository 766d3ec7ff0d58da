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

}  // namespace

void println(std::string_view text) { writeLine(STDOUT_FILENO, text); }
void print(std::string_view text) { write(STDOUT_FILENO, text); }
void eprintln(std::string_view text) { writeLine(STDERR_FILENO, text); }

}  // namespace brightmote::platform
