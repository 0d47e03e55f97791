#include "today/device_setup.h"

#include <ceemu.h>
#include <windows.h>

#include <filesystem>

#include "clockfile/clock_format.h"
#include "common/png_io.h"
#include "settings/settings.h"
#include "today/today_items.h"
#include "today/wallpaper.h"

namespace fs = std::filesystem;

const char16_t* const kClockItemName = kItemName;

namespace {

struct SeedValue {
  const char16_t* name;
  DWORD type;
  std::u16string text;
  DWORD number;
};

// The host's values of the item's entry, then the item's own three settings.
std::vector<SeedValue> ClockItemValues() {
  return {
      {u"DLL", REG_SZ, kClockItemModule, 0},
      {u"Enabled", REG_DWORD, u"", 1},
      {u"Options", REG_DWORD, u"", 1},
      {u"Order", REG_DWORD, u"", 0},
      {kClockFileNameValue, REG_SZ, kDefaultClockFile, 0},
      {kClockXPositionValue, REG_DWORD, u"", 0},
      {kShowSecondHandValue, REG_DWORD, u"", 1},
  };
}

bool ValueExists(HKEY key, const char16_t* name) {
  DWORD size = 0;
  return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

std::string SeedRegistry(bool reset, DeviceSetupReport* report) {
  std::u16string path = std::u16string(kTodayItemsKey) + u"\\" + kClockItemName;
  if (reset) RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
  HKEY key = nullptr;
  LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return "cannot create the item's registry key (error " + std::to_string(result) + ")";
  for (const SeedValue& value : ClockItemValues()) {
    if (ValueExists(key, value.name)) continue;
    if (value.type == REG_SZ)
      result = RegSetValueExW(key, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                              static_cast<DWORD>((value.text.size() + 1) * sizeof(char16_t)));
    else
      result = RegSetValueExW(key, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number), 4);
    if (result != ERROR_SUCCESS) {
      RegCloseKey(key);
      return "cannot write " + CeUtf16ToUtf8(value.name) + " (error " + std::to_string(result) + ")";
    }
    report->written.push_back("registry value " + CeUtf16ToUtf8(value.name));
  }
  RegCloseKey(key);
  return "";
}

std::string CopyBuildFiles(bool reset, const std::string& buildDeviceRoot, DeviceSetupReport* report) {
  fs::path from = fs::path(buildDeviceRoot) / "Windows";
  fs::path to = fs::path(CeDeviceRoot()) / "Windows";
  std::error_code error;
  fs::create_directories(to, error);
  if (error) return "cannot make " + to.string() + ": " + error.message();
  if (buildDeviceRoot.empty() || fs::equivalent(fs::path(buildDeviceRoot), fs::path(CeDeviceRoot()), error))
    return "";
  if (!fs::is_directory(from)) return "";
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    std::string extension = entry.path().extension().string();
    if (extension != ".dll" && extension != CLOCK_FILE_EXTENSION) continue;
    fs::path target = to / entry.path().filename();
    if (!reset && fs::exists(target)) continue;
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
    if (error) return "cannot copy " + entry.path().string() + ": " + error.message();
    report->written.push_back(target.string());
  }
  return "";
}

std::string SeedWallpaper(bool reset, DeviceSetupReport* report) {
  fs::path target = fs::path(CeDeviceRoot()) / "Windows" / "wallpaper.png";
  if (!reset && fs::exists(target)) return "";
  std::string problem = WritePngFile(target.string(), DrawDefaultWallpaper(480, 640));
  if (!problem.empty()) return target.string() + ": cannot be written: " + problem;
  report->written.push_back(target.string());
  return "";
}

}  // namespace

DeviceSetupReport SetUpDevice(bool reset, const std::string& buildDeviceRoot) {
  DeviceSetupReport report;
  report.error = CopyBuildFiles(reset, buildDeviceRoot, &report);
  if (report.error.empty()) report.error = SeedWallpaper(reset, &report);
  if (report.error.empty()) report.error = SeedRegistry(reset, &report);
  return report;
}

std::string DeviceRootProblem() {
  std::string root = CeDeviceRoot();
  std::error_code error;
  if (fs::is_directory(root, error)) return "";
  if (fs::exists(root, error)) return "the device root " + root + " is not a folder";
  return "the device root " + root + " does not exist (lay one out with todayhost --reset-device or --seed-device)";
}
