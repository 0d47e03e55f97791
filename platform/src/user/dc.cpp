// Window DCs: GetDC and ReleaseDC, the DCs of painting and of the frame, and the
// geometry the graphics engine asks for when it draws through them.
#include <ceemu.h>

#include "gdi/window_dc.h"
#include "user/window_manager.h"

namespace ce::user {

namespace {

// Answers for a window surface: the origin of what it draws on, in screen
// coordinates, and the parts of it that are visible now. False for a handle that
// names no live window surface.
bool WindowGeometry(HWND handle, POINT* origin, std::vector<RECT>* visible) {
  RECT screen;
  Guard lock = LockWithScreen(&screen);
  auto surface = LookupHandle<Window>(handle, ObjectKind::Window);
  if (!surface || surface->gone) return false;
  Point64 at;
  Region region;
  switch (surface->surface) {
    case Surface::Client:
      at = ClientOriginOnScreen(*surface);
      region = VisibleRegion(*surface, Area::Client, true, screen);
      break;
    case Surface::Frame: {
      auto framed = LookupWindow(surface->frameOf);
      if (!framed || framed->gone) return false;
      at = WindowOriginOnScreen(*framed);
      region = VisibleRegion(*framed, Area::Whole, true, screen);
      break;
    }
    case Surface::Screen:
      region = {screen};
      break;
  }
  if (origin != nullptr) *origin = POINT{SaturateLong(at.x), SaturateLong(at.y)};
  if (visible != nullptr) *visible = std::move(region);
  return true;
}

void EnsureGeometryProvider() {
  static std::once_flag once;
  std::call_once(once, [] { ce::gdi::SetWindowGeometryProvider(&WindowGeometry); });
}

}  // namespace

HDC OpenWindowDC(HWND surface, HWND owner, const RECT* paintClip) {
  EnsureGeometryProvider();
  HDC dc = ce::gdi::CreateWindowDC(surface, paintClip);
  if (dc == nullptr) return nullptr;
  Guard lock(Lock());
  St().windowDcs[dc] = owner;
  return dc;
}

bool CloseWindowDC(HDC dc, HWND owner, bool anyOwner) {
  {
    Guard lock(Lock());
    auto& dcs = St().windowDcs;
    auto found = dcs.find(dc);
    if (found == dcs.end() || (!anyOwner && found->second != owner)) return false;
    dcs.erase(found);
  }
  ce::gdi::ReleaseWindowDC(dc);
  return true;
}

HDC OpenFrameDC(HWND window) {
  HWND surfaceHandle = nullptr;
  {
    Guard lock(Lock());
    auto framed = LookupWindow(window);
    if (!framed || framed->gone) return nullptr;
    if (framed->frameSurface == nullptr) {
      auto surface = std::make_shared<Window>();
      surface->surface = Surface::Frame;
      surface->frameOf = window;
      surface->handle = static_cast<HWND>(HandleTable::Instance().Insert(surface));
      if (surface->handle == nullptr) return nullptr;
      framed->frameSurface = surface->handle;
    }
    surfaceHandle = framed->frameSurface;
  }
  return OpenWindowDC(surfaceHandle, window, nullptr);
}

HWND ScreenSurfaceLocked() {
  State& state = St();
  if (!state.screenSurface) {
    auto surface = std::make_shared<Window>();
    surface->surface = Surface::Screen;
    surface->handle = static_cast<HWND>(HandleTable::Instance().Insert(surface));
    if (surface->handle == nullptr) return nullptr;
    state.screenSurface = surface;
  }
  return state.screenSurface->handle;
}

}  // namespace ce::user

using namespace ce::user;

// A DC for the window's client area, clipped to what is visible of it; with no
// window, one for the whole screen.
HDC GetDC(HWND window) {
  HWND surface = nullptr;
  {
    Guard lock(Lock());
    if (window == nullptr) {
      surface = ScreenSurfaceLocked();
      if (surface == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
    } else {
      if (!WindowOrError(window)) return nullptr;
      surface = window;
    }
  }
  return OpenWindowDC(surface, window, nullptr);
}

int ReleaseDC(HWND window, HDC dc) { return CloseWindowDC(dc, window, false) ? 1 : 0; }
