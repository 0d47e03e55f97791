// What the registry tests share: a fresh device root per test, a sentinel last
// error (the registry answers through its results and never touches it), and
// pattern-filled buffers that show any byte a call should not have written.
#pragma once

#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/device_root.h"
#include "support/registry_bytes.h"

constexpr DWORD kSentinelError = 0x5EE0F00D;
constexpr BYTE kPattern = 0xA5;
constexpr DWORD kUntouchedWord = 0xA5A5A5A5;
constexpr char16_t kUntouchedUnit = 0xA5A5;
// A handle value that no call handed out, to see that outputs are set on failure.
inline HKEY const kGarbageKey = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7777777Eu));

class RegistryTest : public ::testing::Test {
 protected:
  // Creates (or opens) a key below HKEY_LOCAL_MACHINE and keeps the handle until the test ends.
  HKEY Key(const std::u16string& path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << CeUtf16ToUtf8(path);
    if (key) opened_.push_back(key);
    return key;
  }
  void Set(HKEY key, const std::u16string& name, DWORD type, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  bool KeyExists(const std::u16string& path) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &key);
    if (result == ERROR_SUCCESS) RegCloseKey(key);
    return result == ERROR_SUCCESS;
  }
  // The stored type and bytes of a value, read with a buffer of exactly the reported size.
  struct Stored {
    LONG result = ERROR_SUCCESS;
    DWORD type = 0;
    std::vector<BYTE> bytes;
  };
  static Stored Read(HKEY key, const char16_t* name) {
    Stored stored;
    DWORD size = 0;
    stored.result = RegQueryValueExW(key, name, nullptr, &stored.type, nullptr, &size);
    if (stored.result != ERROR_SUCCESS) return stored;
    stored.bytes.assign(size, kPattern);
    DWORD again = size;
    stored.result = RegQueryValueExW(key, name, nullptr, &stored.type, size ? stored.bytes.data() : nullptr, &again);
    EXPECT_EQ(again, size);
    return stored;
  }
  static std::vector<std::u16string> SubKeys(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      DWORD length = 256;
      LONG result = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (result == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(result, ERROR_SUCCESS);
      if (result != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }
  static std::vector<std::u16string> ValueNames(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[512];
      DWORD length = 512;
      LONG result = RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (result == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(result, ERROR_SUCCESS);
      if (result != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }

  void SetUp() override { SetLastError(kSentinelError); }
  void TearDown() override {
    for (HKEY key : opened_) RegCloseKey(key);
  }

  TempDeviceRoot root_;
  std::vector<HKEY> opened_;
};
