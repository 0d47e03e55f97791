// Resolving a DC to the bitmap and clip rectangles it draws into.
#include "gdi/draw_target.h"

#include <algorithm>

#include "gdi/screen.h"
#include "gdi/window_dc_object.h"

namespace ce::gdi {

bool RectIsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  if (RectIsEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

RECT OffsetRectBy(const RECT& r, int64_t dx, int64_t dy) {
  // Saturating, so that a rectangle near the ends of the coordinate range cannot
  // wrap around into the bitmap.
  auto add = [](LONG v, int64_t d) {
    const int64_t sum = static_cast<int64_t>(v) + d;
    return static_cast<LONG>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  };
  return RECT{add(r.left, dx), add(r.top, dy), add(r.right, dx), add(r.bottom, dy)};
}

void AddDisjoint(std::vector<RECT>* rects, const RECT& r) {
  if (RectIsEmpty(r)) return;
  std::vector<RECT> pieces{r};
  for (const RECT& have : *rects) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) {
      const RECT overlap = IntersectRects(p, have);
      if (RectIsEmpty(overlap)) {
        next.push_back(p);
        continue;
      }
      // What of p lies above, below, left and right of the overlap.
      const RECT parts[] = {
          {p.left, p.top, p.right, overlap.top},
          {p.left, overlap.bottom, p.right, p.bottom},
          {p.left, overlap.top, overlap.left, overlap.bottom},
          {overlap.right, overlap.top, p.right, overlap.bottom},
      };
      for (const RECT& part : parts)
        if (!RectIsEmpty(part)) next.push_back(part);
    }
    pieces = std::move(next);
    if (pieces.empty()) return;
  }
  rects->insert(rects->end(), pieces.begin(), pieces.end());
}

namespace {

RECT BoundsOf(const Bitmap& bitmap) { return RECT{0, 0, bitmap.width, bitmap.height}; }

void ResolveWindowDc(const WindowDc& dc, DrawTarget* target) {
  target->onScreen = true;
  WindowGeometryProvider provider = GetWindowGeometryProvider();
  POINT origin = {};
  std::vector<RECT> visible;
  if (!provider || !provider(dc.window, &origin, &visible)) return;  // nothing is drawn
  target->origin = origin;
  for (RECT r : visible) {
    if (dc.hasPaintClip) r = IntersectRects(r, OffsetRectBy(dc.paintClip, origin.x, origin.y));
    AddDisjoint(&target->clip, r);
  }
}

}  // namespace

bool ResolveDrawTarget(HDC handle, DrawTarget* target, DWORD* error) {
  *target = DrawTarget{};
  std::shared_ptr<DeviceContext> dc = LookupDc(handle);
  if (!dc) {
    *error = ERROR_INVALID_HANDLE;
    return false;
  }
  target->dc = dc;
  if (dc->dcKind == DcKind::Window) {
    ResolveWindowDc(static_cast<const WindowDc&>(*dc), target);
    return true;
  }
  target->bitmap = dc->SelectedBitmap();
  // A DC that holds the shared stock bitmap has nothing of its own to draw on.
  if (target->bitmap && !target->bitmap->stock) target->clip.push_back(BoundsOf(*target->bitmap));
  return true;
}

PixelAccess::PixelAccess(DrawTarget* written, DrawTarget* read) {
  const bool screen = (written && written->onScreen) || (read && read->onScreen);
  if (!screen) return;
  screen_ = std::unique_lock<std::mutex>(ScreenMutex());
  for (DrawTarget* target : {written, read}) {
    if (!target || !target->onScreen) continue;
    target->bitmap = ScreenBitmapLocked();
    const RECT bounds = BoundsOf(*target->bitmap);
    std::vector<RECT> clipped;
    for (const RECT& r : target->clip) {
      const RECT inside = IntersectRects(r, bounds);
      if (!RectIsEmpty(inside)) clipped.push_back(inside);
    }
    target->clip = std::move(clipped);
  }
  screenWritten_ = written && written->onScreen && !written->clip.empty();
}

PixelAccess::~PixelAccess() {
  if (screenWritten_) NoteScreenWrittenLocked();
}

}  // namespace ce::gdi
