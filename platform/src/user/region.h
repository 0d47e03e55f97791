// Rectangle arithmetic for clipping and visibility: a region is a list of
// disjoint rectangles. Rectangles are half-open (right and bottom excluded);
// an empty rectangle (right <= left or bottom <= top) is never kept in a region.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace ce::user {

using Region = std::vector<RECT>;

// Window coordinates are kept within this range, so that sums of a few of them
// never overflow 32 bits.
inline constexpr int64_t kCoordLimit = int64_t{1} << 29;

inline LONG ClampCoord(int64_t value) {
  if (value < -kCoordLimit) return static_cast<LONG>(-kCoordLimit);
  if (value > kCoordLimit) return static_cast<LONG>(kCoordLimit);
  return static_cast<LONG>(value);
}

// Saturates a 64-bit result into what a LONG holds, for answers to callers.
inline LONG SaturateLong(int64_t value) {
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<LONG>(value);
}

inline bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
RECT Intersection(const RECT& a, const RECT& b);
// The smallest rectangle holding both; an empty one adds nothing.
RECT Bounds(const RECT& a, const RECT& b);
RECT Bounds(const Region& region);
RECT Offset(const RECT& r, int64_t dx, int64_t dy);

Region Intersect(const Region& region, const RECT& clip);
Region Intersect(const Region& a, const Region& b);
Region Subtract(const Region& region, const RECT& hole);
Region Subtract(const Region& region, const Region& holes);
bool Overlaps(const Region& region, const RECT& r);

}  // namespace ce::user
