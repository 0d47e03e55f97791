// BitBlt with SRCCOPY between every pair of formats.
//
// Conversions:
//  - 5-6-5 to 32 bits: channels expanded by bit replication; the fourth byte is 0.
//  - 32 bits to 5-6-5: channels rounded to the nearest 5- or 6-bit value (pixels.h);
//    the fourth byte is dropped.
//  - monochrome to colour: 0 bits take the destination DC's text colour, 1 bits its
//    background colour (black and white unless changed).
//  - colour to monochrome: a pixel of the source DC's background colour (as the
//    source format stores it) becomes 1 (white), every other pixel 0.
// Only pixels that lie in the source are copied; nothing is written outside the
// destination's clip. A copy within one bitmap reads the whole source before it
// writes, so overlapping copies come out as if through a separate buffer.
#include <cstring>

#include "gdi/draw_target.h"
#include "gdi/pixels.h"

using namespace ce;
using namespace ce::gdi;

namespace {

struct MonoRules {
  Rgba zeroColor;        // destination text colour
  Rgba oneColor;         // destination background colour
  Rgba sourceBackground;  // source background colour, as the source stores it
};

// The rectangles of the source bitmap that may be read.
std::vector<RECT> SourceArea(const DrawTarget& source) {
  // A memory DC's whole bitmap (the stock one included: reading it is harmless);
  // a window DC's visible part.
  if (source.onScreen) return source.clip;
  return {RECT{0, 0, source.bitmap->width, source.bitmap->height}};
}

void CopyRow(const Bitmap& from, int32_t fromX, int32_t fromY, const Bitmap& to, int32_t toX, int32_t toY,
             int32_t count, const MonoRules& mono) {
  const BYTE* src = from.PictureRow(fromY);
  BYTE* dst = to.PictureRow(toY);
  if (from.format == to.format && from.format != PixelFormat::Mono1) {
    const int bytes = BitsPerPixel(from.format) / 8;
    std::memmove(dst + static_cast<ptrdiff_t>(toX) * bytes, src + static_cast<ptrdiff_t>(fromX) * bytes,
                 static_cast<size_t>(count) * bytes);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t sx = fromX + i;
    const int32_t dx = toX + i;
    if (from.format == PixelFormat::Mono1) {
      const bool one = MonoBit(src, sx);
      if (to.format == PixelFormat::Mono1)
        SetMonoBit(dst, dx, one);
      else
        WritePixel(to, dx, toY, one ? mono.oneColor : mono.zeroColor);
      continue;
    }
    Rgba pixel = ReadPixel(from, sx, fromY);
    if (to.format == PixelFormat::Mono1) {
      const Rgba& bk = mono.sourceBackground;
      SetMonoBit(dst, dx, pixel.r == bk.r && pixel.g == bk.g && pixel.b == bk.b);
      continue;
    }
    pixel.a = 0;  // 5-6-5 has no fourth byte to give
    WritePixel(to, dx, toY, pixel);
  }
}

// A copy of part of a bitmap, for copies within one bitmap.
std::shared_ptr<Bitmap> Snapshot(const Bitmap& bitmap, const RECT& area) {
  DWORD error = 0;
  auto copy = MakeBitmap(bitmap.format, area.right - area.left, area.bottom - area.top, RowOrder::TopDown,
                         false, &error);
  if (!copy) return nullptr;
  for (LONG y = area.top; y < area.bottom; ++y)
    CopyRow(bitmap, area.left, y, *copy, 0, y - area.top, area.right - area.left, MonoRules{});
  return copy;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  DrawTarget to;
  DrawTarget from;
  DWORD error = 0;
  if (!ResolveDrawTarget(dest, &to, &error) || !ResolveDrawTarget(src, &from, &error)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (rop != SRCCOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (width <= 0 || height <= 0) return TRUE;

  MonoRules mono;
  {
    std::lock_guard<std::mutex> lock(GdiMutex());
    mono.zeroColor = FromColorRef(to.dc->textColor);
    mono.oneColor = FromColorRef(to.dc->bkColor);
    mono.sourceBackground = FromColorRef(from.dc->bkColor);
  }

  PixelAccess access(&to, &from);
  if (!to.bitmap || !from.bitmap) return TRUE;
  mono.sourceBackground = Quantize(from.bitmap->format, mono.sourceBackground);

  const RECT destRect = to.ToBitmap(OffsetRectBy(RECT{0, 0, width, height}, x, y));
  // Source bitmap pixel of destination bitmap pixel (X, Y): (X + shiftX, Y + shiftY).
  const int64_t shiftX = (static_cast<int64_t>(srcX) + from.origin.x) - (static_cast<int64_t>(x) + to.origin.x);
  const int64_t shiftY = (static_cast<int64_t>(srcY) + from.origin.y) - (static_cast<int64_t>(y) + to.origin.y);

  std::shared_ptr<Bitmap> source = from.bitmap;
  std::vector<RECT> sourceArea = SourceArea(from);
  int64_t readShiftX = shiftX;
  int64_t readShiftY = shiftY;
  if (from.bitmap == to.bitmap) {
    // Read everything first: the copy may overlap itself, or one clip rectangle's
    // writes may lie under another's reads.
    const RECT wanted = IntersectRects(OffsetRectBy(destRect, shiftX, shiftY),
                                       RECT{0, 0, from.bitmap->width, from.bitmap->height});
    if (RectIsEmpty(wanted)) return TRUE;
    source = Snapshot(*from.bitmap, wanted);
    if (!source) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    for (RECT& r : sourceArea) r = OffsetRectBy(r, -wanted.left, -wanted.top);
    readShiftX -= wanted.left;
    readShiftY -= wanted.top;
  }

  // Between bitmaps of one colour format every row is a plain copy of bytes,
  // worked out once for the whole rectangle.
  const bool plainCopy = source->format == to.bitmap->format && source->format != PixelFormat::Mono1;
  const ptrdiff_t pixelBytes = BitsPerPixel(source->format) / 8;
  for (const RECT& clip : to.clip) {
    const RECT d = IntersectRects(destRect, clip);
    if (RectIsEmpty(d)) continue;
    for (const RECT& readable : sourceArea) {
      // The readable source, seen from the destination.
      const RECT seen = OffsetRectBy(readable, -readShiftX, -readShiftY);
      const RECT r = IntersectRects(d, seen);
      if (RectIsEmpty(r)) continue;
      const auto fromX = static_cast<int32_t>(r.left + readShiftX);
      if (plainCopy) {
        const size_t bytes = static_cast<size_t>(r.right - r.left) * static_cast<size_t>(pixelBytes);
        for (LONG row = r.top; row < r.bottom; ++row)
          std::memmove(to.bitmap->PictureRow(row) + r.left * pixelBytes,
                       source->PictureRow(static_cast<int32_t>(row + readShiftY)) + fromX * pixelBytes, bytes);
        continue;
      }
      for (LONG row = r.top; row < r.bottom; ++row)
        CopyRow(*source, fromX, static_cast<int32_t>(row + readShiftY), *to.bitmap, r.left, row, r.right - r.left,
                mono);
    }
  }
  return TRUE;
}
