// Small helpers of the file tests: a device root with files in it, and opening
// by device path.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/device_root.h"

// A value no call leaves behind by itself: a call that sets no error keeps it.
constexpr DWORD kSentinel = 0x5EED5EED;

inline HANDLE OpenDevice(const std::u16string& path, DWORD access, DWORD share = 0,
                         DWORD disposition = OPEN_EXISTING, DWORD attributes = 0) {
  return CreateFileW(path.c_str(), access, share, nullptr, disposition, attributes, nullptr);
}

inline std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
  std::vector<unsigned char> out;
  for (int v : values) out.push_back(static_cast<unsigned char>(v));
  return out;
}

// Readable names for table rows.
inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}
