// Small helpers for the graphics conformance tests.
#pragma once

#include <windows.h>

#include <cstring>

namespace gditest {

// A last-error value that no graphics call sets, to see whether a call set one.
inline constexpr DWORD kSentinelError = 0xDEADBEEF;

// A BITMAPINFO for a 32-bit BI_RGB DIB of the given size.
inline BITMAPINFO DibInfo(LONG width, LONG height) {
  BITMAPINFO info;
  std::memset(&info, 0, sizeof(info));
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biXPelsPerMeter = 3780;
  info.bmiHeader.biYPelsPerMeter = 3780;
  return info;
}

inline HBITMAP MakeDib(LONG width, LONG height, void** bits = nullptr) {
  BITMAPINFO info = DibInfo(width, height);
  void* ignored = nullptr;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits ? bits : &ignored, nullptr, 0);
}

inline HGDIOBJ Obj(HBITMAP bitmap) { return reinterpret_cast<HGDIOBJ>(bitmap); }

// A handle value that the platform never gave out.
inline HGDIOBJ ForgedHandle() { return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x7FFFFFF2)); }

}  // namespace gditest
