// Reading and writing single pixels of every bitmap format, and the conversions
// between 8-bit channels and the device formats.
//
// 5-6-5 to 8 bits: bit replication (the top bits repeated into the low ones), so
// that 0 gives 0 and the largest value gives 255.
// 8 bits to 5-6-5: rounding to the nearest 5- or 6-bit value, v5 = (v8 x 31 + 127)
// / 255 and v6 = (v8 x 63 + 127) / 255; a replicated value comes back unchanged.
// Colour to monochrome (SetPixel, FillRect, text): the nearer of black and white,
// white when r + g + b >= 383. BitBlt has rules of its own for monochrome (blit.cpp).
#pragma once

#include <windows.h>

#include "gdi/gdi_objects.h"

namespace ce::gdi {

struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;  // only 32-bit bitmaps keep it; others read 0
};

inline constexpr uint8_t Expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline constexpr uint8_t Expand6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
inline constexpr unsigned Reduce5(unsigned v8) { return (v8 * 31 + 127) / 255; }
inline constexpr unsigned Reduce6(unsigned v8) { return (v8 * 63 + 127) / 255; }

inline constexpr uint16_t PackRgb565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>((Reduce5(r) << 11) | (Reduce6(g) << 5) | Reduce5(b));
}
inline constexpr Rgba UnpackRgb565(uint16_t p) {
  return Rgba{Expand5(p >> 11), Expand6((p >> 5) & 0x3F), Expand5(p & 0x1F), 0};
}

inline constexpr bool NearerWhite(uint8_t r, uint8_t g, uint8_t b) { return r + g + b >= 383; }

inline constexpr Rgba FromColorRef(COLORREF c) {
  return Rgba{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
              static_cast<uint8_t>((c >> 16) & 0xFF), 0};
}
inline constexpr COLORREF ToColorRef(const Rgba& p) {
  return static_cast<COLORREF>(p.r) | (static_cast<COLORREF>(p.g) << 8) | (static_cast<COLORREF>(p.b) << 16);
}

// Little-endian 16-bit words, whatever the host's alignment rules.
inline uint16_t Load16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void Store16(BYTE* p, uint16_t v) {
  p[0] = static_cast<BYTE>(v & 0xFF);
  p[1] = static_cast<BYTE>(v >> 8);
}

inline bool MonoBit(const BYTE* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetMonoBit(BYTE* row, int32_t x, bool white) {
  const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
  if (white)
    row[x >> 3] |= mask;
  else
    row[x >> 3] &= static_cast<BYTE>(~mask);
}

// Pixel (x, y) of the picture, y counted from the top; both must lie inside.
inline Rgba ReadPixel(const Bitmap& bitmap, int32_t x, int32_t y) {
  const BYTE* row = bitmap.PictureRow(y);
  switch (bitmap.format) {
    case PixelFormat::Mono1:
      return MonoBit(row, x) ? Rgba{255, 255, 255, 0} : Rgba{0, 0, 0, 0};
    case PixelFormat::Rgb565:
      return UnpackRgb565(Load16(row + 2 * x));
    case PixelFormat::Bgra32: {
      const BYTE* p = row + 4 * x;
      return Rgba{p[2], p[1], p[0], p[3]};
    }
  }
  return Rgba{};
}

// Writes a colour; a 32-bit bitmap gets `p.a` in its fourth byte.
inline void WritePixel(const Bitmap& bitmap, int32_t x, int32_t y, const Rgba& p) {
  BYTE* row = bitmap.PictureRow(y);
  switch (bitmap.format) {
    case PixelFormat::Mono1:
      SetMonoBit(row, x, NearerWhite(p.r, p.g, p.b));
      return;
    case PixelFormat::Rgb565:
      Store16(row + 2 * x, PackRgb565(p.r, p.g, p.b));
      return;
    case PixelFormat::Bgra32: {
      BYTE* q = row + 4 * x;
      q[0] = p.b;
      q[1] = p.g;
      q[2] = p.r;
      q[3] = p.a;
      return;
    }
  }
}

// A colour as the bitmap would store it and give it back (what GetPixel answers
// after SetPixel).
inline Rgba Quantize(PixelFormat format, const Rgba& p) {
  switch (format) {
    case PixelFormat::Mono1:
      return NearerWhite(p.r, p.g, p.b) ? Rgba{255, 255, 255, 0} : Rgba{0, 0, 0, 0};
    case PixelFormat::Rgb565:
      return UnpackRgb565(PackRgb565(p.r, p.g, p.b));
    case PixelFormat::Bgra32:
      return p;
  }
  return p;
}

}  // namespace ce::gdi
