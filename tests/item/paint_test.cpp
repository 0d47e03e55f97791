// Painting the clock over the watermark, the error panel, and the host's two cache
// messages.
#include <climits>

#include "item_host.h"
#include "today/wallpaper.h"

namespace itemtest {
namespace {

// The clock's left edge: P > 0 is P; 0 centres with both halvings truncated; P < 0
// puts the right edge -P from the window's right edge.
TEST(ClockPlacementTest, LeftEdgeForEachAlignment) {
  struct Case {
    LONG position, clientWidth, clockWidth, expected;
  } cases[] = {
      {0, 240, 151, 45},   {0, 241, 150, 45},  {-10, 240, 100, 130}, {8, 240, 100, 8},
      {8, 100, 300, 8},    {0, 240, 300, -30}, {-1, 240, 100, 139},  {1, 240, 100, 1},
      {INT_MIN, 0, 150, INT_MIN},  // far outside, without overflowing
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClockXForPosition(c.position, c.clientWidth, c.clockWidth, c.clockWidth), c.expected)
        << "position " << c.position << ", client " << c.clientWidth << ", clock " << c.clockWidth;
}

class PaintTest : public ItemHostTest {
 protected:
  // Loads a red 100 x 60 clock with the given alignment, lays it out at y = 20 and paints.
  void ShowSolidClock(LONG position, int16_t width = 100) {
    WriteClock("Solid", SolidClock(width, 60, 0, 0, 255));
    WriteSettings(u"Solid", position, 1);
    ASSERT_NE(Initialize(), nullptr);
    ASSERT_EQ(QueryHeight(), 1);
    PlaceItem(20);
    Pump();
  }
  // The columns of screen row y that show the clock's red.
  std::pair<int, int> RedRun(int y) {
    int first = -1, last = -1;
    for (int x = 0; x < 240; ++x) {
      if (ScreenPixel(x, y) == RGB(255, 0, 0)) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return {first, last};
  }
};

TEST_F(PaintTest, TheClockLiesOverTheWatermarkAtItsAlignedPlace) {
  struct Case {
    LONG position;
    int16_t width;
    int first, last;
  } cases[] = {{0, 100, 70, 169}, {8, 100, 8, 107}, {-10, 100, 130, 229}, {0, 300, 0, 239}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << ", width " << c.width);
    ShowSolidClock(c.position, c.width);
    EXPECT_EQ(RedRun(50), std::make_pair(c.first, c.last));
    if (c.first > 0) {
      EXPECT_EQ(ScreenPixel(c.first - 1, 50), kWatermarkColour);
    }
    if (c.last < 239) {
      EXPECT_EQ(ScreenPixel(c.last + 1, 50), kWatermarkColour);
    }
    EXPECT_EQ(ScreenPixel(120, 19), RGB(0, 0, 0)) << "nothing above the item's band";
    DestroyItem();
  }
}

TEST_F(PaintTest, AClockWiderThanTheWindowIsCutAtBothEdges) {
  // Left half red, right half green, 300 wide, centred in 240: x = -30.
  fixture::ClockContent clock = SolidClock(300, 60, 0, 0, 255);
  for (int row = 0; row < 60; ++row)
    for (int column = 150; column < 300; ++column) {
      uint8_t* pixel = &clock.layers[0].pixels[(static_cast<size_t>(row) * 300 + column) * 4];
      pixel[1] = 255;
      pixel[2] = 0;
    }
  WriteClock("Wide", clock);
  WriteSettings(u"Wide", 0, 1);
  ASSERT_NE(Initialize(), nullptr);
  QueryHeight();
  PlaceItem(20);
  Pump();
  EXPECT_EQ(ScreenPixel(0, 50), RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixel(119, 50), RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixel(120, 50), RGB(0, 255, 0));
  EXPECT_EQ(ScreenPixel(239, 50), RGB(0, 255, 0));
}

TEST_F(PaintTest, TheWatermarkIsFetchedOnlyWhenTheBandMustBeBuiltAgain) {
  ShowSolidClock(0);
  EXPECT_EQ(WatermarkRequests(), 1u) << "the first paint after the first render";
  ResetWatermarkRequests();

  InvalidateRect(item_, nullptr, TRUE);
  Pump();
  EXPECT_EQ(WatermarkRequests(), 0u) << "a paint with nothing new only copies";

  TickOnce(60000);  // a new minute: a full render
  Pump();
  EXPECT_EQ(WatermarkRequests(), 1u) << "after a render";

  PlaceItem(44);  // scrolled: the window's screen top changed
  Pump();
  EXPECT_EQ(WatermarkRequests(), 2u) << "after a move";

  MoveWindow(item_, 0, 44, 200, 60, TRUE);  // a new client width
  Pump();
  EXPECT_EQ(WatermarkRequests(), 3u) << "after a width change";
}

TEST_F(PaintTest, APaintDuringARenderCopiesNothingAndLeavesTheBandToBeBuilt) {
  ShowSolidClock(0);
  // The render holds the lock: take it as a render would.
  ASSERT_EQ(WaitForSingleObject(g_item.renderLock, 0), WAIT_OBJECT_0);
  g_item.composeDirty.store(1);
  // Grey over the item's band, so that any copy to the screen shows.
  HDC screen = GetDC(item_);
  RECT band = {0, 0, 240, 60};
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(screen, &band, grey);
  DeleteObject(grey);
  ReleaseDC(item_, screen);
  InvalidateRect(item_, nullptr, TRUE);
  Pump();
  EXPECT_EQ(ScreenPixel(120, 50), RGB(132, 130, 132)) << "nothing may be copied while a render runs";
  EXPECT_EQ(g_item.composeDirty.load(), 1);

  ReleaseSemaphore(g_item.renderLock, 1, nullptr);
  ResetWatermarkRequests();
  InvalidateRect(item_, nullptr, TRUE);
  Pump();
  EXPECT_EQ(ScreenPixel(120, 50), RGB(255, 0, 0));
  EXPECT_EQ(g_item.composeDirty.load(), 0);
  EXPECT_EQ(WatermarkRequests(), 1u);
}

// The second hand reaches the screen: the seconds buffer is blended over the base
// at the first frame and after a seconds-only tick. The hand is the only pure red
// of the five-layer clock (hour and minute hands are darker reds), so its pixels
// on the screen say where it points.
class SecondHandOnScreenTest : public PaintTest {
 protected:
  static constexpr int kTop = 20;
  // The clock, 40 x 40, is centred in 240 columns: its centre is at (120, 40).
  static constexpr int kCentreX = 120, kCentreY = kTop + 20;
  struct Hand {
    int pixels = 0;
    double x = 0, y = 0;  // mean offset from the clock's centre
  };
  Hand SecondHandPixels() const {
    CeScreenImage screen = CeCaptureScreen();
    Hand hand;
    for (int y = kTop; y < kTop + 40; ++y)
      for (int x = 100; x < 140; ++x) {
        uint8_t red, green, blue;
        Rgb565ToRgb888(screen.pixels[static_cast<size_t>(y) * screen.width + x], &red, &green, &blue);
        if (red == 255 && green == 0 && blue == 0) {
          ++hand.pixels;
          hand.x += x - kCentreX;
          hand.y += y - kCentreY;
        }
      }
    if (hand.pixels > 0) {
      hand.x /= hand.pixels;
      hand.y /= hand.pixels;
    }
    return hand;
  }
};

TEST_F(SecondHandOnScreenTest, TheSecondHandIsOnTheScreenAtTheFirstFrameAndAfterATick) {
  WriteClock("Five", FiveLayerClock());
  WriteSettings(u"Five", 0, 1);
  ASSERT_NE(Initialize(), nullptr);
  ASSERT_EQ(QueryHeight(), 1);
  PlaceItem(kTop);
  Pump();

  Hand first = SecondHandPixels();  // 14:45:30: straight down
  EXPECT_GE(first.pixels, 30) << "the first frame shows the second hand";
  EXPECT_NEAR(first.x, 0, 2.5);
  EXPECT_GT(first.y, 5);

  TickOnce(10000);  // 14:45:40, the same minute: the seconds pass alone
  Pump();
  Hand later = SecondHandPixels();  // 240 degrees: down and to the left
  EXPECT_GE(later.pixels, 30) << "a seconds-only frame shows the second hand";
  EXPECT_LT(later.x, -5);
  EXPECT_GT(later.y, 2);
  EXPECT_LT(later.y, first.y);
}

TEST_F(SecondHandOnScreenTest, WithoutTheSecondHandSettingNoSecondHandIsShown) {
  WriteClock("Five", FiveLayerClock());
  WriteSettings(u"Five", 0, 0);
  ASSERT_NE(Initialize(), nullptr);
  ASSERT_EQ(QueryHeight(), 1);
  PlaceItem(kTop);
  Pump();
  EXPECT_EQ(SecondHandPixels().pixels, 0);
  EXPECT_EQ(ScreenPixel(kCentreX, kCentreY + 10), RGB(41, 40, 41)) << "the dial where the hand would be";
}

// Each failure of the load shows as a panel of its colour with the banner.
TEST_F(PaintTest, EachLoadingFailureShowsItsPanel) {
  struct Case {
    const char* what;
    fixture::Bytes file;
    COLORREF fill;
    std::u16string text;
    std::u16string clockName = u"Broken";
  } cases[] = {
      {"missing file", {}, RGB(255, 0, 0),
       u"Velmora_HS_PPC v.1.06b\nerror: 00000002(0)\n>> \"The file cannot be found.\""},
      {"wrong magic", {'N', 'O', 'P', 'E'}, RGB(255, 0, 255), u""},
      {"wrong format byte", {'V', 'C', 'L', 'K', 0xFD}, RGB(255, 127, 0), u""},
      {"header cut short", {'V', 'C', 'L', 'K', 0xFE}, RGB(255, 255, 0), u""},
      // A code with hex letters: they are upper case, eight digits wide.
      {"path too long", {}, RGB(255, 0, 0),
       u"Velmora_HS_PPC v.1.06b\nerror: 000000CE(0)\n>> \"The file name or path is too long.\"",
       std::u16string(255, u'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.file.empty()) device_.WriteFile("Windows/Broken.clv", c.file);
    WriteSettings(c.clockName, 0, 1);
    CeClearTextLog();
    CeEnableTextLog(TRUE);
    ASSERT_NE(Initialize(), nullptr);
    ASSERT_EQ(QueryHeight(), 1);
    EXPECT_EQ(listItem_.cyp, 120u);
    PlaceItem(20);
    Pump();
    CeEnableTextLog(FALSE);
    COLORREF panel = ScreenPixel(235, 135);
    EXPECT_NEAR(GetRValue(panel), GetRValue(c.fill), 8);
    EXPECT_NEAR(GetGValue(panel), GetGValue(c.fill), 8);
    EXPECT_NEAR(GetBValue(panel), GetBValue(c.fill), 8);
    std::vector<std::u16string> texts = CeTextLog();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(u"Velmora_HS_PPC v.1.06b\nerror: ", 0), 0u);
    if (!c.text.empty()) {
      EXPECT_EQ(texts[0], c.text);
    }
    DestroyItem();
    ResetItemState();
    DllMain(module_, DLL_PROCESS_DETACH, nullptr);
    DllMain(module_, DLL_PROCESS_ATTACH, nullptr);
  }
}

TEST_F(PaintTest, APanelTextTooLongForItsBufferKeepsItsClosingQuote) {
  WriteSettings(u"bad|name", 0, 1);  // the open fails: the name is not a valid file name
  CeClearTextLog();
  CeEnableTextLog(TRUE);
  ASSERT_NE(Initialize(), nullptr);
  QueryHeight();
  PlaceItem(20);
  Pump();
  CeEnableTextLog(FALSE);
  ASSERT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_INVALID_NAME));
  std::vector<std::u16string> texts = CeTextLog();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_LE(texts[0].size(), 99u);
  EXPECT_EQ(texts[0].back(), u'"');
  EXPECT_NE(texts[0].find(u'\u2026'), std::u16string::npos);
}

// A yellow panel's banner gives the read failure's number in its brackets: these
// numbers are what a user reports, so each is pinned by a file that meets it.
TEST_F(PaintTest, AYellowBannerNumbersTheReadFailure) {
  const fixture::ClockContent one = SolidClock(4, 4, 1, 2, 3);
  const fixture::ClockFile whole = fixture::BuildClockFile(one);
  fixture::ClockContent damaged = one;
  damaged.layers[0].data = fixture::Bytes{0x78, 0x9C, 0xFF, 0xFF};
  auto cut = [&](size_t size) { return fixture::Bytes(whole.bytes.begin(), whole.bytes.begin() + size); };
  struct Case {
    const char* what;
    fixture::Bytes file;
    bool failSeek;
    const char16_t* number;
  } cases[] = {
      {"header cut short", cut(5), false, u"(1)\n"},
      {"record's size cut", cut(whole.recordOffsets[0] + 14), false, u"(2)\n"},
      {"record cut", cut(whole.end - 1), false, u"(3)\n"},
      {"record damaged", fixture::BuildClockFile(damaged).bytes, false, u"(4)\n"},
      {"return to the record's start fails", whole.bytes, true, u"(5)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device_.WriteFile("Windows/Broken.clv", c.file);
    WriteSettings(u"Broken", 0, 1);
    if (c.failSeek) CeInjectFault(CeFault::SetFilePointer, 2, 1, ERROR_GEN_FAILURE);
    ASSERT_NE(Initialize(), nullptr);
    CeClearFaults();
    ASSERT_EQ(g_item.error.code, static_cast<DWORD>(kErrorReadFailure));
    CeClearTextLog();
    CeEnableTextLog(TRUE);
    QueryHeight();
    PlaceItem(20);
    Pump();
    CeEnableTextLog(FALSE);
    std::vector<std::u16string> texts = CeTextLog();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(c.number), std::u16string::npos) << CeUtf16ToUtf8(texts[0]);
    DestroyItem();
    ResetItemState();
    DllMain(module_, DLL_PROCESS_DETACH, nullptr);
    DllMain(module_, DLL_PROCESS_ATTACH, nullptr);
  }
}

// The panel's text is what a user reads: drawn in the inverse of the fill, and
// broken into lines at the panel's edge where a line is too long for it.
TEST_F(PaintTest, ThePanelTextShowsInTheInverseColourAndWrapsAtTheEdge) {
  WriteSettings(u"bad|name", 0, 1);  // red panel, a message too long for one line
  ASSERT_NE(Initialize(), nullptr);
  QueryHeight();
  PlaceItem(20);
  Pump();
  ASSERT_EQ(g_item.error.code, static_cast<DWORD>(kErrorSettingsOrOpen));
  // The panel's font: its lines are tmHeight apart.
  HDC window = GetDC(item_);
  TEXTMETRICW metrics = {};
  ASSERT_TRUE(GetTextMetricsW(window, &metrics));
  ReleaseDC(item_, window);
  ASSERT_GT(metrics.tmHeight, 0);
  // Cyan text over red.
  CeScreenImage screen = CeCaptureScreen();
  int textPixels = 0, lastTextRow = -1;
  for (int y = 20; y < 140; ++y)
    for (int x = 0; x < 240; ++x) {
      uint8_t red, green, blue;
      Rgb565ToRgb888(screen.pixels[static_cast<size_t>(y) * screen.width + x], &red, &green, &blue);
      if (red < 64 && green > 192 && blue > 192) {
        ++textPixels;
        lastTextRow = y;
      }
    }
  EXPECT_GT(textPixels, 200) << "the text must stand out from the fill";
  // Three lines of banner, and the message's line too long for the panel broken in two.
  EXPECT_GE(lastTextRow, 20 + 3 * metrics.tmHeight) << "text on a fourth line";
  EXPECT_LT(lastTextRow, 20 + 4 * metrics.tmHeight) << "no fifth line";
}

// The height answers: states the clock's height, 120 for a failure without one, the
// earlier height after a failed reload, and nothing when no refresh is pending.
TEST_F(PaintTest, HeightAnswersToTheHostsQuery) {
  WriteClock("Solid", SolidClock(100, 60, 0, 0, 255));
  WriteSettings(u"Solid", 0, 1);
  ASSERT_NE(Initialize(), nullptr);
  EXPECT_EQ(QueryHeight(), 1);
  EXPECT_EQ(listItem_.cyp, 60u);
  EXPECT_EQ(g_item.refreshPending.load(), 0);

  EXPECT_EQ(QueryHeight(), 0) << "no refresh pending and a height known";
  EXPECT_EQ(listItem_.cyp, 60u);

  listItem_.cyp = 0;
  EXPECT_EQ(QueryHeight(), 1) << "a zero height is always stated";
  EXPECT_EQ(listItem_.cyp, 60u);

  SendMessageW(item_, WM_TODAYCUSTOM_CLEARCACHE, reinterpret_cast<WPARAM>(&listItem_), 0);
  EXPECT_EQ(g_item.refreshPending.load(), 1);
  EXPECT_EQ(QueryHeight(), 1);

  // A reload that fails after a good one still states the earlier clock's height.
  WriteSettings(u"Missing", 0, 1);
  DWORD earlier = listItem_.cyp;
  ASSERT_NE(Initialize(), nullptr);
  listItem_.cyp = earlier;
  EXPECT_EQ(QueryHeight(), 1);
  EXPECT_EQ(listItem_.cyp, 60u);
}

TEST_F(PaintTest, WithNoHeightAndNoErrorTheHeightIsLeftAlone) {
  WriteClock("Solid", SolidClock(100, 60, 0, 0, 255));
  WriteSettings(u"Solid", 0, 1);
  ASSERT_NE(Initialize(), nullptr);
  g_item.clockHeight = 0;
  listItem_.cyp = 77;
  g_item.refreshPending.store(1);
  EXPECT_EQ(QueryHeight(), 1);
  EXPECT_EQ(listItem_.cyp, 77u);
  EXPECT_EQ(g_item.refreshPending.load(), 0);
}

}  // namespace
}  // namespace itemtest
