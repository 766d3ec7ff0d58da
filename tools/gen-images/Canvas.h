#pragma once
// An RGBA picture drawn with anti-aliased shapes and written as PNG.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brightmote::genimages {

struct Colour {
  double r = 0, g = 0, b = 0, a = 1;  // 0..1, straight alpha
  static Colour hex(std::uint32_t rgb, double alpha = 1.0);
  Colour mix(const Colour& other, double t) const;
};

class Canvas {
public:
  Canvas(int width, int height, Colour fill = {0, 0, 0, 0});
  int width() const { return width_; }
  int height() const { return height_; }

  // Paints `colour` over the pixel with `coverage` (0..1).
  void blend(int x, int y, const Colour& colour, double coverage);
  // Every pixel gets paint(x, y) painted over it (centre coordinates).
  void shade(const std::function<Colour(double x, double y)>& paint);
  // Fills where inside(x, y) holds, with 4x4 samples per pixel for smooth
  // edges, inside the box [x0, x1) x [y0, y1).
  void fill(const std::function<bool(double x, double y)>& inside, const Colour& colour, int x0, int y0,
            int x1, int y1);
  void fill(const std::function<bool(double x, double y)>& inside, const Colour& colour);
  // The same, with the colour taken from paint(x, y) at each pixel.
  void fill(const std::function<bool(double x, double y)>& inside,
            const std::function<Colour(double x, double y)>& paint);

  void writePng(const std::string& path) const;
  std::vector<unsigned char> pngBytes() const;

private:
  int width_, height_;
  std::vector<Colour> pixels_;
};

// Shape predicates.
std::function<bool(double, double)> circle(double cx, double cy, double radius);
std::function<bool(double, double)> ring(double cx, double cy, double inner, double outer);
std::function<bool(double, double)> roundedRect(double x, double y, double w, double h, double radius);

}  // namespace brightmote::genimages
