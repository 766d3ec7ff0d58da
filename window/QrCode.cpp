#include "window/QrCode.h"

#include "platform/File.h"
#include "platform/SystemError.h"

#include <cstdio>
#include <cstring>
#include <csetjmp>
#include <memory>
#include <png.h>
#include <qrcodegen.hpp>
#include <stdexcept>
#include <utility>

namespace brightmote {
namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

QrCode encode(const std::string& text) {
  if (!QrSegment::isAlphanumeric(text.c_str())) {
    throw std::invalid_argument("Can't encode \"" + text + "\" as a QR code: not alphanumeric text");
  }
  const std::vector<QrSegment> segments{QrSegment::makeAlphanumeric(text.c_str())};
  try {
    // boostEcl off: the library would otherwise raise the level above L
    // wherever the text still fits version 1.
    return QrCode::encodeSegments(segments, QrCode::Ecc::LOW, 1, 1, -1, false);
  } catch (const qrcodegen::data_too_long& e) {
    throw std::invalid_argument("Can't encode \"" + text + "\" as a QR code: " + e.what());
  }
}

// libpng reports errors by longjmp. The jump lands in writeRows, whose
// frame holds nothing with a destructor; the handles and the buffer are
// owned by encodePng.
struct PngFailure {
  char message[256] = {};
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

bool writeRows(png_structp png, png_infop info, std::vector<unsigned char>* out, png_uint_32 width,
               png_uint_32 height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, out, appendBytes, flushNothing);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

struct PngWriteDeleter {
  png_infop* info;
  void operator()(png_struct* png) const noexcept { png_destroy_write_struct(&png, info); }
};

// The system's message with the path, as the window's error line shows it.
[[noreturn]] void throwFileError(const platform::SystemError& error, const std::string& path) {
  throw platform::SystemError(error.code(), std::string(std::strerror(error.code())) + ": '" + path + "'");
}

}  // namespace

Bitmap renderSymbol(const std::string& text) {
  const QrCode code = encode(text);
  const int modules = code.getSize() + 2 * kQuietModules;
  Bitmap out(modules * kModulePixels, modules * kModulePixels);
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      // getModule is false (light) outside the symbol: the quiet zone.
      out.setDark(x, y, code.getModule(x / kModulePixels - kQuietModules, y / kModulePixels - kQuietModules));
    }
  }
  return out;
}

Bitmap scaleNearest(const Bitmap& source, int width, int height) {
  Bitmap out(width, height);
  for (int y = 0; y < height; ++y) {
    // The centre of target pixel y is (y + 0.5) * source / target; in
    // integers that is ((2y + 1) * source) / (2 * target), rounded down.
    const int sy = ((2 * y + 1) * source.height()) / (2 * height);
    for (int x = 0; x < width; ++x) {
      const int sx = ((2 * x + 1) * source.width()) / (2 * width);
      out.setDark(x, y, source.dark(sx, sy));
    }
  }
  return out;
}

Bitmap addressPicture(const std::string& text) {
  return scaleNearest(renderSymbol(text), kShownSize, kShownSize);
}

std::vector<unsigned char> encodePng(const Bitmap& picture) {
  const auto width = static_cast<png_uint_32>(picture.width());
  const auto height = static_cast<png_uint_32>(picture.height());
  const std::size_t stride = (width + 7) / 8;
  std::vector<png_byte> pixels(stride * height, 0);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_bytep row = pixels.data() + y * stride;
    rows[y] = row;
    for (png_uint_32 x = 0; x < width; ++x) {
      // Greyscale 1 bit: 1 is white. The leftmost pixel is the top bit.
      if (!picture.dark(static_cast<int>(x), static_cast<int>(y))) {
        row[x / 8] = static_cast<png_byte>(row[x / 8] | (0x80u >> (x % 8)));
      }
    }
  }

  PngFailure failure;
  png_infop info = nullptr;
  const std::unique_ptr<png_struct, PngWriteDeleter> png(
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning), PngWriteDeleter{&info});
  if (!png) throw std::runtime_error("Can't encode PNG: libpng could not start");
  info = png_create_info_struct(png.get());
  if (!info) throw std::runtime_error("Can't encode PNG: libpng could not start");

  std::vector<unsigned char> out;
  if (!writeRows(png.get(), info, &out, width, height, rows.data())) {
    throw std::runtime_error(std::string("Can't encode PNG: ") + failure.message);
  }
  return out;
}

void writeFile(const std::vector<unsigned char>& bytes, const std::string& path) {
  try {
    platform::replaceFile(path, platform::byteView(bytes), 0666);
  } catch (const platform::SystemError& error) {
    throwFileError(error, path);
  }
}

void writePng(const Bitmap& picture, const std::string& path) { writeFile(encodePng(picture), path); }

}  // namespace brightmote
