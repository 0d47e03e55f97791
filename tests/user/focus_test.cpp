// The desktop and foreground windows, activation messages, the focus per thread,
// and what focus and foreground do when their window goes.
#include "user/user_test_util.h"

namespace usertest {
namespace {

using FocusTest = UserTest;

TEST_F(FocusTest, TheDesktopIsBuiltInUntilAWindowClaimsIt) {
  HWND builtin = GetDesktopWindow();
  ASSERT_NE(builtin, nullptr);
  EXPECT_TRUE(IsWindow(builtin));
  EXPECT_EQ(GetDesktopWindow(), builtin) << "always the same window";
  RECT rect;
  GetClientRect(builtin, &rect);
  EXPECT_EQ(Describe(rect), Describe(Rect(0, 0, 240, 320)));

  HWND today = Make(WS_POPUP | WS_VISIBLE, 0, 0, 240, 320);
  HWND child = Make(WS_CHILD, 0, 0, 10, 10, today);
  struct Step {
    const char* what;
    std::function<void()> act;
    HWND expected;
  } steps[] = {
      {"a child cannot claim it", [&] { CeSetDesktopWindow(child); }, builtin},
      {"claimed", [&] { CeSetDesktopWindow(today); }, today},
      {"given back", [&] { CeSetDesktopWindow(nullptr); }, builtin},
      {"claimed again", [&] { CeSetDesktopWindow(today); }, today},
      {"its window went", [&] { DestroyWindow(today); }, builtin},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(GetDesktopWindow(), step.expected) << step.what;
  }
}

TEST_F(FocusTest, SetForegroundWindowActivatesAndRaisesTheTopLevelWindow) {
  HWND first = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND second = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, first);
  EXPECT_EQ(GetForegroundWindow(), second) << "a window shown with SW_SHOW is activated";
  Recorder::Instance().Clear();
  ASSERT_TRUE(SetForegroundWindow(child));
  EXPECT_EQ(GetForegroundWindow(), first) << "a child brings its top-level window";
  EXPECT_EQ(GetWindow(second, GW_HWNDFIRST), first);
  std::vector<Logged> activations;
  for (const Logged& entry : Recorder::Instance().Entries())
    if (entry.message == WM_ACTIVATE) activations.push_back(entry);
  ASSERT_EQ(activations.size(), 2u);
  EXPECT_EQ(activations[0].window, second);
  EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
  EXPECT_EQ(activations[0].lParam, reinterpret_cast<LPARAM>(first));
  EXPECT_EQ(activations[1].window, first);
  EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);
  EXPECT_EQ(activations[1].lParam, reinterpret_cast<LPARAM>(second));
  Recorder::Instance().Clear();
  SetForegroundWindow(first);
  EXPECT_TRUE(Recorder::Instance().Of(first, WM_ACTIVATE).empty()) << "already in front";
}

TEST_F(FocusTest, ShowingWithoutActivatingLeavesTheForeground) {
  HWND front = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND quiet = Make(WS_POPUP, 0, 0, 50, 50);
  for (int command : {SW_SHOWNOACTIVATE, SW_SHOWNA}) {
    ShowWindow(quiet, SW_HIDE);
    ShowWindow(quiet, command);
    EXPECT_EQ(GetForegroundWindow(), front) << command;
  }
}

TEST_F(FocusTest, WhenTheForegroundWindowGoesTheNextVisibleWindowTakesIt) {
  HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND hidden = Make(WS_POPUP, 0, 0, 50, 50);
  HWND front = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  SetWindowPos(hidden, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(GetForegroundWindow(), front);
  ShowWindow(front, SW_HIDE);
  EXPECT_EQ(GetForegroundWindow(), back) << "hidden windows are passed over";
  DestroyWindow(back);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(FocusTest, TopmostWindowsStayAboveTheRest) {
  HWND topmost = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, WS_EX_TOPMOST);
  HWND ordinary = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  EXPECT_EQ(GetWindow(ordinary, GW_HWNDFIRST), topmost) << "a new window goes below the topmost ones";
  SetForegroundWindow(ordinary);
  EXPECT_EQ(GetForegroundWindow(), ordinary);
  EXPECT_EQ(GetWindow(ordinary, GW_HWNDFIRST), topmost);
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetForegroundWindow(ordinary);
  EXPECT_EQ(GetWindow(topmost, GW_HWNDFIRST), ordinary);
  SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(ordinary, GW_HWNDFIRST), topmost);
  EXPECT_TRUE(GetWindowLongW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(FocusTest, OwnedWindowsComeToTheFrontWithTheirOwner) {
  HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND owned = Make(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, owner);
  HWND other = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  SetForegroundWindow(owner);
  EXPECT_EQ(GetWindow(other, GW_HWNDFIRST), owned);
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
  // An owner cannot become owned by what it owns.
  SetLastError(kSentinelError);
  EXPECT_EQ(SetWindowLongPtrW(owner, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(owned)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetWindowLongPtrW(owned, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(other)),
            reinterpret_cast<LONG_PTR>(owner));
  EXPECT_EQ(GetParent(owned), other);
}

// The tick thread asks for both windows about once a second while the user
// interface changes them.
TEST_F(FocusTest, ForegroundAndDesktopMayBeAskedFromAnyThread) {
  HWND today = Make(WS_POPUP | WS_VISIBLE, 0, 0, 240, 320);
  HWND other = Make(WS_POPUP, 0, 0, 240, 320);
  CeSetDesktopWindow(today);
  std::atomic<bool> stop{false};
  std::atomic<int> inFront{0};
  std::atomic<int> unexpected{0};
  std::thread ticker([&] {
    while (!stop) {
      HWND foreground = GetForegroundWindow();
      if (foreground == GetDesktopWindow()) ++inFront;
      if (foreground != today && foreground != other) ++unexpected;
    }
  });
  for (int i = 0; i < 200; ++i) {
    ShowWindow(other, SW_SHOW);
    ShowWindow(other, SW_HIDE);
    SetForegroundWindow(today);
  }
  stop = true;
  ticker.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(GetForegroundWindow(), GetDesktopWindow());
}

TEST_F(FocusTest, SetFocusTellsBothWindowsAndReturnsThePreviousOne) {
  HWND parent = Make(WS_POPUP, 0, 0, 100, 100);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
  HWND b = Make(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, parent);
  EXPECT_EQ(SetFocus(a), nullptr);
  Recorder::Instance().Clear();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  std::vector<std::pair<HWND, UINT>> seen;
  WPARAM killWParam = 0;
  WPARAM setWParam = 0;
  for (const Logged& entry : Recorder::Instance().Entries()) {
    if (entry.message == WM_KILLFOCUS) killWParam = entry.wParam;
    if (entry.message == WM_SETFOCUS) setWParam = entry.wParam;
    if (entry.message == WM_KILLFOCUS || entry.message == WM_SETFOCUS) seen.emplace_back(entry.window, entry.message);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
  EXPECT_EQ(killWParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(setWParam, reinterpret_cast<WPARAM>(a));
  Recorder::Instance().Clear();
  EXPECT_EQ(SetFocus(b), b);
  EXPECT_TRUE(Recorder::Instance().Entries().empty()) << "no change, no messages";
}

TEST_F(FocusTest, FocusBelongsToEachThread) {
  HWND mine = Make(WS_POPUP, 0, 0, 10, 10);
  SetFocus(mine);
  HWND seenThere = reinterpret_cast<HWND>(1);
  HWND setThere = reinterpret_cast<HWND>(1);
  DWORD error = 0;
  std::thread other([&] {
    seenThere = GetFocus();
    SetLastError(kSentinelError);
    setThere = SetFocus(mine);
    error = GetLastError();
  });
  other.join();
  EXPECT_EQ(seenThere, nullptr);
  EXPECT_EQ(setThere, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetFocus(), mine);
}

TEST_F(FocusTest, TheFocusLetsGoOfHiddenDisabledAndDestroyedWindows) {
  HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    bool toParent;  // else nowhere
  } cases[] = {
      {"hidden", [](HWND w) { ShowWindow(w, SW_HIDE); }, true},
      {"disabled", [](HWND w) { EnableWindow(w, FALSE); }, false},
      {"destroyed", [](HWND w) { DestroyWindow(w); }, false},
  };
  for (const Case& c : cases) {
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
    SetFocus(child);
    Recorder::Instance().Clear();
    c.act(child);
    EXPECT_EQ(GetFocus(), c.toParent ? parent : nullptr) << c.what;
    EXPECT_EQ(Recorder::Instance().Of(child, WM_KILLFOCUS).size(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace usertest
