// The frame reader over arbitrary byte streams: the input says which bytes
// the device sends, in which chunks, when the PC receives, and when either
// end goes away. A model of the stream knows what every receive must get,
// so each result is checked against the frame those bytes make.
#include "tests/fuzz/FuzzBytes.h"
#include "tests/fuzz/FuzzSetup.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <vector>

using namespace brightmote;

namespace {

static_assert(std::endian::native == std::endian::little, "the model reads frames in host order");

constexpr std::size_t kBlockBytes = 168;
// A socketpair buffers a few hundred KiB; staying well below keeps every
// write from blocking while nobody reads.
constexpr std::size_t kMaxPending = 64 * 1024;

// What a well-formed reader makes of one 168-byte block.
std::optional<std::vector<double>> frameOf(const std::vector<std::uint8_t>& block) {
  std::vector<double> values(block.size() / 8);
  std::memcpy(values.data(), block.data(), values.size() * 8);
  const auto start = std::find(values.begin(), values.end(), 143.0);
  if (start == values.end()) return std::nullopt;
  std::rotate(values.begin(), start, values.end());
  if (values.back() != 1432.0) return std::nullopt;
  return values;
}

bool sameFrame(const std::vector<double>& a, const std::vector<double>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), fuzz::sameBits);
}

struct Link {
  platform::Socket pc;
  platform::Socket device;
};

Link makeLink() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) fuzz::fail("socketpair");
  Link link{platform::Socket(fds[0]), platform::Socket(fds[1])};
  // The program's own road (wait for data up to the time-out, then take
  // what is there), with a time-out short enough that a receive on an
  // empty stream costs the fuzzer next to nothing.
  link.pc.setRecvTimeout(1e-6);
  return link;
}

void sendAll(platform::Socket& socket, std::span<const std::uint8_t> bytes) {
  auto rest = std::as_bytes(bytes);
  while (!rest.empty()) rest = rest.subspan(socket.send(rest));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Short waits would otherwise be stretched by the default 50 us timer
  // slack, and an input of many receives on an empty stream would crawl.
  ::prctl(PR_SET_TIMERSLACK, 1UL);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testsupport::ControllerRig rig(fuzz::rigOptions());
  const std::unique_ptr<Setup>& setup = rig.setup;
  // A window of this input's own: the rig's would keep every input's log.
  fakes::RecordingWindow window;
  rig.link(window);

  fuzz::FuzzBytes in(data, size);
  Link link = makeLink();
  std::deque<std::uint8_t> pending;  // sent by the device, not yet received
  bool deviceDone = false;           // the device half-closed its end
  bool pcClosed = false;             // the PC closed the connection

  const auto send = [&](std::size_t length) {
    const auto bytes = in.take(length);
    if (deviceDone || pcClosed || pending.size() + bytes.size() > kMaxPending) return;
    sendAll(link.device, bytes);
    pending.insert(pending.end(), bytes.begin(), bytes.end());
  };

  const auto receive = [&] {
    const std::size_t logBefore = window.log().size();
    const std::optional<DeviceFrame> got = setup->processa(link.pc, setup->Ndata);
    const auto log = window.log();

    if (pcClosed) {
      // Every receive on a closed connection fails and is reported.
      FUZZ_CHECK(!got);
      FUZZ_CHECK(log.size() == logBefore + 2 && log[logBefore] == "Connection Error");
      return;
    }
    FUZZ_CHECK(log.size() == logBefore);
    const std::size_t n = std::min(pending.size(), kBlockBytes);
    std::vector<std::uint8_t> block(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < kBlockBytes) {
      // A short receive, a time-out or the end of the stream: no frame,
      // and the bytes it brought are gone.
      FUZZ_CHECK(!got);
      return;
    }
    const auto expected = frameOf(block);
    FUZZ_CHECK(got.has_value() == expected.has_value());
    if (got) {
      FUZZ_CHECK(got->size() == 21 && (*got)[0] == 143.0 && (*got)[20] == 1432.0);
      FUZZ_CHECK(sameFrame(*got, *expected));
      // At most one kind fits a frame.
      const int kinds = int{setup->Values(got)} + int{setup->connTest(got)} + int{setup->closeConn(got)};
      FUZZ_CHECK(kinds <= 1);
    }
  };

  while (in.remaining() > 0) {
    const std::uint8_t op = in.byte();
    switch (op % 8) {
      case 0:
      case 1:
        send(static_cast<std::size_t>(in.byte()) + (op & 0x10 ? 256 : 0));
        break;
      case 2:
      case 3:
      case 4:
        receive();
        break;
      case 5:
        send(static_cast<std::size_t>(in.byte()) + (op & 0x10 ? 256 : 0));
        receive();
        break;
      case 6:
        link.device.shutdownWrite();
        deviceDone = true;
        break;
      case 7:
        link.pc.close();
        pcClosed = true;
        break;
    }
  }
  rig.link(rig.window);
  return 0;
}
