// The object behind a window DC.
#pragma once

#include <memory>

#include "gdi/gdi_objects.h"
#include "gdi/window_dc.h"

namespace ce::gdi {

struct WindowDc final : DeviceContext {
  explicit WindowDc(HWND window) : DeviceContext(DcKind::Window), window(window) {}
  const HWND window;
  // BeginPaint's update rectangle in client coordinates; drawing stays inside it.
  bool hasPaintClip = false;
  RECT paintClip = {};
};

std::shared_ptr<WindowDc> LookupWindowDc(const void* handle);

}  // namespace ce::gdi
