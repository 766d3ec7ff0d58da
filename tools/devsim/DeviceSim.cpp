#include "tools/devsim/DeviceSim.h"

#include "link/HostNameReply.h"

#include <algorithm>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>

namespace brightmote::devsim {
namespace {

Frame emptyFrame() {
  Frame frame{};
  frame[field::start] = kFrameStart;
  frame[field::end] = kFrameEnd;
  return frame;
}

}  // namespace

Frame DataFrame::frame() const {
  Frame f = emptyFrame();
  f[field::pointing] = pointing;
  f[field::rateX] = rateX;
  f[field::rateY] = rateY;
  f[field::rateZ] = rateZ;
  f[field::centre] = centre;
  f[field::left] = left;
  f[field::right] = right;
  f[field::padX] = padX;
  f[field::padY] = padY;
  f[field::touch] = touch;
  f[field::keyGroup] = keyGroup;
  f[field::keyCode] = keyCode;
  if (!text.empty()) {
    const std::array<double, kTextFields> block = textBlock(text);
    std::copy(block.begin(), block.end(), f.begin() + field::text);
  }
  f[field::textCounter] = textCounter;
  f[field::frameCounter] = frameCounter;
  return f;
}

Frame pointingFrame(double on, double frameCounter) {
  DataFrame data;
  data.pointing = on;
  data.frameCounter = frameCounter;
  return data.frame();
}

Frame probeFrame() {
  Frame f = emptyFrame();
  f[field::pointing] = kProbeCode.pointing;
  f[field::centre] = kProbeCode.centre;
  return f;
}

Frame goodbyeFrame() {
  Frame f = emptyFrame();
  f[field::pointing] = kGoodbyeCode.pointing;
  f[field::centre] = kGoodbyeCode.centre;
  return f;
}

Frame kindlessFrame(double field1) {
  Frame f = emptyFrame();
  f[field::pointing] = field1;
  return f;
}

std::vector<std::byte> bytesOf(const Frame& f) { return frameBytes(f); }

Device Device::connect(const std::string& address, std::uint16_t port) {
  platform::Socket socket = platform::Socket::tcp4();
  socket.connect(address, port);
  return Device(std::move(socket));
}

void Device::send(const Frame& f) { sendBytes(bytesOf(f)); }

void Device::sendBytes(std::span<const std::byte> bytes) {
  // One send, as the app does; a short send on loopback would mean a full
  // buffer, which a test that floods the PC must see.
  const std::size_t sent = socket_.send(bytes);
  if (sent != bytes.size()) throw std::runtime_error("short send: the PC is not reading");
}

void Device::sendSplit(const Frame& f, std::size_t firstPart, std::chrono::milliseconds gap) {
  const std::vector<std::byte> bytes = bytesOf(f);
  // Cut to the frame's size, as first() and subspan() must not go past the end. With 200 the first
  // send carries all 168 bytes and the second none.
  firstPart = std::min(firstPart, bytes.size());
  sendBytes(std::span(bytes).first(firstPart));
  // The pause lets the first part be received alone; sent back to back, the two could arrive as
  // one.
  std::this_thread::sleep_for(gap);
  sendBytes(std::span(bytes).subspan(firstPart));
}

void Device::sendMisaligned(const Frame& earlier, const Frame& later, std::size_t offset) {
  offset = std::min(offset, kFrameBytes);
  std::vector<std::byte> block = bytesOf(earlier);
  const std::vector<std::byte> next = bytesOf(later);
  // With an offset of 40, the last 128 bytes of earlier remain and the first 40 of later follow,
  // 168 again. An offset of 0 is earlier unchanged, 168 is later.
  block.erase(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(offset));
  block.insert(block.end(), next.begin(), next.begin() + static_cast<std::ptrdiff_t>(offset));
  sendBytes(block);
}

void Device::halfClose() { socket_.shutdownWrite(); }

void Device::reset() {
  if (!socket_.valid()) return;
  const linger abort{1, 0};
  ::setsockopt(socket_.fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  socket_ = platform::Socket();  // the close with linger 0 sends the reset
}

void Device::close() { socket_ = platform::Socket(); }

platform::RecvResult Device::readSome(std::span<std::byte> buffer, std::chrono::milliseconds timeout) {
  pollfd pfd{socket_.fd(), POLLIN, 0};
  const int ready = ::poll(&pfd, 1, static_cast<int>(timeout.count()));
  // A failed or interrupted poll is reported as a timeout too. Both callers then loop and check
  // their deadline again.
  if (ready <= 0) return {platform::RecvResult::Kind::TimedOut, 0, {}};
  return socket_.recv(buffer);
}

std::optional<std::string> Device::readHostNameReply(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::byte> reply;
  for (;;) {
    // Whole once the length byte is in and the bytes it announces with it.
    constexpr std::size_t kLengthAt = HostNameReply::kLengthAt;
    const std::size_t whole = reply.size() > kLengthAt
                                  ? HostNameReply::sizeFor(std::to_integer<std::size_t>(reply[kLengthAt]))
                                  : kLengthAt + 1;
    if (reply.size() >= whole) return HostNameReply::decode(reply);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Never past the reply's end: what follows it is not ours to take.
    std::array<std::byte, HostNameReply::kMaxSize> buffer;
    const std::size_t want = whole - reply.size();
    const platform::RecvResult got = readSome(std::span(buffer).first(want), left);
    if (got.kind == platform::RecvResult::Kind::Error) return std::nullopt;
    if (got.kind == platform::RecvResult::Kind::Data) {
      if (got.size == 0) return std::nullopt;
      reply.insert(reply.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.size));
    }
  }
}

Device::Received Device::receiveUntilClosed(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Received received;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return received;
    std::array<std::byte, 512> buffer;
    const platform::RecvResult got = readSome(buffer, left);
    if (got.kind == platform::RecvResult::Kind::Error ||
        (got.kind == platform::RecvResult::Kind::Data && got.size == 0)) {
      received.closed = true;
      return received;
    }
    // A timeout has size 0 and adds nothing; the next pass then ends at the deadline with closed
    // still false.
    received.bytes.insert(received.bytes.end(), buffer.begin(),
                          buffer.begin() + static_cast<std::ptrdiff_t>(got.size));
  }
}

}  // namespace brightmote::devsim
