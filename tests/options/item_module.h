// The clock item's module on a test's device as the Today host finds it: copied from
// the build into \Windows\, loaded by its device path, its entry points looked up by
// the Today contract's ordinals.
#pragma once

#include <todaycmn.h>
#include <windows.h>

#include <filesystem>

#include "support/device_root.h"

inline void InstallItemModule(const TempDeviceRoot& device) {
  std::filesystem::copy_file(ZENTICK_BINARY_DIR "/device/Windows/zentick.dll", device.HostPath("Windows/zentick.dll"));
}

inline HMODULE LoadItemModule() { return LoadLibraryW(u"\\Windows\\zentick.dll"); }

inline PFNCUSTOMINITIALIZEITEM ItemInitializeEntry(HMODULE module) {
  return reinterpret_cast<PFNCUSTOMINITIALIZEITEM>(
      reinterpret_cast<void (*)()>(GetProcAddressW(module, MAKEINTRESOURCEW(TODAY_ORDINAL_INITIALIZE))));
}

inline DLGPROC ItemOptionsEntry(HMODULE module) {
  return reinterpret_cast<DLGPROC>(
      reinterpret_cast<void (*)()>(GetProcAddressW(module, MAKEINTRESOURCEW(TODAY_ORDINAL_OPTIONS))));
}
