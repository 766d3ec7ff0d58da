// The design floor: the least that the program's design forces per pass
// of its receive loop, with nothing of the program's own. Each pass waits
// up to 5 ms for a frame (the same receive as the program's), starts one
// short-lived thread (the program starts a status-refresh worker after
// every pass), and for a whole motion frame reads the pointer, places it
// and flushes. No moving mean, no window, no log, no cursor. A frame that
// a time-out cut in two is completed by the next pass, so no frame is lost.
//
// The bare floor (bench-floor) says what any implementation must do per
// frame; this one says what this design must do per pass, so a device
// that is connected and silent costs something here too.
//
//   bench-design-floor [port]   listens on 127.0.0.1 (port 0: any free port)
//
// Prints "design floor listening on 127.0.0.1 <port>", then serves one
// device after another until it is killed. A device is served until its
// stream ends or fails.
#include "bench/common/BenchCommon.h"
#include "link/DeviceFrame.h"
#include "platform/Socket.h"

#include <array>
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <thread>

using namespace brightmote;

namespace {

constexpr double kRecvTimeout = 0.005;

void serve(platform::Socket& device, const bench::PointerWatch& pointer) {
  device.setRecvTimeout(kRecvTimeout);
  std::array<std::byte, kFrameBytes> frame{};
  std::size_t have = 0;  // a frame that a time-out cut is completed by the next pass
  for (;;) {
    const platform::RecvResult got = device.recv(std::span(frame).subspan(have));
    if (got.kind == platform::RecvResult::Kind::Error) break;
    if (got.kind == platform::RecvResult::Kind::Data) {
      if (got.size == 0) break;
      have += got.size;
      if (have == frame.size()) {
        pointer.follow(frame);
        have = 0;
      }
    }
    // Not waited for: the least a thread per pass can cost.
    std::thread([] {}).detach();
  }
}

}  // namespace

int main(int argc, char** argv) try {
  const bench::PointerWatch pointer;
  platform::Socket server = bench::floorListener(argc, argv, "design floor");

  for (;;) {
    platform::Socket device = server.accept();
    serve(device, pointer);
  }
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench-design-floor: %s\n", e.what());
  return 1;
}
