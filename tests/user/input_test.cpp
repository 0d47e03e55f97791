// The device's input: the stylus reaches the deepest visible, enabled window under
// it (or the capture window) with client coordinates; keys reach the focus window
// of the foreground window's thread; message counts record what was delivered.
#include "user/user_test_util.h"

namespace usertest {
namespace {

// A screen P with children A (holding A1) and a disabled B, and a popup R in front.
class InputTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    p_ = Make(WS_POPUP | WS_VISIBLE, 0, 0, 240, 320);
    a_ = Make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, p_);
    a1_ = Make(WS_CHILD | WS_VISIBLE, 20, 20, 30, 30, a_);
    b_ = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 150, 10, 50, 50, p_);
    r_ = Make(WS_POPUP | WS_VISIBLE, 0, 200, 240, 60);
    hidden_ = Make(WS_POPUP, 0, 0, 240, 320);
    Pump();
    Recorder::Instance().Clear();
  }
  // The window and lParam of the one WM_LBUTTONDOWN a tap delivered, if any.
  std::vector<Logged> Taps() {
    std::vector<Logged> downs;
    for (const Logged& entry : Recorder::Instance().Entries())
      if (entry.message == WM_LBUTTONDOWN) downs.push_back(entry);
    return downs;
  }
  HWND p_, a_, a1_, b_, r_, hidden_;
};

TEST_F(InputTest, TheStylusReachesTheDeepestVisibleEnabledWindowUnderIt) {
  struct Case {
    const char* what;
    int x, y;
    HWND* expected;  // null: nobody
    int clientX, clientY;
  } cases[] = {
      {"a child", 15, 15, &a_, 5, 5},
      {"a grandchild", 35, 35, &a1_, 5, 5},
      {"a disabled child is passed over", 160, 20, &p_, 160, 20},
      {"the popup in front", 10, 210, &r_, 10, 10},
      {"the screen itself", 230, 300, &p_, 230, 300},
      {"off the screen", 300, 10, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    Recorder::Instance().Clear();
    CeStylusDown(c.x, c.y);
    CeStylusUp(c.x, c.y);
    Pump();
    auto taps = Taps();
    if (c.expected == nullptr) {
      EXPECT_TRUE(taps.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(taps.size(), 1u) << c.what;
    EXPECT_EQ(taps[0].window, *c.expected) << c.what;
    EXPECT_EQ(taps[0].wParam, static_cast<WPARAM>(MK_LBUTTON)) << c.what;
    EXPECT_EQ(taps[0].lParam, MAKELPARAM(c.clientX, c.clientY)) << c.what;
    EXPECT_EQ(Recorder::Instance().Of(*c.expected, WM_LBUTTONUP).size(), 1u) << c.what;
  }
}

TEST_F(InputTest, ADisabledTopLevelWindowSwallowsTheTouch) {
  EnableWindow(r_, FALSE);
  CeStylusDown(10, 210);
  Pump();
  EXPECT_TRUE(Taps().empty());
}

TEST_F(InputTest, TheCaptureWindowGetsTheStylusWherever) {
  EXPECT_EQ(SetCapture(a1_), nullptr);
  EXPECT_EQ(GetCapture(), a1_);
  CeStylusDown(200, 300);
  Pump();
  auto taps = Taps();
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].window, a1_);
  // A1's client origin is at 30, 30 on the screen.
  EXPECT_EQ(taps[0].lParam, MAKELPARAM(170, 270));
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, KeysGoToTheFocusWindowOfTheForegroundThread) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    HWND* expected;
  } cases[] = {
      {"the focus window", [this] { SetForegroundWindow(p_); SetFocus(a1_); }, &a1_},
      {"the foreground window when nothing has the focus", [this] { SetForegroundWindow(r_); SetFocus(nullptr); }, &r_},
  };
  for (const Case& c : cases) {
    c.arrange();
    Recorder::Instance().Clear();
    CeKeyPress(VK_RETURN, u'\r');
    Pump();
    auto downs = Recorder::Instance().Messages(nullptr, {WM_KEYDOWN});
    ASSERT_EQ(downs.size(), 1u) << c.what;
    EXPECT_EQ(Recorder::Instance().Of(*c.expected, WM_KEYDOWN).size(), 1u) << c.what;
    EXPECT_EQ(Recorder::Instance().Of(*c.expected, WM_CHAR).size(), 1u) << c.what;
  }
}

TEST_F(InputTest, MessageCountsRecordDeliveriesByKindUntilReset) {
  CeResetMessageCounts();
  PostMessageW(a_, WM_USER, 0, 0);
  PostMessageW(a_, WM_USER, 0, 0);
  SendMessageW(a_, WM_USER, 0, 0);
  EXPECT_EQ(CeMessageCount(a_, WM_USER), 1u) << "posted messages count when dispatched";
  Pump();
  EXPECT_EQ(CeMessageCount(a_, WM_USER), 3u);
  EXPECT_EQ(CeMessageCount(a1_, WM_USER), 0u);
  EXPECT_EQ(CeMessageCount(a_, WM_USER + 1), 0u);
  CeResetMessageCounts();
  EXPECT_EQ(CeMessageCount(a_, WM_USER), 0u);
}

// A captioned window with the OK button: a tap that goes down and comes up on the
// button sends WM_COMMAND with IDOK; one that slides off does nothing.
TEST_F(InputTest, TheCaptionsOkButtonSendsOk) {
  HWND dialog = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 240, 200, nullptr, WS_EX_CAPTIONOKBTN,
                     kRecordingClass, u"Options");
  Pump();
  const int frame = GetSystemMetrics(SM_CXDLGFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  POINT button = {240 - frame - 10, frame + caption / 2};
  POINT title = {frame + 20, frame + caption / 2};
  struct Case {
    const char* what;
    POINT down, up;
    size_t commands;
  } cases[] = {
      {"down and up on the button", button, button, 1},
      {"down on the button, up on the title", button, title, 0},
      {"down on the title, up on the button", title, button, 0},
  };
  for (const Case& c : cases) {
    Recorder::Instance().Clear();
    CeStylusDown(c.down.x, c.down.y);
    CeStylusUp(c.up.x, c.up.y);
    Pump();
    auto commands = Recorder::Instance().Of(dialog, WM_COMMAND);
    ASSERT_EQ(commands.size(), c.commands) << c.what;
    if (c.commands > 0) {
      EXPECT_EQ(commands[0].wParam, MAKEWPARAM(1, 0)) << c.what;
    }
    EXPECT_TRUE(Taps().empty()) << c.what << ": the caption is not the client area";
  }
}

}  // namespace
}  // namespace usertest
