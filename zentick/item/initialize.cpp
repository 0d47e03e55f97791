// InitializeCustomItem: the whole road from a new window to the first frame, and
// the one function that frees a loaded clock.
#include <windows.h>

#include "clockfile/loader.h"
#include "item/item.h"
#include "item/item_entry.h"
#include "render/composer.h"

namespace {

// A 16-bit device bitmap as wide as the screen's longer side, so it stays wide
// enough when the screen turns, and as high as the clock.
BOOL CreateBackBuffer() {
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  if (height > width) width = height;
  g_item.backBuffer.dc = CreateCompatibleDC(nullptr);
  g_item.backBuffer.bitmap = CreateBitmap(width, g_item.baseBuffer.height, 1, 16, nullptr);
  if (g_item.backBuffer.dc == nullptr || g_item.backBuffer.bitmap == nullptr) return FALSE;
  SelectObject(g_item.backBuffer.dc, g_item.backBuffer.bitmap);
  return TRUE;
}

void DeleteBackBuffer() {
  if (g_item.backBuffer.dc != nullptr) DeleteDC(g_item.backBuffer.dc);
  if (g_item.backBuffer.bitmap != nullptr) DeleteObject(g_item.backBuffer.bitmap);
  g_item.backBuffer.dc = nullptr;
  g_item.backBuffer.bitmap = nullptr;
}

// A surface whose bitmap could not be made still owns its device context, so it
// is destroyed when either is set.
void DestroySurfaceIfMade(DibSurface* surface) {
  if (surface->pixels != nullptr || surface->dc != nullptr) DestroySurface(surface);
}

}  // namespace

HWND WINAPI InitializeCustomItem(TODAYLISTITEM* item, HWND parent) {
  if (item->fEnabled == 0) return nullptr;

  HWND window = CreateWindowExW(0, kItemClassName, kItemClassName, WS_CHILD, CW_USEDEFAULT, CW_USEDEFAULT,
                                kItemWindowWidth, 0, parent, nullptr, g_item.moduleInstance, nullptr);
  if (window == nullptr) return nullptr;
  ShowWindow(window, SW_SHOWNORMAL);

  ReleaseClockResources();
  LoadSettings();
  if (g_item.error.code != kErrorNone) return window;

  LoadClockFile();
  if (g_item.error.code != kErrorNone) return window;

  // Without a back buffer nothing can reach the screen; that is reported as a
  // missing buffer, like a layer buffer that could not be made.
  if (!CreateBackBuffer()) {
    g_item.error.code = kErrorNoBuffer;
    g_item.error.systemError = GetLastError();
    DeleteBackBuffer();
    return window;
  }

  RenderFrame(1, g_item.secondsStart);
  return window;
}

void ReleaseClockResources() {
  DestroySurfaceIfMade(&g_item.baseBuffer);
  DestroySurfaceIfMade(&g_item.secondsBuffer);
  if (g_item.backBuffer.dc != nullptr) DeleteBackBuffer();
  for (int i = 0; i < g_item.layerCount && i < kMaxLayers; ++i) DestroySurfaceIfMade(&g_item.layers[i].image);
  memset(&g_item.baseBuffer, 0, sizeof(g_item.baseBuffer));
  memset(&g_item.secondsBuffer, 0, sizeof(g_item.secondsBuffer));
  g_item.backBuffer.dc = nullptr;
  g_item.backBuffer.bitmap = nullptr;
}
