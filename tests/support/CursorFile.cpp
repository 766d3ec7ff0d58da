#include "tests/support/CursorFile.h"

#include <fstream>
#include <stdexcept>

namespace brightmote::testsupport {
namespace {

void put16(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, unsigned value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

Bgra redDot(int x, int y) {
  // Four times the squared distance from the pixel's centre to (16, 16). Pixel (22, 16) gives 169
  // + 1 = 170 and is opaque; (22, 18) gives 194 and is half-transparent edge.
  const int s = (2 * x - 31) * (2 * x - 31) + (2 * y - 31) * (2 * y - 31);
  if (s <= 170) return {0x52, 0x52, 0xFA, 255};
  if (s <= 194) return {0x52, 0x52, 0xFA, 156};
  return {};
}

std::vector<unsigned char> cursorFileBytes(const CursorPicture& picture, int hotX, int hotY) {
  std::vector<unsigned char> out;
  put16(out, 0);  // reserved
  put16(out, 2);  // cursor
  put16(out, 1);  // one image
  out.push_back(32);
  out.push_back(32);
  out.push_back(0);
  out.push_back(0);
  put16(out, static_cast<unsigned>(hotX));
  put16(out, static_cast<unsigned>(hotY));
  put32(out, 40 + 4096 + 128);
  // The image starts after the 6-byte header and one 16-byte directory entry.
  put32(out, 22);
  put32(out, 40);
  put32(out, 32);
  // Twice the real height, because the header counts colour rows and mask rows together.
  put32(out, 64);
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, 4096);
  for (int i = 0; i < 4; ++i) put32(out, 0);
  std::vector<unsigned char> mask(128, 0);
  for (int fileRow = 0; fileRow < 32; ++fileRow) {
    const int y = 31 - fileRow;
    for (int x = 0; x < 32; ++x) {
      const Bgra p = picture(x, y);
      out.insert(out.end(), {p.b, p.g, p.r, p.a});
      // The leftmost pixel is the top bit: x = 10 in file row 2 sets 0x20 in byte 9.
      if (p.a < 128) mask[static_cast<std::size_t>(fileRow * 4 + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  out.insert(out.end(), mask.begin(), mask.end());
  return out;
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace brightmote::testsupport
