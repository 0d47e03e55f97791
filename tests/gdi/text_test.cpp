// Text: fonts and their metrics, DrawTextW's lines, wrapping, alignment, clipping
// and colours, measuring, and what happens when no font can be found.
#include <ceemu.h>
#include <ceemu_display.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gdi/fake_geometry.h"
#include "gdi/gdi_test_util.h"
#include "gdi/surfaces.h"

using namespace gditest;

namespace {

constexpr int kW = 240;
constexpr int kH = 120;

struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;  // half-open
  int lit = 0;
  bool Empty() const { return lit == 0; }
};

// A black 32-bit picture that text is drawn on in white, transparently.
class TextCanvas {
 public:
  TextCanvas() : surface_(Format::Dib32TopDown, kW, kH) {
    SetTextColor(dc(), RGB(255, 255, 255));
    SetBkMode(dc(), TRANSPARENT);
  }
  HDC dc() const { return surface_.dc(); }
  Surface& surface() { return surface_; }

  // Where pixels are lit (not black) within the rectangle.
  Box Lit(RECT within = {0, 0, kW, kH}) const {
    Box box;
    for (int y = within.top; y < within.bottom; ++y)
      for (int x = within.left; x < within.right; ++x)
        if ((surface_.Argb(x, y) & 0x00FFFFFFu) != 0) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
          ++box.lit;
        }
    return box;
  }
  // The rows that hold lit pixels, as runs [first, last].
  std::vector<std::pair<int, int>> LitRowRuns() const {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < kH; ++y) {
      const bool lit = !Lit(RECT{0, y, kW, y + 1}).Empty();
      if (!lit) continue;
      if (!runs.empty() && runs.back().second == y - 1)
        runs.back().second = y;
      else
        runs.push_back({y, y});
    }
    return runs;
  }
  void Clear() { surface_.FillArgb(0); }

 private:
  Surface surface_;
};

LONG LineHeight(HDC dc) {
  TEXTMETRICW tm = {};
  EXPECT_TRUE(GetTextMetricsW(dc, &tm));
  return tm.tmHeight;
}

HFONT MakeFont(LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW font = {};
  font.lfHeight = height;
  font.lfWeight = weight;
  return CreateFontIndirectW(&font);
}

constexpr const char16_t* kSentence = u"The quick brown fox jumps over the lazy dog and keeps running far away";

// The stock fonts suit a 240-pixel-wide screen: lines of 11 to 16 pixels.
TEST(Fonts, StockFontsAreSmallScreenSizes) {
  for (int index : {SYSTEM_FONT, DEFAULT_GUI_FONT}) {
    SCOPED_TRACE(index);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(index));
    TEXTMETRICW tm = {};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_GE(tm.tmHeight, 11);
    EXPECT_LE(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    LOGFONTW described = {};
    ASSERT_EQ(GetObjectW(GetStockObject(index), sizeof(described), &described), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_LT(described.lfHeight, 0);
    DeleteDC(dc);
  }
}

// A positive lfHeight is the cell height (what tmHeight answers); a negative one
// the character height, which the cell exceeds by the internal leading.
TEST(Fonts, HeightInPixels) {
  const struct {
    LONG lfHeight;
    LONG cell;  // 0: character height, checked through the leading
  } cases[] = {{12, 12}, {16, 16}, {20, 20}, {33, 33}, {-10, 0}, {-16, 0}, {-24, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lfHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont(c.lfHeight);
    ASSERT_NE(font, nullptr);
    SelectObject(dc, font);
    TEXTMETRICW tm = {};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    if (c.cell != 0)
      EXPECT_EQ(tm.tmHeight, c.cell);
    else
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.lfHeight);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    DeleteDC(dc);
    DeleteObject(font);
  }
}

TEST(Fonts, BoldIsWiderAndTallerFontsAreTaller) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT regular = MakeFont(-14);
  HFONT bold = MakeFont(-14, FW_BOLD);
  HFONT large = MakeFont(-28);
  SIZE r = {}, b = {}, l = {};
  SelectObject(dc, regular);
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Wide words", 10, &r));
  SelectObject(dc, bold);
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Wide words", 10, &b));
  TEXTMETRICW tm = {};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  SelectObject(dc, large);
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Wide words", 10, &l));
  EXPECT_GT(b.cx, r.cx);
  EXPECT_EQ(b.cy, r.cy);
  EXPECT_GT(l.cx, r.cx * 3 / 2);
  EXPECT_GT(l.cy, r.cy * 3 / 2);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  for (HFONT f : {regular, bold, large}) EXPECT_TRUE(DeleteObject(f));
  DeleteDC(dc);
}

TEST(Fonts, CreateFontIndirectRefusesNoDescriptionAndKeepsWhatItWasGiven) {
  SetLastError(kSentinelError);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  LOGFONTW asked = {};
  asked.lfHeight = -17;
  asked.lfWeight = FW_BOLD;
  asked.lfItalic = 1;
  HFONT font = CreateFontIndirectW(&asked);
  LOGFONTW described = {};
  ASSERT_EQ(GetObjectW(font, sizeof(described), &described), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(described.lfHeight, -17);
  EXPECT_EQ(described.lfWeight, FW_BOLD);
  EXPECT_EQ(described.lfItalic, 1);
  EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  EXPECT_TRUE(DeleteObject(font));
}

// The extent of a string is the sum of its characters' and grows with it; an
// empty one is as high as a line and 0 wide.
TEST(GetTextExtentPoint32W, MeasuresOneLine) {
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE one = {}, two = {}, none = {};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Hello", 5, &one));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"HelloHello", 10, &two));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"", 0, &none));
  EXPECT_GT(one.cx, 10);
  EXPECT_NEAR(two.cx, 2 * one.cx, 1);
  EXPECT_EQ(one.cy, LineHeight(dc));
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, one.cy);
  SetLastError(kSentinelError);
  EXPECT_FALSE(GetTextExtentPoint32W(dc, u"x", -1, &one));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(kSentinelError);
  EXPECT_FALSE(GetTextExtentPoint32W(dc, u"x", 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DeleteDC(dc);
  SetLastError(kSentinelError);
  EXPECT_FALSE(GetTextExtentPoint32W(dc, u"x", 1, &one));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  TEXTMETRICW tm;
  SetLastError(kSentinelError);
  EXPECT_FALSE(GetTextMetricsW(dc, &tm));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A line drawn in white on black lights pixels only inside its rectangle, and
// some of them; with DT_NOCLIP it may spill out of it.
TEST(DrawTextW, DrawsInsideTheRectangleOnly) {
  TextCanvas canvas;
  RECT rect = {20, 30, 90, 45};
  const int height = DrawTextW(canvas.dc(), kSentence, -1, &rect, DT_SINGLELINE);
  EXPECT_EQ(height, LineHeight(canvas.dc()));
  Box all = canvas.Lit();
  ASSERT_FALSE(all.Empty());
  EXPECT_GE(all.left, rect.left);
  EXPECT_GE(all.top, rect.top);
  EXPECT_LE(all.right, rect.right);
  EXPECT_LE(all.bottom, rect.bottom);
  EXPECT_GT(all.right, rect.right - 5);  // the sentence runs up to the edge

  canvas.Clear();
  EXPECT_EQ(DrawTextW(canvas.dc(), kSentence, -1, &rect, DT_SINGLELINE | DT_NOCLIP), height);
  EXPECT_GT(canvas.Lit().right, rect.right + 20);
}

// Full coverage shows the text colour exactly; OPAQUE fills each line's box with
// the background colour first, TRANSPARENT leaves the background.
TEST(DrawTextW, ColoursAndBackgroundMode) {
  TextCanvas canvas;
  HFONT large = MakeFont(-40);  // stems wide enough to cover whole pixels
  SelectObject(canvas.dc(), large);
  SetTextColor(canvas.dc(), RGB(255, 0, 0));
  RECT rect = {0, 0, kW, kH};
  ASSERT_GT(DrawTextW(canvas.dc(), u"IIII", -1, &rect, 0), 0);
  int red = 0, other = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = canvas.surface().Argb(x, y) & 0x00FFFFFFu;
      if (p == 0x00FF0000u)
        ++red;
      else if (p != 0 && (p & 0x0000FFFFu) != 0)
        ++other;  // a partly covered pixel has green or blue: it must not
    }
  EXPECT_GT(red, 8);
  EXPECT_EQ(other, 0);

  canvas.surface().FillArgb(0x00000000u);
  SetBkMode(canvas.dc(), OPAQUE);
  SetBkColor(canvas.dc(), RGB(0, 0, 255));
  SIZE extent = {};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"IIII", 4, &extent));
  RECT at = {10, 10, kW, kH};
  ASSERT_GT(DrawTextW(canvas.dc(), u"IIII", -1, &at, 0), 0);
  // The box from (10, 10), as wide as the text and as high as a line, is filled.
  EXPECT_EQ(canvas.surface().Argb(10, 10) & 0x00FFFFFFu, 0x000000FFu);
  EXPECT_EQ(canvas.surface().Argb(10 + extent.cx - 1, 10 + extent.cy - 1) & 0x00FFFFFFu, 0x000000FFu);
  EXPECT_EQ(canvas.surface().Argb(10 + extent.cx, 10), 0u);
  EXPECT_EQ(canvas.surface().Argb(10, 10 + extent.cy), 0u);
  EXPECT_EQ(canvas.surface().Argb(9, 10), 0u);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(large);
}

// Lines break at "\n", "\r\n" (once) and "\r"; each line lies a line height
// below the one before, and the answer is the height of all the lines.
TEST(DrawTextW, LineBreaks) {
  const struct {
    const char16_t* text;
    int lines;
  } cases[] = {{u"One", 1},           {u"One\nTwo", 2},      {u"One\r\nTwo", 2}, {u"One\rTwo", 2},
               {u"One\n\nThree", 3},  {u"One\r\n\r\nThree", 3}, {u"One\n", 1},  {u"\nTwo", 2},
               {u"A\nB\nC\nD", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CeUtf16ToUtf8(c.text));
    TextCanvas canvas;
    const LONG line = LineHeight(canvas.dc());
    RECT rect = {5, 5, kW, kH};
    EXPECT_EQ(DrawTextW(canvas.dc(), c.text, -1, &rect, 0), c.lines * line);
    // Every run of lit rows lies within one line's band.
    for (const auto& run : canvas.LitRowRuns()) {
      const int band = (run.first - 5) / line;
      EXPECT_LT(band, c.lines);
      EXPECT_LE(run.second, 5 + (band + 1) * line - 1);
    }
  }
}

TEST(DrawTextW, ASecondLineIsDrawnOneLineLower) {
  TextCanvas canvas;
  const LONG line = LineHeight(canvas.dc());
  RECT rect = {0, 0, kW, kH};
  DrawTextW(canvas.dc(), u"Hello", -1, &rect, 0);
  const Box first = canvas.Lit();
  canvas.Clear();
  DrawTextW(canvas.dc(), u"\nHello", -1, &rect, 0);
  const Box second = canvas.Lit();
  ASSERT_FALSE(first.Empty());
  EXPECT_EQ(second.top, first.top + line);
  EXPECT_EQ(second.bottom, first.bottom + line);
  EXPECT_EQ(second.left, first.left);
  EXPECT_EQ(second.lit, first.lit);
}

// DT_WORDBREAK wraps a sentence into several lines, none passing the right edge;
// DT_CALCRECT answers the same height and a width within the rectangle.
TEST(DrawTextW, WordBreakWrapsWithinTheWidth) {
  for (int width : {60, 100, 150}) {
    SCOPED_TRACE(width);
    TextCanvas canvas;
    const LONG line = LineHeight(canvas.dc());
    RECT rect = {10, 0, 10 + width, kH};
    const int height = DrawTextW(canvas.dc(), kSentence, -1, &rect, DT_WORDBREAK | DT_NOCLIP);
    EXPECT_GE(height, 3 * line);
    EXPECT_EQ(height % line, 0);
    // Anti-aliasing may put a glyph's edge one pixel beyond its advance.
    const Box lit = canvas.Lit();
    EXPECT_GE(lit.left, 10 - 1);
    EXPECT_LE(lit.right, 10 + width + 1);
    // Every line holds ink, and no ink lies below the last line.
    std::set<int> bands;
    for (int y = 0; y < kH; ++y)
      if (!canvas.Lit(RECT{0, y, kW, y + 1}).Empty()) bands.insert(y / line);
    EXPECT_EQ(static_cast<int>(bands.size()), height / line);
    EXPECT_LT(*bands.rbegin(), height / line);

    RECT measured = {10, 0, 10 + width, 0};
    EXPECT_EQ(DrawTextW(canvas.dc(), kSentence, -1, &measured, DT_WORDBREAK | DT_CALCRECT), height);
    EXPECT_EQ(measured.bottom - measured.top, height);
    EXPECT_LE(measured.right - measured.left, width);
    EXPECT_GT(measured.right - measured.left, width / 2);
  }
}

// Wrapping happens between words: each wrapped line is a whole number of words,
// and putting the next word on it would pass the edge.
TEST(DrawTextW, WordBreakBreaksBeforeTheWordThatDoesNotFit) {
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE gamma = {}, two = {}, three = {};
  GetTextExtentPoint32W(dc, u"gamma", 5, &gamma);  // the widest of the three words
  GetTextExtentPoint32W(dc, u"alpha beta", 10, &two);
  GetTextExtentPoint32W(dc, u"alpha beta gamma", 16, &three);
  const LONG line = LineHeight(dc);
  const struct {
    LONG width;
    int lines;
  } cases[] = {{three.cx, 1}, {three.cx - 1, 2}, {two.cx, 2}, {two.cx - 1, 3}, {gamma.cx, 3},
               {gamma.cx - 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    RECT rect = {0, 0, c.width, 0};
    EXPECT_EQ(DrawTextW(dc, u"alpha beta gamma", -1, &rect, DT_WORDBREAK | DT_CALCRECT), c.lines * line);
    EXPECT_LE(rect.right, c.width);
  }
  DeleteDC(dc);
}

// A word too long for a line by itself is broken where it must be: every line
// stays within the width.
TEST(DrawTextW, AWordLongerThanTheLineIsBroken) {
  TextCanvas canvas;
  const LONG line = LineHeight(canvas.dc());
  RECT rect = {0, 0, 40, kH};
  const int height =
      DrawTextW(canvas.dc(), u"Supercalifragilisticexpialidocious", -1, &rect, DT_WORDBREAK | DT_NOCLIP);
  EXPECT_GE(height, 3 * line);
  EXPECT_LE(canvas.Lit().right, 40);
  // Zero width still ends: one character a line.
  RECT none = {0, 0, 0, 0};
  EXPECT_EQ(DrawTextW(canvas.dc(), u"abc", -1, &none, DT_WORDBREAK | DT_CALCRECT), 3 * line);
}

// DT_CALCRECT draws nothing and reports the text's size: a single line as wide
// as its extent and one line high.
TEST(DrawTextW, CalcRectMeasuresWithoutDrawing) {
  TextCanvas canvas;
  SIZE extent = {};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"Hello world", 11, &extent));
  RECT rect = {7, 9, 8, 10};
  const int height = DrawTextW(canvas.dc(), u"Hello world", -1, &rect, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(height, extent.cy);
  EXPECT_EQ(rect.left, 7);
  EXPECT_EQ(rect.top, 9);
  EXPECT_EQ(rect.right - rect.left, extent.cx);
  EXPECT_EQ(rect.bottom - rect.top, extent.cy);
  EXPECT_TRUE(canvas.Lit().Empty());

  RECT lines = {0, 0, kW, 0};
  EXPECT_EQ(DrawTextW(canvas.dc(), u"ab\nHello world\nc", -1, &lines, DT_CALCRECT), 3 * extent.cy);
  EXPECT_EQ(lines.right, extent.cx);  // the widest line
  EXPECT_TRUE(canvas.Lit().Empty());
}

// DT_CENTER and DT_RIGHT place each line within the rectangle; DT_VCENTER and
// DT_BOTTOM place a single line, and the answer is then where it ends.
TEST(DrawTextW, Alignment) {
  TextCanvas canvas;
  const LONG line = LineHeight(canvas.dc());
  SIZE extent = {};
  GetTextExtentPoint32W(canvas.dc(), u"Middle", 6, &extent);
  RECT rect = {20, 10, 220, 110};

  const int left = DrawTextW(canvas.dc(), u"Middle", -1, &rect, DT_SINGLELINE);
  const Box atLeft = canvas.Lit();
  canvas.Clear();
  DrawTextW(canvas.dc(), u"Middle", -1, &rect, DT_SINGLELINE | DT_CENTER);
  const Box centred = canvas.Lit();
  canvas.Clear();
  DrawTextW(canvas.dc(), u"Middle", -1, &rect, DT_SINGLELINE | DT_RIGHT);
  const Box atRight = canvas.Lit();
  canvas.Clear();
  EXPECT_EQ(left, line);
  EXPECT_EQ(centred.left - atLeft.left, (200 - extent.cx) / 2);
  EXPECT_EQ(atRight.left - atLeft.left, 200 - extent.cx);

  const int vcentre = DrawTextW(canvas.dc(), u"Middle", -1, &rect, DT_SINGLELINE | DT_VCENTER);
  const Box middle = canvas.Lit();
  canvas.Clear();
  const int bottom = DrawTextW(canvas.dc(), u"Middle", -1, &rect, DT_SINGLELINE | DT_BOTTOM);
  const Box low = canvas.Lit();
  canvas.Clear();
  EXPECT_EQ(middle.top - atLeft.top, (100 - line) / 2);
  EXPECT_EQ(low.top - atLeft.top, 100 - line);
  EXPECT_EQ(vcentre, (100 - line) / 2 + line);
  EXPECT_EQ(bottom, 100);

  // Without DT_SINGLELINE the vertical flags do nothing.
  DrawTextW(canvas.dc(), u"Middle", -1, &rect, DT_VCENTER);
  EXPECT_EQ(canvas.Lit().top, atLeft.top);
}

// The count gives the characters to draw; -1 means up to the terminator.
TEST(DrawTextW, CountLimitsTheText) {
  HDC dc = CreateCompatibleDC(nullptr);
  RECT a = {0, 0, kW, 0}, b = {0, 0, kW, 0};
  DrawTextW(dc, u"Hello world", 5, &a, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(dc, u"Hello", -1, &b, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(a.right, b.right);
  RECT empty = {3, 4, 50, 50};
  EXPECT_EQ(DrawTextW(dc, u"", -1, &empty, DT_CALCRECT), 0);
  EXPECT_EQ(empty.right, 3);
  EXPECT_EQ(empty.bottom, 4);
  DeleteDC(dc);
}

// "&x" shows x underlined and "&&" one "&", unless DT_NOPREFIX.
TEST(DrawTextW, Prefixes) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto width = [&](const char16_t* text, UINT flags) {
    RECT r = {0, 0, kW, 0};
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | flags);
    return r.right;
  };
  EXPECT_EQ(width(u"&Save", 0), width(u"Save", 0));
  EXPECT_EQ(width(u"a&&b", 0), width(u"a&b", DT_NOPREFIX));
  EXPECT_GT(width(u"&Save", DT_NOPREFIX), width(u"Save", 0));
  DeleteDC(dc);

  TextCanvas canvas;
  RECT r = {0, 0, kW, kH};
  DrawTextW(canvas.dc(), u"&S", -1, &r, DT_SINGLELINE);
  const Box underlined = canvas.Lit();
  canvas.Clear();
  DrawTextW(canvas.dc(), u"S", -1, &r, DT_SINGLELINE);
  const Box plain = canvas.Lit();
  EXPECT_GT(underlined.bottom, plain.bottom);
  EXPECT_GT(underlined.lit, plain.lit);
}

// A single line too wide for DT_END_ELLIPSIS ends in "..." within the width.
TEST(DrawTextW, EndEllipsisKeepsTheLineWithinTheWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  RECT r = {0, 0, 80, 0};
  DrawTextW(dc, kSentence, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(r.right, 80);
  EXPECT_GT(r.right, 50);
  DeleteDC(dc);
}

TEST(DrawTextW, RefusesBadArguments) {
  HDC dc = CreateCompatibleDC(nullptr);
  RECT r = {0, 0, 10, 10};
  const struct {
    const char* what;
    const char16_t* text;
    int count;
    RECT* rect;
  } cases[] = {{"null rectangle", u"x", -1, nullptr},
               {"count below -1", u"x", -2, &r},
               {"null text with a count", nullptr, 3, &r},
               {"null text to its end", nullptr, -1, &r}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(kSentinelError);
    EXPECT_EQ(DrawTextW(dc, c.text, c.count, c.rect, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  DeleteDC(dc);
  SetLastError(kSentinelError);
  EXPECT_EQ(DrawTextW(dc, u"x", -1, &r, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

using WindowText = ScreenTest;

// Through a window DC text lands on the screen at the client origin, clipped to
// the visible rectangles as well as to its own rectangle.
TEST_F(WindowText, DrawsWithinTheVisiblePart) {
  HWND window = FakeHwnd(30);
  FakeGeometry::Instance().Set(window, FakeWindow{{50, 100}, {{50, 100, 90, 140}}, true});
  HDC dc = WindowDc(window);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  RECT rect = {0, 0, 200, 40};
  ASSERT_GT(DrawTextW(dc, kSentence, -1, &rect, DT_SINGLELINE), 0);
  CeScreenImage image = CeCaptureScreen();
  int inside = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (ScreenPixel(image, x, y) == 0) continue;
      ASSERT_TRUE(x >= 50 && x < 90 && y >= 100 && y < 140) << "lit at " << x << "," << y;
      ++inside;
    }
  EXPECT_GT(inside, 20);
}

// Text from several threads at once comes out as it does from one.
TEST(DrawTextW, ThreadsDrawTheSameAsOne) {
  auto render = [] {
    TextCanvas canvas;
    RECT rect = {0, 0, 150, kH};
    DrawTextW(canvas.dc(), kSentence, -1, &rect, DT_WORDBREAK);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) pixels.push_back(canvas.surface().Argb(x, y));
    return pixels;
  };
  const std::vector<uint32_t> expected = render();
  std::vector<std::vector<uint32_t>> results(6);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back([&result, &render] {
      for (int i = 0; i < 5; ++i) result = render();
    });
  for (auto& t : threads) t.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

// With no font file where the platform looks, text calls fail with
// ERROR_FILE_NOT_FOUND and say on stderr where they looked; nothing is drawn.
TEST(MissingFont, TextCallsFailAndSayWhereTheyLooked) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("no-fonts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  const char* previous = std::getenv("CE_FONT_DIR");
  const std::string kept = previous ? previous : "";
  setenv("CE_FONT_DIR", empty.c_str(), 1);

  TextCanvas canvas;
  HFONT font = MakeFont(-13);
  SelectObject(canvas.dc(), font);
  RECT rect = {0, 0, kW, kH};
  testing::internal::CaptureStderr();
  SetLastError(kSentinelError);
  EXPECT_EQ(DrawTextW(canvas.dc(), u"Hello", -1, &rect, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(empty.string()), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  SIZE size;
  SetLastError(kSentinelError);
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc(), u"Hello", 5, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  TEXTMETRICW tm;
  SetLastError(kSentinelError);
  EXPECT_FALSE(GetTextMetricsW(canvas.dc(), &tm));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(canvas.Lit().Empty());

  if (previous)
    setenv("CE_FONT_DIR", kept.c_str(), 1);
  else
    unsetenv("CE_FONT_DIR");
  // The font is found again once it is where the platform looks.
  EXPECT_GT(DrawTextW(canvas.dc(), u"Hello", -1, &rect, 0), 0);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  std::filesystem::remove(empty);
}

}  // namespace
