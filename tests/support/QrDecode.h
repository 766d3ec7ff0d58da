#pragma once
// Reading back what the program wrote: a real QR decoder (zbar's
// zbarimg) and the header of a PNG file.
#include <cstdint>
#include <optional>
#include <string>

namespace brightmote::testsupport {

// The texts zbarimg --raw decodes from the picture at `path`, one per
// line with the line ends removed; nothing when it finds no code or
// can't run.
std::optional<std::string> decodeQr(const std::string& path);

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;  // 0 greyscale, 3 palette, ...
};

// The IHDR fields of the PNG at `path`; nothing when it isn't a PNG.
std::optional<PngHeader> readPngHeader(const std::string& path);

}  // namespace brightmote::testsupport
