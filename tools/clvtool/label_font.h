// Text for contact sheets, drawn with FreeType from a TrueType font.
#pragma once

#include <string>

#include "common/rgba_image.h"

class LabelFont {
 public:
  LabelFont();
  ~LabelFont();
  LabelFont(const LabelFont&) = delete;
  LabelFont& operator=(const LabelFont&) = delete;

  // False with *error when FreeType or the font cannot be opened.
  bool Open(const std::string& fontPath, int pixelSize, std::string* error);
  int TextWidth(const std::string& text) const;
  int Ascent() const;
  int LineHeight() const;
  // Draws ASCII text with its baseline at y, blending it over the picture.
  void Draw(RgbaImage* picture, int x, int baselineY, const std::string& text, uint8_t r, uint8_t g,
            uint8_t b) const;

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};
