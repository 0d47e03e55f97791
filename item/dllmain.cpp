#include <windows.h>

#include "item/item.h"

// The module's entry: only process attach and detach do anything.
BOOL WINAPI DllMain(HANDLE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_item.moduleInstance = static_cast<HINSTANCE>(instance);
      DisableThreadLibraryCalls(g_item.moduleInstance);
      return TRUE;
    case DLL_PROCESS_DETACH:
      return TRUE;
    default:
      return TRUE;
  }
}
