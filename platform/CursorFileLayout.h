#pragma once
// The one kind of cursor file the program writes and the desktop reads: a
// Windows .cur holding a single 32 x 32 image of 32 bits a pixel. Every
// number is little-endian.
//
//   file header        6 bytes: reserved 0, type 2 (a cursor), 1 image
//   directory entry   16 bytes: width, height, colour count, reserved,
//                     hotspot x and y, the image's size and offset
//   image, at that offset:
//     info header     40 bytes: its own size, width, height (the colour
//                     bitmap's and the mask's together: twice the side),
//                     1 plane, 32 bits a pixel, no compression, the colour
//                     bitmap's size, then four unused words
//     colour bitmap   blue, green, red, alpha per pixel, alpha not
//                     premultiplied
//     AND mask        1 bit a pixel, most significant bit first; set where
//                     the screen shows through
//   Both bitmaps hold the bottom row first.
#include <cstddef>
#include <cstdint>

namespace brightmote::platform::cursorfile {

inline constexpr std::size_t kSide = 32;
inline constexpr std::uint16_t kTypeCursor = 2;
inline constexpr std::uint16_t kBitsPerPixel = 32;

// Offsets in the file header and the directory entry.
inline constexpr std::size_t kReservedAt = 0;     // 16 bits
inline constexpr std::size_t kTypeAt = 2;         // 16 bits
inline constexpr std::size_t kCountAt = 4;        // 16 bits
inline constexpr std::size_t kWidthAt = 6;        // 8 bits
inline constexpr std::size_t kHeightAt = 7;       // 8 bits
inline constexpr std::size_t kHotXAt = 10;        // 16 bits
inline constexpr std::size_t kHotYAt = 12;        // 16 bits
inline constexpr std::size_t kImageSizeAt = 14;   // 32 bits
inline constexpr std::size_t kImageOffsetAt = 18; // 32 bits
inline constexpr std::size_t kDirectorySize = 6 + 16;

// Offsets in the info header, from the image's start.
inline constexpr std::size_t kInfoSizeAt = 0;     // 32 bits
inline constexpr std::size_t kInfoWidthAt = 4;    // 32 bits, signed
inline constexpr std::size_t kInfoHeightAt = 8;   // 32 bits, signed
inline constexpr std::size_t kPlanesAt = 12;      // 16 bits
inline constexpr std::size_t kBitCountAt = 14;    // 16 bits
inline constexpr std::size_t kCompressionAt = 16; // 32 bits
inline constexpr std::size_t kColourSizeAt = 20;  // 32 bits
inline constexpr std::size_t kInfoHeaderSize = 40;

inline constexpr std::size_t kColourSize = kSide * kSide * 4;
inline constexpr std::size_t kMaskRowSize = kSide / 8;
inline constexpr std::size_t kMaskSize = kSide * kMaskRowSize;
inline constexpr std::size_t kImageSize = kInfoHeaderSize + kColourSize + kMaskSize;  // 4264
// The file as the program writes it: the image right after the directory.
inline constexpr std::size_t kFileSize = kDirectorySize + kImageSize;  // 4286

// Where pixel (x, y), y counted from the top, sits in the image: the offset
// of its blue byte (green, red and alpha follow), and of the mask byte that
// holds its bit maskBit(x).
constexpr std::size_t colourAt(std::size_t x, std::size_t y) {
  return kInfoHeaderSize + 4 * ((kSide - 1 - y) * kSide + x);
}
constexpr std::size_t maskAt(std::size_t x, std::size_t y) {
  return kInfoHeaderSize + kColourSize + (kSide - 1 - y) * kMaskRowSize + x / 8;
}
constexpr unsigned maskBit(std::size_t x) { return 0x80u >> (x % 8); }

}  // namespace brightmote::platform::cursorfile
