#include "today/today_items.h"

#include <windows.h>

#include <algorithm>

namespace {

bool ReadString(HKEY key, const char16_t* name, std::u16string* value) {
  WCHAR buffer[MAX_PATH] = {};
  DWORD size = sizeof(buffer) - sizeof(WCHAR);  // room for a terminator of our own
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  *value = buffer;
  return true;
}

DWORD ReadNumber(HKEY key, const char16_t* name, DWORD fallback) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value))
    return fallback;
  return value;
}

}  // namespace

std::vector<TodayItemEntry> ReadTodayItems() {
  std::vector<TodayItemEntry> items;
  HKEY list = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTodayItemsKey, 0, 0, &list) != ERROR_SUCCESS) return items;
  for (DWORD index = 0;; ++index) {
    WCHAR name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(list, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY itemKey = nullptr;
    if (RegOpenKeyExW(list, name, 0, 0, &itemKey) != ERROR_SUCCESS) continue;
    TodayItemEntry entry;
    entry.name = name;
    if (ReadString(itemKey, u"DLL", &entry.dllPath)) {
      entry.enabled = ReadNumber(itemKey, u"Enabled", 0) != 0;
      entry.order = ReadNumber(itemKey, u"Order", 0);
      entry.hasOptions = ReadNumber(itemKey, u"Options", 0) != 0;
      items.push_back(entry);
    }
    RegCloseKey(itemKey);
  }
  RegCloseKey(list);
  std::stable_sort(items.begin(), items.end(), [](const TodayItemEntry& a, const TodayItemEntry& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  return items;
}
