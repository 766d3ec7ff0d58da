#include "window/IconFile.h"

#include "window/TkInterp.h"

#include <algorithm>
#include <tcl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace brightmote {

namespace {

// Little-endian, at most 4 bytes, with no bounds check, so callers check the size first. Bytes 10
// 27 hex give 0x2710, which is 10000.
std::uint32_t le(const std::vector<unsigned char>& data, std::size_t at, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= std::uint32_t{data[at + i]} << (8 * i);
  return value;
}

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

std::vector<unsigned char> readIconPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Worded as Tk words its own "couldn't open" errors.
    throw TclError("couldn't open \"" + path + "\": " + Tcl_ErrnoMsg(errno));
  }
  const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
  const auto unrecognised = [&] { return TclError("couldn't recognize icon data in \"" + path + "\""); };

  // ICONDIR: reserved 0, type 1 (icon), image count; then 16 bytes per image.
  if (data.size() < 6 || le(data, 0, 2) != 0 || le(data, 2, 2) != 1) throw unrecognised();
  const std::size_t count = le(data, 4, 2);
  if (data.size() < 6 + 16 * count) throw unrecognised();

  std::size_t bestSide = 0, bestOffset = 0, bestSize = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::size_t side = data[entry] == 0 ? 256 : data[entry];  // 0 stands for 256
    const std::size_t size = le(data, entry + 8, 4);
    const std::size_t offset = le(data, entry + 12, 4);
    if (offset > data.size() || size > data.size() - offset || size < sizeof pngSignature) continue;
    if (!std::equal(std::begin(pngSignature), std::end(pngSignature), data.begin() + static_cast<std::ptrdiff_t>(offset))) {
      continue;
    }
    if (side > bestSide) {
      bestSide = side;
      bestOffset = offset;
      bestSize = size;
    }
  }
  if (bestSide == 0) throw unrecognised();
  const auto first = data.begin() + static_cast<std::ptrdiff_t>(bestOffset);
  return {first, first + static_cast<std::ptrdiff_t>(bestSize)};
}

}  // namespace brightmote
