#include "tools/gen-images/TextPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace brightmote::genimages {

struct TextPainter::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

TextPainter::TextPainter(const std::string& fontPath) : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library)) throw std::runtime_error("FreeType failed to start");
  if (FT_New_Face(impl_->library, fontPath.c_str(), 0, &impl_->face)) {
    // The destructor doesn't run when the constructor throws, so the library is released here.
    FT_Done_FreeType(impl_->library);
    throw std::runtime_error("cannot load the font " + fontPath);
  }
}

TextPainter::~TextPainter() {
  // The face belongs to the library, so it goes first.
  FT_Done_Face(impl_->face);
  FT_Done_FreeType(impl_->library);
}

double TextPainter::measure(const std::string& text, int pixelSize) {
  FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize));
  double width = 0;
  for (char c : text) {
    if (FT_Load_Char(impl_->face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT)) continue;
    // Advances come in 1/64 pixel: 640 means 10 pixels. Letter spacing is not included, so callers
    // add it.
    width += static_cast<double>(impl_->face->glyph->advance.x) / 64.0;
  }
  return width;
}

void TextPainter::draw(Canvas& canvas, const std::string& text, int pixelSize, double x, double baseline,
                       const Colour& colour, double spacing) {
  FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize));
  double pen = x;
  for (char c : text) {
    if (FT_Load_Char(impl_->face, static_cast<unsigned char>(c), FT_LOAD_RENDER)) continue;
    const FT_GlyphSlot glyph = impl_->face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    // Only the drawing position is rounded; pen keeps its fraction, so rounding errors don't add
    // up along the line.
    const int left = static_cast<int>(std::lround(pen)) + glyph->bitmap_left;
    // bitmap_top counts upwards while canvas rows go down: baseline 338 and bitmap_top 20 start at
    // row 318.
    const int top = static_cast<int>(std::lround(baseline)) - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const unsigned char value = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
        if (value) canvas.blend(left + static_cast<int>(column), top + static_cast<int>(row), colour, value / 255.0);
      }
    }
    pen += static_cast<double>(glyph->advance.x) / 64.0 + spacing;
  }
}

}  // namespace brightmote::genimages
