#include <windows.h>

#include "item/item.h"
#include "item/item_entry.h"

// The module's entry: only process attach and detach do anything.
BOOL WINAPI DllMain(HANDLE instance, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_item.moduleInstance = static_cast<HINSTANCE>(instance);
      if (RegisterItemClass(g_item.moduleInstance) == 0) return FALSE;
      DisableThreadLibraryCalls(g_item.moduleInstance);
      return TRUE;
    case DLL_PROCESS_DETACH:
      // The host has destroyed the item window by now, so no tick thread runs.
      UnregisterClassW(kItemClassName, g_item.moduleInstance);
      ReleaseClockResources();
      return TRUE;
    default:
      return TRUE;
  }
}

ATOM RegisterItemClass(HINSTANCE instance) {
  WNDCLASSW windowClass;
  memset(&windowClass, 0, sizeof(windowClass));
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = ItemWindowProc;
  windowClass.hInstance = instance;
  // Never paints: the item answers every WM_ERASEBKGND itself.
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  windowClass.lpszClassName = kItemClassName;
  return static_cast<ATOM>(RegisterClassW(&windowClass));
}
