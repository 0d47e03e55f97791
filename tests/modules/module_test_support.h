// The module tests' fixture: a device root holding copies of the fixture modules,
// and the probe's record of the fixture's entry point calls.
#pragma once

#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modules/fixture/probe.h"
#include "support/device_root.h"

constexpr DWORD kSentinel = 0x5EED5EED;

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProbeReset();
    Install("fixture.dll", "Windows/fixture.dll");
  }
  void TearDown() override { ProbeReset(); }

  // Copies a built fixture module to a place below the device root.
  void Install(const std::string& built, const std::string& relative) {
    std::filesystem::path target = device_.HostPath(relative);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::string(FIXTURE_DIR) + "/" + built, target,
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The reasons of the fixture's calls, in order, for one module.
  static std::vector<DWORD> Reasons(HMODULE module) {
    std::vector<DWORD> reasons;
    for (const auto& event : ProbeEvents()) {
      if (event.module == module) reasons.push_back(event.reason);
    }
    return reasons;
  }
  static std::u16string FileName(HMODULE module) {
    WCHAR buffer[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
    return std::u16string(buffer, length);
  }

  TempDeviceRoot device_;
};

inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}
