/*
 * Builds the frames the benchmarks send, works the pointer over one X connection, and does the
 * shared argument parsing, statistics and socket set-up. A latency sample places the pointer,
 * sends a motion frame and queries until the position changes; the floor servers instead pass
 * received blocks to follow, which moves the pointer itself. The constructor throws without a
 * display, so the other pointer methods can count on an open one.
 */
#include "bench/common/BenchCommon.h"

#include "link/DeviceFrame.h"
#include "platform/Console.h"
#include "tools/devsim/DeviceSim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace brightmote::bench {

std::vector<std::byte> motionFrame(double counter) {
  devsim::DataFrame frame;
  frame.pointing = 1;
  frame.rateZ = 0.5;
  frame.frameCounter = counter;
  return devsim::bytesOf(frame.frame());
}

std::vector<std::byte> goodbyeFrame() { return devsim::bytesOf(devsim::goodbyeFrame()); }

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
  // Waiting here keeps a later frame's warp, sent by another client, from reaching the server
  // before this one.
  XSync(display_.get(), False);
}

bool PointerWatch::follow(std::span<const std::byte> frame) const {
  // The size test comes first, so valueAt is not called on a block of the wrong length.
  if (frame.size() != kFrameBytes || valueAt(frame, field::start) != kFrameStart ||
      valueAt(frame, field::end) != kFrameEnd || valueAt(frame, field::pointing) != 1) {
    return false;
  }
  int x = 0;
  int y = 0;
  query(x, y);
  const double targetX = x - 10 * valueAt(frame, field::rateZ);
  const double targetY = y + 10 * -valueAt(frame, field::rateX);
  // The cast drops any fraction: from x 960, a rateZ of 0.5 gives 955.
  XWarpPointer(display_.get(), None, root_, 0, 0, 0, 0, static_cast<int>(targetX), static_cast<int>(targetY));
  XFlush(display_.get());
  return true;
}

double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return NAN;
  std::sort(samples.begin(), samples.end());
  // Nearest rank, without interpolation: 500 samples at 0.99 give rank 495, index 494; four at 0.5
  // give index 1, the lower middle one.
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
  // A count that is not a number ends here too, as atoi turns it into 0.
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
  server.listen(kBacklog);
  // The port is read back from the socket because binding to 0 leaves the choice to the kernel.
  platform::println(name + " listening on 127.0.0.1 " + std::to_string(server.localAddress().port));
  return server;
}

}  // namespace brightmote::bench
