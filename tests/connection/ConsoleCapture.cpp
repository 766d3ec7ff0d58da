/*
 * Points the process's standard output at a pipe for as long as a ConsoleCapture lives. A reader
 * thread drains the pipe into text_ under mutex_ and signals changed_ after each chunk; the
 * queries split that text into lines, and the waits sleep on changed_ until their condition holds.
 * The destructor restores the output and prints the captured text if the test failed.
 */
#include "ConsoleCapture.h"

#include "platform/Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

ConsoleCapture::ConsoleCapture() {
  // Text still in the stdio buffer belongs to the old output; without this flush it would land in
  // the pipe.
  std::fflush(stdout);
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  savedStdout_ = ::dup(STDOUT_FILENO);
  ::dup2(fds[1], STDOUT_FILENO);
  ::close(fds[1]);
  readEnd_ = fds[0];
  reader_ = std::thread([this] { readLoop(); });
}

ConsoleCapture::~ConsoleCapture() {
  std::fflush(stdout);
  // Putting the saved output back closes the pipe's last write end, so
  // the reader sees the end and stops.
  ::dup2(savedStdout_, STDOUT_FILENO);
  reader_.join();
  ::close(readEnd_);
  ::close(savedStdout_);
  if (::testing::Test::HasFailure()) {
    std::lock_guard lock(mutex_);
    std::fprintf(stdout, "---- console during the test ----\n%s\n---- end of console ----\n",
                 text_.c_str());
    std::fflush(stdout);
  }
}

void ConsoleCapture::readLoop() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(readEnd_, buffer, sizeof buffer);
    if (n <= 0) break;
    {
      std::lock_guard lock(mutex_);
      text_.append(buffer, static_cast<std::size_t>(n));
    }
    changed_.notify_all();
  }
}

namespace {

// Lines that settle() writes to find the end of what was written before.
constexpr std::string_view kMark = "\x01console-mark ";

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find('\n', at);
    // Text after the last newline is an unfinished line and is left out: "a\nb" gives only "a".
    if (end == std::string::npos) break;
    // Each leading "None" is peeled off unless it is the whole line: "NoneNonehi" gives "hi",
    // "NoneNone" gives "None".
    std::string line = text.substr(at, end - at);
    while (line.rfind("None", 0) == 0 && line.size() > 4) line.erase(0, 4);
    if (line.rfind(kMark, 0) != 0) lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> ConsoleCapture::lines() const {
  std::lock_guard lock(mutex_);
  return splitLines(text_);
}

int ConsoleCapture::count(const std::string& line) const {
  const std::vector<std::string> all = lines();
  return static_cast<int>(std::count(all.begin(), all.end(), line));
}

bool ConsoleCapture::waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                             std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // done runs with mutex_ held, so it must use the lines it is given and not call lines() or
  // count(), which lock again.
  return changed_.wait_for(lock, timeout, [&] { return done(splitLines(text_)); });
}

void ConsoleCapture::settle() const {
  const std::string mark = std::string(kMark) + std::to_string(++marks_);
  platform::println(mark);
  std::unique_lock lock(mutex_);
  // The newline in the search keeps mark 1 from matching the start of mark 10.
  changed_.wait_for(lock, std::chrono::seconds(20),
                    [&] { return text_.find(mark + "\n") != std::string::npos; });
}

bool ConsoleCapture::waitForLine(const std::string& line, int times,
                                 std::chrono::milliseconds timeout) const {
  return waitFor(
      [&](const std::vector<std::string>& all) {
        return std::count(all.begin(), all.end(), line) >= times;
      },
      timeout);
}

}  // namespace testsupport
