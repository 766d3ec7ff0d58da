#pragma once
// The QR code of the PC's address, as the phone app scans it from the
// window: the bare address text, error-correction level L, version 1,
// one alphanumeric segment, the standard's lowest-penalty mask, drawn at
// 10 pixels a module with a 4-module quiet zone and shrunk to 100 x 100.
#include <cstddef>
#include <string>
#include <vector>

namespace brightmote {

// A black-and-white picture, row by row from the top-left corner.
class Bitmap {
public:
  Bitmap(int width, int height) : width_(width), height_(height), dark_(static_cast<std::size_t>(width * height)) {}
  int width() const noexcept { return width_; }
  int height() const noexcept { return height_; }
  bool dark(int x, int y) const { return dark_[index(x, y)]; }
  void setDark(int x, int y, bool isDark) { dark_[index(x, y)] = isDark; }

private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }
  int width_;
  int height_;
  std::vector<bool> dark_;
};

inline constexpr int kModulePixels = 10;
inline constexpr int kQuietModules = 4;
inline constexpr int kShownSize = 100;

// The symbol of `text` at full size: 290 x 290 for version 1. Throws
// std::invalid_argument when the text doesn't fit one version-1
// alphanumeric segment at level L (more than 25 characters, or
// characters other than 0-9, A-Z, space and $%*+-./:).
Bitmap renderSymbol(const std::string& text);

// Nearest-neighbour scaling: each target pixel takes the source pixel
// under its centre.
Bitmap scaleNearest(const Bitmap& source, int width, int height);

// The picture the window shows and writes: renderSymbol scaled to 100 x 100.
Bitmap addressPicture(const std::string& text);

// `picture` as the bytes of a 1-bit greyscale PNG (black 0, white 1); the
// same bytes serve the file and the window's photo. Throws
// std::runtime_error when libpng fails.
std::vector<unsigned char> encodePng(const Bitmap& picture);

// Writes `bytes` to `path`, replacing any earlier file (or symbolic link)
// whole: a write that fails leaves the earlier file as it was. Throws
// platform::SystemError when the file can't be written.
void writeFile(const std::vector<unsigned char>& bytes, const std::string& path);

// encodePng, then writeFile.
void writePng(const Bitmap& picture, const std::string& path);

}  // namespace brightmote
