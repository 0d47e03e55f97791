// SVG pictures for the tools, on librsvg: a document drawn at the size a clock
// asks for, whole or one element of it by id, into straight 8-bit RGBA.
#pragma once

#include <memory>
#include <string>

#include "common/rgba_image.h"

struct SvgRect {
  double x = 0, y = 0, width = 0, height = 0;
};

class SvgDocument {
 public:
  SvgDocument();
  ~SvgDocument();
  SvgDocument(const SvgDocument&) = delete;
  SvgDocument& operator=(const SvgDocument&) = delete;

  // Reads and parses the file; false with *error in words for the user.
  bool Open(const std::string& path, std::string* error);
  // The document's own size in pixels (at 96 per inch, as librsvg counts).
  double Width() const { return width_; }
  double Height() const { return height_; }
  bool HasElement(const std::string& id) const;

  // The whole document (id empty) or only the element with that id, drawn where it
  // lies in the document, the document scaled to width x height pixels. Empty
  // with *error when the element is missing or drawing fails.
  RgbaImage Render(int width, int height, const std::string& id, std::string* error) const;
  // The same with the whole document drawn into place on the width x height
  // picture (place may reach past the picture's edges).
  RgbaImage Render(int width, int height, const SvgRect& place, const std::string& id, std::string* error) const;
  // The element's extent in the document's own pixels (Width() x Height()): ink
  // includes strokes and effects, logical is the geometry alone. False when it
  // is missing.
  bool Bounds(const std::string& id, SvgRect* ink, SvgRect* logical) const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  double width_ = 0, height_ = 0;
};

// Picture sides the tools draw SVG layers at, at most.
inline constexpr int kMaxSvgSide = 8192;
