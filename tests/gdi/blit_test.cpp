// BitBlt with SRCCOPY: every pair of formats, clipping on both sides, copies that
// overlap within one bitmap, row order, and copies to and from the screen.
#include <ceemu.h>
#include <ceemu_display.h>
#include <gtest/gtest.h>

#include <vector>

#include "gdi/fake_geometry.h"
#include "gdi/gdi_test_util.h"
#include "gdi/surfaces.h"

using namespace gditest;

namespace {

constexpr COLORREF kMarker = RGB(0, 255, 255);

// Colour formats: a pixel set with SetPixel comes out of the other format as the
// conversions say (5-6-5 values rounded to nearest, expanded by replication).
TEST(BitBlt, ConvertsBetweenColourFormats) {
  const struct {
    Format from, to;
    COLORREF set, expected;
  } cases[] = {
      {Format::Dib32TopDown, Format::Rgb565, RGB(100, 150, 200), RGB(99, 150, 198)},
      {Format::Dib32TopDown, Format::Rgb565, RGB(255, 255, 255), RGB(255, 255, 255)},
      {Format::Dib32TopDown, Format::Rgb565, RGB(4, 2, 4), RGB(0, 0, 0)},
      {Format::Dib32TopDown, Format::Rgb565, RGB(5, 3, 5), RGB(8, 4, 8)},
      {Format::Rgb565, Format::Dib32BottomUp, RGB(100, 150, 200), RGB(99, 150, 198)},
      {Format::Rgb565, Format::Dib32TopDown, RGB(255, 0, 0), RGB(255, 0, 0)},
      {Format::Rgb565, Format::Rgb565, RGB(8, 4, 8), RGB(8, 4, 8)},
      {Format::Dib32BottomUp, Format::Dib32TopDown, RGB(1, 2, 3), RGB(1, 2, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatName(c.from) << " to " << FormatName(c.to) << " colour 0x"
                                    << std::hex << c.set);
    Surface from(c.from, 3, 2);
    Surface to(c.to, 3, 2);
    ASSERT_TRUE(from.ok() && to.ok());
    SetPixel(from.dc(), 2, 1, c.set);
    ASSERT_TRUE(BitBlt(to.dc(), 0, 0, 3, 2, from.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(to.Pixel(2, 1), c.expected);
    EXPECT_EQ(to.Pixel(0, 0), RGB(0, 0, 0));
  }
}

// 32 to 32 bits copies all four bytes; 5-6-5 to 32 bits gives 0 in the fourth.
TEST(BitBlt, FourthByteOf32BitPixels) {
  Surface from(Format::Dib32TopDown, 2, 1);
  Surface to(Format::Dib32BottomUp, 2, 1);
  from.SetArgb(0, 0, 0x80112233u);
  from.SetArgb(1, 0, 0x00FFFFFFu);
  ASSERT_TRUE(BitBlt(to.dc(), 0, 0, 2, 1, from.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(to.Argb(0, 0), 0x80112233u);
  EXPECT_EQ(to.Argb(1, 0), 0x00FFFFFFu);

  Surface deep(Format::Rgb565, 1, 1);
  SetPixel(deep.dc(), 0, 0, RGB(255, 0, 255));
  to.FillArgb(0xFF000000u);
  ASSERT_TRUE(BitBlt(to.dc(), 0, 0, 1, 1, deep.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(to.Argb(0, 0), 0x00FF00FFu);
}

// Monochrome to colour: 0 bits take the destination's text colour, 1 bits its
// background colour.
TEST(BitBlt, MonochromeSourceTakesTheDestinationsColours) {
  for (Format to : {Format::Rgb565, Format::Dib32TopDown}) {
    SCOPED_TRACE(FormatName(to));
    Surface mono(Format::Mono, 2, 1);
    SetPixel(mono.dc(), 1, 0, RGB(255, 255, 255));
    Surface colour(to, 2, 1);
    ASSERT_TRUE(BitBlt(colour.dc(), 0, 0, 2, 1, mono.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(colour.Pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(colour.Pixel(1, 0), RGB(255, 255, 255));

    SetTextColor(colour.dc(), RGB(255, 0, 0));
    SetBkColor(colour.dc(), RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(colour.dc(), 0, 0, 2, 1, mono.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(colour.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(colour.Pixel(1, 0), RGB(0, 0, 255));
  }
}

// Colour to monochrome: pixels of the source DC's background colour become
// white, every other pixel black (light grey included).
TEST(BitBlt, ColourToMonochromeKeysOnTheSourceBackground) {
  for (Format from : {Format::Rgb565, Format::Dib32BottomUp}) {
    SCOPED_TRACE(FormatName(from));
    Surface colour(from, 4, 1);
    SetPixel(colour.dc(), 0, 0, RGB(255, 255, 255));
    SetPixel(colour.dc(), 1, 0, RGB(250, 250, 250));
    SetPixel(colour.dc(), 2, 0, RGB(255, 0, 0));
    Surface mono(Format::Mono, 4, 1);
    ASSERT_TRUE(BitBlt(mono.dc(), 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(mono.Pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(mono.Pixel(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(mono.Pixel(2, 0), RGB(0, 0, 0));
    EXPECT_EQ(mono.Pixel(3, 0), RGB(0, 0, 0));

    SetBkColor(colour.dc(), RGB(255, 0, 0));
    ASSERT_TRUE(BitBlt(mono.dc(), 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(mono.Pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(mono.Pixel(2, 0), RGB(255, 255, 255));
  }
}

TEST(BitBlt, MonochromeToMonochromeCopiesBits) {
  Surface from(Format::Mono, 11, 2);
  Surface to(Format::Mono, 11, 2);
  const int lit[][2] = {{0, 0}, {7, 0}, {8, 0}, {10, 1}, {3, 1}};
  for (const auto& p : lit) SetPixel(from.dc(), p[0], p[1], RGB(255, 255, 255));
  ASSERT_TRUE(BitBlt(to.dc(), 0, 0, 11, 2, from.dc(), 0, 0, SRCCOPY));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 11; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(to.Pixel(x, y), from.Pixel(x, y));
    }
  EXPECT_EQ(to.Pixel(8, 0), RGB(255, 255, 255));
  EXPECT_EQ(to.Pixel(9, 0), RGB(0, 0, 0));
}

// Picture rows are copied as pictures: the top row of a bottom-up DIB (its last
// memory row) lands in the top row of a top-down one, and back.
TEST(BitBlt, HonoursEachBitmapsRowOrder) {
  Surface bottomUp(Format::Dib32BottomUp, 2, 3);
  Surface topDown(Format::Dib32TopDown, 2, 3);
  bottomUp.SetArgb(0, 0, 0x00AA0000u);  // top row
  bottomUp.SetArgb(1, 2, 0x000000BBu);  // bottom row
  ASSERT_TRUE(BitBlt(topDown.dc(), 0, 0, 2, 3, bottomUp.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(topDown.Argb(0, 0), 0x00AA0000u);
  EXPECT_EQ(topDown.Argb(1, 2), 0x000000BBu);
  EXPECT_EQ(topDown.Argb(1, 0), 0u);

  Surface back(Format::Dib32BottomUp, 2, 3);
  ASSERT_TRUE(BitBlt(back.dc(), 0, 0, 2, 3, topDown.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(back.Argb(0, 0), 0x00AA0000u);
  EXPECT_EQ(back.Argb(1, 2), 0x000000BBu);
}

// Clipping: a destination pixel changes only when it lies in the destination and
// its source pixel lies in the source; all others keep the marker.
TEST(BitBlt, ClipsToTheDestinationAndTheSource) {
  constexpr int kDest = 5;
  constexpr int kSrc = 3;
  const struct {
    const char* what;
    int x, y, w, h, srcX, srcY;
  } cases[] = {
      {"inside", 1, 1, 3, 3, 0, 0},
      {"over the top-left corner", -1, -2, 3, 3, 0, 0},
      {"over the bottom-right corner", 3, 4, 3, 3, 0, 0},
      {"source partly left of and above the source", 1, 1, 3, 3, -1, -2},
      {"source partly past the source", 0, 0, 4, 4, 1, 2},
      {"wholly outside the destination", 6, 0, 3, 3, 0, 0},
      {"wholly outside the source", 0, 0, 3, 3, 3, 0},
      {"zero width", 0, 0, 0, 3, 0, 0},
      {"negative height", 0, 0, 3, -3, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface from(Format::Dib32TopDown, kSrc, kSrc);
    for (int y = 0; y < kSrc; ++y)
      for (int x = 0; x < kSrc; ++x) from.SetArgb(x, y, 0x00010000u * (1 + x) + 0x00000100u * (1 + y));
    Surface to(Format::Dib32TopDown, kDest, kDest);
    to.FillArgb(0x00ABCDEFu);
    EXPECT_TRUE(BitBlt(to.dc(), c.x, c.y, c.w, c.h, from.dc(), c.srcX, c.srcY, SRCCOPY));
    for (int y = 0; y < kDest; ++y)
      for (int x = 0; x < kDest; ++x) {
        const int u = x - c.x, v = y - c.y;  // offset inside the blit
        const int sx = c.srcX + u, sy = c.srcY + v;
        const bool copied = u >= 0 && v >= 0 && u < c.w && v < c.h && sx >= 0 && sy >= 0 && sx < kSrc && sy < kSrc;
        const uint32_t expected = copied ? 0x00010000u * (1 + sx) + 0x00000100u * (1 + sy) : 0x00ABCDEFu;
        ASSERT_EQ(to.Argb(x, y), expected) << "at " << x << "," << y;
      }
  }
}

// A copy within one bitmap whose source and destination overlap gives what a
// copy through a separate buffer gives, in every direction.
TEST(BitBlt, OverlappingCopiesWithinOneBitmap) {
  const struct {
    const char* what;
    int dx, dy;
  } cases[] = {{"right", 2, 0}, {"left", -2, 0}, {"down", 0, 1}, {"up", 0, -1}, {"down-right", 1, 1},
               {"up-left", -1, -1}};
  for (Format format : {Format::Rgb565, Format::Dib32BottomUp, Format::Mono}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << FormatName(format) << " " << c.what);
      constexpr int kW = 9, kH = 5;
      Surface bitmap(format, kW, kH);
      Surface reference(format, kW, kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const COLORREF colour = format == Format::Mono ? ((x * 3 + y) % 2 ? RGB(255, 255, 255) : 0)
                                                         : RGB(x * 24, y * 48, (x + y) * 8);
          SetPixel(bitmap.dc(), x, y, colour);
        }
      ASSERT_TRUE(BitBlt(reference.dc(), 0, 0, kW, kH, bitmap.dc(), 0, 0, SRCCOPY));
      // Copy the block at (2, 1) of 5 x 3 by (dx, dy) within the bitmap.
      ASSERT_TRUE(BitBlt(bitmap.dc(), 2 + c.dx, 1 + c.dy, 5, 3, bitmap.dc(), 2, 1, SRCCOPY));
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int u = x - (2 + c.dx), v = y - (1 + c.dy);
          const bool inBlock = u >= 0 && v >= 0 && u < 5 && v < 3;
          const COLORREF expected = inBlock ? reference.Pixel(2 + u, 1 + v) : reference.Pixel(x, y);
          ASSERT_EQ(bitmap.Pixel(x, y), expected) << "at " << x << "," << y;
        }
    }
  }
}

TEST(BitBlt, RefusesOtherRasterOperationsAndBadHandles) {
  Surface a(Format::Rgb565, 2, 2);
  Surface b(Format::Rgb565, 2, 2);
  for (DWORD rop : {0u, 0x00F00021u /* PATCOPY */, 0x00000042u /* BLACKNESS */, 0x00EE0086u /* SRCPAINT */}) {
    SCOPED_TRACE(rop);
    SetLastError(kSentinelError);
    EXPECT_FALSE(BitBlt(a.dc(), 0, 0, 2, 2, b.dc(), 0, 0, rop));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  const struct {
    const char* what;
    HDC dest, src;
  } handles[] = {{"null source", a.dc(), nullptr},
                 {"null destination", nullptr, b.dc()},
                 {"stale source", a.dc(), stale},
                 {"bitmap as destination", reinterpret_cast<HDC>(a.bitmap()), b.dc()}};
  for (const auto& c : handles) {
    SCOPED_TRACE(c.what);
    SetLastError(kSentinelError);
    EXPECT_FALSE(BitBlt(c.dest, 0, 0, 2, 2, c.src, 0, 0, SRCCOPY));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

// A DC that still holds its first 1 x 1 bitmap has nothing to draw on: a blit
// into it changes nothing, not even the bitmap that every such DC shares.
TEST(BitBlt, ADcWithItsFirstBitmapIsNotDrawnOn) {
  HDC fresh = CreateCompatibleDC(nullptr);
  HDC other = CreateCompatibleDC(nullptr);
  Surface white(Format::Rgb565, 1, 1);
  white.Fill(RGB(255, 255, 255));
  EXPECT_TRUE(BitBlt(fresh, 0, 0, 1, 1, white.dc(), 0, 0, SRCCOPY));
  Surface probe(Format::Rgb565, 1, 1);
  probe.Fill(kMarker);
  EXPECT_TRUE(BitBlt(probe.dc(), 0, 0, 1, 1, other, 0, 0, SRCCOPY));
  EXPECT_EQ(probe.Pixel(0, 0), RGB(0, 0, 0));  // still the black of a new bitmap
  DeleteDC(fresh);
  DeleteDC(other);
}

using ScreenBlit = ScreenTest;

// Through a window DC a blit lands at the window's client origin and only in its
// visible rectangles; a blit from a window DC reads the screen there.
TEST_F(ScreenBlit, ToAndFromAWindow) {
  HWND window = FakeHwnd(10);
  FakeGeometry::Instance().Set(window, FakeWindow{{20, 30}, {{20, 30, 24, 32}, {26, 30, 28, 32}}, true});
  HDC windowDc = WindowDc(window);
  Surface red(Format::Dib32BottomUp, 8, 2);
  red.FillArgb(0x00FF0000u);
  ASSERT_TRUE(BitBlt(windowDc, 0, 0, 8, 2, red.dc(), 0, 0, SRCCOPY));
  CeScreenImage image = CeCaptureScreen();
  for (int y = 28; y < 34; ++y)
    for (int x = 18; x < 30; ++x) {
      const bool visible = y >= 30 && y < 32 && ((x >= 20 && x < 24) || (x >= 26 && x < 28));
      ASSERT_EQ(ScreenPixel(image, x, y), visible ? 0xF800u : 0u) << "at " << x << "," << y;
    }

  Surface back(Format::Rgb565, 8, 2);
  back.Fill(kMarker);
  ASSERT_TRUE(BitBlt(back.dc(), 0, 0, 8, 2, windowDc, 0, 0, SRCCOPY));
  // Visible client columns are 0-3 and 6-7; the covered ones are not read.
  for (int x = 0; x < 8; ++x) {
    SCOPED_TRACE(x);
    const bool covered = x == 4 || x == 5;
    EXPECT_EQ(back.Pixel(x, 0), covered ? kMarker : RGB(255, 0, 0));
    EXPECT_EQ(back.Pixel(x, 1), covered ? kMarker : RGB(255, 0, 0));
  }
}

// A blit from the screen to the screen through two windows moves pixels as a
// copy through a buffer would.
TEST_F(ScreenBlit, ScreenToScreen) {
  HDC screen = FullScreenDc();
  SetPixel(screen, 0, 0, RGB(255, 255, 255));
  SetPixel(screen, 1, 0, RGB(255, 0, 0));
  ASSERT_TRUE(BitBlt(screen, 1, 0, 2, 1, screen, 0, 0, SRCCOPY));
  CeScreenImage image = CeCaptureScreen();
  EXPECT_EQ(ScreenPixel(image, 0, 0), 0xFFFFu);
  EXPECT_EQ(ScreenPixel(image, 1, 0), 0xFFFFu);
  EXPECT_EQ(ScreenPixel(image, 2, 0), 0xF800u);
}

}  // namespace
