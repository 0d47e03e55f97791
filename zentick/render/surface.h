// 32-bit pictures with alpha in DIB sections, and the pixel operations on them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// A picture in a platform DIB section.
//  - 4 bytes per pixel: blue, green, red, alpha; rows of width * 4 bytes, no padding.
//  - Rows lie bottom-up: memory row 0 is the bottom row of the picture, so picture
//    row Y (from the top) is memory row height - 1 - Y.
//  - Layer images and buffers hold straight colour while layers are composed; a
//    buffer holds premultiplied colour after PremultiplyAlpha until it is cleared.
//  - The record owns dc and bitmap, and through bitmap the pixels. Copies handed to
//    the blits share them and own nothing. An empty record is all zero.
struct DibSurface {
  HDC dc;
  HBITMAP bitmap;
  INT width;
  INT height;
  BYTE* pixels;
};

// One pixel as it lies in memory.
struct BgraPixel {
  BYTE blue;
  BYTE green;
  BYTE red;
  BYTE alpha;
};

// Creates a cleared surface. When the bitmap cannot be made, bitmap and pixels stay
// null (dc is kept); the caller tests bitmap.
void CreateSurface(INT width, INT height, INT bitsPerPixel, DibSurface* surface);
// Deletes the device context, then the bitmap; the owner clears the record.
void DestroySurface(DibSurface* surface);
// Column x, memory row y; transparent black outside the picture. Inline: the
// rotated blit reads four of these per pixel.
inline BgraPixel SamplePixel(DibSurface surface, INT x, INT y) {
  if (x < 0 || x >= surface.width || y < 0 || y >= surface.height || surface.pixels == NULL)
    return BgraPixel{0, 0, 0, 0};
  const BYTE* pixel = surface.pixels + (static_cast<ptrdiff_t>(y) * surface.width + x) * 4;
  return BgraPixel{pixel[0], pixel[1], pixel[2], pixel[3]};
}
// Combines a straight-colour source pixel with the destination pixel at dest.
void BlendSourceOver(BgraPixel source, BYTE* dest);
// Draws src unrotated with its top-left corner at column x, picture row y of dest;
// draws nothing unless the whole image fits.
void DrawPlacedLayer(DibSurface dest, DibSurface src, INT x, INT y);
// Multiplies each pixel's colours by its alpha.
void PremultiplyAlpha(DibSurface* surface);

namespace render {
// Counts every CreateSurface and DestroySurface: a load makes new buffers, so what
// the composer keeps from one render to the next is dropped when this moves.
uint32_t SurfaceGeneration();
}  // namespace render
