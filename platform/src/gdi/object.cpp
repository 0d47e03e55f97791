// Calls on any graphics object: DeleteObject, GetObjectW, GetObjectType.
#include "gdi/gdi_objects.h"
#include "gdi/gdi_statistics.h"

using namespace ce;
using namespace ce::gdi;

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(GdiMutex());
  std::shared_ptr<GdiObject> found = LookupGdiObject(object);
  if (!found) {
    CountRefusedDeleteObject();
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (found->stock) return TRUE;  // stock objects outlive every caller
  // A DC still draws with it: the caller must select another object first.
  if (found->selectionCount > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HandleTable::Instance().Remove(object, found->kind);
  return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  std::shared_ptr<GdiObject> found = LookupGdiObject(object);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return found->FillObjectInfo(size, buffer);
}

DWORD GetObjectType(HGDIOBJ object) {
  std::shared_ptr<Object> found = HandleTable::Instance().LookupAny(object);
  if (found && found->kind == ObjectKind::DeviceContext)
    return static_cast<DeviceContext&>(*found).dcKind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
  std::shared_ptr<GdiObject> gdiObject = LookupGdiObject(object);
  if (!gdiObject) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return gdiObject->ObjectType();
}
