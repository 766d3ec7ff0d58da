// Throughput: motion frames sent back to back, and handled per second with
// every frame's move reaching the X server.
//
//   bench-throughput [-n rounds] <address> <port> [<address> <port> ...]
//
// With several programs, the rounds take turns between them; each round is
// one connection, so a program not being measured idles waiting for a
// device. After one frame to see the connection served, a round puts the
// pointer near the right edge of the screen and sends as many frames as
// fit across it at 5 pixels each, without pause, one send each with no
// delay for coalescing, as a device sends them. The round ends when this X
// client sees the pointer exactly where the last frame puts it. A frame
// left behind, or a move lost, leaves the pointer short of that place: the
// round then ends once the pointer has stood still for half a second, and
// the frames short are counted as lost. Prints one line per program:
//   throughput target=<i> rounds=<n> frames=<per round> median_fps=<m> best_fps=<b> lost=<frames>
// (rates count only the moves that arrived) or, for a program that moved
// the pointer not at all,
//   throughput target=<i> failed: <why>
// Exits 2 when any program failed.
#include "bench/common/BenchCommon.h"
#include "platform/Socket.h"

#include <algorithm>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>

using namespace brightmote;

namespace {

constexpr auto kGiveUp = std::chrono::seconds(30);
constexpr auto kStill = std::chrono::milliseconds(500);
// Coarse enough not to crowd the X server that the program under test
// talks to; fine enough to add well under 1% to a round.
constexpr auto kPoll = std::chrono::milliseconds(1);

struct Subject {
  bench::Target target;
  platform::Socket device;
  std::vector<double> rates;
  long lost = 0;  // frames whose moves never arrived, over all rounds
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
  std::vector<std::vector<std::byte>> burst;
  for (int i = 0; i < frames; ++i) burst.push_back(bench::motionFrame(++subject.counter));
  const auto start = bench::Clock::now();
  for (const auto& frame : burst) {
    std::span<const std::byte> rest(frame);
    while (!rest.empty()) rest = rest.subspan(subject.device.send(rest));
  }
  // The round ends when the pointer is where the last frame puts it, or
  // when it has stood still short of there for kStill: then the frames
  // whose moves never came are counted as lost, and the rate counts only
  // the moves that arrived, up to the last one seen.
  int lastX = startX;
  auto lastMove = start;
  for (;;) {
    int x = startX;
    int seenY = y;
    pointer.query(x, seenY);
    const auto now = bench::Clock::now();
    if (x != lastX) {
      lastX = x;
      lastMove = now;
    }
    if (x == endX) return frames / bench::seconds(now - start);
    if (now - lastMove > kStill || now - start > kGiveUp) {
      const int lost = (x - endX) / bench::kStepPixels;
      if (lost >= frames) {
        subject.failure = "no move arrived of " + std::to_string(frames) + " frames";
        return std::nullopt;
      }
      subject.lost += lost;
      return (frames - lost) / bench::seconds(lastMove - start);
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
  for (const bench::Target& target : options.targets) subjects.emplace_back().target = target;

  for (int r = 0; r < options.count; ++r) {
    for (Subject& subject : subjects) {
      if (!subject.failure.empty()) continue;
      try {
        subject.device = platform::Socket::tcp4();
        subject.device.connect(subject.target.address, subject.target.port);
        const int noDelay = 1;
        ::setsockopt(subject.device.fd(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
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
    std::printf("throughput target=%zu rounds=%zu frames=%d median_fps=%.0f best_fps=%.0f lost=%ld\n", t,
                subject.rates.size(), frames, bench::percentile(subject.rates, 0.5),
                *std::max_element(subject.rates.begin(), subject.rates.end()), subject.lost);
  }
  return status;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench-throughput: %s\n", e.what());
  return 2;
}
