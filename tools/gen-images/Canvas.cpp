#include "tools/gen-images/Canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace brightmote::genimages {

// Takes 0xRRGGBB and ignores higher bits: 0xFFA4A4 gives r = 1.0 and g = b = 164 / 255, about
// 0.643.
Colour Colour::hex(std::uint32_t rgb, double alpha) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// Alpha is interpolated too. t is not clamped, so callers keep it within 0..1 to stay between the
// two colours.
Colour Colour::mix(const Colour& o, double t) const {
  return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
}

Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}

void Canvas::blend(int x, int y, const Colour& c, double coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const double alpha = std::clamp(c.a * coverage, 0.0, 1.0);
  // Besides saving work, this keeps out above zero, so channel never divides by zero on a
  // transparent pixel.
  if (alpha <= 0) return;
  Colour& d = pixels_[static_cast<std::size_t>(y * width_ + x)];
  const double out = alpha + d.a * (1 - alpha);
  // Colours are stored with straight alpha, so the weighted sum is divided by the new alpha. Over
  // a fully transparent pixel the result is exactly the source colour.
  const auto channel = [&](double src, double dst) { return (src * alpha + dst * d.a * (1 - alpha)) / out; };
  d = {channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), out};
}

void Canvas::shade(const std::function<Colour(double, double)>& paint) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) blend(x, y, paint(x + 0.5, y + 0.5), 1.0);
}

void Canvas::fill(const std::function<bool(double, double)>& inside, const Colour& colour, int x0, int y0,
                  int x1, int y1) {
  constexpr int n = 4;
  // The box is clipped to the canvas here, so it may reach past the edges.
  for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) {
      int hits = 0;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) hits += inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n) ? 1 : 0;
      // Coverage is the share of the 16 samples inside: 8 hits paint at half strength.
      if (hits) blend(x, y, colour, hits / double(n * n));
    }
  }
}

void Canvas::fill(const std::function<bool(double, double)>& inside, const Colour& colour) {
  fill(inside, colour, 0, 0, width_, height_);
}

void Canvas::fill(const std::function<bool(double, double)>& inside,
                  const std::function<Colour(double, double)>& paint) {
  constexpr int n = 4;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      int hits = 0;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) hits += inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n) ? 1 : 0;
      // paint runs once per touched pixel, at its centre, which may lie just outside the shape on
      // an edge.
      if (hits) blend(x, y, paint(x + 0.5, y + 0.5), hits / double(n * n));
    }
  }
}

namespace {

// libpng calls this for each piece of output; the io pointer is the vector given to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<unsigned char> Canvas::pngBytes() const {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) throw std::runtime_error("png_create_write_struct failed");
  png_infop info = png_create_info_struct(png);
  const std::unique_ptr<png_structp, void (*)(png_structp*)> guard(&png, [](png_structp* p) {
    png_destroy_write_struct(p, nullptr);
  });
  std::vector<unsigned char> out;
  std::vector<unsigned char> rows(static_cast<std::size_t>(width_ * height_ * 4));
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const Colour& c = pixels_[i];
    // Clamping before scaling keeps the result in 0..255; 0.5 becomes 128.
    const auto byte = [](double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    rows[4 * i] = byte(c.r);
    rows[4 * i + 1] = byte(c.g);
    rows[4 * i + 2] = byte(c.b);
    rows[4 * i + 3] = byte(c.a);
  }
  // libpng reports errors by jumping back here, so this must come before the writing calls.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("writing PNG failed");
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height_; ++y) png_write_row(png, &rows[static_cast<std::size_t>(y * width_ * 4)]);
  png_write_end(png, nullptr);
  // The guard destroys only the write struct, so info is freed here while png still exists.
  png_destroy_info_struct(png, &info);
  return out;
}

void Canvas::writePng(const std::string& path) const {
  // Encoding comes before opening, so a failed encode leaves an existing file untouched.
  const std::vector<unsigned char> bytes = pngBytes();
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::function<bool(double, double)> circle(double cx, double cy, double radius) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; };
}

std::function<bool(double, double)> ring(double cx, double cy, double inner, double outer) {
  return [=](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    return d >= inner && d <= outer;
  };
}

// qx and qy measure how far the point lies beyond the rectangle shrunk by radius, and are zero
// within it. With a 10 x 10 box at 0, 0 and radius 3, point (1, 1) gives 2, 2 and distance 2.83,
// inside; (0.5, 0.5) gives 3.54, outside.
std::function<bool(double, double)> roundedRect(double x0, double y0, double w, double h, double radius) {
  return [=](double x, double y) {
    const double qx = std::max({x0 + radius - x, x - (x0 + w - radius), 0.0});
    const double qy = std::max({y0 + radius - y, y - (y0 + h - radius), 0.0});
    return x >= x0 && x <= x0 + w && y >= y0 && y <= y0 + h && std::hypot(qx, qy) <= radius;
  };
}

}  // namespace brightmote::genimages
