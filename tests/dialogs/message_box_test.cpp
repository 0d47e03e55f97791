// MessageBoxW through its automation: what the box shows (text, caption, icon,
// buttons), the button it answers, the owner disabled while it shows, and the
// record of every box.
#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

using MessageBoxTest = DialogTest;

struct BoxCase {
  const char16_t* caption;  // null: the platform's default
  UINT type;
  int pressed;          // what the script answers
  int result;           // what MessageBoxW returns
  const char16_t* shownCaption;
  std::vector<int> buttons;
};

TEST_F(MessageBoxTest, TheBoxShowsItsTextCaptionIconAndButtonsAndAnswersTheButtonPressed) {
  const BoxCase cases[] = {
      {nullptr, MB_OK | MB_ICONHAND, IDOK, IDOK, u"Error", {IDOK}},
      {u"Save", MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL, IDCANCEL, u"Save", {IDOK, IDCANCEL}},
      {u"Save", MB_OKCANCEL, IDOK, IDOK, u"Save", {IDOK, IDCANCEL}},
      {u"Really?", MB_YESNO | MB_ICONEXCLAMATION, IDYES, IDYES, u"Really?", {IDYES, IDNO}},
      {u"Really?", MB_YESNO | MB_ICONASTERISK, IDNO, IDNO, u"Really?", {IDYES, IDNO}},
  };
  for (const BoxCase& c : cases) {
    std::u16string seenText, seenCaption;
    UINT seenType = 0;
    std::vector<int> seenButtons;
    bool seenVisible = false;
    CeSetMessageBoxAutomation([&](const std::u16string& text, const std::u16string& caption, UINT type) {
      seenText = text;
      seenCaption = caption;
      seenType = type;
      HWND box = GetForegroundWindow();
      seenVisible = IsWindowVisible(box) != FALSE;
      for (const CeControlInfo& control : CeDescribeDialog(box))
        if (control.className == u"BUTTON") seenButtons.push_back(control.id);
      return c.pressed;
    });
    CeClearMessageBoxLog();
    EXPECT_EQ(MessageBoxW(nullptr, u"Error saving settings!", c.caption, c.type), c.result);
    EXPECT_EQ(seenText, u"Error saving settings!");
    EXPECT_EQ(seenCaption, c.shownCaption);
    EXPECT_EQ(seenType, c.type);
    EXPECT_TRUE(seenVisible);
    EXPECT_EQ(seenButtons, c.buttons);
    std::vector<CeMessageBoxRecord> log = CeMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, u"Error saving settings!");
    EXPECT_EQ(log[0].caption, c.shownCaption);
    EXPECT_EQ(log[0].type, c.type);
    EXPECT_EQ(log[0].icon, c.type & 0xF0);
    EXPECT_EQ(log[0].result, c.result);
    EXPECT_TRUE(log[0].note.empty()) << log[0].note;
  }
}

TEST_F(MessageBoxTest, TheOwnerIsDisabledWhileTheBoxShowsAndEnabledAgainAfter) {
  HWND owner = TopLevel();
  BOOL ownerEnabled = TRUE;
  HWND boxOwner = nullptr;
  CeSetMessageBoxAutomation([&](const std::u16string&, const std::u16string&, UINT) {
    ownerEnabled = IsWindowEnabled(owner);
    boxOwner = GetWindow(GetForegroundWindow(), GW_OWNER);
    return IDOK;
  });
  EXPECT_EQ(MessageBoxW(owner, u"text", nullptr, MB_OK), IDOK);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_EQ(boxOwner, owner);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(CeMessageBoxLog().at(0).owner, owner);
}

TEST_F(MessageBoxTest, AnAnswerThatIsNoButtonOfTheBoxDismissesItAsItsCancelWouldAndSaysSo) {
  struct Case {
    UINT type;
    int answer;
    int result;
  };
  const Case cases[] = {{MB_OK, IDYES, IDOK}, {MB_OKCANCEL, IDNO, IDCANCEL}, {MB_YESNO, IDOK, IDNO}};
  for (const Case& c : cases) {
    CeSetMessageBoxAutomation([&](const std::u16string&, const std::u16string&, UINT) { return c.answer; });
    CeClearMessageBoxLog();
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.result);
    std::vector<CeMessageBoxRecord> log = CeMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].note.find("no button"), std::string::npos) << log[0].note;
  }
}

TEST_F(MessageBoxTest, ABoxOverADialogDisablesTheDialogAndTheDialogGoesOnAfter) {
  std::vector<BYTE> bytes = OptionsTemplate();
  BOOL dialogEnabled = TRUE;
  CeActionResult clickWhileBoxShows;
  CeSetMessageBoxAutomation([&](const std::u16string&, const std::u16string&, UINT) {
    HWND dialog = GetWindow(GetForegroundWindow(), GW_OWNER);
    dialogEnabled = IsWindowEnabled(dialog);
    clickWhileBoxShows = CeClickControl(dialog, 1008);
    return IDOK;
  });
  CeSetDialogAutomation([&](HWND dialog) {
    EXPECT_EQ(MessageBoxW(dialog, u"Error saving settings!", nullptr, MB_OK | MB_ICONHAND), IDOK);
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EndDialog(dialog, 1);
  });
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr, RecordingProc,
                                    0),
            1);
  EXPECT_FALSE(dialogEnabled);
  EXPECT_FALSE(clickWhileBoxShows.ok) << "a dialog under a message box takes no taps";
  EXPECT_TRUE(recorder_.Commands().empty());
  std::vector<CeMessageBoxRecord> log = CeMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, u"Error");
  EXPECT_EQ(log[0].icon, UINT(MB_ICONHAND));
}

TEST_F(MessageBoxTest, TheDialogScriptIsNotCalledForMessageBoxes) {
  int dialogScripts = 0;
  CeSetDialogAutomation([&](HWND) { ++dialogScripts; });
  CeSetMessageBoxAutomation([](const std::u16string&, const std::u16string&, UINT) { return IDOK; });
  EXPECT_EQ(MessageBoxW(nullptr, u"t", nullptr, MB_OK), IDOK);
  EXPECT_EQ(dialogScripts, 0);
}

TEST_F(MessageBoxTest, AnUnknownTypeOrAStaleOwnerFails) {
  int scripts = 0;
  CeSetMessageBoxAutomation([&](const std::u16string&, const std::u16string&, UINT) {
    ++scripts;
    return IDOK;
  });
  SetLastError(kSentinelError);
  EXPECT_EQ(MessageBoxW(nullptr, u"t", nullptr, 0x0000000F), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  HWND owner = TopLevel();
  DestroyWindow(owner);
  SetLastError(kSentinelError);
  EXPECT_EQ(MessageBoxW(owner, u"t", nullptr, MB_OK), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(scripts, 0);
  EXPECT_TRUE(CeMessageBoxLog().empty());
}

}  // namespace
