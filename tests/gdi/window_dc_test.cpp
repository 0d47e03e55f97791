// Window DCs: drawing lands on the screen at the window's client origin, clipped
// to the rectangles the window manager reports and to the paint clip.
#include <ceemu.h>
#include <ceemu_display.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gdi/fake_geometry.h"
#include "gdi/gdi_test_util.h"

using namespace gditest;

namespace {

using WindowDcs = ScreenTest;

// Sets every pixel of a region of client coordinates through the DC and returns
// the screen pixels that turned white.
std::set<std::pair<int, int>> LitAfterPainting(HDC dc, const RECT& client) {
  for (int y = client.top; y < client.bottom; ++y)
    for (int x = client.left; x < client.right; ++x) SetPixel(dc, x, y, RGB(255, 255, 255));
  std::set<std::pair<int, int>> lit;
  CeScreenImage image = CeCaptureScreen();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[static_cast<size_t>(y) * image.width + x] == 0xFFFF) lit.insert({x, y});
  return lit;
}

std::set<std::pair<int, int>> PixelsOf(std::initializer_list<RECT> rects) {
  std::set<std::pair<int, int>> pixels;
  for (const RECT& r : rects)
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) pixels.insert({x, y});
  return pixels;
}

TEST_F(WindowDcs, AreWindowDcsOfTheirWindow) {
  HWND window = FakeHwnd(1);
  HDC dc = WindowDc(window);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), static_cast<DWORD>(OBJ_DC));
  EXPECT_EQ(ce::gdi::WindowOfDc(dc), window);
  // A window DC is given back to the window manager, never deleted.
  SetLastError(kSentinelError);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(WindowDcs, ReleaseFreesTheDcOnce) {
  HDC dc = ce::gdi::CreateWindowDC(FakeHwnd(1), nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(ce::gdi::ReleaseWindowDC(dc));
  EXPECT_FALSE(ce::gdi::ReleaseWindowDC(dc));
  EXPECT_EQ(ce::gdi::WindowOfDc(dc), nullptr);
  SetLastError(kSentinelError);
  EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A memory DC is not a window DC.
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(ce::gdi::ReleaseWindowDC(memory));
  EXPECT_EQ(ce::gdi::WindowOfDc(memory), nullptr);
  EXPECT_TRUE(DeleteDC(memory));
}

// The DC's 0,0 is the window's client origin; only the visible rectangles (in
// screen coordinates) and, when given, the paint clip (client coordinates) are
// drawn; nothing is drawn outside the screen.
TEST_F(WindowDcs, DrawAtTheClientOriginWithinTheVisibleRectangles) {
  const RECT kNoPaintClip = {INT32_MIN, 0, 0, 0};
  const struct {
    const char* what;
    POINT origin;
    std::vector<RECT> visible;
    RECT paintClip;
    std::set<std::pair<int, int>> expected;
  } cases[] = {
      {"whole client area", {10, 20}, {{10, 20, 14, 23}}, kNoPaintClip, PixelsOf({{10, 20, 14, 23}})},
      {"covered on the right", {10, 20}, {{10, 20, 12, 23}}, kNoPaintClip, PixelsOf({{10, 20, 12, 23}})},
      {"two pieces", {0, 0}, {{0, 0, 1, 4}, {3, 0, 4, 4}}, kNoPaintClip, PixelsOf({{0, 0, 1, 4}, {3, 0, 4, 4}})},
      {"overlapping pieces", {5, 5}, {{5, 5, 8, 8}, {6, 6, 9, 9}}, kNoPaintClip,
       PixelsOf({{5, 5, 8, 8}, {8, 6, 9, 9}, {6, 8, 8, 9}})},
      {"paint clip", {10, 20}, {{10, 20, 14, 23}}, {1, 1, 3, 2}, PixelsOf({{11, 21, 13, 22}})},
      {"paint clip beyond the visible part", {10, 20}, {{10, 20, 12, 23}}, {1, 0, 10, 10},
       PixelsOf({{11, 20, 12, 23}})},
      {"hidden", {10, 20}, {}, kNoPaintClip, {}},
      {"partly off the screen", {-2, 318}, {{-2, 318, 2, 322}}, kNoPaintClip, PixelsOf({{0, 318, 2, 320}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetScreen();
    HWND window = FakeHwnd(2);
    FakeGeometry::Instance().Set(window, FakeWindow{c.origin, c.visible, true});
    const bool clipped = c.paintClip.left != INT32_MIN;
    HDC dc = WindowDc(window, clipped ? &c.paintClip : nullptr);
    EXPECT_EQ(LitAfterPainting(dc, RECT{-3, -3, 8, 8}), c.expected);
  }
}

// The geometry is asked for at every drawing call: a window that moved draws at
// its new place through a DC made before the move.
TEST_F(WindowDcs, FollowTheWindowWhenItMoves) {
  HWND window = FakeHwnd(3);
  FakeGeometry::Instance().Set(window, FakeWindow{{0, 0}, {{0, 0, 10, 10}}, true});
  HDC dc = WindowDc(window);
  SetPixel(dc, 1, 1, RGB(255, 255, 255));
  FakeGeometry::Instance().Set(window, FakeWindow{{100, 50}, {{100, 50, 110, 60}}, true});
  SetPixel(dc, 1, 1, RGB(255, 255, 255));
  CeScreenImage image = CeCaptureScreen();
  EXPECT_EQ(ScreenPixel(image, 1, 1), 0xFFFFu);
  EXPECT_EQ(ScreenPixel(image, 101, 51), 0xFFFFu);
  EXPECT_GE(FakeGeometry::Instance().Calls(), 2);
}

// A window the provider does not know, or no provider at all, draws nothing.
TEST_F(WindowDcs, DrawNothingWithoutGeometry) {
  HWND gone = FakeHwnd(4);
  FakeGeometry::Instance().Set(gone, FakeWindow{{0, 0}, {{0, 0, 10, 10}}, false});
  HDC dc = WindowDc(gone);
  EXPECT_EQ(SetPixel(dc, 1, 1, RGB(255, 255, 255)), CLR_INVALID);

  HWND known = FakeHwnd(5);
  FakeGeometry::Instance().Set(known, FakeWindow{{0, 0}, {{0, 0, 10, 10}}, true});
  HDC knownDc = WindowDc(known);
  ce::gdi::SetWindowGeometryProvider(nullptr);
  EXPECT_EQ(SetPixel(knownDc, 2, 2, RGB(255, 255, 255)), CLR_INVALID);
  ce::gdi::SetWindowGeometryProvider(&FakeGeometry::Provide);
  CeScreenImage image = CeCaptureScreen();
  for (uint16_t p : image.pixels) ASSERT_EQ(p, 0u);
}

}  // namespace
