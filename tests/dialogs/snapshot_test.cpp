// What a dialog looks like on the screen: every control draws itself with the
// platform's GDI, so a snapshot shows ink where the texts are, the dialog's white
// elsewhere, the title bar with its Done button, and disabled controls in grey.
#include <aygshell.h>

#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

struct Rgb {
  int r, g, b;
};

Rgb At(const CeScreenImage& image, int x, int y) {
  uint16_t p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
  return {((p >> 11) & 31) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31};
}

bool IsInk(Rgb c) { return c.r < 100 && c.g < 100 && c.b < 100; }
bool IsGrey(Rgb c) { return c.r >= 100 && c.r < 230 && std::abs(c.r - c.g) < 24 && std::abs(c.g - c.b) < 24; }
bool IsWhite(Rgb c) { return c.r > 245 && c.g > 245 && c.b > 245; }
// Text drawn in white on a colour: its glyphs' cores are light.
bool IsLight(Rgb c) { return c.r > 180 && c.g > 180 && c.b > 180; }

// Pixels of a kind within a screen rectangle.
template <typename Test>
int Count(const CeScreenImage& image, const RECT& rect, Test test) {
  int count = 0;
  for (int y = std::max(0, int(rect.top)); y < std::min(image.height, int(rect.bottom)); ++y)
    for (int x = std::max(0, int(rect.left)); x < std::min(image.width, int(rect.right)); ++x)
      count += test(At(image, x, y)) ? 1 : 0;
  return count;
}

class SnapshotTest : public DialogTest {};

INT_PTR CALLBACK OptionsLikeProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG};
  SHInitDialog(&info);
  for (const char16_t* name : {u"Classic", u"Meridian", u"Nocturne"})
    SendDlgItemMessageW(dialog, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendDlgItemMessageW(dialog, 1003, CB_SETCURSEL, 1, 0);
  CheckDlgButton(dialog, 1009, BST_CHECKED);
  CheckDlgButton(dialog, 1014, BST_CHECKED);
  SetDlgItemInt(dialog, 1015, 12, FALSE);
  EnableWindow(GetDlgItem(dialog, 1014), FALSE);
  return TRUE;
}

TEST_F(SnapshotTest, TheOptionsDialogShowsEveryTextInInkOnWhite) {
  CeScreenImage image;
  std::vector<CeControlInfo> controls;
  RECT client = {}, window = {};
  CeSetDialogAutomation([&](HWND dialog) {
    image = CeCaptureScreen();
    controls = CeDescribeDialog(dialog);
    GetClientRect(dialog, &client);
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    OffsetRect(&client, origin.x, origin.y);
    GetWindowRect(dialog, &window);
    EndDialog(dialog, 1);
  });
  std::vector<BYTE> bytes = OptionsTemplate();
  ASSERT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr,
                                    OptionsLikeProc, 0),
            1);
  ASSERT_EQ(image.width, 240);
  ASSERT_EQ(image.height, 320);
  ASSERT_EQ(controls.size(), 13u);

  // Each text shows: the statics and buttons in ink (the disabled "Margin" in grey
  // only), the margin field's number, the combo box's selected entry.
  for (const CeControlInfo& control : controls) {
    std::string name = CeUtf16ToUtf8(control.text) + " (" + std::to_string(control.id) + ")";
    if (control.id == 1014) {
      EXPECT_EQ(Count(image, control.rect, IsInk), 0) << name << " is disabled: no black ink";
      EXPECT_GT(Count(image, control.rect, IsGrey), 10) << name << " is drawn in grey";
    } else if (control.id == 1003) {
      // The selected entry, on the highlight of the focused box.
      EXPECT_GT(Count(image, control.rect, IsWhite), 10) << name;
      EXPECT_GT(Count(image, control.rect, [](Rgb c) { return c.b > 120 && c.r < 60; }), 100) << name;
    } else {
      EXPECT_GT(Count(image, control.rect, IsInk), 10) << name;
    }
  }

  // Between the controls the dialog is white.
  int blank = 0, notWhite = 0;
  for (int y = client.top; y < client.bottom; y += 3) {
    for (int x = client.left; x < client.right; x += 3) {
      bool inControl = false;
      for (const CeControlInfo& control : controls) {
        RECT near = control.rect;
        // A combo box's list is closed: its window is its field.
        near.left -= 1;
        near.top -= 1;
        near.right += 1;
        near.bottom += 1;
        if (x >= near.left && x < near.right && y >= near.top && y < near.bottom) inControl = true;
      }
      if (inControl) continue;
      ++blank;
      notWhite += IsWhite(At(image, x, y)) ? 0 : 1;
    }
  }
  EXPECT_GT(blank, 1000);
  EXPECT_EQ(notWhite, 0);

  // The title bar: the caption's colour across the top, its title and the Done
  // button in white.
  RECT bar = {window.left + 2, window.top + 2, window.right - 2, client.top};
  EXPECT_EQ(bar.bottom - bar.top, GetSystemMetrics(SM_CYCAPTION));
  int barPixels = (bar.right - bar.left) * (bar.bottom - bar.top);
  EXPECT_GT(Count(image, bar, [](Rgb c) { return c.b > 100 && c.r < 40; }), barPixels / 2);
  RECT title = {bar.left, bar.top, bar.left + 60, bar.bottom};
  RECT doneArea = {bar.right - 40, bar.top, bar.right, bar.bottom};
  EXPECT_GT(Count(image, title, IsLight), 20) << "the title";
  EXPECT_GT(Count(image, doneArea, IsLight), 20) << "the Done button";
}

TEST_F(SnapshotTest, ATickedBoxAndRadioButtonShowMoreInkThanUnticked) {
  HWND dialog = Modeless(DialogOf({
      {DLG_CLASS_BUTTON, 1, u"", kChildVisible | BS_AUTOCHECKBOX, 5, 5, 10, 10},
      {DLG_CLASS_BUTTON, 2, u"", kChildVisible | BS_AUTOCHECKBOX, 5, 20, 10, 10},
      {DLG_CLASS_BUTTON, 3, u"", kChildVisible | BS_AUTORADIOBUTTON | WS_GROUP, 5, 35, 10, 10},
      {DLG_CLASS_BUTTON, 4, u"", kChildVisible | BS_AUTORADIOBUTTON | WS_GROUP, 5, 50, 10, 10},
  }));
  ASSERT_NE(dialog, nullptr);
  CheckDlgButton(dialog, 1, BST_CHECKED);
  CheckDlgButton(dialog, 3, BST_CHECKED);
  CePumpMessages();
  CeScreenImage image = CeCaptureScreen();
  RECT r1, r2, r3, r4;
  GetWindowRect(GetDlgItem(dialog, 1), &r1);
  GetWindowRect(GetDlgItem(dialog, 2), &r2);
  GetWindowRect(GetDlgItem(dialog, 3), &r3);
  GetWindowRect(GetDlgItem(dialog, 4), &r4);
  EXPECT_GT(Count(image, r1, IsInk), Count(image, r2, IsInk) + 5);
  EXPECT_GT(Count(image, r3, IsInk), Count(image, r4, IsInk) + 5);
  EXPECT_GT(Count(image, r2, IsInk), 0) << "an unticked box still shows its square";
}

}  // namespace
