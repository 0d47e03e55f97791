// Device contexts: memory DCs, selection of objects, the current object of a type.
#include <ceemu.h>

#include "gdi/gdi_objects.h"
#include "gdi/gdi_statistics.h"

using namespace ce;
using namespace ce::gdi;

namespace {

HDC CreateMemoryDc(PixelFormat deviceFormat) {
  auto dc = std::make_shared<DeviceContext>(DcKind::Memory);
  dc->deviceFormat = deviceFormat;
  std::lock_guard<std::mutex> lock(GdiMutex());
  void* handle = HandleTable::Instance().Insert(dc);
  if (!handle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SelectDefaultsLocked(*dc, handle);
  return static_cast<HDC>(handle);
}

bool SlotOfType(UINT type, SelectionSlot* slot) {
  switch (type) {
    case OBJ_BITMAP:
      *slot = SelectionSlot::Bitmap;
      return true;
    case OBJ_BRUSH:
      *slot = SelectionSlot::Brush;
      return true;
    case OBJ_PEN:
      *slot = SelectionSlot::Pen;
      return true;
    case OBJ_FONT:
      *slot = SelectionSlot::Font;
      return true;
    default:
      return false;
  }
}

}  // namespace

HDC CreateCompatibleDC(HDC dc) {
  if (CeFaultHit(CeFault::CreateCompatibleDC)) return nullptr;
  PixelFormat deviceFormat = kScreenFormat;
  if (dc != nullptr) {
    std::shared_ptr<DeviceContext> reference = LookupDc(dc);
    if (!reference) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    deviceFormat = reference->deviceFormat;
  }
  return CreateMemoryDc(deviceFormat);
}

BOOL DeleteDC(HDC dc) {
  std::lock_guard<std::mutex> lock(GdiMutex());
  std::shared_ptr<DeviceContext> context = LookupDc(dc);
  // A window's DC is given back with ReleaseDC, not deleted.
  if (!context || context->dcKind != DcKind::Memory) {
    if (!context) CountRefusedDeleteDC();
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DeselectAllLocked(*context);
  HandleTable::Instance().Remove(dc, ObjectKind::DeviceContext);
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  // Lookup and selection happen under one lock, so that a DeleteObject or DeleteDC
  // on another thread sees either the whole selection or none of it.
  std::lock_guard<std::mutex> lock(GdiMutex());
  std::shared_ptr<DeviceContext> context = LookupDc(dc);
  std::shared_ptr<GdiObject> found = context ? LookupGdiObject(object) : nullptr;
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DWORD error = 0;
  HGDIOBJ previous = SelectLocked(*context, dc, object, found, &error);
  if (!previous) SetLastError(error);
  return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  std::lock_guard<std::mutex> lock(GdiMutex());
  std::shared_ptr<DeviceContext> context = LookupDc(dc);
  if (!context) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  SelectionSlot slot;
  if (!SlotOfType(type, &slot)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return context->In(slot).handle;
}
