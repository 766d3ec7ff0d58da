#include "bench/common/BenchCommon.h"

#include "platform/Console.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace brightmote::bench {
namespace {

std::vector<std::byte> frameBytes(const double (&fields)[21]) {
  std::vector<std::byte> bytes;
  bytes.reserve(168);
  for (const double value : fields) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::byte>(bits >> (8 * i)));
  }
  return bytes;
}

double fieldOf(std::span<const std::byte> frame, std::size_t index) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits |= std::to_integer<std::uint64_t>(frame[8 * index + i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

}  // namespace

std::vector<std::byte> motionFrame(double counter) {
  double f[21] = {};
  f[0] = 143;
  f[1] = 1;  // motion pointing on
  f[4] = 0.5;
  f[17] = counter;
  f[20] = 1432;
  return frameBytes(f);
}

std::vector<std::byte> goodbyeFrame() {
  double f[21] = {};
  f[0] = 143;
  f[1] = 421;
  f[5] = 42124;
  f[20] = 1432;
  return frameBytes(f);
}

PointerWatch::PointerWatch() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("cannot open the X display");
  root_ = DefaultRootWindow(display_.get());
  width_ = DisplayWidth(display_.get(), DefaultScreen(display_.get()));
  height_ = DisplayHeight(display_.get(), DefaultScreen(display_.get()));
}

void PointerWatch::query(int& x, int& y) const {
  Window rootReturn = 0;
  Window child = 0;
  int winX = 0;
  int winY = 0;
  unsigned int mask = 0;
  XQueryPointer(display_.get(), root_, &rootReturn, &child, &x, &y, &winX, &winY, &mask);
}

void PointerWatch::place(int x, int y) const {
  XWarpPointer(display_.get(), None, root_, 0, 0, 0, 0, x, y);
  XSync(display_.get(), False);
}

bool PointerWatch::follow(std::span<const std::byte> frame) const {
  if (frame.size() != 168 || fieldOf(frame, 0) != 143 || fieldOf(frame, 20) != 1432 || fieldOf(frame, 1) != 1) {
    return false;
  }
  int x = 0;
  int y = 0;
  query(x, y);
  const double targetX = x - 10 * fieldOf(frame, 4);
  const double targetY = y + 10 * -fieldOf(frame, 2);
  XWarpPointer(display_.get(), None, root_, 0, 0, 0, 0, static_cast<int>(targetX), static_cast<int>(targetY));
  XFlush(display_.get());
  return true;
}

double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return NAN;
  std::sort(samples.begin(), samples.end());
  const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size()))) - 1;
  return samples[std::min(index, samples.size() - 1)];
}

Options optionsFromArgs(int argc, char** argv, int defaultCount) {
  const auto usage = [&] {
    std::fprintf(stderr, "usage: %s [-n count] <address> <port> [<address> <port> ...]\n", argv[0]);
    std::exit(64);
  };
  Options options{defaultCount, {}};
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "-n") {
    options.count = std::atoi(argv[i + 1]);
    i += 2;
  }
  if (options.count <= 0 || i >= argc || (argc - i) % 2 != 0) usage();
  for (; i < argc; i += 2) {
    const long port = std::strtol(argv[i + 1], nullptr, 10);
    if (port <= 0 || port > 65535) usage();
    options.targets.push_back(Target{argv[i], static_cast<unsigned short>(port)});
  }
  return options;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

platform::Socket floorListener(int argc, char** argv, const std::string& name) {
  const long port = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  platform::Socket server = platform::Socket::tcp4();
  server.setReuseAddress(true);
  server.bind("127.0.0.1", static_cast<std::uint16_t>(port));
  server.listen(5);
  platform::println(name + " listening on 127.0.0.1 " + std::to_string(server.localAddress().port));
  return server;
}

}  // namespace brightmote::bench
