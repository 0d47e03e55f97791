// The emulation's graphics statistics and text log, which the item's end-to-end
// tests use to show that a reload frees what the first load made exactly once and
// what an error panel says.
#include <ceemu.h>
#include <ceemu_display.h>
#include <gtest/gtest.h>

#include "gdi/fake_geometry.h"
#include "gdi/gdi_test_util.h"

using namespace gditest;

namespace {

// Live counts go up by one for each object made and down by one for each one
// deleted; stock objects are not counted.
TEST(GdiStatistics, CountLiveObjectsByKind) {
  const CeGdiStats before = CeGdiStatistics();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 16, nullptr);
  HBITMAP dib = MakeDib(4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  LOGFONTW description = {};
  description.lfHeight = -12;
  HFONT font = CreateFontIndirectW(&description);
  for (int index : {WHITE_BRUSH, BLACK_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT}) GetStockObject(index);
  HDC window = ce::gdi::CreateWindowDC(FakeHwnd(40), nullptr);

  const CeGdiStats during = CeGdiStatistics();
  EXPECT_EQ(during.memoryDcs, before.memoryDcs + 1);
  EXPECT_EQ(during.windowDcs, before.windowDcs + 1);
  EXPECT_EQ(during.dcs, before.dcs + 2);
  EXPECT_EQ(during.bitmaps, before.bitmaps + 2);
  EXPECT_EQ(during.brushes, before.brushes + 1);
  EXPECT_EQ(during.fonts, before.fonts + 1);
  EXPECT_EQ(during.pens, before.pens);

  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(ce::gdi::ReleaseWindowDC(window));
  for (HGDIOBJ object : {Obj(bitmap), Obj(dib), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(font)})
    EXPECT_TRUE(DeleteObject(object));
  const CeGdiStats after = CeGdiStatistics();
  EXPECT_EQ(after.dcs, before.dcs);
  EXPECT_EQ(after.bitmaps, before.bitmaps);
  EXPECT_EQ(after.brushes, before.brushes);
  EXPECT_EQ(after.fonts, before.fonts);
}

// Deletions refused because the handle names nothing are counted; refusals of a
// live handle (a selected bitmap, a window DC) are not, and neither are deletions
// of stock objects.
TEST(GdiStatistics, CountDeletionsOfHandlesThatNameNothing) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = MakeDib(2, 2);
  HBRUSH brush = CreateSolidBrush(0);
  ASSERT_TRUE(DeleteObject(brush));
  ASSERT_TRUE(DeleteDC(dc));
  HDC live = CreateCompatibleDC(nullptr);
  HGDIOBJ first = SelectObject(live, Obj(bitmap));
  HDC window = ce::gdi::CreateWindowDC(FakeHwnd(41), nullptr);

  CeResetGdiStatistics();
  const struct {
    const char* what;
    bool deleteDc;
    void* handle;
    unsigned refusedDcs, refusedObjects;
  } cases[] = {
      {"stale DC", true, dc, 1, 0},
      {"stale brush", false, brush, 1, 1},
      {"forged object", false, ForgedHandle(), 1, 2},
      {"null DC", true, nullptr, 2, 2},
      {"a bitmap given to DeleteDC", true, bitmap, 3, 2},
      {"a DC given to DeleteObject", false, live, 3, 3},
      {"selected bitmap (live)", false, bitmap, 3, 3},
      {"window DC (live)", true, window, 3, 3},
      {"stock brush", false, GetStockObject(GRAY_BRUSH), 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.deleteDc)
      DeleteDC(static_cast<HDC>(c.handle));
    else
      DeleteObject(c.handle);
    const CeGdiStats stats = CeGdiStatistics();
    EXPECT_EQ(stats.refusedDeleteDC, c.refusedDcs);
    EXPECT_EQ(stats.refusedDeleteObject, c.refusedObjects);
  }
  CeResetGdiStatistics();
  EXPECT_EQ(CeGdiStatistics().refusedDeleteDC, 0u);
  EXPECT_EQ(CeGdiStatistics().refusedDeleteObject, 0u);

  SelectObject(live, first);
  EXPECT_TRUE(DeleteDC(live));
  EXPECT_TRUE(DeleteObject(Obj(bitmap)));
  ce::gdi::ReleaseWindowDC(window);
}

class TextLog : public ::testing::Test {
 protected:
  void SetUp() override {
    CeClearTextLog();
    dc_ = CreateCompatibleDC(nullptr);
  }
  void TearDown() override {
    CeEnableTextLog(FALSE);
    CeClearTextLog();
    DeleteDC(dc_);
  }
  HDC dc_ = nullptr;
};

// While the log is on it keeps every string DrawTextW was asked to draw, exactly
// as given (up to the count), in order; measuring calls are not drawing.
TEST_F(TextLog, KeepsWhatWasDrawnWhileOn) {
  RECT r = {0, 0, 100, 100};
  DrawTextW(dc_, u"before", -1, &r, 0);
  CeEnableTextLog(TRUE);
  DrawTextW(dc_, u"Velmora\nerror: 00000002(0)\n>> \"\"", -1, &r, DT_WORDBREAK);
  DrawTextW(dc_, u"Hello world", 5, &r, 0);
  DrawTextW(dc_, u"&Save", -1, &r, 0);
  DrawTextW(dc_, u"measured", -1, &r, DT_CALCRECT);
  DrawTextW(dc_, u"", 0, &r, 0);
  DrawTextW(nullptr, u"refused", -1, &r, 0);
  CeEnableTextLog(FALSE);
  DrawTextW(dc_, u"after", -1, &r, 0);
  const std::vector<std::u16string> expected = {u"Velmora\nerror: 00000002(0)\n>> \"\"", u"Hello", u"&Save", u""};
  EXPECT_EQ(CeTextLog(), expected);
  CeClearTextLog();
  EXPECT_TRUE(CeTextLog().empty());
}

}  // namespace
