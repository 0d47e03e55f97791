// Lays out the emulated device for a newcomer: the item's module and the sample
// clocks in \Windows\, the wallpaper, and the Today item's registry key with the
// host's values and the item's three settings.
#pragma once

#include <string>
#include <vector>

// The clock item's name, as the item states it.
extern const char16_t* const kClockItemName;
inline constexpr const char16_t* kClockItemModule = u"\\Windows\\zentick.dll";
inline constexpr const char16_t* kDefaultClockFile = u"Meridian";

struct DeviceSetupReport {
  std::vector<std::string> written;  // what was put in place, in words
  std::string error;                 // empty on success
};

// reset false: adds only what is missing, so nothing a user set is overwritten.
// reset true: the device's registry and wallpaper are laid out afresh.
// buildDeviceRoot: where the build put the module and the sample clocks; they are
// copied from there when the device root is another folder.
DeviceSetupReport SetUpDevice(bool reset, const std::string& buildDeviceRoot);

// Why the device root cannot be used, or "": a folder that does not exist is made
// only by SetUpDevice, never by a program that merely reads the device.
std::string DeviceRootProblem();
