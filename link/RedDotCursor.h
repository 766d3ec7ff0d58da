#pragma once
// The red-dot cursor file, built at compile time from the picture's rule so
// that the bytes can be checked and rebuilt rather than kept as 4 KB of hex.
//
// Format: a Windows .cur file with one 32 x 32 image of 32 bits per pixel:
// a 6-byte header, one 16-byte directory entry (hotspot 0, 0), a 40-byte
// bitmap header, the BGRA colour bitmap and the 1-bit AND mask, both with
// the bottom row first.
//
// Picture: for pixel (x, y), s = (2x - 31)^2 + (2y - 31)^2 is four times the
// squared distance from the pixel's centre to the cell's centre (16, 16).
// An opaque #FA5252 disc out to s = 170, a rim that fades over the next six
// rings, transparent beyond.
#include <array>
#include <cstddef>
#include <cstdint>

namespace brightmote {

constexpr int kDotSide = 32;
constexpr std::size_t kDotHeaderSize = 6 + 16;
constexpr std::size_t kDotInfoSize = 40;
constexpr std::size_t kDotColourSize = kDotSide * kDotSide * 4;
constexpr std::size_t kDotMaskSize = kDotSide * (kDotSide / 8);
constexpr std::size_t kDotImageSize = kDotInfoSize + kDotColourSize + kDotMaskSize;  // 4264
constexpr std::size_t kRedDotFileSize = kDotHeaderSize + kDotImageSize;              // 4286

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
  std::array<unsigned char, kRedDotFileSize> file{};
  std::size_t at = 0;
  const auto put8 = [&](unsigned value) { file[at++] = static_cast<unsigned char>(value & 0xFFu); };
  const auto put16 = [&](unsigned value) {
    put8(value);
    put8(value >> 8);
  };
  const auto put32 = [&](unsigned long value) {
    put16(static_cast<unsigned>(value & 0xFFFFu));
    put16(static_cast<unsigned>(value >> 16));
  };

  // File header and the one directory entry.
  put16(0);  // reserved
  put16(2);  // cursor
  put16(1);  // one image
  put8(kDotSide);
  put8(kDotSide);
  put8(0);  // colour count
  put8(0);  // reserved
  put16(0);  // hotspot x
  put16(0);  // hotspot y
  put32(kDotImageSize);
  put32(kDotHeaderSize);

  // Bitmap header; the height counts the colour bitmap and the mask.
  put32(kDotInfoSize);
  put32(kDotSide);
  put32(2 * kDotSide);
  put16(1);   // planes
  put16(32);  // bits per pixel
  put32(0);   // BI_RGB
  put32(kDotColourSize);
  put32(0);
  put32(0);
  put32(0);
  put32(0);

  for (int y = kDotSide - 1; y >= 0; --y) {
    for (int x = 0; x < kDotSide; ++x) {
      const DotPixel p = dotPixelAt(x, y);
      put8(p.blue);
      put8(p.green);
      put8(p.red);
      put8(p.alpha);
    }
  }
  for (int y = kDotSide - 1; y >= 0; --y) {
    for (int byte = 0; byte < kDotSide / 8; ++byte) {
      unsigned bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (dotMaskBit(byte * 8 + bit, y)) bits |= 0x80u >> bit;
      }
      put8(bits);
    }
  }
  return file;
}

inline constexpr std::array<unsigned char, kRedDotFileSize> kRedDotFile = buildRedDotFile();
static_assert(kRedDotFile[14] == 0xA8 && kRedDotFile[15] == 0x10, "image size 4264");

}  // namespace brightmote
