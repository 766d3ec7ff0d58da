// The floor: the least any correct implementation must do per motion frame
// (receive one frame's bytes, read the pointer, place it, flush), with nothing
// else: no moving mean, no status, no threads. The benchmarks measure the
// real program against it on the same X server, so their ratios say what
// the design costs beyond the unavoidable.
//
//   bench-floor [port]      listens on 127.0.0.1 (port 0: any free port)
//
// Prints "floor listening on 127.0.0.1 <port>", then serves one device
// after another until it is killed.
#include "link/DeviceFrame.h"
#include "platform/Console.h"
#include "platform/Socket.h"
#include "platform/X11Handles.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/socket.h>

using namespace brightmote;

namespace {

// One whole frame, or false at the end of the stream.
bool receiveFrame(int fd, std::array<std::byte, kFrameBytes>& frame) {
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
  server.listen(kBacklog);
  platform::println("floor listening on 127.0.0.1 " + std::to_string(server.localAddress().port));

  std::array<std::byte, kFrameBytes> frame{};
  for (;;) {
    platform::Socket device = server.accept();
    while (receiveFrame(device.fd(), frame)) {
      if (valueAt(frame, field::start) != kFrameStart || valueAt(frame, field::end) != kFrameEnd ||
          valueAt(frame, field::pointing) != 1)
        continue;
      Window rootReturn = 0;
      Window child = 0;
      int x = 0;
      int y = 0;
      int winX = 0;
      int winY = 0;
      unsigned int mask = 0;
      XQueryPointer(display.get(), root, &rootReturn, &child, &x, &y, &winX, &winY, &mask);
      const double targetX = x - 10 * valueAt(frame, field::rateZ);
      const double targetY = y + 10 * -valueAt(frame, field::rateX);
      XWarpPointer(display.get(), None, root, 0, 0, 0, 0, static_cast<int>(targetX), static_cast<int>(targetY));
      XFlush(display.get());
    }
  }
}
