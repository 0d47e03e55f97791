// Memory DCs holding a bitmap of a given format, for the drawing tests, and
// direct access to the bytes of their 32-bit DIBs.
#pragma once

#include <windows.h>

#include <cstring>

#include "gdi/gdi_test_util.h"

namespace gditest {

enum class Format { Rgb565, Dib32TopDown, Dib32BottomUp, Mono };

inline const char* FormatName(Format format) {
  switch (format) {
    case Format::Rgb565:
      return "5-6-5";
    case Format::Dib32TopDown:
      return "32-bit top-down";
    case Format::Dib32BottomUp:
      return "32-bit bottom-up";
    case Format::Mono:
      return "1-bit";
  }
  return "?";
}

class Surface {
 public:
  Surface(Format format, int width, int height) : format_(format), width_(width), height_(height) {
    switch (format) {
      case Format::Rgb565:
        bitmap_ = CreateBitmap(width, height, 1, 16, nullptr);
        break;
      case Format::Mono:
        bitmap_ = CreateBitmap(width, height, 1, 1, nullptr);
        break;
      case Format::Dib32TopDown:
      case Format::Dib32BottomUp: {
        void* bits = nullptr;
        bitmap_ = MakeDib(width, format == Format::Dib32TopDown ? -height : height, &bits);
        bits_ = static_cast<BYTE*>(bits);
        break;
      }
    }
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, Obj(bitmap_));
  }
  ~Surface() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(Obj(bitmap_));
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool ok() const { return dc_ && bitmap_ && previous_; }
  // Whether the test can reach the bytes (32-bit DIBs).
  bool HasBits() const { return bits_ != nullptr; }

  // 32-bit DIBs: pixel (x, y), y from the top, as 0xAARRGGBB.
  uint32_t Argb(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, Address(x, y), 4);
    return v;
  }
  void SetArgb(int x, int y, uint32_t argb) { std::memcpy(Address(x, y), &argb, 4); }
  void FillArgb(uint32_t argb) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) SetArgb(x, y, argb);
  }
  // Any format, through GetPixel.
  COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }
  void Fill(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT all = {0, 0, width_, height_};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }

 private:
  BYTE* Address(int x, int y) const {
    const int row = format_ == Format::Dib32BottomUp ? height_ - 1 - y : y;
    return bits_ + (static_cast<size_t>(row) * width_ + x) * 4;
  }

  Format format_;
  int width_;
  int height_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  BYTE* bits_ = nullptr;
};

}  // namespace gditest
