// The edit control as a user types into it: ES_NUMBER drops what is not a digit,
// backspace, EN_CHANGE for every change; text set by the program is taken as
// given; a disabled edit takes no keys.
#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

constexpr DWORD kNumeric = kChildVisible | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

class EditTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dialog_ = Modeless(DialogOf({
        {DLG_CLASS_EDIT, 1015, u"", kNumeric, 95, 70, 47, 12},
        {DLG_CLASS_EDIT, 1016, u"", kChildVisible | WS_BORDER | WS_TABSTOP, 5, 5, 30, 12},
        {DLG_CLASS_EDIT, 1017, u"", kChildVisible | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 5, 25, 30, 12},
    }));
    ASSERT_NE(dialog_, nullptr);
  }
  std::u16string Text(int id) {
    WCHAR text[256] = {};
    GetDlgItemTextW(dialog_, id, text, 256);
    return text;
  }
  size_t Changes(int id) {
    size_t count = 0;
    for (const auto& command : recorder_.Commands()) count += command == std::pair<WORD, WORD>(WORD(id), EN_CHANGE);
    return count;
  }
  HWND dialog_ = nullptr;
};

TEST_F(EditTest, ANumberFieldTakesOnlyTheDigitsTyped) {
  struct Case {
    std::u16string typed;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"12", u"12"}, {u"1a2b3", u"123"}, {u"-5", u"5"}, {u" 7 ", u"7"}, {u"x", u""}, {u"4\b", u""},
      {u"45\b6", u"46"}, {u"\u0663", u""},
  };
  for (const Case& c : cases) {
    SetDlgItemTextW(dialog_, 1015, u"");
    CeActionResult typed = CeTypeText(dialog_, 1015, c.typed);
    ASSERT_TRUE(typed.ok) << typed.reason;
    EXPECT_EQ(Text(1015), c.shown) << CeUtf16ToUtf8(c.typed);
  }
}

TEST_F(EditTest, TypingGoesInAtTheEndOfTheTextThere) {
  SetDlgItemInt(dialog_, 1015, 12, FALSE);
  ASSERT_TRUE(CeTypeText(dialog_, 1015, u"3").ok);
  EXPECT_EQ(Text(1015), u"123");
  BOOL translated = FALSE;
  EXPECT_EQ(GetDlgItemInt(dialog_, 1015, &translated, FALSE), 123u);
  EXPECT_TRUE(translated);
}

TEST_F(EditTest, TextSetByTheProgramIsTakenAsGivenEvenInANumberField) {
  ASSERT_TRUE(SetDlgItemTextW(dialog_, 1015, u"-12 ab"));
  EXPECT_EQ(Text(1015), u"-12 ab");
  BOOL translated = TRUE;
  EXPECT_EQ(GetDlgItemInt(dialog_, 1015, &translated, FALSE), 0u);
  EXPECT_FALSE(translated);
}

TEST_F(EditTest, EveryChangeSendsEnChangeAndATypedCharacterThatIsRefusedSendsNone) {
  SetDlgItemTextW(dialog_, 1015, u"");  // a change too
  size_t afterSet = Changes(1015);
  EXPECT_EQ(afterSet, 1u);
  ASSERT_TRUE(CeTypeText(dialog_, 1015, u"1x2").ok);
  EXPECT_EQ(Changes(1015), afterSet + 2) << "two digits typed, one letter refused";
  ASSERT_TRUE(CeTypeText(dialog_, 1015, u"\b").ok);
  EXPECT_EQ(Changes(1015), afterSet + 3);
  EXPECT_EQ(Text(1015), u"1");
}

TEST_F(EditTest, AFieldWithoutAutoScrollRefusesWhatWouldNotFitAndOneWithItScrolls) {
  std::u16string longText(60, u'W');
  ASSERT_TRUE(CeTypeText(dialog_, 1016, longText).ok);
  ASSERT_TRUE(CeTypeText(dialog_, 1017, longText).ok);
  std::u16string fixed = Text(1016), scrolled = Text(1017);
  EXPECT_LT(fixed.size(), longText.size()) << "the characters past the width are refused";
  EXPECT_GT(fixed.size(), 0u);
  EXPECT_EQ(scrolled, longText);
}

TEST_F(EditTest, ADisabledFieldTakesNoKeysAndTheAutomationSaysWhy) {
  SetDlgItemTextW(dialog_, 1015, u"5");
  HWND edit = GetDlgItem(dialog_, 1015);
  ASSERT_TRUE(CeTypeText(dialog_, 1015, u"").ok);  // gives it the focus
  EnableWindow(edit, FALSE);
  CeActionResult refused = CeTypeText(dialog_, 1015, u"9");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.reason.find("disabled"), std::string::npos) << refused.reason;
  // Keys sent to it directly do nothing either.
  SendMessageW(edit, WM_CHAR, u'9', 1);
  EXPECT_EQ(Text(1015), u"5");
  CeActionResult other = CeTypeText(dialog_, 4242, u"9");
  EXPECT_FALSE(other.ok);
}

TEST_F(EditTest, TypingIntoSomethingThatIsNoEditIsRefused) {
  HWND other = Modeless(DialogOf({{DLG_CLASS_BUTTON, 5, u"b", kChildVisible | BS_PUSHBUTTON, 5, 5, 30, 12}}));
  CeActionResult refused = CeTypeText(other, 5, u"1");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.reason.find("no edit"), std::string::npos) << refused.reason;
}

TEST_F(EditTest, EmSetSelSelectsTextThatTypingReplaces) {
  SetDlgItemTextW(dialog_, 1017, u"hello");
  ASSERT_TRUE(CeTypeText(dialog_, 1017, u"").ok);  // focus, caret at the end
  SendDlgItemMessageW(dialog_, 1017, EM_SETSEL, 1, 4);
  SendDlgItemMessageW(dialog_, 1017, WM_CHAR, u'a', 1);
  EXPECT_EQ(Text(1017), u"hao");
  SendDlgItemMessageW(dialog_, 1017, EM_SETSEL, 0, static_cast<LPARAM>(-1));
  SendDlgItemMessageW(dialog_, 1017, WM_CHAR, 0x08, 1);
  EXPECT_EQ(Text(1017), u"");
}

TEST_F(EditTest, EmLimitTextBoundsWhatIsTyped) {
  SendDlgItemMessageW(dialog_, 1015, EM_LIMITTEXT, 3, 0);
  ASSERT_TRUE(CeTypeText(dialog_, 1015, u"123456").ok);
  EXPECT_EQ(Text(1015), u"123");
}

}  // namespace
