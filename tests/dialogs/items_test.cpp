// The Dlg* calls on a dialog's controls: finding them by id, their texts, the
// numbers of SetDlgItemInt and GetDlgItemInt with the platform's rules, and the
// ticks of buttons.
#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

class ItemsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dialog_ = Modeless(DialogOf({
        {DLG_CLASS_EDIT, 10, u"", kChildVisible | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 5, 5, 80, 12},
        {DLG_CLASS_STATIC, kNoId, u"label", kChildVisible, 5, 20, 80, 8},
        {DLG_CLASS_BUTTON, 11, u"box", kChildVisible | BS_AUTOCHECKBOX | WS_TABSTOP, 5, 30, 80, 10},
        {DLG_CLASS_BUTTON, 12, u"push", kChildVisible | BS_PUSHBUTTON | WS_TABSTOP, 5, 45, 40, 12},
    }));
    ASSERT_NE(dialog_, nullptr);
  }
  HWND dialog_ = nullptr;
};

struct IntCase {
  std::u16string text;
  BOOL isSigned;
  bool translated;
  UINT value;
};

// GetDlgItemInt: digits only, a leading sign only when signed, spaces around the
// number skipped; an empty field, other text or a number beyond 32 bits is no
// number (FALSE and 0).
TEST_F(ItemsTest, GetDlgItemIntFollowsThePlatformsRules) {
  const IntCase cases[] = {
      {u"", FALSE, false, 0},
      {u"", TRUE, false, 0},
      {u"0", FALSE, true, 0},
      {u"007", FALSE, true, 7},
      {u"4294967295", FALSE, true, 4294967295u},
      {u"4294967296", FALSE, false, 0},
      {u"99999999999999999999", FALSE, false, 0},
      {u"-1", FALSE, false, 0},
      {u"-1", TRUE, true, 0xFFFFFFFFu},
      {u"+5", FALSE, false, 0},
      {u"+5", TRUE, true, 5},
      {u"12a", FALSE, false, 0},
      {u"12a", TRUE, false, 0},
      {u" 5", FALSE, true, 5},
      {u"5 ", FALSE, true, 5},
      {u"  42  ", TRUE, true, 42},
      {u"   ", FALSE, false, 0},
      {u"1 2", FALSE, false, 0},
      {u"- 5", TRUE, false, 0},
      {u"-", TRUE, false, 0},
      {u"--5", TRUE, false, 0},
      {u"2147483647", TRUE, true, 2147483647u},
      {u"2147483648", TRUE, false, 0},
      {u"-2147483648", TRUE, true, 0x80000000u},
      {u"-2147483649", TRUE, false, 0},
      {u"2147483648", FALSE, true, 2147483648u},
      {u"0000000000000000000000000001", FALSE, true, 1},
      {u"\u0663", FALSE, false, 0},  // a digit of another script is no decimal digit here
  };
  for (const IntCase& c : cases) {
    ASSERT_TRUE(SetDlgItemTextW(dialog_, 10, c.text.c_str()));
    BOOL translated = 12345;
    UINT value = GetDlgItemInt(dialog_, 10, &translated, c.isSigned);
    std::string name = CeUtf16ToUtf8(c.text) + (c.isSigned ? " signed" : " unsigned");
    EXPECT_EQ(translated != FALSE, c.translated) << name;
    EXPECT_TRUE(translated == TRUE || translated == FALSE) << name;
    EXPECT_EQ(value, c.value) << name;
  }
}

TEST_F(ItemsTest, GetDlgItemIntWithoutATranslatedFlagStillAnswers) {
  SetDlgItemTextW(dialog_, 10, u"77");
  EXPECT_EQ(GetDlgItemInt(dialog_, 10, nullptr, FALSE), 77u);
}

TEST_F(ItemsTest, SetDlgItemIntWritesDecimalSignedOrUnsigned) {
  struct Case {
    UINT value;
    BOOL isSigned;
    std::u16string text;
  };
  const Case cases[] = {
      {0, FALSE, u"0"},           {7, TRUE, u"7"},
      {4294967295u, FALSE, u"4294967295"}, {4294967295u, TRUE, u"-1"},
      {0x80000000u, TRUE, u"-2147483648"}, {0x80000000u, FALSE, u"2147483648"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetDlgItemInt(dialog_, 10, c.value, c.isSigned));
    WCHAR text[32];
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_EQ(GetDlgItemTextW(dialog_, 10, text, 32), c.text.size());
    EXPECT_EQ(std::u16string(text), c.text);
    // And back again.
    BOOL translated = FALSE;
    EXPECT_EQ(GetDlgItemInt(dialog_, 10, &translated, c.isSigned), c.value);
    EXPECT_TRUE(translated);
  }
}

TEST_F(ItemsTest, AnUnknownControlFailsEveryCallWithControlIdNotFound) {
  BOOL translated = TRUE;
  SetLastError(kSentinelError);
  EXPECT_EQ(GetDlgItem(dialog_, 999), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));
  SetLastError(kSentinelError);
  EXPECT_EQ(GetDlgItemInt(dialog_, 999, &translated, FALSE), 0u);
  EXPECT_FALSE(translated);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));
  SetLastError(kSentinelError);
  EXPECT_FALSE(SetDlgItemInt(dialog_, 999, 5, FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));
  SetLastError(kSentinelError);
  EXPECT_FALSE(SetDlgItemTextW(dialog_, 999, u"x"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));
  WCHAR text[8] = {u'#', u'#', 0};
  SetLastError(kSentinelError);
  EXPECT_EQ(GetDlgItemTextW(dialog_, 999, text, 8), 0u);
  EXPECT_EQ(text[0], 0) << "the buffer is emptied";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));
  SetLastError(kSentinelError);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 999, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));
  SetLastError(kSentinelError);
  EXPECT_FALSE(CheckDlgButton(dialog_, 999, BST_CHECKED));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 999), 0u);
}

TEST_F(ItemsTest, AStaleDialogFailsWithAnInvalidWindowHandle) {
  HWND stale = dialog_;
  DestroyWindow(stale);
  SetLastError(kSentinelError);
  EXPECT_EQ(GetDlgItem(stale, 10), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  BOOL translated = TRUE;
  SetLastError(kSentinelError);
  EXPECT_EQ(GetDlgItemInt(stale, 10, &translated, FALSE), 0u);
  EXPECT_FALSE(translated);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(kSentinelError);
  EXPECT_EQ(GetDlgCtrlID(stale), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  RECT rect = {1, 1, 1, 1};
  SetLastError(kSentinelError);
  EXPECT_FALSE(MapDialogRect(stale, &rect));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(ItemsTest, IdsAreSixteenBitsSoMinusOneFindsATemplatesStatic) {
  HWND label = GetDlgItem(dialog_, -1);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(GetDlgItem(dialog_, 65535), label);
  EXPECT_EQ(GetDlgCtrlID(label), 65535);
  WCHAR text[16] = {};
  GetWindowTextW(label, text, 16);
  EXPECT_EQ(std::u16string(text), u"label");
  HWND edit = GetDlgItem(dialog_, 10);
  EXPECT_EQ(GetDlgCtrlID(edit), 10);
  EXPECT_EQ(GetParent(edit), dialog_);
  EXPECT_EQ(GetDlgCtrlID(dialog_), 0) << "a top-level dialog has no id";
}

TEST_F(ItemsTest, GetDlgItemTextTruncatesToTheBufferAndTerminates) {
  SetDlgItemTextW(dialog_, 10, u"abcdef");
  WCHAR text[4];
  std::fill(std::begin(text), std::end(text), u'#');
  EXPECT_EQ(GetDlgItemTextW(dialog_, 10, text, 4), 3u);
  EXPECT_EQ(std::u16string(text, 4), std::u16string(u"abc\0", 4));
}

TEST_F(ItemsTest, CheckDlgButtonAndIsDlgButtonCheckedGoThroughTheButtonsState) {
  for (UINT check : {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}) {
    EXPECT_TRUE(CheckDlgButton(dialog_, 11, check));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 11), check);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, 11, BM_GETCHECK, 0, 0), LRESULT(check));
  }
  // A push button has no tick to set.
  CheckDlgButton(dialog_, 12, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 12), 0u);
}

}  // namespace
