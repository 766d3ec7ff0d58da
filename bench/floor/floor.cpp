// The floor: the least any correct implementation must do per motion frame
// (receive the 168 bytes, read the pointer, place it, flush), with nothing
// else: no moving mean, no status, no threads. The benchmarks measure the
// real program against it on the same X server, so their ratios say what
// the design costs beyond the unavoidable.
//
//   bench-floor [port]      listens on 127.0.0.1 (port 0: any free port)
//
// Prints "floor listening on 127.0.0.1 <port>", then serves one device
// after another until it is killed.
#include "platform/Console.h"
#include "platform/Socket.h"
#include "platform/X11Handles.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/socket.h>

using namespace brightmote;

namespace {

double fieldOf(const std::array<unsigned char, 168>& frame, std::size_t index) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(frame[8 * index + i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

// One whole frame, or false at the end of the stream.
bool receiveFrame(int fd, std::array<unsigned char, 168>& frame) {
  const ssize_t n = ::recv(fd, frame.data(), frame.size(), MSG_WAITALL);
  return n == static_cast<ssize_t>(frame.size());
}

}  // namespace

int main(int argc, char** argv) {
  const long port = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  const platform::x11::DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "bench-floor: cannot open the X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display.get());

  platform::Socket server = platform::Socket::tcp4();
  server.setReuseAddress(true);
  server.bind("127.0.0.1", static_cast<std::uint16_t>(port));
  server.listen(5);
  platform::println("floor listening on 127.0.0.1 " + std::to_string(server.localAddress().port));

  std::array<unsigned char, 168> frame{};
  for (;;) {
    platform::Socket device = server.accept();
    while (receiveFrame(device.fd(), frame)) {
      if (fieldOf(frame, 0) != 143 || fieldOf(frame, 20) != 1432 || fieldOf(frame, 1) != 1) continue;
      Window rootReturn = 0;
      Window child = 0;
      int x = 0;
      int y = 0;
      int winX = 0;
      int winY = 0;
      unsigned int mask = 0;
      XQueryPointer(display.get(), root, &rootReturn, &child, &x, &y, &winX, &winY, &mask);
      const double targetX = x - 10 * fieldOf(frame, 4);
      const double targetY = y + 10 * -fieldOf(frame, 2);
      XWarpPointer(display.get(), None, root, 0, 0, 0, 0, static_cast<int>(targetX), static_cast<int>(targetY));
      XFlush(display.get());
    }
  }
}
