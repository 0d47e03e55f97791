// What the window manager tells the graphics engine about a window: its client
// origin on the screen and the parts of it that are visible now.
#include "../../platform/src/gdi/window_dc.h"
#include "user/user_test_util.h"

namespace usertest {
namespace {

struct Answer {
  bool known = false;
  POINT origin{};
  std::vector<RECT> visible;
};

// The screen's pixels that a list of rectangles covers, for comparing regions
// however they are cut into rectangles.
std::vector<bool> Pixels(const std::vector<RECT>& rects, int width = 240, int height = 320) {
  std::vector<bool> covered(static_cast<size_t>(width * height), false);
  for (const RECT& r : rects)
    for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
      for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
        covered[static_cast<size_t>(y * width + x)] = true;
  return covered;
}

class GeometryTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The provider is registered with the first window DC.
    HWND probe = Make(WS_POPUP, 0, 0, 1, 1);
    HDC dc = GetDC(probe);
    ASSERT_NE(dc, nullptr);
    ReleaseDC(probe, dc);
    DestroyWindow(probe);
    provider_ = ce::gdi::GetWindowGeometryProvider();
    ASSERT_NE(provider_, nullptr);
  }
  Answer Ask(HWND window) {
    Answer answer;
    answer.known = provider_(window, &answer.origin, &answer.visible);
    return answer;
  }
  // Checks a window's answer against the expected origin and visible rectangles.
  void Expect(HWND window, POINT origin, const std::vector<RECT>& visible, const char* what) {
    Answer answer = Ask(window);
    ASSERT_TRUE(answer.known) << what;
    EXPECT_EQ(answer.origin.x, origin.x) << what;
    EXPECT_EQ(answer.origin.y, origin.y) << what;
    std::string got;
    for (const RECT& r : answer.visible) got += Describe(r);
    EXPECT_TRUE(Pixels(answer.visible) == Pixels(visible)) << what << ": got " << got;
  }
  ce::gdi::WindowGeometryProvider provider_ = nullptr;
};

TEST_F(GeometryTest, TopLevelWindowsAboveCoverWhatTheyOverlap) {
  HWND below = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND above = Make(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 40, 40, 30, 30, below);
  Expect(below, {0, 0}, {{0, 0, 100, 50}, {0, 50, 50, 100}}, "the lower window");
  Expect(above, {50, 50}, {{50, 50, 150, 150}}, "the upper window");
  Expect(child, {40, 40}, {{40, 40, 70, 50}, {40, 50, 50, 70}}, "a child of the lower window");
  ShowWindow(above, SW_HIDE);
  Expect(below, {0, 0}, {{0, 0, 100, 100}}, "a hidden window covers nothing");
  ShowWindow(above, SW_SHOWNA);
  SetForegroundWindow(below);
  Expect(below, {0, 0}, {{0, 0, 100, 100}}, "raised to the top");
  Expect(above, {50, 50}, {{100, 50, 150, 150}, {50, 100, 100, 150}}, "now below");
}

TEST_F(GeometryTest, ClipChildrenAndClipSiblingsTakeOutWhatTheyName) {
  HWND clipping = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200);
  HWND lower = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 50, 50, clipping);
  HWND upper = Make(WS_CHILD | WS_VISIBLE, 25, 25, 50, 50, clipping);
  HWND hiddenChild = Make(WS_CHILD, 100, 100, 50, 50, clipping);
  Expect(clipping, {0, 0}, {{75, 0, 200, 200}, {0, 75, 75, 200}, {50, 0, 75, 25}, {0, 50, 25, 75}},
         "the parent less its visible children");
  Expect(lower, {0, 0}, {{0, 0, 50, 25}, {0, 25, 25, 50}}, "a child clipped by the sibling above");
  Expect(upper, {25, 25}, {{25, 25, 75, 75}}, "the sibling above");
  Expect(hiddenChild, {100, 100}, {}, "a hidden child");

  HWND plain = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, plain);
  HWND overlapping = Make(WS_CHILD | WS_VISIBLE, 0, 0, 30, 30, plain);
  Expect(plain, {0, 0}, {{0, 0, 200, 200}}, "a parent without WS_CLIPCHILDREN draws under its children");
  (void)overlapping;
}

TEST_F(GeometryTest, AChildIsClippedByItsParentsClientAreaAndTheScreen) {
  HWND framed = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 80, 80, 40, 40, framed);
  Expect(framed, {1, 1}, {{1, 1, 99, 99}}, "the client area inside the border");
  Expect(child, {81, 81}, {{81, 81, 99, 99}}, "the part inside the parent's client area");
  HWND edge = Make(WS_POPUP | WS_VISIBLE, 200, 300, 100, 100);
  Expect(edge, {200, 300}, {{200, 300, 240, 320}}, "the part on the screen");
  HWND offScreen = Make(WS_POPUP | WS_VISIBLE, -50, -50, 40, 40);
  Expect(offScreen, {-50, -50}, {}, "off the screen");
}

TEST_F(GeometryTest, HiddenAndGoneWindows) {
  HWND parent = Make(WS_POPUP, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
  Expect(parent, {0, 0}, {}, "hidden");
  Expect(child, {0, 0}, {}, "visible in a hidden parent");
  DestroyWindow(parent);
  EXPECT_FALSE(Ask(child).known) << "a destroyed window is unknown";
  EXPECT_FALSE(Ask(reinterpret_cast<HWND>(0x4321)).known);
}

TEST_F(GeometryTest, AWindowDcDrawsOnlyWhereTheWindowShows) {
  HWND below = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0, kPlainClass);
  HWND above = Make(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, nullptr, 0, kPlainClass);
  Pump();
  HDC upper = GetDC(above);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all = {0, 0, 100, 100};
  FillRect(upper, &all, blue);
  ReleaseDC(above, upper);
  HDC lower = GetDC(below);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(lower, &all, red);
  EXPECT_EQ(ReleaseDC(below, lower), 1);
  EXPECT_EQ(ReleaseDC(below, lower), 0) << "given back once";
  DeleteObject(blue);
  DeleteObject(red);
  CeScreenImage screen = CeCaptureScreen();
  auto at = [&](int x, int y) { return screen.pixels[static_cast<size_t>(y * screen.width + x)]; };
  EXPECT_EQ(at(10, 10), 0xF800) << "the lower window where it shows";
  EXPECT_EQ(at(60, 60), 0x001F) << "the upper window kept its picture";
  EXPECT_EQ(at(120, 120), 0x001F);
}

TEST_F(GeometryTest, TheScreensDcDrawsOverEveryWindow) {
  HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0, kPlainClass);
  Pump();
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT all = {0, 0, 240, 320};
  FillRect(screen, &all, green);
  DeleteObject(green);
  EXPECT_EQ(ReleaseDC(window, screen), 0) << "not that window's DC";
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  CeScreenImage image = CeCaptureScreen();
  EXPECT_EQ(image.pixels[static_cast<size_t>(100 * image.width + 100)], 0x07E0);
}

// The frame is drawn in the window's own rectangle: the border outside, the
// caption bar above the client area, the client area by the class brush.
TEST_F(GeometryTest, TheFrameIsDrawnAroundTheClientArea) {
  HWND framed = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION, 10, 10, 200, 150, nullptr, 0, kRecordingClass, u"Title");
  Pump();
  const int frame = GetSystemMetrics(SM_CXDLGFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  CeScreenImage image = CeCaptureScreen();
  auto at = [&](int x, int y) { return image.pixels[static_cast<size_t>(y * image.width + x)]; };
  EXPECT_EQ(at(10, 60), 0x0000) << "the frame's left edge";
  EXPECT_EQ(at(100, 10 + frame + caption + 20), 0xFFFF) << "the client area, erased white";
  uint16_t bar = at(10 + frame + 150, 10 + frame + 2);
  EXPECT_NE(bar, 0xFFFF) << "the caption bar";
  EXPECT_NE(bar, 0x0000) << "the caption bar";
  (void)framed;
}

}  // namespace
}  // namespace usertest
