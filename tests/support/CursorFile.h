#pragma once
// Cursor files for tests, built from the .cur layout the program reads: a
// directory of one 32 x 32 image, a bitmap info header, the colour bitmap
// (blue, green, red, alpha; bottom row first) and the AND mask.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brightmote::testsupport {

// One pixel, alpha not premultiplied.
struct Bgra {
  std::uint8_t b = 0, g = 0, r = 0, a = 0;
};

// The picture, pixel (x, y) with (0, 0) at the top left.
using CursorPicture = std::function<Bgra(int x, int y)>;

// A red dot of colour #FA5252 and radius about 7 around (16, 16).
Bgra redDot(int x, int y);

// The whole file. The AND mask is 0 where alpha is at least 128.
std::vector<unsigned char> cursorFileBytes(const CursorPicture& picture = redDot, int hotX = 0, int hotY = 0);

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace brightmote::testsupport
