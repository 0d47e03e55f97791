// Painting: InvalidateRect from other threads (also while the window's thread
// waits for them), the update region's union, BeginPaint's erase and fErase, the
// order of WM_PAINT, and UpdateWindow.
#include "user/user_test_util.h"

namespace usertest {
namespace {

class PaintTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    window_ = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
    Pump();
    Recorder::Instance().Clear();
    CeResetMessageCounts();
  }
  HWND window_ = nullptr;
};

DWORD WINAPI InvalidateThrice(LPVOID parameter) {
  HWND window = static_cast<HWND>(parameter);
  RECT parts[] = {{0, 0, 10, 10}, {50, 50, 60, 60}, {20, 5, 30, 15}};
  for (const RECT& part : parts) InvalidateRect(window, &part, TRUE);
  return 0;
}

// As the item's window does: its thread waits for its tick thread to end, and the
// tick thread invalidates the window on its way out.
TEST_F(PaintTest, InvalidateRectFromAThreadTheOwnerWaitsForDoesNotDeadlock) {
  HANDLE thread = CreateThread(nullptr, 0, InvalidateThrice, window_, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(thread);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(window_, &update, FALSE));
  EXPECT_EQ(Describe(update), Describe(Rect(0, 0, 60, 60)));
  EXPECT_EQ(CeMessageCount(window_, WM_PAINT), 0u) << "it only marked the window";
}

TEST_F(PaintTest, TheUpdateRegionIsTheUnionOfWhatWasInvalidatedWithinTheClientArea) {
  struct Case {
    const char* what;
    std::vector<RECT> invalidated;
    bool any;
    RECT expected;
  } cases[] = {
      {"one rectangle", {{10, 10, 20, 20}}, true, {10, 10, 20, 20}},
      {"two apart", {{10, 10, 20, 20}, {30, 5, 40, 15}}, true, {10, 5, 40, 20}},
      {"clipped to the client area", {{90, 70, 150, 150}}, true, {90, 70, 100, 80}},
      {"wholly outside", {{200, 200, 210, 210}}, false, {0, 0, 0, 0}},
      {"empty", {{10, 10, 10, 20}}, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ValidateRect(window_, nullptr);
    for (const RECT& r : c.invalidated) InvalidateRect(window_, &r, FALSE);
    RECT update;
    memset(&update, 0x5A, sizeof(update));
    EXPECT_EQ(GetUpdateRect(window_, &update, FALSE) != FALSE, c.any) << c.what;
    EXPECT_EQ(Describe(update), Describe(c.expected)) << c.what;
  }
  InvalidateRect(window_, nullptr, FALSE);
  RECT update;
  GetUpdateRect(window_, &update, FALSE);
  EXPECT_EQ(Describe(update), Describe(Rect(0, 0, 100, 80))) << "no rectangle means the whole client area";
}

TEST_F(PaintTest, ValidateRectTakesAwayWhatItCovers) {
  struct Case {
    const char* what;
    RECT validated;
    RECT expected;
  } cases[] = {
      {"all of it", {0, 0, 100, 80}, {0, 0, 0, 0}},
      {"the top band", {0, 0, 100, 30}, {0, 30, 100, 80}},
      {"the left band", {0, 0, 40, 80}, {40, 0, 100, 80}},
      {"a hole, which a rectangle cannot keep", {40, 40, 50, 50}, {0, 0, 100, 80}},
  };
  for (const Case& c : cases) {
    InvalidateRect(window_, nullptr, FALSE);
    ValidateRect(window_, &c.validated);
    RECT update;
    GetUpdateRect(window_, &update, FALSE);
    EXPECT_EQ(Describe(update), Describe(c.expected)) << c.what;
  }
}

// How a paint of window_ went: the WM_ERASEBKGND messages and what BeginPaint said.
struct PaintOutcome {
  size_t erases = 0;
  BOOL fErase = FALSE;
  bool dcMatched = false;
  RECT rcPaint{};
};

PaintOutcome PaintOnce(HWND window) {
  PaintOutcome outcome;
  HDC eraseDc = nullptr;
  Recorder::Instance().SetHook([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_ERASEBKGND) eraseDc = reinterpret_cast<HDC>(wParam);
    return std::nullopt;
  });
  size_t before = Recorder::Instance().Of(window, WM_ERASEBKGND).size();
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  outcome.erases = Recorder::Instance().Of(window, WM_ERASEBKGND).size() - before;
  outcome.fErase = paint.fErase;
  outcome.dcMatched = eraseDc == nullptr || eraseDc == dc;
  outcome.rcPaint = paint.rcPaint;
  EndPaint(window, &paint);
  Recorder::Instance().SetHook(nullptr);
  return outcome;
}

TEST_F(PaintTest, BeginPaintErasesOnceWhenAskedAndReportsWhetherTheEraseIsStillToDo) {
  HWND plain = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, 0, kPlainClass);
  Pump();
  struct Case {
    const char* what;
    HWND window;
    std::vector<BOOL> eraseFlags;  // one InvalidateRect per flag
    size_t erases;
    BOOL fErase;
  } cases[] = {
      {"erase asked, the class brush fills", window_, {TRUE}, 1, FALSE},
      {"erase asked twice, erased once", window_, {TRUE, TRUE}, 1, FALSE},
      {"one of two asks for it", window_, {FALSE, TRUE}, 1, FALSE},
      {"no erase asked", window_, {FALSE}, 0, FALSE},
      {"erase asked, no brush to fill with", plain, {TRUE}, 1, TRUE},
      {"no erase asked, no brush", plain, {FALSE, FALSE}, 0, FALSE},
  };
  for (const Case& c : cases) {
    for (BOOL erase : c.eraseFlags) InvalidateRect(c.window, nullptr, erase);
    PaintOutcome outcome = PaintOnce(c.window);
    EXPECT_EQ(outcome.erases, c.erases) << c.what;
    EXPECT_EQ(outcome.fErase, c.fErase) << c.what;
    EXPECT_TRUE(outcome.dcMatched) << c.what << ": WM_ERASEBKGND gets the paint DC";
    EXPECT_FALSE(GetUpdateRect(c.window, nullptr, FALSE)) << c.what << ": the update region is validated";
  }
}

TEST_F(PaintTest, AnEraseAnsweredWithZeroLeavesFEraseSet) {
  Recorder::Instance().SetHook([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_ERASEBKGND) return 0;
    return std::nullopt;
  });
  InvalidateRect(window_, nullptr, TRUE);
  PAINTSTRUCT paint;
  BeginPaint(window_, &paint);
  EXPECT_TRUE(paint.fErase);
  EXPECT_EQ(Describe(paint.rcPaint), Describe(Rect(0, 0, 100, 80)));
  EndPaint(window_, &paint);
  // A paint with nothing to update paints nothing.
  BeginPaint(window_, &paint);
  EXPECT_FALSE(paint.fErase);
  EXPECT_EQ(Describe(paint.rcPaint), Describe(Rect(0, 0, 0, 0)));
  EndPaint(window_, &paint);
}

TEST_F(PaintTest, WmPaintComesWhileTheRegionWaitsParentsBeforeChildren) {
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, window_);
  HWND grandchild = Make(WS_CHILD | WS_VISIBLE, 1, 1, 5, 5, child);
  Pump();
  Recorder::Instance().Clear();
  InvalidateRect(grandchild, nullptr, FALSE);
  InvalidateRect(child, nullptr, FALSE);
  RECT corner = {0, 0, 5, 5};
  InvalidateRect(window_, &corner, FALSE);
  Pump();
  EXPECT_EQ(Recorder::Instance().Messages(nullptr, {WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_PAINT, WM_PAINT}));
  std::vector<HWND> order;
  for (const Logged& entry : Recorder::Instance().Entries())
    if (entry.message == WM_PAINT) order.push_back(entry.window);
  EXPECT_EQ(order, (std::vector<HWND>{window_, child, grandchild}));
}

TEST_F(PaintTest, AParentThatDoesNotClipItsChildrenPassesInvalidationOn) {
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, window_);
  Pump();
  RECT over = {15, 15, 50, 50};
  InvalidateRect(window_, &over, FALSE);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(child, &update, FALSE));
  EXPECT_EQ(Describe(update), Describe(Rect(5, 5, 20, 20)));
  Pump();
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_CLIPCHILDREN);
  InvalidateRect(window_, &over, FALSE);
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
}

TEST_F(PaintTest, AWindowThatNeverValidatesKeepsGettingWmPaint) {
  Recorder::Instance().SetHook([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_PAINT) return 0;  // neither BeginPaint nor DefWindowProcW
    return std::nullopt;
  });
  InvalidateRect(window_, nullptr, FALSE);
  for (int i = 0; i < 3; ++i) {
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << i;
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageW(&msg);
  }
  ValidateRect(window_, nullptr);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PaintTest, AHiddenWindowIsStillPaintedWhenInvalidated) {
  ShowWindow(window_, SW_HIDE);
  Pump();
  Recorder::Instance().Clear();
  InvalidateRect(window_, nullptr, TRUE);
  Pump();
  EXPECT_EQ(Recorder::Instance().Messages(window_, {WM_PAINT, WM_ERASEBKGND}),
            (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceAndOnlyWhenSomethingWaits) {
  EXPECT_TRUE(UpdateWindow(window_));
  EXPECT_EQ(CeMessageCount(window_, WM_PAINT), 0u);
  InvalidateRect(window_, nullptr, FALSE);
  EXPECT_TRUE(UpdateWindow(window_));
  EXPECT_EQ(CeMessageCount(window_, WM_PAINT), 1u);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintTest, GetUpdateRectCanEraseFirst) {
  InvalidateRect(window_, nullptr, TRUE);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(window_, &update, TRUE));
  EXPECT_EQ(CeMessageCount(window_, WM_ERASEBKGND), 1u);
  PaintOutcome outcome = PaintOnce(window_);
  EXPECT_EQ(outcome.erases, 0u) << "erased already";
}

TEST_F(PaintTest, ACaptionedWindowGetsItsFrameDrawnBeforeItsClientArea) {
  HWND framed = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 100, 100, nullptr, 0, kRecordingClass, u"Title");
  Pump();
  std::vector<UINT> painting = {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT};
  auto seen = Recorder::Instance().Messages(framed, painting);
  EXPECT_EQ(Names(seen), Names({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));
  // A new title draws the frame alone.
  Recorder::Instance().Clear();
  SetWindowTextW(framed, u"Another");
  Pump();
  EXPECT_EQ(Names(Recorder::Instance().Messages(framed, painting)), Names({WM_NCPAINT}));
  // The plain window has no frame to draw.
  EXPECT_EQ(CeMessageCount(window_, WM_NCPAINT), 0u);
}

}  // namespace
}  // namespace usertest
