// A device for the Today host's tests: the clock item's registry entry and a plain
// wallpaper, so that the clock's pixels stand out from it.
#pragma once

#include <windows.h>

#include <string>

#include "common/png_io.h"
#include "settings/settings.h"
#include "today/device_setup.h"
#include "today/today_items.h"

namespace todaytest {

// The item's key with the host's values (DLL, Enabled 1, Order 0, Options 1) and
// the three settings.
inline void WriteClockItem(const std::u16string& dll, const std::u16string& clock, LONG position, DWORD seconds) {
  std::u16string path = std::u16string(kTodayItemsKey) + u"\\" + kClockItemName;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  auto setText = [key](const char16_t* name, const std::u16string& text) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
  };
  auto setNumber = [key](const char16_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  };
  setText(u"DLL", dll);
  setNumber(u"Enabled", 1);
  setNumber(u"Order", 0);
  setNumber(u"Options", 1);
  setText(kClockFileNameValue, clock);
  setNumber(kClockXPositionValue, static_cast<DWORD>(position));
  setNumber(kShowSecondHandValue, seconds);
  RegCloseKey(key);
}

// A pure blue picture: exact in 5-6-5, so every wallpaper pixel reads back (0, 0, 255).
inline std::string WriteBlueWallpaper(const std::string& path) {
  RgbaImage wallpaper(4, 4);
  for (size_t i = 0; i < wallpaper.rgba.size(); i += 4) {
    wallpaper.rgba[i + 2] = 255;
    wallpaper.rgba[i + 3] = 255;
  }
  return WritePngFile(path, wallpaper);
}

}  // namespace todaytest
