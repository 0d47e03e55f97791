// SetPixel and GetPixel.
#include "gdi/draw_target.h"
#include "gdi/pixels.h"

using namespace ce::gdi;

namespace {

// The clip rectangle that holds bitmap pixel (x, y), or null.
const RECT* ClipHolding(const DrawTarget& target, int64_t x, int64_t y) {
  for (const RECT& r : target.clip)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return &r;
  return nullptr;
}

}  // namespace

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DrawTarget target;
  DWORD error = 0;
  if (!ResolveDrawTarget(dc, &target, &error)) {
    SetLastError(error);
    return CLR_INVALID;
  }
  PixelAccess access(&target);
  const int64_t bx = static_cast<int64_t>(x) + target.origin.x;
  const int64_t by = static_cast<int64_t>(y) + target.origin.y;
  // A pixel outside the clip is not drawn and the call says so.
  if (!ClipHolding(target, bx, by)) return CLR_INVALID;
  const Rgba wanted = FromColorRef(color);
  WritePixel(*target.bitmap, static_cast<int32_t>(bx), static_cast<int32_t>(by), wanted);
  return ToColorRef(Quantize(target.bitmap->format, wanted));
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DrawTarget target;
  DWORD error = 0;
  if (!ResolveDrawTarget(dc, &target, &error)) {
    SetLastError(error);
    return CLR_INVALID;
  }
  PixelAccess access(nullptr, &target);
  const int64_t bx = static_cast<int64_t>(x) + target.origin.x;
  const int64_t by = static_cast<int64_t>(y) + target.origin.y;
  if (!ClipHolding(target, bx, by)) return CLR_INVALID;
  return ToColorRef(ReadPixel(*target.bitmap, static_cast<int32_t>(bx), static_cast<int32_t>(by)));
}
