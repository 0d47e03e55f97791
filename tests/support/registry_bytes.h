// Registry value bytes for tests: plain byte lists and UTF-16 strings as stored,
// and key paths as the tools are given them.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

inline std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> bytes;
  for (int v : values) bytes.push_back(static_cast<BYTE>(v));
  return bytes;
}

// An ASCII text given in UTF-16 (a key path, a value's name) as a command line spells it.
inline std::string Ascii(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// The bytes of a UTF-16 string, with or without its terminating 0.
inline std::vector<BYTE> Utf16Bytes(const std::u16string& text, bool terminated = true) {
  std::vector<BYTE> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  if (terminated) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}
