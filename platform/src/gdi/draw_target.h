// What every drawing call draws into: a DC resolved to a bitmap, the place of the
// DC's 0,0 in that bitmap and the rectangles of the bitmap it may touch.
//  - a memory DC: its selected bitmap, origin 0,0, clipped to the bitmap;
//  - a window DC: the screen framebuffer, origin the window's client origin,
//    clipped to the window's visible rectangles, its paint clip and the screen.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include "gdi/gdi_objects.h"

namespace ce::gdi {

// Rectangles are half-open: left and top inside, right and bottom outside.
bool RectIsEmpty(const RECT& r);
RECT IntersectRects(const RECT& a, const RECT& b);
RECT OffsetRectBy(const RECT& r, int64_t dx, int64_t dy);
// Adds the part of `r` that none of `*rects` covers, as further rectangles, so
// that the list stays free of overlaps (a pixel is drawn once even where the
// window manager's rectangles overlap).
void AddDisjoint(std::vector<RECT>* rects, const RECT& r);

struct DrawTarget {
  std::shared_ptr<DeviceContext> dc;
  std::shared_ptr<Bitmap> bitmap;
  // Where the DC's 0,0 lies in the bitmap's pixels.
  POINT origin = {};
  // Disjoint rectangles of bitmap pixels, each inside the bitmap. Empty: nothing
  // can be drawn (a hidden window, a DC that holds the stock 1 x 1 bitmap).
  std::vector<RECT> clip;
  bool onScreen = false;

  // The rectangle `r` of DC coordinates in bitmap pixels.
  RECT ToBitmap(const RECT& r) const { return OffsetRectBy(r, origin.x, origin.y); }
};

// Resolves a DC handle. False with *error set to ERROR_INVALID_HANDLE when `dc` is
// not a live DC. A window DC asks the window manager for its geometry here, so
// call this with no graphics lock held.
bool ResolveDrawTarget(HDC dc, DrawTarget* target, DWORD* error);

// Held while a drawing call touches pixels. When a target is the screen it holds
// ScreenMutex() and points the target at the framebuffer of the moment, cutting
// its clip to that framebuffer's size (the screen may have turned since the target
// was resolved). `written` is the target drawn into (null for a call that only
// reads); when it is the screen and some of it may be drawn, the screen's change
// count moves as the access ends.
class PixelAccess {
 public:
  explicit PixelAccess(DrawTarget* written, DrawTarget* read = nullptr);
  ~PixelAccess();
  PixelAccess(const PixelAccess&) = delete;
  PixelAccess& operator=(const PixelAccess&) = delete;

 private:
  std::unique_lock<std::mutex> screen_;
  bool screenWritten_ = false;
};

}  // namespace ce::gdi
