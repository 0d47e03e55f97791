// Dialog units: the base units of a dialog's font (its average character width
// and its height), pixels = units x cx / 4 across and units x cy / 8 down rounded
// to the nearest pixel, MapDialogRect and GetDialogBaseUnits, and the options
// dialog laid out in them on the 240 x 320 screen.
#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

using UnitsTest = DialogTest;

// The dialogs' 8-point font is DejaVu Sans 11 pixels high: 13 pixels a line and 6
// wide on average, as the device's own dialog font is.
TEST_F(UnitsTest, TheEightPointDialogFontHasBaseUnitsSixByThirteen) {
  SIZE units = CeDialogBaseUnitsForFont(8, u"MS Shell Dlg");
  EXPECT_EQ(units.cx, 6);
  EXPECT_EQ(units.cy, 13);
  // They are the font's own metrics.
  LOGFONTW font = {};
  font.lfHeight = -11;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  HFONT handle = CreateFontIndirectW(&font);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, handle);
  TEXTMETRICW metrics = {};
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  EXPECT_EQ(units.cx, metrics.tmAveCharWidth);
  EXPECT_EQ(units.cy, metrics.tmHeight);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(handle);
}

TEST_F(UnitsTest, TheShellsDialogFacesAreAllTheDeviceFontAndLargerPointsMakeLargerUnits) {
  SIZE shell = CeDialogBaseUnitsForFont(8, u"MS Shell Dlg");
  for (const char16_t* face : {u"ms shell dlg", u"MS Shell Dlg 2", u"Tahoma", u"MS Sans Serif"}) {
    SIZE units = CeDialogBaseUnitsForFont(8, face);
    EXPECT_EQ(units.cx, shell.cx) << CeUtf16ToUtf8(face);
    EXPECT_EQ(units.cy, shell.cy) << CeUtf16ToUtf8(face);
  }
  SIZE larger = CeDialogBaseUnitsForFont(12, u"MS Shell Dlg");
  EXPECT_GT(larger.cy, shell.cy);
  EXPECT_GE(larger.cx, shell.cx);
}

TEST_F(UnitsTest, MapDialogRectRoundsToTheNearestPixel) {
  HWND dialog = Modeless(DialogOf({}));
  ASSERT_NE(dialog, nullptr);
  // With base units 6 x 13 a unit is 1.5 pixels across and 1.625 down.
  struct Case {
    RECT units;
    RECT pixels;
  };
  const Case cases[] = {
      {{0, 0, 4, 8}, {0, 0, 6, 13}},       {{1, 1, 3, 4}, {2, 2, 5, 7}},
      {{2, 2, 5, 3}, {3, 3, 8, 5}},        {{156, 177, 156, 177}, {234, 288, 234, 288}},
      {{-1, -1, -3, -4}, {-2, -2, -5, -7}}, {{7, 25, 149, 79}, {11, 41, 224, 128}},
  };
  for (const Case& c : cases) {
    RECT rect = c.units;
    ASSERT_TRUE(MapDialogRect(dialog, &rect));
    EXPECT_EQ(rect.left, c.pixels.left) << c.units.left;
    EXPECT_EQ(rect.top, c.pixels.top) << c.units.top;
    EXPECT_EQ(rect.right, c.pixels.right) << c.units.right;
    EXPECT_EQ(rect.bottom, c.pixels.bottom) << c.units.bottom;
  }
  SetLastError(kSentinelError);
  EXPECT_FALSE(MapDialogRect(dialog, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Position and size are each converted, as the template gives them.
TEST_F(UnitsTest, EveryControlLiesWhereItsTemplatePositionAndSizeMap) {
  HWND dialog = Modeless(OptionsTemplate());
  ASSERT_NE(dialog, nullptr);
  std::vector<CeControlInfo> controls = CeDescribeDialog(dialog);
  ASSERT_EQ(controls.size(), kOptionsControls.size());
  POINT origin = {0, 0};
  ClientToScreen(dialog, &origin);
  for (size_t i = 0; i < controls.size(); ++i) {
    const ceres::ControlSpec& item = kOptionsControls[i];
    SCOPED_TRACE("control " + std::to_string(i + 1));
    RECT mapped = {item.x, item.y, item.cx, item.cy};  // right and bottom hold the size
    MapDialogRect(dialog, &mapped);
    const RECT& got = controls[i].rect;
    EXPECT_EQ(got.left - origin.x, mapped.left);
    EXPECT_EQ(got.top - origin.y, mapped.top);
    EXPECT_EQ(got.right - got.left, mapped.right);
    // A combo box's window is its field; the rest of its height is for the list.
    if (item.classAtom == DLG_CLASS_COMBOBOX)
      EXPECT_LT(got.bottom - got.top, mapped.bottom);
    else
      EXPECT_EQ(got.bottom - got.top, mapped.bottom);
  }
}

TEST_F(UnitsTest, TheOptionsDialogFitsTheScreenBelowItsTitleBar) {
  HWND dialog = Modeless(OptionsTemplate());
  ASSERT_NE(dialog, nullptr);
  RECT client, window;
  GetClientRect(dialog, &client);
  GetWindowRect(dialog, &window);
  EXPECT_EQ(client.right, 234);
  EXPECT_EQ(client.bottom, 288);
  EXPECT_LE(window.right - window.left, 240);
  EXPECT_LE(window.bottom - window.top, 320);
  EXPECT_GE(window.left, 0);
  EXPECT_GE(window.top, 0);
}

TEST_F(UnitsTest, ADialogWithoutAFontIsLaidOutInTheUnitsOfGetDialogBaseUnits) {
  HWND dialog = Modeless(DialogOf({}, WS_POPUP | WS_CAPTION, 40, 24));
  ASSERT_NE(dialog, nullptr);
  LONG units = GetDialogBaseUnits();
  EXPECT_GT(LOWORD(units), 0);
  EXPECT_GT(HIWORD(units), 0);
  RECT rect = {0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dialog, &rect));
  EXPECT_EQ(rect.right, LOWORD(units));
  EXPECT_EQ(rect.bottom, HIWORD(units));
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 10 * LOWORD(units));
  EXPECT_EQ(client.bottom, 3 * HIWORD(units));
}

TEST_F(UnitsTest, AWindowThatIsNoDialogHasNoDialogUnits) {
  HWND window = TopLevel();
  RECT rect = {1, 2, 3, 4};
  SetLastError(kSentinelError);
  EXPECT_FALSE(MapDialogRect(window, &rect));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(rect.left, 1) << "the rectangle is left as it was";
}

}  // namespace
