// A DC's text colours and background mode. Each setter returns the value it
// replaced; a handle that is not a live DC gives CLR_INVALID (colours) or 0
// (modes) with ERROR_INVALID_HANDLE.
#include "gdi/gdi_objects.h"

using namespace ce;
using namespace ce::gdi;

namespace {

template <typename Field, typename Value>
bool Exchange(HDC dc, Field DeviceContext::*field, Value value, Value* previous) {
  std::shared_ptr<DeviceContext> context = LookupDc(dc);
  if (!context) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard<std::mutex> lock(GdiMutex());
  *previous = (*context).*field;
  (*context).*field = value;
  return true;
}

template <typename Field>
bool Read(HDC dc, Field DeviceContext::*field, Field* value) {
  std::shared_ptr<DeviceContext> context = LookupDc(dc);
  if (!context) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard<std::mutex> lock(GdiMutex());
  *value = (*context).*field;
  return true;
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
  COLORREF previous = CLR_INVALID;
  return Exchange(dc, &DeviceContext::textColor, color, &previous) ? previous : CLR_INVALID;
}

COLORREF GetTextColor(HDC dc) {
  COLORREF color = CLR_INVALID;
  return Read(dc, &DeviceContext::textColor, &color) ? color : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  COLORREF previous = CLR_INVALID;
  return Exchange(dc, &DeviceContext::bkColor, color, &previous) ? previous : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  if (!LookupDc(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int previous = 0;
  return Exchange(dc, &DeviceContext::bkMode, mode, &previous) ? previous : 0;
}

int GetBkMode(HDC dc) {
  int mode = 0;
  return Read(dc, &DeviceContext::bkMode, &mode) ? mode : 0;
}
