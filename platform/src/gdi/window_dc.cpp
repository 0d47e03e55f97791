// Window DCs and the window manager's geometry provider.
#include "gdi/window_dc_object.h"

#include <atomic>

namespace ce::gdi {
namespace {

std::atomic<WindowGeometryProvider> g_provider{nullptr};

}  // namespace

void SetWindowGeometryProvider(WindowGeometryProvider provider) { g_provider.store(provider); }

WindowGeometryProvider GetWindowGeometryProvider() { return g_provider.load(); }

std::shared_ptr<WindowDc> LookupWindowDc(const void* handle) {
  std::shared_ptr<DeviceContext> dc = LookupDc(handle);
  if (!dc || dc->dcKind != DcKind::Window) return nullptr;
  return std::static_pointer_cast<WindowDc>(dc);
}

HDC CreateWindowDC(HWND window, const RECT* paintClip) {
  auto dc = std::make_shared<WindowDc>(window);
  if (paintClip) {
    dc->hasPaintClip = true;
    dc->paintClip = *paintClip;
  }
  std::lock_guard<std::mutex> lock(GdiMutex());
  void* handle = HandleTable::Instance().Insert(dc);
  if (!handle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SelectDefaultsLocked(*dc, handle);
  return static_cast<HDC>(handle);
}

bool ReleaseWindowDC(HDC dc) {
  std::lock_guard<std::mutex> lock(GdiMutex());
  std::shared_ptr<WindowDc> context = LookupWindowDc(dc);
  if (!context) return false;
  DeselectAllLocked(*context);
  HandleTable::Instance().Remove(dc, ObjectKind::DeviceContext);
  return true;
}

HWND WindowOfDc(HDC dc) {
  std::shared_ptr<WindowDc> context = LookupWindowDc(dc);
  return context ? context->window : nullptr;
}

}  // namespace ce::gdi
