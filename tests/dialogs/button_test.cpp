// Buttons as a user taps them: automatic radio buttons in groups, automatic check
// boxes, push buttons, BM_SETCHECK and BM_CLICK, and disabled buttons that ignore
// the stylus.
#include "dialogs/dialog_fixture.h"

namespace {

using namespace dlgtest;

constexpr DWORD kRadio = kChildVisible | BS_AUTORADIOBUTTON;

class ButtonTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Two groups of radio buttons: 1-3 (opened by 1) and 4-5 (opened by the static
    // before them, which starts a group and so ends the first), then a box and a push
    // button.
    dialog_ = Modeless(DialogOf({
        {DLG_CLASS_BUTTON, 1001, u"One", kRadio | WS_GROUP | WS_TABSTOP, 5, 5, 60, 10},
        {DLG_CLASS_BUTTON, 1002, u"Two", kRadio, 5, 16, 60, 10},
        {DLG_CLASS_BUTTON, 1003, u"Three", kRadio, 5, 27, 60, 10},
        {DLG_CLASS_STATIC, kNoId, u"Other group:", kChildVisible | WS_GROUP, 5, 40, 80, 8},
        {DLG_CLASS_BUTTON, 1004, u"Four", kRadio, 5, 50, 60, 10},
        {DLG_CLASS_BUTTON, 1005, u"Five", kRadio, 5, 61, 60, 10},
        {DLG_CLASS_BUTTON, 1006, u"Box", kChildVisible | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 5, 75, 60, 10},
        {DLG_CLASS_BUTTON, 1007, u"Push", kChildVisible | BS_PUSHBUTTON | WS_TABSTOP, 5, 90, 40, 12},
        {DLG_CLASS_BUTTON, 1008, u"Plain box", kChildVisible | BS_CHECKBOX | WS_TABSTOP, 5, 105, 60, 10},
    }));
    ASSERT_NE(dialog_, nullptr);
  }
  std::vector<UINT> Ticks(std::initializer_list<int> ids) {
    std::vector<UINT> ticks;
    for (int id : ids) ticks.push_back(IsDlgButtonChecked(dialog_, id));
    return ticks;
  }
  void Click(int id) {
    CeActionResult result = CeClickControl(dialog_, id);
    ASSERT_TRUE(result.ok) << result.reason;
  }
  HWND dialog_ = nullptr;
};

TEST_F(ButtonTest, TickingARadioButtonUnticksTheOthersOfItsGroupOnly) {
  struct Step {
    int click;
    std::vector<UINT> ticks;  // 1001 ... 1005
  };
  const Step steps[] = {
      {1002, {0, 1, 0, 0, 0}}, {1004, {0, 1, 0, 1, 0}}, {1003, {0, 0, 1, 1, 0}},
      {1001, {1, 0, 0, 1, 0}}, {1005, {1, 0, 0, 0, 1}}, {1001, {1, 0, 0, 0, 1}},
  };
  for (const Step& step : steps) {
    Click(step.click);
    EXPECT_EQ(Ticks({1001, 1002, 1003, 1004, 1005}), step.ticks) << "after clicking " << step.click;
  }
}

TEST_F(ButtonTest, EveryClickSendsBnClickedEvenOnATickedRadioButton) {
  Click(1002);
  Click(1002);
  Click(1006);
  Click(1007);
  using Command = std::pair<WORD, WORD>;
  EXPECT_EQ(recorder_.Commands(), (std::vector<Command>{{1002, BN_CLICKED}, {1002, BN_CLICKED}, {1006, BN_CLICKED},
                                                        {1007, BN_CLICKED}}));
}

TEST_F(ButtonTest, BmSetCheckTicksOnlyThatButton) {
  Click(1001);
  SendDlgItemMessageW(dialog_, 1002, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Ticks({1001, 1002, 1003}), (std::vector<UINT>{1, 1, 0}));
  EXPECT_TRUE(recorder_.Commands().size() == 1u) << "BM_SETCHECK notifies no one";
}

TEST_F(ButtonTest, AnAutomaticBoxTogglesAndAPlainBoxLeavesItsTickToTheProgram) {
  const UINT expectedAuto[] = {1, 0, 1};
  for (UINT expected : expectedAuto) {
    Click(1006);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1006), expected);
  }
  Click(1008);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 1008), 0u);
  EXPECT_EQ(recorder_.Commands().back(), (std::pair<WORD, WORD>{1008, BN_CLICKED}));
}

TEST_F(ButtonTest, BmClickClicksAsTheStylusWould) {
  SendDlgItemMessageW(dialog_, 1003, BM_CLICK, 0, 0);
  SendDlgItemMessageW(dialog_, 1006, BM_CLICK, 0, 0);
  EXPECT_EQ(Ticks({1001, 1002, 1003, 1006}), (std::vector<UINT>{0, 0, 1, 1}));
  EXPECT_EQ(recorder_.Commands().size(), 2u);
}

TEST_F(ButtonTest, ADisabledButtonIgnoresTheStylusAndBmClick) {
  HWND box = GetDlgItem(dialog_, 1006);
  EnableWindow(box, FALSE);
  EXPECT_FALSE(IsWindowEnabled(box));
  CeActionResult refused = CeClickControl(dialog_, 1006);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.reason.find("disabled"), std::string::npos) << refused.reason;
  // A tap at the disabled box itself, past the automation's check, reaches nothing.
  RECT rect;
  GetWindowRect(box, &rect);
  CeStylusDown(rect.left + 3, rect.top + 3);
  CeStylusUp(rect.left + 3, rect.top + 3);
  CePumpMessages();
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 1006), 0u);
  EXPECT_TRUE(recorder_.Commands().empty());
  // Enabled again, it clicks.
  EnableWindow(box, TRUE);
  Click(1006);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 1006), 1u);
}

TEST_F(ButtonTest, TheStylusComingUpOutsideTheButtonIsNoClick) {
  HWND push = GetDlgItem(dialog_, 1007);
  RECT rect;
  GetWindowRect(push, &rect);
  CeStylusDown(rect.left + 2, rect.top + 2);
  CePumpMessages();
  EXPECT_TRUE(SendMessageW(push, BM_GETSTATE, 0, 0) & 0x4) << "a button shows pressed while the stylus is on it";
  CeStylusUp(rect.right + 20, rect.bottom + 20);
  CePumpMessages();
  EXPECT_FALSE(SendMessageW(push, BM_GETSTATE, 0, 0) & 0x4);
  EXPECT_TRUE(recorder_.Commands().empty());
}

TEST_F(ButtonTest, AHiddenButtonCannotBeClicked) {
  ShowWindow(GetDlgItem(dialog_, 1007), SW_HIDE);
  CeActionResult refused = CeClickControl(dialog_, 1007);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.reason.find("hidden"), std::string::npos) << refused.reason;
  CeActionResult unknown = CeClickControl(dialog_, 4242);
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.reason.find("4242"), std::string::npos) << unknown.reason;
}

TEST_F(ButtonTest, ADisabledDialogRefusesClicksOnItsControls) {
  EnableWindow(dialog_, FALSE);
  CeActionResult refused = CeClickControl(dialog_, 1007);
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(recorder_.Commands().empty());
  EnableWindow(dialog_, TRUE);
}

}  // namespace
