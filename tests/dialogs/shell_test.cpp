// SHInitDialog: the Done button in the dialog's title bar sends WM_COMMAND with
// IDOK, and SHIDIF_SIZEDLG lays the dialog over the screen from the top.
#include <aygshell.h>

#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

class ShellTest : public DialogTest {
 protected:
  // The options dialog, initialised as the item initialises it.
  INT_PTR Run(DWORD flags, std::function<void(HWND)> script) {
    recorder_.answer = [flags](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG) {
        SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, flags};
        EXPECT_TRUE(SHInitDialog(&info));
        return TRUE;
      }
      if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    };
    CeSetDialogAutomation(std::move(script));
    std::vector<BYTE> bytes = OptionsTemplate();
    return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr, RecordingProc,
                                   0);
  }
};

TEST_F(ShellTest, TheDoneButtonSendsIdOkToTheDialog) {
  CeActionResult pressed;
  INT_PTR result = Run(SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG, [&](HWND dialog) { pressed = CePressDone(dialog); });
  EXPECT_TRUE(pressed.ok) << pressed.reason;
  EXPECT_EQ(result, IDOK);
  using Command = std::pair<WORD, WORD>;
  EXPECT_EQ(recorder_.Commands(), (std::vector<Command>{{IDOK, 0}}));
}

TEST_F(ShellTest, WithoutTheDoneFlagThereIsNoDoneButton) {
  CeActionResult pressed;
  Run(SHIDIF_SIZEDLG, [&](HWND dialog) {
    pressed = CePressDone(dialog);
    EndDialog(dialog, 5);
  });
  EXPECT_FALSE(pressed.ok);
  EXPECT_NE(pressed.reason.find("no Done button"), std::string::npos) << pressed.reason;
  EXPECT_TRUE(recorder_.Commands().empty());
}

TEST_F(ShellTest, SizeDlgLaysTheDialogOverTheWholeScreenFromTheTop) {
  struct Screen {
    int width, height;
  };
  for (Screen screen : {Screen{240, 320}, Screen{480, 640}, Screen{320, 240}}) {
    CeSetScreenSize(screen.width, screen.height);
    RECT window = {}, client = {};
    POINT origin = {0, 0};
    Run(SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG, [&](HWND dialog) {
      GetWindowRect(dialog, &window);
      GetClientRect(dialog, &client);
      ClientToScreen(dialog, &origin);
      EndDialog(dialog, 1);
    });
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.top, 0);
    EXPECT_EQ(window.right, screen.width);
    EXPECT_EQ(window.bottom, screen.height);
    // Below the title bar, inside the frame.
    int frame = GetSystemMetrics(SM_CXDLGFRAME);
    EXPECT_EQ(origin.x, frame);
    EXPECT_EQ(origin.y, frame + GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(client.right, screen.width - 2 * frame);
    EXPECT_EQ(client.bottom, screen.height - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
  }
  CeSetScreenSize(240, 320);
}

TEST_F(ShellTest, ASizedDialogFollowsTheScreenWhenItTurns) {
  RECT before = {}, after = {}, back = {};
  Run(SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG, [&](HWND dialog) {
    GetWindowRect(dialog, &before);
    CeSetScreenLandscape(TRUE);
    CePumpMessages();
    GetWindowRect(dialog, &after);
    CeSetScreenLandscape(FALSE);
    CePumpMessages();
    GetWindowRect(dialog, &back);
    EndDialog(dialog, 1);
  });
  EXPECT_EQ(before.right, 240);
  EXPECT_EQ(before.bottom, 320);
  EXPECT_EQ(after.right, 320);
  EXPECT_EQ(after.bottom, 240);
  EXPECT_EQ(back.right, 240);
  EXPECT_EQ(back.bottom, 320);
}

TEST_F(ShellTest, WithoutSizeDlgTheDialogKeepsItsTemplateSize) {
  RECT client = {};
  Run(SHIDIF_DONEBUTTON, [&](HWND dialog) {
    GetClientRect(dialog, &client);
    EndDialog(dialog, 1);
  });
  // The template's size in the units of its font, rounded to the nearest pixel.
  SIZE units = CeDialogBaseUnitsForFont(8, u"MS Shell Dlg");
  EXPECT_EQ(client.right, (156 * units.cx + 2) / 4);
  EXPECT_EQ(client.bottom, (177 * units.cy + 4) / 8);
}

TEST_F(ShellTest, BadArgumentsAreRefused) {
  SetLastError(kSentinelError);
  EXPECT_FALSE(SHInitDialog(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  HWND window = TopLevel();
  DestroyWindow(window);
  SHINITDLGINFO info = {SHIDIM_FLAGS, window, SHIDIF_DONEBUTTON};
  SetLastError(kSentinelError);
  EXPECT_FALSE(SHInitDialog(&info));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
