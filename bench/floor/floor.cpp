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
#include "bench/common/BenchCommon.h"
#include "link/DeviceFrame.h"
#include "platform/Socket.h"

#include <array>
#include <cstdio>
#include <exception>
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

int main(int argc, char** argv) try {
  const bench::PointerWatch pointer;
  platform::Socket server = bench::floorListener(argc, argv, "floor");

  std::array<std::byte, kFrameBytes> frame{};
  for (;;) {
    platform::Socket device = server.accept();
    while (receiveFrame(device.fd(), frame)) pointer.follow(frame);
  }
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench-floor: %s\n", e.what());
  return 1;
}
