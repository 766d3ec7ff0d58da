#pragma once
// Draws text on a Canvas with a TrueType font through FreeType.
#include "tools/gen-images/Canvas.h"

#include <memory>
#include <string>

namespace brightmote::genimages {

class TextPainter {
public:
  explicit TextPainter(const std::string& fontPath);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // Width in pixels of `text` (ASCII) at `pixelSize`.
  double measure(const std::string& text, int pixelSize);
  // Draws `text` with its baseline at `baseline`, starting at `x`; `spacing`
  // adds pixels between letters.
  void draw(Canvas& canvas, const std::string& text, int pixelSize, double x, double baseline,
            const Colour& colour, double spacing = 0);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brightmote::genimages
