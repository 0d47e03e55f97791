// Stock objects, solid brushes and FillRect, single pixels, and a DC's text
// colours and background mode.
#include <ceemu.h>
#include <gtest/gtest.h>

#include "gdi/gdi_test_util.h"
#include "gdi/surfaces.h"

using namespace gditest;

namespace {

TEST(GetStockObject, OffersBrushesPensAndFontsOfTheirType) {
  const struct {
    int index;
    DWORD type;
  } cases[] = {{WHITE_BRUSH, OBJ_BRUSH}, {LTGRAY_BRUSH, OBJ_BRUSH}, {GRAY_BRUSH, OBJ_BRUSH},
               {DKGRAY_BRUSH, OBJ_BRUSH}, {BLACK_BRUSH, OBJ_BRUSH},  {NULL_BRUSH, OBJ_BRUSH},
               {WHITE_PEN, OBJ_PEN},      {BLACK_PEN, OBJ_PEN},      {NULL_PEN, OBJ_PEN},
               {SYSTEM_FONT, OBJ_FONT},   {DEFAULT_GUI_FONT, OBJ_FONT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    HGDIOBJ object = GetStockObject(c.index);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(GetObjectType(object), c.type);
    EXPECT_EQ(GetStockObject(c.index), object);  // the same object every time
  }
}

TEST(GetStockObject, RefusesIndicesWithoutAnObject) {
  for (int index : {-1, 9, 10, 12, 14, 16, 18, 1000}) {
    SCOPED_TRACE(index);
    SetLastError(kSentinelError);
    EXPECT_EQ(GetStockObject(index), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// The stock brushes' colours, as GetObjectW describes them and as they fill.
TEST(GetStockObject, BrushColours) {
  const struct {
    int index;
    COLORREF color;
  } cases[] = {{WHITE_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
               {GRAY_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, RGB(64, 64, 64)},
               {BLACK_BRUSH, RGB(0, 0, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    LOGBRUSH description = {};
    ASSERT_EQ(GetObjectW(GetStockObject(c.index), sizeof(description), &description),
              static_cast<int>(sizeof(LOGBRUSH)));
    EXPECT_EQ(description.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(description.lbColor, c.color);
    Surface surface(Format::Dib32TopDown, 1, 1);
    surface.FillArgb(0xFF123456u);
    RECT r = {0, 0, 1, 1};
    ASSERT_NE(FillRect(surface.dc(), &r, static_cast<HBRUSH>(GetStockObject(c.index))), 0);
    EXPECT_EQ(surface.Argb(0, 0), c.color >> 16 | (c.color & 0xFF00) | (c.color & 0xFF) << 16);
  }
  LOGBRUSH hollow = {};
  ASSERT_GT(GetObjectW(GetStockObject(NULL_BRUSH), sizeof(hollow), &hollow), 0);
  EXPECT_EQ(hollow.lbStyle, static_cast<UINT>(BS_NULL));
}

// Deleting a stock object succeeds and changes nothing: it stays usable.
TEST(GetStockObject, StockObjectsOutliveDeleteObject) {
  HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
  HGDIOBJ font = GetStockObject(SYSTEM_FONT);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  EXPECT_EQ(GetStockObject(BLACK_BRUSH), brush);
}

// A new DC holds the white brush, the black pen and the system font, which
// SelectObject hands back when a program selects its own.
TEST(MemoryDc, StartsWithTheStockBrushPenAndFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  // Selected: not deletable until it is taken out again.
  SetLastError(kSentinelError);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), static_cast<HGDIOBJ>(brush));
  EXPECT_TRUE(DeleteObject(brush));
  DeleteDC(dc);
}

TEST(CreateSolidBrush, DescribesItsColour) {
  HBRUSH brush = CreateSolidBrush(0x7F102030u);  // the top byte is not a colour
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  LOGBRUSH description = {};
  EXPECT_EQ(GetObjectW(brush, 0, nullptr), static_cast<int>(sizeof(LOGBRUSH)));
  SetLastError(kSentinelError);
  EXPECT_EQ(GetObjectW(brush, 2, &description), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_EQ(GetObjectW(brush, sizeof(description), &description), static_cast<int>(sizeof(LOGBRUSH)));
  EXPECT_EQ(description.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(description.lbColor, 0x00102030u);
  EXPECT_TRUE(DeleteObject(brush));
  SetLastError(kSentinelError);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// FillRect fills left and top edges inclusive, right and bottom exclusive, and
// nothing outside the bitmap; in every format.
TEST(FillRect, FillsTheRectangleWithinTheBitmap) {
  const struct {
    const char* what;
    RECT rect;
  } rects[] = {{"inside", {1, 1, 3, 4}},       {"over the top-left", {-5, -5, 2, 1}},
               {"over the bottom-right", {3, 3, 100, 100}}, {"all of it", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
               {"empty", {2, 2, 2, 4}},         {"inverted", {3, 3, 1, 1}},
               {"outside", {5, 0, 9, 5}}};
  const struct {
    Format format;
    COLORREF fill, seen;
  } formats[] = {{Format::Rgb565, RGB(100, 150, 200), RGB(99, 150, 198)},
                 {Format::Dib32BottomUp, RGB(100, 150, 200), RGB(100, 150, 200)},
                 {Format::Mono, RGB(200, 200, 0), RGB(255, 255, 255)}};
  for (const auto& f : formats) {
    for (const auto& c : rects) {
      SCOPED_TRACE(testing::Message() << FormatName(f.format) << " " << c.what);
      Surface surface(f.format, 5, 5);
      HBRUSH brush = CreateSolidBrush(f.fill);
      SetLastError(kSentinelError);
      EXPECT_NE(FillRect(surface.dc(), &c.rect, brush), 0);
      EXPECT_EQ(GetLastError(), kSentinelError);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
          const bool inside = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
          ASSERT_EQ(surface.Pixel(x, y), inside ? f.seen : RGB(0, 0, 0)) << "at " << x << "," << y;
        }
      DeleteObject(brush);
    }
  }
}

// A colour fill of a 32-bit bitmap writes 0 into the fourth byte, which BI_RGB
// does not use; the hollow brush draws nothing.
TEST(FillRect, FourthByteAndTheHollowBrush) {
  Surface surface(Format::Dib32TopDown, 2, 1);
  surface.FillArgb(0xFF000000u);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT r = {0, 0, 1, 1};
  ASSERT_NE(FillRect(surface.dc(), &r, brush), 0);
  EXPECT_EQ(surface.Argb(0, 0), 0x00010203u);
  RECT all = {0, 0, 2, 1};
  ASSERT_NE(FillRect(surface.dc(), &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
  EXPECT_EQ(surface.Argb(0, 0), 0x00010203u);
  EXPECT_EQ(surface.Argb(1, 0), 0xFF000000u);
  DeleteObject(brush);
}

TEST(FillRect, RefusesBadHandlesAndANullRectangle) {
  Surface surface(Format::Rgb565, 2, 2);
  HBRUSH stale = CreateSolidBrush(0);
  DeleteObject(stale);
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  RECT r = {0, 0, 2, 2};
  const struct {
    const char* what;
    HDC dc;
    HBRUSH brush;
    const RECT* rect;
    DWORD error;
  } cases[] = {
      {"stale brush", surface.dc(), stale, &r, ERROR_INVALID_HANDLE},
      {"bitmap as brush", surface.dc(), reinterpret_cast<HBRUSH>(surface.bitmap()), &r, ERROR_INVALID_HANDLE},
      {"null DC", nullptr, brush, &r, ERROR_INVALID_HANDLE},
      {"null rectangle", surface.dc(), brush, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(kSentinelError);
    EXPECT_EQ(FillRect(c.dc, c.rect, c.brush), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(surface.Pixel(0, 0), RGB(0, 0, 0));
  DeleteObject(brush);
}

// SetPixel answers the colour the bitmap holds afterwards; outside the bitmap
// both calls answer CLR_INVALID and nothing is written.
TEST(Pixels, SetPixelAnswersTheStoredColour) {
  const struct {
    Format format;
    COLORREF set, stored;
  } cases[] = {{Format::Rgb565, RGB(100, 150, 200), RGB(99, 150, 198)},
               {Format::Rgb565, RGB(255, 255, 255), RGB(255, 255, 255)},
               {Format::Dib32TopDown, RGB(1, 2, 3), RGB(1, 2, 3)},
               {Format::Mono, RGB(128, 128, 127), RGB(255, 255, 255)},
               {Format::Mono, RGB(127, 128, 127), RGB(0, 0, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatName(c.format) << " 0x" << std::hex << c.set);
    Surface surface(c.format, 3, 3);
    EXPECT_EQ(SetPixel(surface.dc(), 1, 2, c.set), c.stored);
    EXPECT_EQ(GetPixel(surface.dc(), 1, 2), c.stored);
    EXPECT_EQ(GetPixel(surface.dc(), 2, 1), RGB(0, 0, 0));
  }
}

TEST(Pixels, OutsideTheBitmapIsClipped) {
  Surface surface(Format::Dib32TopDown, 3, 3);
  const POINT outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {INT32_MIN, INT32_MAX}};
  for (const POINT& p : outside) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(SetPixel(surface.dc(), p.x, p.y, RGB(255, 255, 255)), CLR_INVALID);
    EXPECT_EQ(GetPixel(surface.dc(), p.x, p.y), CLR_INVALID);
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(surface.Argb(x, y), 0u);
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  SetLastError(kSentinelError);
  EXPECT_EQ(SetPixel(stale, 0, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(kSentinelError);
  EXPECT_EQ(GetPixel(stale, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Text colours and background mode start as black, white and OPAQUE; every setter
// answers the value it replaced.
TEST(TextState, SettersAnswerThePreviousValue) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
  EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkColor(dc, RGB(0, 0, 0)), RGB(7, 8, 9));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  // A mode that does not exist is refused and changes nothing.
  for (int mode : {0, 3, -1}) {
    SCOPED_TRACE(mode);
    SetLastError(kSentinelError);
    EXPECT_EQ(SetBkMode(dc, mode), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
  }
  // Each DC keeps its own.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetTextColor(other), RGB(0, 0, 0));
  DeleteDC(other);
  DeleteDC(dc);
}

TEST(TextState, RefusesHandlesThatAreNotLiveDcs) {
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  HBRUSH brush = CreateSolidBrush(0);
  for (HDC dc : {static_cast<HDC>(nullptr), stale, reinterpret_cast<HDC>(brush)}) {
    SetLastError(kSentinelError);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_EQ(GetTextColor(dc), CLR_INVALID);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_EQ(GetBkMode(dc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  DeleteObject(brush);
}

}  // namespace
