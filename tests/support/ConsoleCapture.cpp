#include "tests/support/ConsoleCapture.h"

#include "platform/Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace brightmote::testsupport {
namespace {

// Lines that settle() writes to find the end of what was written before.
constexpr std::string_view kMark = "\x01console-mark ";

// A line as its writer wrote it: the run of "None" that the status
// refresh writes without a line end is taken off its front.
std::string unprefixed(std::string_view line) {
  std::size_t at = 0;
  while (line.size() - at > 4 && line.compare(at, 4, "None") == 0) at += 4;
  return std::string(line.substr(at));
}

}  // namespace

ConsoleCapture::ConsoleCapture() {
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
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    std::fprintf(stdout, "---- console during the test ----\n%s%s\n---- end of console ----\n", text.c_str(),
                 partial_.c_str());
    std::fflush(stdout);
  }
}

void ConsoleCapture::readLoop() {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(readEnd_, buffer, sizeof buffer);
    if (n <= 0) break;
    {
      std::lock_guard lock(mutex_);
      std::string_view chunk(buffer, static_cast<std::size_t>(n));
      for (;;) {
        const std::size_t end = chunk.find('\n');
        if (end == std::string_view::npos) {
          partial_.append(chunk);
          break;
        }
        partial_.append(chunk.substr(0, end));
        chunk.remove_prefix(end + 1);
        // A mark may come in the middle of a line (after the status
        // refresh's "None"s); the writer's line goes on after it.
        if (const std::size_t at = partial_.find(kMark); at != std::string::npos) {
          marks_.push_back(partial_.substr(at));
          partial_.resize(at);
          continue;
        }
        written_ += partial_;
        written_ += '\n';
        lines_.push_back(unprefixed(partial_));
        partial_.clear();
      }
    }
    changed_.notify_all();
  }
}

std::vector<std::string> ConsoleCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

int ConsoleCapture::count(const std::string& line) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

std::string ConsoleCapture::text() const {
  settle();
  std::lock_guard lock(mutex_);
  return written_ + partial_;
}

void ConsoleCapture::settle() const {
  const std::string mark = std::string(kMark) + std::to_string(++markCount_);
  platform::println(mark);
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(20),
                    [&] { return std::find(marks_.begin(), marks_.end(), mark) != marks_.end(); });
}

bool ConsoleCapture::waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                             std::chrono::milliseconds timeout) const {
  // Polls instead of waking on every write: a flood of lines must not
  // keep the reader from the lock.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (done(lines_)) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool ConsoleCapture::waitForLine(const std::string& line, int times, std::chrono::milliseconds timeout) const {
  // Counts as lines arrive, looking at each line once.
  std::size_t scanned = 0;
  int seen = 0;
  return waitFor(
      [&](const std::vector<std::string>& all) {
        for (; scanned < all.size(); ++scanned) {
          if (all[scanned] == line) ++seen;
        }
        return seen >= times;
      },
      timeout);
}

}  // namespace brightmote::testsupport
