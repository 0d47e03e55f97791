// Rectangle lists: intersection and subtraction for visibility and exposure.
#include "user/region.h"

#include <algorithm>

namespace ce::user {

RECT Intersection(const RECT& a, const RECT& b) {
  RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  if (Empty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

RECT Bounds(const RECT& a, const RECT& b) {
  if (Empty(a)) return Empty(b) ? RECT{0, 0, 0, 0} : b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT Bounds(const Region& region) {
  RECT out = {0, 0, 0, 0};
  for (const RECT& r : region) out = Bounds(out, r);
  return out;
}

RECT Offset(const RECT& r, int64_t dx, int64_t dy) {
  return RECT{SaturateLong(r.left + dx), SaturateLong(r.top + dy), SaturateLong(r.right + dx),
              SaturateLong(r.bottom + dy)};
}

Region Intersect(const Region& region, const RECT& clip) {
  Region out;
  for (const RECT& r : region) {
    RECT piece = Intersection(r, clip);
    if (!Empty(piece)) out.push_back(piece);
  }
  return out;
}

Region Intersect(const Region& a, const Region& b) {
  Region out;
  for (const RECT& clip : b) {
    Region part = Intersect(a, clip);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// Each rectangle loses the hole as up to four bands: above, below, left, right.
Region Subtract(const Region& region, const RECT& hole) {
  if (Empty(hole)) return region;
  Region out;
  for (const RECT& r : region) {
    RECT cut = Intersection(r, hole);
    if (Empty(cut)) {
      out.push_back(r);
      continue;
    }
    if (r.top < cut.top) out.push_back(RECT{r.left, r.top, r.right, cut.top});
    if (cut.bottom < r.bottom) out.push_back(RECT{r.left, cut.bottom, r.right, r.bottom});
    if (r.left < cut.left) out.push_back(RECT{r.left, cut.top, cut.left, cut.bottom});
    if (cut.right < r.right) out.push_back(RECT{cut.right, cut.top, r.right, cut.bottom});
  }
  return out;
}

Region Subtract(const Region& region, const Region& holes) {
  Region out = region;
  for (const RECT& hole : holes) {
    if (out.empty()) break;
    out = Subtract(out, hole);
  }
  return out;
}

bool Overlaps(const Region& region, const RECT& r) {
  for (const RECT& piece : region)
    if (!Empty(Intersection(piece, r))) return true;
  return false;
}

}  // namespace ce::user
