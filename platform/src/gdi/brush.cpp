// Solid brushes and FillRect.
#include "gdi/drawing_objects.h"
#include "gdi/raster.h"

using namespace ce;
using namespace ce::gdi;

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_shared<Brush>();
  brush->color = color & 0x00FFFFFFu;
  void* handle = HandleTable::Instance().Insert(std::move(brush));
  if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HBRUSH>(handle);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brushHandle) {
  std::shared_ptr<Brush> brush = LookupBrush(brushHandle);
  DrawTarget target;
  DWORD error = 0;
  if (!brush || !ResolveDrawTarget(dc, &target, &error)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Right and bottom edges are not filled; an empty or inverted rectangle fills
  // nothing and is not an error.
  if (brush->hollow || RectIsEmpty(*rect)) return 1;
  PixelAccess access(&target);
  FillArea(target, target.ToBitmap(*rect), FromColorRef(brush->color));
  return 1;
}
