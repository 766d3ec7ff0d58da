// Draws Brightmote's pictures and window icon:
//   Images/StartUP.png   start picture with the name (869 x 491)
//   Images/MainWin.png   calm background of the main layout (869 x 491)
//   Images/button1.png   plate under the value labels' text
//   Images/button.png    a wider plate of the same kind
//   Images/refBag.png    refresh button icon
//   icon/ic_launcher_round.ico  application icon, PNG images in an ICO file
// The window is 869 x 491 and its background colour BG is #FFA4A4; the
// labels draw their text in #F10A0A, #3AC418 and #5B5656, so the plates are
// near-white for those to read well.
//
// Usage: gen-images <repository root> [bold font] [regular font]
#include "tools/gen-images/Canvas.h"
#include "tools/gen-images/TextPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

using namespace brightmote;

using namespace genimages;

namespace {

constexpr int windowWidth = 869;
constexpr int windowHeight = 491;
const Colour red = Colour::hex(0xF10A0A);
const Colour darkGrey = Colour::hex(0x5B5656);
const Colour white = Colour::hex(0xFFFFFF);

// The mote: a red dot with a soft glow and a highlight, the program's sign.
void drawMote(Canvas& canvas, double cx, double cy, double radius, double glow) {
  for (int i = 12; i >= 1; --i) {
    const double r = radius + glow * i / 12.0;
    canvas.fill(circle(cx, cy, r), Colour::hex(0xFF5050, 0.035));
  }
  canvas.fill(circle(cx, cy, radius), [=](double x, double y) {
    const double t = std::clamp(std::hypot(x - cx + radius * 0.3, y - cy + radius * 0.3) / (radius * 1.6), 0.0, 1.0);
    return Colour::hex(0xFF4B3E).mix(Colour::hex(0xC80606), t);
  });
  canvas.fill(circle(cx - radius * 0.35, cy - radius * 0.38, radius * 0.22), Colour::hex(0xFFFFFF, 0.55));
}

Canvas startPicture(TextPainter& bold, TextPainter& regular) {
  Canvas canvas(windowWidth, windowHeight);
  const double cx = windowWidth / 2.0, cy = 190;
  canvas.shade([=](double x, double y) {
    const double t = std::clamp(std::hypot((x - cx) / 1.4, y - cy) / 480.0, 0.0, 1.0);
    return Colour::hex(0xFFD6D6).mix(Colour::hex(0xFF9A9A), t);
  });
  for (int i = 0; i < 3; ++i) {
    canvas.fill(ring(cx, cy - 20, 70 + 34.0 * i, 71.5 + 34.0 * i), Colour::hex(0xFFFFFF, 0.30 - 0.08 * i));
  }
  drawMote(canvas, cx, cy - 20, 30, 46);

  const std::string name = "Brightmote";
  const double nameWidth = bold.measure(name, 66);
  bold.draw(canvas, name, 66, cx - nameWidth / 2 + 1.5, 338 + 2, Colour::hex(0xB85C5C, 0.35));
  bold.draw(canvas, name, 66, cx - nameWidth / 2, 338, darkGrey);

  const std::string tagline = "presentation remote";
  const double spacing = 3;
  const double tagWidth = regular.measure(tagline, 22) + spacing * static_cast<double>(tagline.size() - 1);
  regular.draw(canvas, tagline, 22, cx - tagWidth / 2, 378, Colour::hex(0x8E4B4B), spacing);

  const std::string hint = "starting ...";
  const double hintWidth = regular.measure(hint, 14);
  regular.draw(canvas, hint, 14, cx - hintWidth / 2, 462, Colour::hex(0x9A5656, 0.8));
  return canvas;
}

Canvas mainBackground(TextPainter& bold) {
  Canvas canvas(windowWidth, windowHeight);
  // Exactly BG where the grid lies, so the labels' and spacers' own
  // background melts into it; a slight deepening below.
  constexpr double gridBottom = 300;
  canvas.shade([](double, double y) {
    const double t = y < gridBottom ? 0.0 : (y - gridBottom) / (windowHeight - gridBottom);
    return Colour::hex(0xFFA4A4).mix(Colour::hex(0xFF9494), t);
  });
  // A few soft lights where the layout leaves the window free.
  const struct { double x, y, r, a; } lights[] = {
      {760, 400, 120, 0.10}, {610, 455, 70, 0.08}, {840, 300, 55, 0.07}, {120, 470, 60, 0.06}, {420, 440, 40, 0.06}};
  for (const auto& light : lights) canvas.fill(circle(light.x, light.y, light.r), Colour::hex(0xFFFFFF, light.a));

  const std::string name = "Brightmote";
  const double width = bold.measure(name, 26);
  const double right = windowWidth - 24, baseline = windowHeight - 20;
  bold.draw(canvas, name, 26, right - width, baseline, Colour::hex(0xD97474, 0.85));
  drawMote(canvas, right - width - 18, baseline - 9, 7, 8);
  return canvas;
}

Canvas plate(int width, int height) {
  Canvas canvas(width, height);
  const double radius = height / 3.2;
  canvas.fill(roundedRect(1, 2, width - 2, height - 2.5, radius), Colour::hex(0xB85C5C, 0.30));
  canvas.fill(roundedRect(1, 0.5, width - 2, height - 2.5, radius), Colour::hex(0xE38383));
  canvas.fill(roundedRect(2, 1.5, width - 4, height - 4.5, radius - 1), [=](double, double y) {
    return Colour::hex(0xFFFFFF).mix(Colour::hex(0xFFEDEA), y / height);
  });
  return canvas;
}

// A circular arrow, turning anticlockwise into its gap, in the labels' red.
Canvas refreshIcon(int size) {
  Canvas canvas(size, size);
  const double c = size / 2.0, mid = size * 0.31, half = size * 0.065;
  const double gapFrom = 15 * std::numbers::pi / 180, gapTo = 75 * std::numbers::pi / 180;
  canvas.fill(
      [=](double x, double y) {
        const double d = std::hypot(x - c, y - c);
        double angle = std::atan2(-(y - c), x - c);
        if (angle < 0) angle += 2 * std::numbers::pi;
        return d >= mid - half && d <= mid + half && !(angle > gapFrom && angle < gapTo);
      },
      red);
  // Arrow head on the arc's end at gapFrom, pointing on along the turn.
  const double theta = gapFrom;
  const double mx = c + mid * std::cos(theta), my = c - mid * std::sin(theta);
  const double nx = std::cos(theta), ny = -std::sin(theta);    // outwards
  const double tx = -std::sin(theta), ty = -std::cos(theta);   // into the gap
  const double w = size * 0.17, l = size * 0.2;
  const double ax = mx + nx * w, ay = my + ny * w, bx = mx - nx * w, by = my - ny * w;
  const double px = mx + tx * l, py = my + ty * l;
  const auto side = [](double x1, double y1, double x2, double y2, double x, double y) {
    return (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
  };
  canvas.fill(
      [=](double x, double y) {
        const double s1 = side(ax, ay, bx, by, x, y), s2 = side(bx, by, px, py, x, y), s3 = side(px, py, ax, ay, x, y);
        return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
      },
      red);
  return canvas;
}

Canvas appIcon(int size) {
  Canvas canvas(size, size);
  const double c = size / 2.0, r = size / 2.0 - size / 64.0;
  canvas.fill(circle(c, c, r), [=](double x, double y) {
    const double t = std::clamp(std::hypot(x - c * 0.8, y - c * 0.8) / (r * 1.5), 0.0, 1.0);
    return Colour::hex(0xFFD9D9).mix(Colour::hex(0xFF9292), t);
  });
  canvas.fill(ring(c, c, r - size * 0.05, r), red);
  canvas.fill(ring(c, c, r * 0.55, r * 0.55 + std::max(1.0, size * 0.025)), Colour::hex(0xFFFFFF, 0.7));
  drawMote(canvas, c, c, r * 0.32, r * 0.12);
  return canvas;
}

void writeIco(const std::string& path, const std::vector<int>& sizes) {
  std::vector<std::vector<unsigned char>> images;
  for (int size : sizes) images.push_back(appIcon(size).pngBytes());
  std::vector<unsigned char> out;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  put(0, 2);
  put(1, 2);
  put(static_cast<std::uint32_t>(sizes.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto side = static_cast<std::uint32_t>(sizes[i] >= 256 ? 0 : sizes[i]);
    put(side, 1);
    put(side, 1);
    put(0, 1);  // no palette
    put(0, 1);
    put(1, 2);  // planes
    put(32, 2);  // bits per pixel
    put(static_cast<std::uint32_t>(images[i].size()), 4);
    put(offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen-images <repository root> [bold font] [regular font]\n");
    return 2;
  }
  const std::string root = argv[1];
  const std::string boldFont = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  const std::string regularFont = argc > 3 ? argv[3] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  try {
    TextPainter bold(boldFont);
    TextPainter regular(regularFont);
    startPicture(bold, regular).writePng(root + "/Images/StartUP.png");
    mainBackground(bold).writePng(root + "/Images/MainWin.png");
    plate(132, 30).writePng(root + "/Images/button1.png");
    plate(180, 36).writePng(root + "/Images/button.png");
    refreshIcon(26).writePng(root + "/Images/refBag.png");
    writeIco(root + "/icon/ic_launcher_round.ico", {16, 32, 48, 256});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gen-images: %s\n", error.what());
    return 1;
  }
  return 0;
}
