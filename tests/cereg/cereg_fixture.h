// The cereg tests: a fresh device root per test, the built cereg run on it, and
// the registry read back through the platform's own calls.
#pragma once

#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/device_root.h"
#include "support/process_run.h"
#include "support/registry_bytes.h"

// Everything in a registry, in enumeration order: each key's full path, and each
// value as (key path, name, type, bytes).
struct RegistryDump {
  std::vector<std::u16string> keys;
  std::vector<std::tuple<std::u16string, std::u16string, DWORD, std::vector<BYTE>>> values;
  bool operator==(const RegistryDump&) const = default;
};

inline void DumpKey(HKEY key, const std::u16string& path, RegistryDump* dump) {
  dump->keys.push_back(path);
  for (DWORD i = 0;; ++i) {
    WCHAR name[16384];
    DWORD length = 16384;
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueW(key, i, name, &length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::vector<BYTE> data(size);
    RegQueryValueExW(key, std::u16string(name, length).c_str(), nullptr, &type, data.data(), &size);
    dump->values.emplace_back(path, std::u16string(name, length), type, data);
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    std::u16string childName(name, length);
    if (RegOpenKeyExW(key, childName.c_str(), 0, 0, &child) != ERROR_SUCCESS) continue;
    DumpKey(child, path + u"\\" + childName, dump);
    RegCloseKey(child);
  }
}

inline RegistryDump DumpRegistry() {
  RegistryDump dump;
  const std::pair<HKEY, const char16_t*> roots[] = {{HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
                                                    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
                                                    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
                                                    {HKEY_USERS, u"HKEY_USERS"}};
  for (const auto& [root, name] : roots) DumpKey(root, name, &dump);
  return dump;
}

class CeregTest : public ::testing::Test {
 protected:
  // The built cereg, its standard input a pipe that carries input and then ends.
  static ProcessRun RunCereg(const std::vector<std::string>& arguments, const std::string& input = "") {
    ProcessOptions options;
    options.input = input;
    return RunProcess(std::string(ZENTICK_BIN_DIR) + "/cereg", arguments, options);
  }
  // cereg with --device-root set to this test's root.
  ProcessRun Cereg(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), {"--device-root", root_.path()});
    return RunCereg(arguments, input);
  }
  HKEY Key(const std::u16string& path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    keys_.push_back(key);
    return key;
  }
  void Set(HKEY key, const std::u16string& name, DWORD type, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  // Type and bytes of a value below HKEY_LOCAL_MACHINE; result ERROR_FILE_NOT_FOUND when missing.
  struct Stored {
    LONG result = ERROR_SUCCESS;
    DWORD type = 0;
    std::vector<BYTE> bytes;
  };
  static Stored Read(HKEY root, const std::u16string& path, const std::u16string& name) {
    Stored stored;
    HKEY key = nullptr;
    stored.result = RegOpenKeyExW(root, path.c_str(), 0, 0, &key);
    if (stored.result != ERROR_SUCCESS) return stored;
    DWORD size = 0;
    stored.result = RegQueryValueExW(key, name.c_str(), nullptr, &stored.type, nullptr, &size);
    stored.bytes.resize(size);
    if (stored.result == ERROR_SUCCESS)
      stored.result = RegQueryValueExW(key, name.c_str(), nullptr, &stored.type, stored.bytes.data(), &size);
    RegCloseKey(key);
    return stored;
  }
  static bool KeyExists(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(root, path.c_str(), 0, 0, &key);
    if (key) RegCloseKey(key);
    return result == ERROR_SUCCESS;
  }
  // A failure the way cereg reports one: a non-zero status, nothing on standard
  // output, and one line on standard error that starts "cereg: " and names the problem.
  static void ExpectOneLineFailure(const ProcessRun& run, const std::string& problem) {
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("cereg: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(problem), std::string::npos) << "expected '" << problem << "' in: " << run.err;
  }
  static void ExpectQuietSuccess(const ProcessRun& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
  void TearDown() override {
    for (HKEY key : keys_) RegCloseKey(key);
  }

  TempDeviceRoot root_;
  std::vector<HKEY> keys_;
};
