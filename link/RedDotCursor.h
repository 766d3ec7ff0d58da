#pragma once
// The red-dot cursor file, built at compile time from the picture's rule so
// that the bytes can be checked and rebuilt rather than kept as 4 KB of hex.
// Its layout is platform/CursorFileLayout.h's, with the hotspot at 0, 0.
//
// Picture: for pixel (x, y), s = (2x - 31)^2 + (2y - 31)^2 is four times the
// squared distance from the pixel's centre to the cell's centre (16, 16).
// An opaque #FA5252 disc out to s = 170, a rim that fades over the next six
// rings, transparent beyond.
#include "platform/CursorFileLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace brightmote {

constexpr int kDotSide = static_cast<int>(platform::cursorfile::kSide);
constexpr std::size_t kRedDotFileSize = platform::cursorfile::kFileSize;

struct DotPixel {
  std::uint8_t red, green, blue, alpha;
};

constexpr int dotRingOf(int x, int y) { return (2 * x - 31) * (2 * x - 31) + (2 * y - 31) * (2 * y - 31); }

// The colour of one pixel of the picture, by its ring s.
constexpr DotPixel dotPixelAt(int x, int y) {
  struct Ring {
    int s;
    DotPixel pixel;
  };
  constexpr Ring rim[] = {
      {178, {250, 82, 82, 238}}, {194, {250, 82, 82, 156}}, {202, {250, 82, 82, 82}},
      {218, {98, 32, 32, 47}},   {226, {74, 24, 24, 17}},   {234, {40, 13, 13, 1}},
  };
  const int s = dotRingOf(x, y);
  if (s <= 170) return {250, 82, 82, 255};
  for (const Ring& ring : rim) {
    if (s == ring.s) return ring.pixel;
  }
  return {0, 0, 0, 0};
}

// The AND mask keeps the screen only where the dot is mostly transparent.
constexpr bool dotMaskBit(int x, int y) { return dotPixelAt(x, y).alpha < 128; }

constexpr std::array<unsigned char, kRedDotFileSize> buildRedDotFile() {
  namespace cur = platform::cursorfile;
  std::array<unsigned char, kRedDotFileSize> file{};  // zero: reserved fields, hotspot and unused words
  const auto put8 = [&](std::size_t at, std::size_t value) { file[at] = static_cast<unsigned char>(value & 0xFFu); };
  const auto put16 = [&](std::size_t at, std::size_t value) {
    put8(at, value);
    put8(at + 1, value >> 8);
  };
  const auto put32 = [&](std::size_t at, std::size_t value) {
    put16(at, value & 0xFFFFu);
    put16(at + 2, value >> 16);
  };

  put16(cur::kTypeAt, cur::kTypeCursor);
  put16(cur::kCountAt, 1);
  put8(cur::kWidthAt, cur::kSide);
  put8(cur::kHeightAt, cur::kSide);
  put32(cur::kImageSizeAt, cur::kImageSize);
  put32(cur::kImageOffsetAt, cur::kDirectorySize);

  const std::size_t image = cur::kDirectorySize;
  put32(image + cur::kInfoSizeAt, cur::kInfoHeaderSize);
  put32(image + cur::kInfoWidthAt, cur::kSide);
  put32(image + cur::kInfoHeightAt, 2 * cur::kSide);
  put16(image + cur::kPlanesAt, 1);
  put16(image + cur::kBitCountAt, cur::kBitsPerPixel);
  put32(image + cur::kColourSizeAt, cur::kColourSize);

  for (int y = 0; y < kDotSide; ++y) {
    for (int x = 0; x < kDotSide; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      const auto uy = static_cast<std::size_t>(y);
      const DotPixel p = dotPixelAt(x, y);
      const std::size_t at = image + cur::colourAt(ux, uy);
      put8(at, p.blue);
      put8(at + 1, p.green);
      put8(at + 2, p.red);
      put8(at + 3, p.alpha);
      if (dotMaskBit(x, y)) file[image + cur::maskAt(ux, uy)] |= static_cast<unsigned char>(cur::maskBit(ux));
    }
  }
  return file;
}

inline constexpr std::array<unsigned char, kRedDotFileSize> kRedDotFile = buildRedDotFile();
static_assert(kRedDotFile[14] == 0xA8 && kRedDotFile[15] == 0x10, "image size 4264");

}  // namespace brightmote
