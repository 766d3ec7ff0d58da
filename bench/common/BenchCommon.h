#pragma once
// Pieces the benchmark clients share. A client plays the device on one TCP
// connection and, as a second X client, watches where the pointer goes.
#include "platform/Socket.h"
#include "platform/X11Handles.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace brightmote::bench {

using Clock = std::chrono::steady_clock;

// A motion-pointing data frame whose every handling moves the pointer by
// exactly 5 pixels to the left: its rateZ is 0.5, which rounds to itself
// and whose moving mean is exactly 0.5 however many of them the window
// holds, so the step is -10 x 0.5 = -5.0 with no fraction to cut. Its
// rateX is 0, so y stays. `counter` goes into the frame counter.
std::vector<std::byte> motionFrame(double counter);
// The goodbye frame: the program closes the connection and waits anew.
std::vector<std::byte> goodbyeFrame();
constexpr int kStepPixels = 5;

// Our own connection to the X server, to read and place the pointer the way
// any other program on the desktop would.
class PointerWatch {
public:
  PointerWatch();  // DISPLAY; throws std::runtime_error when it can't open it
  int width() const { return width_; }
  int height() const { return height_; }
  // Where the pointer is now (one round trip to the server).
  void query(int& x, int& y) const;
  // Places the pointer and waits until the server has done it.
  void place(int x, int y) const;
  // What the program itself asks of the X server for one motion frame: a
  // pointer read, a warp by the frame's rates, a flush (no round trip for
  // the warp). False, and nothing sent, for a block that is not a whole
  // motion data frame.
  bool follow(std::span<const std::byte> frame) const;

private:
  platform::x11::DisplayPtr display_;
  Window root_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// The value below which `fraction` (0..1) of the sorted samples lie.
double percentile(std::vector<double> samples, double fraction);

// The programs to measure, each an address and a port, and how many
// samples or rounds to take of each:
//   [-n count] <address> <port> [<address> <port> ...]
// Exits with a usage line when the arguments don't fit.
struct Target {
  std::string address;
  unsigned short port = 0;
};
struct Options {
  int count = 0;
  std::vector<Target> targets;
};
Options optionsFromArgs(int argc, char** argv, int defaultCount);

double seconds(Clock::duration d);

// A floor's listening socket on 127.0.0.1, at the port in argv[1] (none or
// 0: any free port), announced as "<name> listening on 127.0.0.1 <port>".
platform::Socket floorListener(int argc, char** argv, const std::string& name);

}  // namespace brightmote::bench
