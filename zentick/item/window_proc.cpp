// The item window's procedure: each message handed to its handler.
#include <windows.h>
#include <todaycmn.h>

#include "item/item.h"
#include "item/item_entry.h"

namespace {

// The lock and the tick thread exist before anything is loaded. Without either
// the item could not keep time safely, so the window is not made at all.
LRESULT OnCreate(HWND window) {
  g_item.refreshPending.store(1, std::memory_order_relaxed);
  g_item.stopRequested.store(0, std::memory_order_relaxed);
  g_item.renderLock = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  if (g_item.renderLock == nullptr) return -1;
  StartTickThread(window);
  if (g_item.tickThread == nullptr) return -1;
  return 0;
}

// Returns once the tick thread has ended; the clock's surfaces stay until the
// next load or the module's unload.
LRESULT OnDestroy() {
  StopTickThread();
  if (g_item.renderLock != nullptr) CloseHandle(g_item.renderLock);
  if (g_item.backBuffer.dc != nullptr) {
    DeleteDC(g_item.backBuffer.dc);
    DeleteObject(g_item.backBuffer.bitmap);
  }
  g_item.backBuffer.dc = nullptr;
  g_item.backBuffer.bitmap = nullptr;
  g_item.lastClientWidth = 0;
  g_item.lastWindowTop = 0;
  g_item.tickThread = nullptr;
  g_item.renderLock = nullptr;
  return 0;
}

}  // namespace

LRESULT CALLBACK ItemWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_DESTROY:
      return OnDestroy();
    case WM_PAINT:
      return OnPaint(window);
    case WM_ERASEBKGND:
      return OnEraseBackground(window);
    case WM_TODAYCUSTOM_CLEARCACHE:
      return OnClearCache();
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE:
      return OnQueryRefreshCache(reinterpret_cast<TODAYLISTITEM*>(wParam));
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
