// The drop-down list combo box: entries in the order added (or sorted with
// CBS_SORT), the selection and CB_ERR, and picking an entry with the stylus,
// scrolling the list when it holds more than it shows.
#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

constexpr DWORD kDropList = kChildVisible | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

class ComboTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dialog_ = Modeless(DialogOf({
        {DLG_CLASS_COMBOBOX, 1003, u"", kDropList, 7, 25, 142, 54},
        {DLG_CLASS_COMBOBOX, 1004, u"", kDropList | CBS_SORT, 7, 100, 142, 54},
        {DLG_CLASS_BUTTON, 1005, u"Press", kChildVisible | BS_PUSHBUTTON, 7, 150, 40, 12},
    }));
    ASSERT_NE(dialog_, nullptr);
  }
  LRESULT Send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageW(dialog_, id, message, wParam, lParam);
  }
  LRESULT Add(int id, const char16_t* text) { return Send(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
  std::vector<std::u16string> Entries(int id) {
    CeControlInfo info;
    std::string reason;
    EXPECT_TRUE(CeDescribeControl(dialog_, id, &info, &reason)) << reason;
    return info.entries;
  }
  std::u16string Text(int id, WPARAM index) {
    WCHAR buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    LRESULT length = Send(id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
    if (length == CB_ERR) return u"<CB_ERR>";
    EXPECT_EQ(buffer[length], 0);
    return std::u16string(buffer, static_cast<size_t>(length));
  }
  HWND dialog_ = nullptr;
};

TEST_F(ComboTest, AddStringAppendsInOrderAndAnswersTheIndex) {
  const char16_t* names[] = {u"zeta", u"Alpha", u"mid.dle", u"alpha"};
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(Add(1003, names[i]), LRESULT(i));
  EXPECT_EQ(Send(1003, CB_GETCOUNT), 4);
  EXPECT_EQ(Entries(1003), (std::vector<std::u16string>{u"zeta", u"Alpha", u"mid.dle", u"alpha"}));
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(Text(1003, i), names[i]);
    EXPECT_EQ(Send(1003, CB_GETLBTEXTLEN, i), LRESULT(std::u16string_view(names[i]).size()));
  }
}

TEST_F(ComboTest, ASortedListPlacesEachEntryWithoutRegardToCase) {
  EXPECT_EQ(Add(1004, u"delta"), 0);
  EXPECT_EQ(Add(1004, u"Bravo"), 0);
  EXPECT_EQ(Add(1004, u"charlie"), 1);
  EXPECT_EQ(Add(1004, u"alpha"), 0);
  EXPECT_EQ(Entries(1004), (std::vector<std::u16string>{u"alpha", u"Bravo", u"charlie", u"delta"}));
}

TEST_F(ComboTest, TheSelectionAndItsErrors) {
  Add(1003, u"a");
  Add(1003, u"b");
  Add(1003, u"c");
  EXPECT_EQ(Send(1003, CB_GETCURSEL), CB_ERR) << "nothing is selected at first";
  struct Step {
    INT_PTR set;
    LRESULT answer;
    LRESULT selection;
  };
  const Step steps[] = {
      {1, 1, 1}, {2, 2, 2}, {-1, CB_ERR, CB_ERR}, {0, 0, 0}, {3, CB_ERR, CB_ERR}, {2, 2, 2}, {99, CB_ERR, CB_ERR},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Send(1003, CB_SETCURSEL, static_cast<WPARAM>(step.set)), step.answer) << step.set;
    EXPECT_EQ(Send(1003, CB_GETCURSEL), step.selection) << step.set;
  }
  EXPECT_EQ(Text(1003, 3), u"<CB_ERR>");
  EXPECT_EQ(Send(1003, CB_GETLBTEXTLEN, 3), CB_ERR);
  EXPECT_EQ(Send(1003, CB_GETLBTEXTLEN, static_cast<WPARAM>(-1)), CB_ERR);
  EXPECT_TRUE(recorder_.Commands().empty()) << "CB_SETCURSEL notifies no one";
}

TEST_F(ComboTest, TheWindowTextIsTheSelectedEntry) {
  Add(1003, u"first");
  Add(1003, u"second");
  Send(1003, CB_SETCURSEL, 1);
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog_, 1003, text, 16);
  EXPECT_EQ(std::u16string(text), u"second");
  Send(1003, CB_SETCURSEL, static_cast<WPARAM>(-1));
  GetDlgItemTextW(dialog_, 1003, text, 16);
  EXPECT_EQ(std::u16string(text), u"");
}

TEST_F(ComboTest, InsertingAndDeletingKeepTheSelectionOnItsEntry) {
  Add(1003, u"a");
  Add(1003, u"c");
  Send(1003, CB_SETCURSEL, 1);  // "c"
  EXPECT_EQ(Send(1003, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"b")), 1);
  EXPECT_EQ(Send(1003, CB_GETCURSEL), 2);
  EXPECT_EQ(Send(1003, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"d")), 3);
  EXPECT_EQ(Send(1003, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), CB_ERR);
  EXPECT_EQ(Entries(1003), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(Send(1003, CB_DELETESTRING, 0), 3) << "answers the entries left";
  EXPECT_EQ(Send(1003, CB_GETCURSEL), 1);
  EXPECT_EQ(Send(1003, CB_DELETESTRING, 1), 2) << "deleting the selected entry";
  EXPECT_EQ(Send(1003, CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(Send(1003, CB_DELETESTRING, 2), CB_ERR);
  EXPECT_EQ(Send(1003, CB_RESETCONTENT), CB_OKAY);
  EXPECT_EQ(Send(1003, CB_GETCOUNT), 0);
  EXPECT_EQ(Send(1003, CB_GETCURSEL), CB_ERR);
}

TEST_F(ComboTest, FindStringExactSearchesAfterTheStartWithoutRegardToCaseAndWraps) {
  for (const char16_t* name : {u"one", u"Two", u"three", u"two"}) Add(1003, name);
  struct Case {
    INT_PTR start;
    const char16_t* text;
    LRESULT found;
  };
  const Case cases[] = {{-1, u"two", 1}, {1, u"two", 3}, {3, u"two", 1}, {-1, u"ONE", 0},
                        {0, u"one", 0},  {-1, u"tw", CB_ERR}, {-1, u"", CB_ERR}};
  for (const Case& c : cases)
    EXPECT_EQ(Send(1003, CB_FINDSTRINGEXACT, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)),
              c.found)
        << c.start << " " << CeUtf16ToUtf8(c.text);
}

TEST_F(ComboTest, PickingAnEntryWithTheStylusSelectsItAndSendsSelChange) {
  for (const char16_t* name : {u"Classic", u"Modern", u"Night"}) Add(1003, name);
  CeActionResult picked = CePickComboEntry(dialog_, 1003, u"Modern");
  ASSERT_TRUE(picked.ok) << picked.reason;
  EXPECT_EQ(Send(1003, CB_GETCURSEL), 1);
  EXPECT_EQ(Send(1003, CB_GETDROPPEDSTATE), FALSE) << "the list closes after the pick";
  using Command = std::pair<WORD, WORD>;
  EXPECT_EQ(recorder_.Commands(), (std::vector<Command>{{1003, CBN_DROPDOWN}, {1003, CBN_SELCHANGE}}));
  // The same entry again is no change.
  ASSERT_TRUE(CePickComboEntry(dialog_, 1003, u"Modern").ok);
  EXPECT_EQ(recorder_.Of(WM_COMMAND).size(), 3u);
  EXPECT_EQ(recorder_.Commands().back(), (Command{1003, CBN_DROPDOWN}));
}

TEST_F(ComboTest, ALongListScrollsWithItsArrowsToShowTheEntry) {
  std::vector<std::u16string> names;
  for (int i = 0; i < 30; ++i) names.push_back(u"clock " + CeUtf8ToUtf16(std::to_string(i)));
  for (const auto& name : names) Add(1003, name.c_str());
  for (int wanted : {25, 3, 29, 0}) {
    CeActionResult picked = CePickComboEntry(dialog_, 1003, names[static_cast<size_t>(wanted)]);
    ASSERT_TRUE(picked.ok) << picked.reason;
    EXPECT_EQ(Send(1003, CB_GETCURSEL), wanted);
  }
}

TEST_F(ComboTest, ATapOutsideTheOpenListClosesItAndSelectsNothing) {
  Add(1003, u"a");
  Add(1003, u"b");
  ASSERT_TRUE(CeClickControl(dialog_, 1003).ok);
  EXPECT_EQ(Send(1003, CB_GETDROPPEDSTATE), TRUE);
  ASSERT_TRUE(CeClickControl(dialog_, 1005).ok);  // lands outside the list
  EXPECT_EQ(Send(1003, CB_GETDROPPEDSTATE), FALSE);
  EXPECT_EQ(Send(1003, CB_GETCURSEL), CB_ERR);
  // The tap that closed the list belonged to the list: the button did not hear it.
  for (const auto& command : recorder_.Commands()) EXPECT_NE(command.first, 1005);
}

TEST_F(ComboTest, PickingAnEntryThatIsNotThereOrInADisabledBoxIsRefused) {
  Add(1003, u"Classic");
  CeActionResult missing = CePickComboEntry(dialog_, 1003, u"classic");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.reason.find("no entry"), std::string::npos) << missing.reason;
  EnableWindow(GetDlgItem(dialog_, 1003), FALSE);
  CeActionResult disabled = CePickComboEntry(dialog_, 1003, u"Classic");
  EXPECT_FALSE(disabled.ok);
  EXPECT_NE(disabled.reason.find("disabled"), std::string::npos) << disabled.reason;
  EXPECT_EQ(Send(1003, CB_GETCURSEL), CB_ERR);
  CeActionResult notCombo = CePickComboEntry(dialog_, 1005, u"Classic");
  EXPECT_FALSE(notCombo.ok);
}

TEST_F(ComboTest, TheFieldIsAsHighAsItsFontAndTheTemplateHeightHoldsTheList) {
  HWND combo = GetDlgItem(dialog_, 1003);
  RECT field;
  GetWindowRect(combo, &field);
  RECT mapped = {7, 25, 7 + 142, 25 + 54};
  MapDialogRect(dialog_, &mapped);
  EXPECT_EQ(field.right - field.left, mapped.right - mapped.left);
  EXPECT_LT(field.bottom - field.top, mapped.bottom - mapped.top);
  for (int i = 0; i < 10; ++i) Add(1003, u"entry");
  ASSERT_TRUE(CeClickControl(dialog_, 1003).ok);
  CeControlInfo info;
  ASSERT_TRUE(CeDescribeControl(dialog_, 1003, &info, nullptr));
  EXPECT_TRUE(info.dropped);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(Send(1003, CB_GETDROPPEDSTATE), FALSE);
}

}  // namespace
