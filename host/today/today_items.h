// The Today screen's list of items, as the registry holds it:
// HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items\<name> with DLL, Enabled, Order, Options.
#pragma once

#include <string>
#include <vector>

inline constexpr const char16_t* kTodayItemsKey = u"Software\\Microsoft\\Today\\Items";

struct TodayItemEntry {
  std::u16string name;
  std::u16string dllPath;  // device path of the item's module
  bool enabled = false;
  unsigned order = 0;
  bool hasOptions = false;
};

// Every item with a DLL value, in Order (then by name). Entries without one are
// skipped, as the host has nothing to load for them.
std::vector<TodayItemEntry> ReadTodayItems();
