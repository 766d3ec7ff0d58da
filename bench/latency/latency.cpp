// Frame-to-pointer latency: the time from the send of one motion frame to
// the moment another X client (this one) sees the pointer move.
//
//   bench-latency [-n samples] <address> <port> [<address> <port> ...]
//
// With several programs, blocks of samples take turns between them, so a
// change in the machine's load meets all of them alike; each block is one
// connection, so a program not being measured idles waiting for a device
// rather than adding its silent-device passes to the load. Each sample puts the
// pointer at the middle of the screen, sends one frame and polls the
// pointer until it has moved; then pauses a little, as a hand-held device
// between two readings would. Prints one line per program, in order:
//   latency target=<i> samples=<n> median_us=<m> p99_us=<p>
// or, for a program that did not move the pointer within 2 s,
//   latency target=<i> failed: <why>
// Exits 2 when any program failed.
#include "bench/common/BenchCommon.h"
#include "platform/Socket.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>

using namespace brightmote;

namespace {

constexpr int kWarmUp = 5;  // per connection: the first frames meet a fresh accept
constexpr int kBlock = 50;
constexpr auto kGap = std::chrono::milliseconds(3);
constexpr auto kGiveUp = std::chrono::seconds(2);

struct Subject {
  bench::Target target;
  platform::Socket device;
  std::vector<double> latencies;
  std::string failure;
  double counter = 0;
};

// One sample: microseconds from send to move, or nothing after kGiveUp.
std::optional<double> sample(const bench::PointerWatch& pointer, Subject& subject) {
  const int startX = pointer.width() / 2;
  const int startY = pointer.height() / 2;
  pointer.place(startX, startY);
  const auto frame = bench::motionFrame(++subject.counter);
  const auto sent = bench::Clock::now();
  subject.device.send(frame);
  int x = startX;
  int y = startY;
  while (x == startX && y == startY) {
    if (bench::Clock::now() - sent > kGiveUp) return std::nullopt;
    pointer.query(x, y);
  }
  return bench::seconds(bench::Clock::now() - sent) * 1e6;
}

}  // namespace

int main(int argc, char** argv) try {
  const bench::Options options = bench::optionsFromArgs(argc, argv, 500);
  const bench::PointerWatch pointer;

  std::vector<Subject> subjects;
  for (const bench::Target& target : options.targets) subjects.emplace_back().target = target;

  for (int done = 0; done < options.count; done += kBlock) {
    const int block = std::min(kBlock, options.count - done);
    for (Subject& subject : subjects) {
      if (!subject.failure.empty()) continue;
      try {
        subject.device = platform::Socket::tcp4();
        subject.device.connect(subject.target.address, subject.target.port);
        for (int i = 0; i < kWarmUp + block && subject.failure.empty(); ++i) {
          const auto latency = sample(pointer, subject);
          if (!latency) {
            subject.failure = "the pointer did not move within 2 s of a frame";
          } else if (i >= kWarmUp) {
            subject.latencies.push_back(*latency);
          }
          std::this_thread::sleep_for(kGap);
        }
        if (subject.failure.empty()) subject.device.send(bench::goodbyeFrame());
      } catch (const std::exception& e) {
        subject.failure = e.what();
      }
      subject.device = platform::Socket();
    }
  }

  int status = 0;
  for (std::size_t t = 0; t < subjects.size(); ++t) {
    Subject& subject = subjects[t];
    if (!subject.failure.empty()) {
      std::printf("latency target=%zu failed: %s\n", t, subject.failure.c_str());
      status = 2;
      continue;
    }
    std::printf("latency target=%zu samples=%zu median_us=%.0f p99_us=%.0f\n", t, subject.latencies.size(),
                bench::percentile(subject.latencies, 0.5), bench::percentile(subject.latencies, 0.99));
  }
  return status;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench-latency: %s\n", e.what());
  return 2;
}
