#include "bench_device.h"

#include <ceemu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "clockfile/loader.h"
#include "item/item.h"
#include "settings/settings.h"
#include "item/item_entry.h"

namespace fs = std::filesystem;

BenchDevice::BenchDevice() {
  std::string pattern = (fs::temp_directory_path() / "clock-bench-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return;
  std::error_code code;
  fs::create_directories(fs::path(buffer.data()) / "Windows", code);
  if (code) return;
  path_ = buffer.data();
  CeSetDeviceRoot(path_.c_str());
}

BenchDevice::~BenchDevice() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string BenchDevice::ClockPath(const std::string& name) const {
  return (fs::path(path_) / "Windows" / (name + ".clv")).string();
}

std::vector<std::string> BenchDevice::CopyClocks(const std::string& folder, std::string* error) const {
  std::vector<std::string> names;
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".clv") continue;
    const std::string name = entry.path().stem().string();
    fs::copy_file(entry.path(), ClockPath(name), fs::copy_options::overwrite_existing, code);
    if (code) break;
    names.push_back(name);
  }
  if (code) {
    *error = folder + ": " + code.message();
    return {};
  }
  if (names.empty()) *error = folder + ": no .clv files (build the sample_clocks target)";
  std::sort(names.begin(), names.end());
  return names;
}

bool BenchDevice::WriteClock(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error) const {
  return WriteBytes(ClockPath(name), bytes, error);
}

bool BenchDevice::WriteBytes(const std::string& target, const std::vector<uint8_t>& bytes, std::string* error) {
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    *error = target + ": cannot be written";
    return false;
  }
  return true;
}

void PrepareItemForLoad(const std::string& clockName) {
  ResetLoadState();

  const std::u16string folder = u"\\Windows\\";
  std::memset(g_item.moduleFolder, 0, sizeof(g_item.moduleFolder));
  std::copy(folder.begin(), folder.end(), g_item.moduleFolder);

  const std::u16string name = CeUtf8ToUtf16(clockName);
  std::memset(&g_item.settings, 0, sizeof(g_item.settings));
  std::copy_n(name.begin(), std::min<size_t>(name.size(), MAX_PATH - 1), g_item.settings.ClockFileName);
  g_item.settings.ClockXPosition = 0;
  g_item.settings.ShowSecondHand = 1;
}

bool LoadClockForRendering(const std::string& clockName, std::string* error) {
  PrepareItemForLoad(clockName);
  LoadClockFile();
  if (g_item.error.code != kErrorNone) {
    *error = clockName + ": " + DescribeItemError();
    ReleaseClockResources();
    return false;
  }
  g_item.renderLock = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  if (g_item.renderLock == nullptr) {
    *error = "the render lock cannot be made";
    ReleaseClockResources();
    return false;
  }
  SYSTEMTIME time = {};
  time.wYear = 2026;
  time.wMonth = 1;
  time.wDay = 15;
  time.wHour = kRenderHour;
  time.wMinute = kRenderMinute;
  time.wSecond = kRenderSecond;
  CeClockUseFixed(&time);
  return true;
}

void UnloadClock() {
  ReleaseClockResources();
  if (g_item.renderLock != nullptr) {
    CloseHandle(g_item.renderLock);
    g_item.renderLock = nullptr;
  }
}

std::string DescribeItemError() {
  char text[96];
  std::snprintf(text, sizeof text, "item error %06X, detail %d, system error %u",
                static_cast<unsigned>(g_item.error.code), static_cast<int>(g_item.error.detail),
                static_cast<unsigned>(g_item.error.systemError));
  return text;
}
