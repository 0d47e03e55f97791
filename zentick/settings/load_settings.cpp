// Reads the three settings from the item's registry key and resets the load state
// that every load starts from.
#include <windows.h>

#include <cstring>

#include "item/item.h"
#include "settings/settings.h"

namespace {

void FailSettings(ItemError* error, LONG stage, LONG result) {
  error->code = kErrorSettingsOrOpen;
  error->detail = stage;
  error->systemError = static_cast<DWORD>(result);
}

}  // namespace

// The module is found by its file name; when it bears another name, the instance
// kept at attach stands in for it. A path without a backslash leaves the folder
// empty, so that the clock file's path is not a device path and its open fails.
void FindModuleFolder(WCHAR* folder) {
  HMODULE module = GetModuleHandleW(TEXT("zentick.dll"));
  if (module == nullptr) module = g_item.moduleInstance;
  folder[0] = 0;
  if (module == nullptr) return;
  if (GetModuleFileNameW(module, folder, MAX_PATH) == 0) {
    folder[0] = 0;
    return;
  }
  folder[MAX_PATH - 1] = 0;
  WCHAR* lastBackslash = wcsrchr(folder, TEXT('\\'));
  if (lastBackslash == nullptr) {
    folder[0] = 0;
    return;
  }
  lastBackslash[1] = 0;
}

void ReadStoredSettings(Settings* settings, ItemError* error) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, KEY_QUERY_VALUE, &key);
  if (result != ERROR_SUCCESS) {
    FailSettings(error, kStageOpenKey, result);
    return;
  }

  DWORD size = sizeof(settings->ClockFileName);
  result = RegQueryValueExW(key, kClockFileNameValue, nullptr, nullptr,
                            reinterpret_cast<BYTE*>(settings->ClockFileName), &size);
  // A name that fills the whole buffer has no room for its terminator: it is longer
  // than any file name and is refused like one that does not fit.
  if (result == ERROR_SUCCESS && settings->ClockFileName[MAX_PATH - 1] != 0) {
    memset(settings->ClockFileName, 0, sizeof(settings->ClockFileName));
    result = ERROR_MORE_DATA;
  }
  if (result != ERROR_SUCCESS) {
    FailSettings(error, kStageClockFileName, result);
    RegCloseKey(key);
    return;
  }

  // One size serves both numbers: the second read gets what the first reported.
  size = sizeof(settings->ClockXPosition);
  result = RegQueryValueExW(key, kClockXPositionValue, nullptr, nullptr,
                            reinterpret_cast<BYTE*>(&settings->ClockXPosition), &size);
  if (result != ERROR_SUCCESS) {
    FailSettings(error, kStageClockXPosition, result);
    RegCloseKey(key);
    return;
  }

  result = RegQueryValueExW(key, kShowSecondHandValue, nullptr, nullptr,
                            reinterpret_cast<BYTE*>(&settings->ShowSecondHand), &size);
  if (result != ERROR_SUCCESS) {
    FailSettings(error, kStageShowSecondHand, result);
    RegCloseKey(key);
    return;
  }

  RegCloseKey(key);
}

void ResetLoadState() {
  g_item.error.code = kErrorNone;
  g_item.secondsStart = 0;
  // Forgotten, not freed: ReleaseClockResources has freed them just before.
  memset(&g_item.baseBuffer, 0, sizeof(g_item.baseBuffer));
  memset(g_item.layers, 0, sizeof(g_item.layers));
  memset(g_item.settings.ClockFileName, 0, sizeof(g_item.settings.ClockFileName));
}

void LoadSettings() {
  ResetLoadState();
  FindModuleFolder(g_item.moduleFolder);
  ReadStoredSettings(&g_item.settings, &g_item.error);
}
