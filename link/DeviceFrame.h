#pragma once
// The device link on the wire: where the phone app connects, the frame it
// sends, and how the frame's bytes become values and back. The PC's one
// answer, to a probe, is link/HostNameReply.
//
// A frame is 21 doubles, each little-endian, 168 bytes, with no header and
// no separator between frames. Every value is compared with the codes
// below exactly, as a number: 143.0 is the start marker, -0.0 equals 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brightmote {

// The PC listens for devices on this TCP port, with this backlog.
inline constexpr std::uint16_t kDevicePort = 9999;
inline constexpr int kBacklog = 5;

// A frame from the device: its values, start marker first.
using DeviceFrame = std::vector<double>;

inline constexpr std::size_t kValueBytes = 8;
inline constexpr std::size_t kFrameValues = 21;
inline constexpr std::size_t kFrameBytes = kFrameValues * kValueBytes;  // 168

inline constexpr double kFrameStart = 143;  // the first value
inline constexpr double kFrameEnd = 1432;   // the last value

// Where each value sits in a frame.
namespace field {
inline constexpr std::size_t start = 0;
inline constexpr std::size_t pointing = 1;  // motion pointing: 1 on, 0 off
inline constexpr std::size_t rateX = 2;     // rotation rates
inline constexpr std::size_t rateY = 3;
inline constexpr std::size_t rateZ = 4;
inline constexpr std::size_t centre = 5;    // pointer to the centre point: 1 yes, 0 no
inline constexpr std::size_t left = 6;      // buttons held (not zero)
inline constexpr std::size_t right = 7;
inline constexpr std::size_t padX = 8;      // touch position
inline constexpr std::size_t padY = 9;
inline constexpr std::size_t touch = 10;    // touch contact (not zero)
inline constexpr std::size_t keyGroup = 11;
inline constexpr std::size_t keyCode = 12;
inline constexpr std::size_t text = 13;     // the text block, kTextFields values
inline constexpr std::size_t textCounter = 16;
inline constexpr std::size_t frameCounter = 17;
inline constexpr std::size_t end = 20;
}  // namespace field

// The frame counter is read this many places before a frame's end, so a
// frame of another length still has one.
inline constexpr std::size_t kFrameCounterFromEnd = 4;
static_assert(kFrameValues - kFrameCounterFromEnd == field::frameCounter);
static_assert(field::end == kFrameValues - 1);

// A frame's kind is told by its pointing and centre values alone: 0 or 1
// each for a data frame, or one of these pairs. The pointing values differ,
// so at most one kind fits a frame.
struct FrameCode {
  double pointing;
  double centre;
};
inline constexpr FrameCode kProbeCode{2244, 728462};
inline constexpr FrameCode kGoodbyeCode{421, 42124};

inline bool hasCode(const DeviceFrame& frame, FrameCode code) {
  return frame[field::pointing] == code.pointing && frame[field::centre] == code.centre;
}

// A device value used as a flag: set unless zero. A NaN counts as set,
// -0.0 as clear.
constexpr bool isSet(double value) { return value != 0; }

// The text block: the raw bytes of kTextFields values, in field order.
// Byte 0 is the text's length, the text's UTF-8 bytes follow, zero fills
// the rest. A value that holds nothing is zero.
inline constexpr std::size_t kTextFields = 3;
inline constexpr std::size_t kTextBlockBytes = kTextFields * kValueBytes;  // 24
inline constexpr std::size_t kMaxTextBytes = kTextBlockBytes - 1;          // 23
static_assert(field::text + kTextFields == field::textCounter);

// The value at `index` of `bytes`, read little-endian whatever the host.
// `bytes` holds at least (index + 1) x 8 bytes.
double valueAt(std::span<const std::byte> bytes, std::size_t index);
// `bytes.size() / 8` values; a partial value at the end is ignored.
std::vector<double> decodeDoubles(std::span<const std::byte> bytes);
// The 8 little-endian bytes of `value`, appended to `out`.
void appendDoubleBytes(double value, std::vector<std::uint8_t>& out);
// The little-endian bytes of `values`, as they go on the wire.
std::vector<std::byte> frameBytes(std::span<const double> values);

// Realigns a decoded block: rotates the first value equal to the start
// marker to the front and checks that the last value is the end marker.
// No frame when either marker is missing or out of place.
std::optional<DeviceFrame> realign(std::vector<double> values);

// The text block's values for `text`, raw bytes. Throws
// std::invalid_argument for more than kMaxTextBytes.
std::array<double, kTextFields> textBlock(std::string_view text);
// The text bytes the block's non-zero values (`parts`, in field order, one
// to kTextFields of them) carry, as the length byte gives them; a length
// past the block's end gives what the block holds. Not checked as UTF-8.
std::vector<std::uint8_t> textBytes(std::span<const double> parts);

}  // namespace brightmote
