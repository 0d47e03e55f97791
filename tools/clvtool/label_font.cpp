#include "clvtool/label_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

struct LabelFont::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

LabelFont::LabelFont() : impl_(new Impl) {}

LabelFont::~LabelFont() {
  if (impl_->face != nullptr) FT_Done_Face(impl_->face);
  if (impl_->library != nullptr) FT_Done_FreeType(impl_->library);
  delete impl_;
}

bool LabelFont::Open(const std::string& fontPath, int pixelSize, std::string* error) {
  if (FT_Init_FreeType(&impl_->library) != 0) {
    *error = "FreeType cannot start";
    return false;
  }
  if (FT_New_Face(impl_->library, fontPath.c_str(), 0, &impl_->face) != 0) {
    *error = "the label font " + fontPath + " cannot be opened";
    return false;
  }
  FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize));
  return true;
}

int LabelFont::TextWidth(const std::string& text) const {
  int width = 0;
  for (unsigned char c : text) {
    if (FT_Load_Char(impl_->face, c, FT_LOAD_DEFAULT) != 0) continue;
    width += static_cast<int>(impl_->face->glyph->advance.x >> 6);
  }
  return width;
}

int LabelFont::Ascent() const { return static_cast<int>(impl_->face->size->metrics.ascender >> 6); }

int LabelFont::LineHeight() const { return static_cast<int>(impl_->face->size->metrics.height >> 6); }

void LabelFont::Draw(RgbaImage* picture, int x, int baselineY, const std::string& text, uint8_t r, uint8_t g,
                     uint8_t b) const {
  int penX = x;
  for (unsigned char c : text) {
    if (FT_Load_Char(impl_->face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = impl_->face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        int px = penX + glyph->bitmap_left + static_cast<int>(column);
        int py = baselineY - glyph->bitmap_top + static_cast<int>(row);
        if (px < 0 || py < 0 || px >= picture->width || py >= picture->height) continue;
        int coverage = bitmap.buffer[row * bitmap.pitch + column];
        if (coverage == 0) continue;
        uint8_t* p = picture->At(px, py);
        // Straight-alpha over: text on an opaque sheet stays opaque.
        int outA = coverage + p[3] * (255 - coverage) / 255;
        if (outA == 0) continue;
        const uint8_t colour[3] = {r, g, b};
        for (int ch = 0; ch < 3; ++ch)
          p[ch] = static_cast<uint8_t>(
              std::min(255, (colour[ch] * coverage + p[ch] * p[3] * (255 - coverage) / 255) / outA));
        p[3] = static_cast<uint8_t>(outA);
      }
    }
    penX += static_cast<int>(glyph->advance.x >> 6);
  }
}
