// A stand-in for the window manager's geometry provider: tests say where each
// made-up window lies on the screen and what of it is visible, and make window DCs
// for it as BeginPaint and GetDC would.
#pragma once

#include <ceemu.h>
#include <ceemu_display.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "../../platform/src/gdi/window_dc.h"

namespace gditest {

struct FakeWindow {
  POINT origin = {};
  std::vector<RECT> visible;
  bool exists = true;
};

class FakeGeometry {
 public:
  static FakeGeometry& Instance() {
    static FakeGeometry instance;
    return instance;
  }
  void Set(HWND window, FakeWindow geometry) {
    std::lock_guard<std::mutex> lock(mutex_);
    windows_[window] = std::move(geometry);
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    windows_.clear();
    calls_ = 0;
  }
  int Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  static bool Provide(HWND window, POINT* origin, std::vector<RECT>* visible) {
    FakeGeometry& self = Instance();
    std::lock_guard<std::mutex> lock(self.mutex_);
    ++self.calls_;
    auto found = self.windows_.find(window);
    if (found == self.windows_.end() || !found->second.exists) return false;
    *origin = found->second.origin;
    *visible = found->second.visible;
    return true;
  }

 private:
  std::mutex mutex_;
  std::map<HWND, FakeWindow> windows_;
  int calls_ = 0;
};

inline HWND FakeHwnd(uintptr_t n) { return reinterpret_cast<HWND>(0x5A000000u + n); }

// Every test that draws on the screen starts from a black 240 x 320 portrait
// screen with the fake provider in place, and leaves the same behind.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ce::gdi::GetWindowGeometryProvider();
    FakeGeometry::Instance().Clear();
    ce::gdi::SetWindowGeometryProvider(&FakeGeometry::Provide);
    ResetScreen();
  }
  void TearDown() override {
    for (HDC dc : dcs_) ce::gdi::ReleaseWindowDC(dc);
    ce::gdi::SetWindowGeometryProvider(previous_);
    FakeGeometry::Instance().Clear();
    ResetScreen();
  }
  static void ResetScreen() {
    // A size change gives a fresh black framebuffer; going through another size
    // makes sure of one even when the size is already the default.
    CeSetScreenSize(1, 1);
    CeSetScreenSize(240, 320);
  }
  HDC WindowDc(HWND window, const RECT* paintClip = nullptr) {
    HDC dc = ce::gdi::CreateWindowDC(window, paintClip);
    EXPECT_NE(dc, nullptr);
    dcs_.push_back(dc);
    return dc;
  }
  // A window covering the whole screen, for tests that draw on the screen.
  HDC FullScreenDc() {
    HWND window = FakeHwnd(999);
    FakeGeometry::Instance().Set(window, FakeWindow{{0, 0}, {RECT{0, 0, 4096, 4096}}, true});
    return WindowDc(window);
  }
  static uint16_t ScreenPixel(const CeScreenImage& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
  }

 private:
  ce::gdi::WindowGeometryProvider previous_ = nullptr;
  std::vector<HDC> dcs_;
};

}  // namespace gditest
