// Throughput: motion frames sent back to back, and handled per second with
// every frame's move reaching the X server.
//
//   bench_throughput [-n rounds] <address> <port> [<address> <port> ...]
//
// With several programs, the rounds take turns between them; each round is
// one connection, so a program not being measured idles waiting for a
// device. After one frame to see the connection served, a round puts
// the pointer near the right edge of the screen and sends as many frames
// as fit across it at 5 pixels each, without pause. The round ends when
// this X client sees the pointer exactly where the last frame puts it: a
// frame left behind, or a move lost, leaves the pointer short of that
// place and the round fails. Prints one line per program, in order:
//   throughput target=<i> rounds=<n> frames=<per round> median_fps=<m> best_fps=<b>
// or, for a program whose round did not end where it must within 30 s,
//   throughput target=<i> failed: <why>
// Exits 2 when any program failed.
#include "bench/common/BenchCommon.h"
#include "platform/Socket.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr auto kGiveUp = std::chrono::seconds(30);
// Coarse enough not to crowd the X server that the program under test
// talks to; fine enough to add well under 1% to a round.
constexpr auto kPoll = std::chrono::milliseconds(1);

struct Subject {
  bench::Target target;
  platform::Socket device;
  std::vector<double> rates;
  std::string failure;
  double counter = 0;
};

// One round: frames per second, or nothing (with the failure noted).
std::optional<double> round(const bench::PointerWatch& pointer, Subject& subject) {
  const int startX = pointer.width() - 10;
  const int y = pointer.height() / 2;
  const int frames = (pointer.width() - 20) / bench::kStepPixels;
  const int endX = startX - frames * bench::kStepPixels;
  const auto start0 = bench::Clock::now();

  // One frame first, seen through, so that the timed burst meets a
  // connection that is being served.
  pointer.place(startX, y);
  subject.device.send(bench::motionFrame(++subject.counter));
  for (int x = startX, seenY = y; x == startX;) {
    if (bench::Clock::now() - start0 > kGiveUp) {
      subject.failure = "the pointer did not move within 30 s of the first frame";
      return std::nullopt;
    }
    pointer.query(x, seenY);
  }
  pointer.place(startX, y);
  std::vector<std::byte> burst;
  burst.reserve(static_cast<std::size_t>(frames) * 168);
  for (int i = 0; i < frames; ++i) {
    const auto frame = bench::motionFrame(++subject.counter);
    burst.insert(burst.end(), frame.begin(), frame.end());
  }
  const auto start = bench::Clock::now();
  std::span<const std::byte> rest(burst);
  while (!rest.empty()) rest = rest.subspan(subject.device.send(rest));
  for (;;) {
    int x = startX;
    int seenY = y;
    pointer.query(x, seenY);
    if (x == endX) return frames / bench::seconds(bench::Clock::now() - start);
    if (bench::Clock::now() - start > kGiveUp) {
      subject.failure = "the pointer is at x=" + std::to_string(x) + ", not x=" + std::to_string(endX) + ": " +
                        std::to_string((x - endX) / bench::kStepPixels) + " of " + std::to_string(frames) +
                        " frames' moves did not arrive";
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

int main(int argc, char** argv) try {
  const bench::Options options = bench::optionsFromArgs(argc, argv, 10);
  const bench::PointerWatch pointer;
  const int frames = (pointer.width() - 20) / bench::kStepPixels;

  std::vector<Subject> subjects;
  for (const bench::Target& target : options.targets) subjects.push_back(Subject{target, {}, {}, {}, 0});

  for (int r = 0; r < options.count; ++r) {
    for (Subject& subject : subjects) {
      if (!subject.failure.empty()) continue;
      try {
        subject.device = platform::Socket::tcp4();
        subject.device.connect(subject.target.address, subject.target.port);
        if (const auto rate = round(pointer, subject)) {
          subject.rates.push_back(*rate);
          subject.device.send(bench::goodbyeFrame());
        }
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
      std::printf("throughput target=%zu failed: %s\n", t, subject.failure.c_str());
      status = 2;
      continue;
    }
    std::printf("throughput target=%zu rounds=%zu frames=%d median_fps=%.0f best_fps=%.0f\n", t,
                subject.rates.size(), frames, bench::percentile(subject.rates, 0.5),
                *std::max_element(subject.rates.begin(), subject.rates.end()));
  }
  return status;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_throughput: %s\n", e.what());
  return 2;
}
