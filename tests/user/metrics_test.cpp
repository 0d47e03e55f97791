// GetSystemMetrics follows the screen as it turns, and a turn tells the top-level
// windows and repaints what shows.
#include "user/user_test_util.h"

namespace usertest {
namespace {

using MetricsTest = UserTest;

TEST_F(MetricsTest, TheScreensSizeIsTheScreenNow) {
  struct Case {
    const char* what;
    std::function<void()> set;
    int width, height;
  } cases[] = {
      {"portrait", [] { CeSetScreenSize(240, 320); }, 240, 320},
      {"turned", [] { CeSetScreenLandscape(TRUE); }, 320, 240},
      {"turned back", [] { CeSetScreenLandscape(FALSE); }, 240, 320},
      {"the large screen", [] { CeSetScreenSize(480, 640); }, 480, 640},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width) << c.what;
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height) << c.what;
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(Describe(desktop), Describe(Rect(0, 0, c.width, c.height))) << c.what;
  }
  EXPECT_EQ(GetSystemMetrics(12345), 0);
}

TEST_F(MetricsTest, TurningTheScreenTellsTopLevelWindowsAndRepaints) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 240, 320);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top);
  Pump();
  Recorder::Instance().Clear();
  CeSetScreenLandscape(TRUE);
  auto sizes = Recorder::Instance().Of(top, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(240, 320)) << "its own size: laying out is its business";
  EXPECT_TRUE(Recorder::Instance().Of(child, WM_SIZE).empty());
  EXPECT_TRUE(GetUpdateRect(top, nullptr, FALSE));
  EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE));
  CeSetScreenLandscape(FALSE);
}

}  // namespace
}  // namespace usertest
