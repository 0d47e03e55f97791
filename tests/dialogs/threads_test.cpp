// Dialogs and other threads: a dialog's controls answer on the dialog's thread
// when another thread asks, and EndDialog from another thread ends the modal loop.
#include <atomic>
#include <thread>

#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

using ThreadsTest = DialogTest;

TEST_F(ThreadsTest, EndDialogFromAnotherThreadEndsTheModalLoop) {
  std::thread ender;
  CeSetDialogAutomation([&](HWND dialog) {
    ender = std::thread([dialog] { EndDialog(dialog, 77); });
  });
  std::vector<BYTE> bytes = OptionsTemplate();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr, RecordingProc,
                                    0),
            77);
  ender.join();
}

TEST_F(ThreadsTest, AnotherThreadReadsAndWritesTheControlsThroughTheDialogsThread) {
  struct Seen {
    BOOL translated = FALSE;
    UINT value = 0;
    UINT tick = 9;
    LRESULT count = -5;
    std::u16string text;
  } seen;
  CeSetDialogAutomation([&](HWND dialog) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      SetDlgItemInt(dialog, 1015, 250, FALSE);
      seen.value = GetDlgItemInt(dialog, 1015, &seen.translated, FALSE);
      CheckDlgButton(dialog, 1013, BST_CHECKED);
      seen.tick = IsDlgButtonChecked(dialog, 1013);
      SendDlgItemMessageW(dialog, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Classic"));
      seen.count = SendDlgItemMessageW(dialog, 1003, CB_GETCOUNT, 0, 0);
      WCHAR text[16] = {};
      GetDlgItemTextW(dialog, 1015, text, 16);
      seen.text = text;
      done = true;
      PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the dialog's thread
    });
    // The dialog's thread handles what the worker sends while it waits for it.
    while (!done) {
      MSG msg;
      if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    worker.join();
    EndDialog(dialog, 1);
  });
  std::vector<BYTE> bytes = OptionsTemplate();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr, RecordingProc,
                                    0),
            1);
  EXPECT_TRUE(seen.translated);
  EXPECT_EQ(seen.value, 250u);
  EXPECT_EQ(seen.tick, UINT(BST_CHECKED));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.text, u"250");
}

TEST_F(ThreadsTest, ActionsFromAnotherThreadAreRefusedWithTheReason) {
  CeActionResult click, done;
  CeSetDialogAutomation([&](HWND dialog) {
    std::thread other([&] {
      click = CeClickControl(dialog, 1008);
      done = CePressDone(dialog);
    });
    other.join();
    EndDialog(dialog, 1);
  });
  std::vector<BYTE> bytes = OptionsTemplate();
  DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr, RecordingProc, 0);
  EXPECT_FALSE(click.ok);
  EXPECT_NE(click.reason.find("thread"), std::string::npos) << click.reason;
  EXPECT_FALSE(done.ok);
  EXPECT_TRUE(recorder_.Commands().empty());
}

}  // namespace
