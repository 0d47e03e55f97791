// Places of windows: frames and client areas, coordinates, WM_MOVE/WM_SIZE on
// change only, showing and hiding, and what a change invalidates.
#include "user/user_test_util.h"

namespace usertest {
namespace {

using WinPosTest = UserTest;

TEST_F(WinPosTest, TheFrameTakesItsMetricsFromTheClientArea) {
  const int border = GetSystemMetrics(SM_CXBORDER);
  const int frame = GetSystemMetrics(SM_CXDLGFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  ASSERT_GT(border, 0);
  ASSERT_GT(frame, 0);
  ASSERT_GT(caption, 0);
  struct Case {
    const char* what;
    DWORD style;
    int left, top, right, bottom;  // the frame on each side
  } cases[] = {
      {"no frame", 0, 0, 0, 0, 0},
      {"scroll bars take no room", WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0},
      {"border", WS_BORDER, border, border, border, border},
      {"dialog frame", WS_DLGFRAME, frame, frame, frame, frame},
      {"caption", WS_CAPTION, frame, frame + caption, frame, frame},
  };
  for (const Case& c : cases) {
    HWND window = Make(WS_POPUP | c.style, 10, 20, 100, 80);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(Describe(client), Describe(Rect(0, 0, 100 - c.left - c.right, 80 - c.top - c.bottom))) << c.what;
    POINT origin = {0, 0};
    ASSERT_TRUE(ClientToScreen(window, &origin));
    EXPECT_EQ(origin.x, 10 + c.left) << c.what;
    EXPECT_EQ(origin.y, 20 + c.top) << c.what;
    POINT back = origin;
    ASSERT_TRUE(ScreenToClient(window, &back));
    EXPECT_EQ(back.x, 0) << c.what;
    EXPECT_EQ(back.y, 0) << c.what;
    RECT frameRect;
    ASSERT_TRUE(GetWindowRect(window, &frameRect));
    EXPECT_EQ(Describe(frameRect), Describe(Rect(10, 20, 110, 100))) << c.what;
  }
}

TEST_F(WinPosTest, TheQueriesRefuseANullBufferAfterAnUnknownWindow) {
  HWND window = Make(WS_POPUP, 10, 20, 100, 80);
  HWND gone = Make(WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(DestroyWindow(gone));
  struct Query {
    const char* name;
    std::function<BOOL(HWND)> withNull;
  } queries[] = {
      {"GetClientRect", [](HWND w) { return GetClientRect(w, nullptr); }},
      {"GetWindowRect", [](HWND w) { return GetWindowRect(w, nullptr); }},
      {"ClientToScreen", [](HWND w) { return ClientToScreen(w, nullptr); }},
      {"ScreenToClient", [](HWND w) { return ScreenToClient(w, nullptr); }},
  };
  for (const Query& query : queries) {
    SetLastError(0);
    EXPECT_FALSE(query.withNull(window)) << query.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << query.name;
    SetLastError(0);
    EXPECT_FALSE(query.withNull(gone)) << query.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << query.name;
  }
}

TEST_F(WinPosTest, AChildsPlaceCountsFromItsParentsClientArea) {
  HWND parent = Make(WS_POPUP | WS_CAPTION, 10, 10, 200, 200);
  HWND child = Make(WS_CHILD, 5, 7, 20, 20, parent);
  HWND grandchild = Make(WS_CHILD | WS_BORDER, 1, 1, 10, 10, child);
  POINT parentOrigin = {0, 0};
  ClientToScreen(parent, &parentOrigin);
  RECT rect;
  GetWindowRect(grandchild, &rect);
  EXPECT_EQ(Describe(rect),
            Describe(Rect(parentOrigin.x + 6, parentOrigin.y + 8, parentOrigin.x + 16, parentOrigin.y + 18)));
  POINT point = {0, 0};
  ClientToScreen(grandchild, &point);
  EXPECT_EQ(point.x, parentOrigin.x + 7);
  EXPECT_EQ(point.y, parentOrigin.y + 9);
}

TEST_F(WinPosTest, MoveAndSizeAreToldOnlyWhenTheyChange) {
  HWND window = Make(WS_POPUP, 10, 10, 50, 50);
  struct Case {
    const char* what;
    int x, y, width, height;
    std::vector<UINT> expected;
  } cases[] = {
      {"nothing changes", 10, 10, 50, 50, {}},
      {"moved", 20, 10, 50, 50, {WM_MOVE}},
      {"sized", 20, 10, 60, 50, {WM_SIZE}},
      {"both", 0, 0, 10, 10, {WM_MOVE, WM_SIZE}},
  };
  for (const Case& c : cases) {
    Recorder::Instance().Clear();
    ASSERT_TRUE(MoveWindow(window, c.x, c.y, c.width, c.height, TRUE));
    EXPECT_EQ(Names(Recorder::Instance().Messages(window, {WM_MOVE, WM_SIZE})), Names(c.expected)) << c.what;
  }
  auto sizes = Recorder::Instance().Of(window, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(10, 10));
  Recorder::Instance().Clear();
  SetWindowPos(window, nullptr, 99, 99, 5, 5, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(Names(Recorder::Instance().Messages(window, {WM_MOVE, WM_SIZE})), Names({WM_SIZE}));
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(Describe(rect), Describe(Rect(0, 0, 5, 5)));
}

TEST_F(WinPosTest, ShowWindowReportsThePreviousVisibilityAndTellsOnlyChanges) {
  HWND parent = Make(WS_POPUP, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD, 0, 0, 10, 10, parent);
  struct Step {
    HWND window;
    int command;
    BOOL result;
    bool childShown;  // IsWindowVisible(child) after the step
  } steps[] = {
      {child, SW_SHOW, FALSE, false},  // a visible child of a hidden parent is not shown
      {child, SW_SHOWNORMAL, TRUE, false}, {parent, SW_SHOWNA, FALSE, true},
      {parent, SW_HIDE, TRUE, false},      {parent, SW_HIDE, FALSE, false},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(ShowWindow(step.window, step.command), step.result);
    EXPECT_EQ(IsWindowVisible(child) != FALSE, step.childShown);
  }
  EXPECT_EQ(Recorder::Instance().Of(child, WM_SHOWWINDOW).size(), 1u);
  auto parentShows = Recorder::Instance().Of(parent, WM_SHOWWINDOW);
  ASSERT_EQ(parentShows.size(), 2u);
  EXPECT_EQ(parentShows[0].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(parentShows[1].wParam, static_cast<WPARAM>(FALSE));
  SetLastError(kSentinelError);
  EXPECT_FALSE(ShowWindow(parent, 77));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WinPosTest, TheBuiltInDesktopCannotBeMovedShownOrDestroyed) {
  HWND desktop = GetDesktopWindow();
  for (auto call : std::vector<std::function<BOOL()>>{
           [&] { return MoveWindow(desktop, 0, 0, 1, 1, TRUE); }, [&] { return ShowWindow(desktop, SW_HIDE); },
           [&] { return DestroyWindow(desktop); }}) {
    SetLastError(kSentinelError);
    EXPECT_FALSE(call());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  RECT rect;
  GetWindowRect(desktop, &rect);
  EXPECT_EQ(Describe(rect), Describe(Rect(0, 0, 240, 320)));
}

// A top-level window P (WS_CLIPCHILDREN) with a child C; what each change marks
// for painting, with erasing.
class ExposureTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    parent_ = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200);
    child_ = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, parent_);
    Settle();
  }
  // Paints everything that waits, so the next change starts clean.
  void Settle() {
    Pump();
    Recorder::Instance().Clear();
  }
  RECT UpdateOf(HWND window) {
    RECT rect;
    GetUpdateRect(window, &rect, FALSE);
    return rect;
  }
  HWND parent_ = nullptr;
  HWND child_ = nullptr;
};

TEST_F(ExposureTest, MovingAChildRepaintsWhereItWasAndAllOfItWhereItIs) {
  ASSERT_TRUE(MoveWindow(child_, 100, 100, 50, 40, TRUE));
  EXPECT_EQ(Describe(UpdateOf(parent_)), Describe(Rect(10, 10, 60, 50)));
  EXPECT_EQ(Describe(UpdateOf(child_)), Describe(Rect(0, 0, 50, 40)));
  Pump();
  EXPECT_EQ(Recorder::Instance().Of(parent_, WM_ERASEBKGND).size(), 1u);
  EXPECT_EQ(Recorder::Instance().Of(child_, WM_ERASEBKGND).size(), 1u);
}

TEST_F(ExposureTest, MovingWithoutRepaintInvalidatesNothing) {
  ASSERT_TRUE(MoveWindow(child_, 100, 100, 50, 40, FALSE));
  EXPECT_FALSE(GetUpdateRect(parent_, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(child_, nullptr, FALSE));
}

TEST_F(ExposureTest, HidingAChildRepaintsTheParentBehindIt) {
  ShowWindow(child_, SW_HIDE);
  EXPECT_EQ(Describe(UpdateOf(parent_)), Describe(Rect(10, 10, 60, 50)));
  EXPECT_FALSE(GetUpdateRect(child_, nullptr, FALSE));
  Settle();
  ShowWindow(child_, SW_SHOW);
  EXPECT_FALSE(GetUpdateRect(parent_, nullptr, FALSE)) << "the parent clips its children";
  EXPECT_EQ(Describe(UpdateOf(child_)), Describe(Rect(0, 0, 50, 40)));
}

TEST_F(ExposureTest, GrowingRepaintsOnlyTheNewPartUnlessTheClassRedrawsOnResize) {
  ASSERT_TRUE(MoveWindow(child_, 10, 10, 80, 40, TRUE));
  EXPECT_EQ(Describe(UpdateOf(child_)), Describe(Rect(50, 0, 80, 40)));
  Settle();
  ASSERT_TRUE(MoveWindow(child_, 10, 10, 30, 40, TRUE));
  EXPECT_FALSE(GetUpdateRect(child_, nullptr, FALSE)) << "shrinking uncovers nothing of the child";
  EXPECT_EQ(Describe(UpdateOf(parent_)), Describe(Rect(40, 10, 90, 50)));

  WNDCLASSW redraw{};
  redraw.style = CS_HREDRAW | CS_VREDRAW;
  redraw.lpfnWndProc = Recorder::Procedure;
  redraw.lpszClassName = u"UserTestRedraw";
  RegisterClassW(&redraw);
  HWND redrawing = Make(WS_CHILD | WS_VISIBLE, 100, 100, 20, 20, parent_, 0, u"UserTestRedraw");
  Settle();
  ASSERT_TRUE(MoveWindow(redrawing, 100, 100, 30, 20, TRUE));
  EXPECT_EQ(Describe(UpdateOf(redrawing)), Describe(Rect(0, 0, 30, 20)));
}

TEST_F(ExposureTest, AWindowInFrontHidesWhatItCoversAndExposesItWhenHidden) {
  HWND front = Make(WS_POPUP | WS_VISIBLE, 0, 0, 30, 30);
  Settle();
  ShowWindow(front, SW_HIDE);
  EXPECT_EQ(Describe(UpdateOf(parent_)), Describe(Rect(0, 0, 30, 30)));
  EXPECT_EQ(Describe(UpdateOf(child_)), Describe(Rect(0, 0, 20, 20)));
  Settle();
  // Raising P over a window does not repaint P where nothing covered it.
  ShowWindow(front, SW_SHOWNA);
  Settle();
  SetForegroundWindow(parent_);
  EXPECT_EQ(Describe(UpdateOf(parent_)), Describe(Rect(0, 0, 30, 30)));
}

}  // namespace
}  // namespace usertest
