#pragma once
// A stand-in for the phone app: builds the frames it sends and speaks to
// Brightmote over TCP the way the app does, including the ways a real
// device misbehaves (split and misaligned frames, silence, a half-closed
// or reset connection).
#include "link/DeviceFrame.h"
#include "platform/Socket.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brightmote::devsim {

// The values of one frame, as they go on the wire (link/DeviceFrame.h).
using Frame = std::array<double, kFrameValues>;

// A data frame by its meaning; every field may be set, also to values a
// real app never sends (NaN, out-of-range codes, raw text bytes).
struct DataFrame {
  double pointing = 0;  // 1 motion pointing on, 0 off
  double rateX = 0, rateY = 0, rateZ = 0;
  double centre = 0;
  double left = 0, right = 0;
  double padX = 0, padY = 0;
  double touch = 0;
  double keyGroup = 0;
  double keyCode = 0;
  std::string text{};  // raw bytes, at most kMaxTextBytes; empty leaves the text block zero
  double textCounter = 0;
  double frameCounter = 0;

  // Throws std::invalid_argument for a text longer than kMaxTextBytes.
  Frame frame() const;
};

// A data frame that only switches motion pointing on (1) or off (0).
Frame pointingFrame(double on, double frameCounter);
Frame probeFrame();
Frame goodbyeFrame();
// A frame with both markers in place that is of no kind.
Frame kindlessFrame(double field1 = 3);

// The frame's kFrameBytes bytes, little-endian.
std::vector<std::byte> bytesOf(const Frame& frame);

class Device {
public:
  // Connects to Brightmote. Throws platform::SystemError.
  static Device connect(const std::string& address, std::uint16_t port);

  // One frame in one send.
  void send(const Frame& frame);
  // Exactly these bytes, in one send.
  void sendBytes(std::span<const std::byte> bytes);
  // One frame in two sends: its first `firstPart` bytes, `gap` of
  // silence, then the rest.
  void sendSplit(const Frame& frame, std::size_t firstPart, std::chrono::milliseconds gap);
  // One block of kFrameBytes bytes that starts `offset` bytes into
  // `earlier` and goes on into `later`, as a receive sees a stream that
  // lost its grid.
  void sendMisaligned(const Frame& earlier, const Frame& later, std::size_t offset);

  // Shuts down the sending side: the PC sees the end of the stream while
  // this side can still read.
  void halfClose();
  // Closes with SO_LINGER 0: the PC sees a reset, not an orderly end.
  void reset();
  void close();

  // Reads the answer to a probe. The name when a whole, well-formed reply
  // arrives within `timeout`; no value for a timeout, a closed connection
  // before the reply was whole, or malformed bytes.
  std::optional<std::string> readHostNameReply(std::chrono::milliseconds timeout);

  struct Received {
    std::vector<std::byte> bytes;  // everything the PC sent meanwhile
    bool closed = false;           // the PC closed (or reset) its end
  };
  // Reads until the PC closes its end or `timeout` passes.
  Received receiveUntilClosed(std::chrono::milliseconds timeout);

  // The device's own address, as the PC sees it.
  platform::Peer localAddress() const { return socket_.localAddress(); }

private:
  explicit Device(platform::Socket socket) : socket_(std::move(socket)) {}
  // Waits up to `timeout` for data or the end; reads once. Kind TimedOut
  // when nothing came.
  platform::RecvResult readSome(std::span<std::byte> buffer, std::chrono::milliseconds timeout);

  platform::Socket socket_;
};

}  // namespace brightmote::devsim
