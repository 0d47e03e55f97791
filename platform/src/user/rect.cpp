// Rectangle helpers. Arithmetic wraps as 32-bit integers do on the device, without
// undefined overflow here.
#include "user/region.h"

namespace {

LONG Wrap(int64_t value) { return static_cast<LONG>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

void Zero(LPRECT rect) { *rect = RECT{0, 0, 0, 0}; }

}  // namespace

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) {
  if (rect == nullptr) return FALSE;
  Zero(rect);
  return TRUE;
}

BOOL CopyRect(LPRECT dest, const RECT* source) {
  if (dest == nullptr || source == nullptr) return FALSE;
  *dest = *source;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) {
  if (rect == nullptr) return TRUE;
  return ce::user::Empty(*rect) ? TRUE : FALSE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  return ce::user::Same(*a, *b) ? TRUE : FALSE;
}

// An empty intersection gives an all-zero rectangle and FALSE.
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
  if (dest == nullptr) return FALSE;
  if (a == nullptr || b == nullptr || ce::user::Empty(*a) || ce::user::Empty(*b)) {
    Zero(dest);
    return FALSE;
  }
  *dest = ce::user::Intersection(*a, *b);
  return ce::user::Empty(*dest) ? FALSE : TRUE;
}

// Empty rectangles add nothing; two empty ones give an all-zero rectangle and FALSE.
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
  if (dest == nullptr) return FALSE;
  RECT none = {0, 0, 0, 0};
  *dest = ce::user::Bounds(a != nullptr ? *a : none, b != nullptr ? *b : none);
  return ce::user::Empty(*dest) ? FALSE : TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{Wrap(int64_t{rect->left} + dx), Wrap(int64_t{rect->top} + dy), Wrap(int64_t{rect->right} + dx),
               Wrap(int64_t{rect->bottom} + dy)};
  return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{Wrap(int64_t{rect->left} - dx), Wrap(int64_t{rect->top} - dy), Wrap(int64_t{rect->right} + dx),
               Wrap(int64_t{rect->bottom} + dy)};
  return TRUE;
}

// Right and bottom edges are outside the rectangle.
BOOL PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
