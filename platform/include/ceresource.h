// Dialog templates in the platform's binary form, built at compile time: what a
// resource compiler makes of a DIALOG statement. A module puts the bytes in its
// resource table (cemodule.h).
#pragma once

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "windows.h"

namespace ceres {

struct ControlSpec {
  WORD classAtom;  // DLG_CLASS_BUTTON, DLG_CLASS_STATIC, ...
  WORD id;         // 0xFFFF for a static text without an id
  std::u16string_view text;
  DWORD style;
  short x, y, cx, cy;  // dialog units
  DWORD exStyle = 0;
};

struct DialogSpec {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  std::u16string_view title;
  WORD pointSize;  // used with DS_SETFONT
  std::u16string_view faceName;
};

namespace detail {
constexpr void PutWord(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value & 0xFF));
  out.push_back(static_cast<BYTE>(value >> 8));
}
constexpr void PutDword(std::vector<BYTE>& out, DWORD value) {
  PutWord(out, static_cast<WORD>(value & 0xFFFF));
  PutWord(out, static_cast<WORD>(value >> 16));
}
constexpr void PutString(std::vector<BYTE>& out, std::u16string_view text) {
  for (char16_t c : text) PutWord(out, c);
  PutWord(out, 0);
}
constexpr void AlignTo4(std::vector<BYTE>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}
}  // namespace detail

// DLGTEMPLATE, no menu, the default dialog class, the title, the font when
// DS_SETFONT is set, then each control aligned to 4 bytes with no creation data.
template <size_t N>
constexpr std::vector<BYTE> EncodeDialog(const DialogSpec& dialog, const std::array<ControlSpec, N>& controls) {
  using namespace detail;
  std::vector<BYTE> out;
  PutDword(out, dialog.style);
  PutDword(out, dialog.exStyle);
  PutWord(out, static_cast<WORD>(N));
  PutWord(out, static_cast<WORD>(dialog.x));
  PutWord(out, static_cast<WORD>(dialog.y));
  PutWord(out, static_cast<WORD>(dialog.cx));
  PutWord(out, static_cast<WORD>(dialog.cy));
  PutWord(out, 0);  // no menu
  PutWord(out, 0);  // the default dialog class
  PutString(out, dialog.title);
  if (dialog.style & DS_SETFONT) {
    PutWord(out, dialog.pointSize);
    PutString(out, dialog.faceName);
  }
  for (const ControlSpec& control : controls) {
    AlignTo4(out);
    PutDword(out, control.style);
    PutDword(out, control.exStyle);
    PutWord(out, static_cast<WORD>(control.x));
    PutWord(out, static_cast<WORD>(control.y));
    PutWord(out, static_cast<WORD>(control.cx));
    PutWord(out, static_cast<WORD>(control.cy));
    PutWord(out, control.id);
    PutWord(out, 0xFFFF);
    PutWord(out, control.classAtom);
    PutString(out, control.text);
    PutWord(out, 0);  // no creation data
  }
  return out;
}

// The encoded bytes as a constant array; Size is EncodeDialog(...).size().
template <size_t Size, size_t N>
constexpr std::array<BYTE, Size> DialogBytes(const DialogSpec& dialog, const std::array<ControlSpec, N>& controls) {
  std::vector<BYTE> encoded = EncodeDialog(dialog, controls);
  std::array<BYTE, Size> bytes{};
  std::copy(encoded.begin(), encoded.end(), bytes.begin());
  return bytes;
}

}  // namespace ceres
