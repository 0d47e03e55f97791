// The device screen: its size, turning it, and capturing what it shows.
#include <ceemu.h>
#include <ceemu_display.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "gdi/fake_geometry.h"
#include "gdi/gdi_test_util.h"
#include "gdi/surfaces.h"

using namespace gditest;

namespace {

using Screen = ScreenTest;

TEST_F(Screen, StartsAs240By320PortraitAndBlack) {
  CeScreenImage image = CeCaptureScreen();
  EXPECT_EQ(image.width, 240);
  EXPECT_EQ(image.height, 320);
  ASSERT_EQ(image.pixels.size(), 240u * 320u);
  for (uint16_t p : image.pixels) ASSERT_EQ(p, 0u);
  EXPECT_FALSE(CeScreenIsLandscape());
}

// Turning to landscape swaps width and height and clears what was shown; turning
// to the orientation it already has changes nothing, the picture included.
TEST_F(Screen, LandscapeSwapsTheSidesAndClears) {
  HDC dc = FullScreenDc();
  ASSERT_EQ(SetPixel(dc, 3, 4, RGB(255, 255, 255)), RGB(255, 255, 255));

  CeSetScreenLandscape(FALSE);  // already portrait
  EXPECT_EQ(ScreenPixel(CeCaptureScreen(), 3, 4), 0xFFFFu);

  CeSetScreenLandscape(TRUE);
  EXPECT_TRUE(CeScreenIsLandscape());
  CeScreenImage wide = CeCaptureScreen();
  EXPECT_EQ(wide.width, 320);
  EXPECT_EQ(wide.height, 240);
  EXPECT_EQ(ScreenPixel(wide, 3, 4), 0u);

  ASSERT_EQ(SetPixel(dc, 300, 5, RGB(255, 0, 0)), RGB(255, 0, 0));
  CeSetScreenLandscape(TRUE);  // already landscape
  EXPECT_EQ(ScreenPixel(CeCaptureScreen(), 300, 5), 0xF800u);

  CeSetScreenLandscape(FALSE);
  CeScreenImage tall = CeCaptureScreen();
  EXPECT_EQ(tall.width, 240);
  EXPECT_EQ(tall.height, 320);
  EXPECT_FALSE(CeScreenIsLandscape());
}

TEST_F(Screen, SetScreenSizeTakesAnyReasonableSize) {
  const struct {
    int width, height;
    bool landscape;
  } cases[] = {{480, 640, false}, {640, 480, true}, {320, 320, false}, {1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    CeSetScreenSize(c.width, c.height);
    CeScreenImage image = CeCaptureScreen();
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.pixels.size(), static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    EXPECT_EQ(CeScreenIsLandscape(), c.landscape ? TRUE : FALSE);
  }
}

// A size that is not positive or that no screen has is refused with
// ERROR_INVALID_PARAMETER and the screen stays as it was.
TEST_F(Screen, RefusesSizesNoScreenHas) {
  const struct {
    int width, height;
  } cases[] = {{0, 320}, {240, 0}, {-240, 320}, {240, -1}, {5000, 320}, {240, 100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    SetLastError(kSentinelError);
    CeSetScreenSize(c.width, c.height);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CeScreenImage image = CeCaptureScreen();
    EXPECT_EQ(image.width, 240);
    EXPECT_EQ(image.height, 320);
  }
}

// A capture lists rows from the top, each row from the left, in 5-6-5.
TEST_F(Screen, CaptureListsRowsTopToBottom) {
  HDC dc = FullScreenDc();
  const struct {
    int x, y;
    COLORREF color;
    uint16_t expected;
  } cases[] = {
      {0, 0, RGB(255, 0, 0), 0xF800},      {239, 0, RGB(0, 255, 0), 0x07E0},
      {0, 319, RGB(0, 0, 255), 0x001F},    {239, 319, RGB(255, 255, 255), 0xFFFF},
      {120, 160, RGB(8, 4, 8), 0x0821},
  };
  for (const auto& c : cases) SetPixel(dc, c.x, c.y, c.color);
  CeScreenImage image = CeCaptureScreen();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(ScreenPixel(image, c.x, c.y), c.expected);
  }
  // The capture is a copy: drawing afterwards does not change it.
  SetPixel(dc, 0, 0, RGB(0, 0, 0));
  EXPECT_EQ(ScreenPixel(image, 0, 0), 0xF800u);
}

// Windows may paint on several threads while the screen turns: every capture is
// whole (as many pixels as its size says, in one of the two orientations) and the
// screen ends in the orientation last asked for.
TEST_F(Screen, DrawingWhileTheScreenTurns) {
  HDC dc = FullScreenDc();
  std::atomic<bool> stop{false};
  std::vector<std::thread> painters;
  for (int t = 0; t < 3; ++t)
    painters.emplace_back([&, t] {
      HBRUSH brush = CreateSolidBrush(RGB(80 * t, 255, 0));
      while (!stop.load()) {
        RECT r = {t * 10, 0, t * 10 + 50, 300};
        FillRect(dc, &r, brush);
        SetPixel(dc, 239, 319, RGB(255, 255, 255));
      }
      DeleteObject(brush);
    });
  for (int i = 0; i < 40; ++i) {
    CeSetScreenLandscape(i % 2 == 0);
    CeScreenImage image = CeCaptureScreen();
    ASSERT_TRUE((image.width == 240 && image.height == 320) || (image.width == 320 && image.height == 240));
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  }
  stop.store(true);
  for (auto& t : painters) t.join();
  EXPECT_FALSE(CeScreenIsLandscape());
  EXPECT_EQ(CeCaptureScreen().width, 240);
}

// A display shows the screen again only when its change count moved: every call
// that drew into the framebuffer moves it, and so does a new framebuffer; drawing
// elsewhere, reading the screen, or drawing where a window shows nothing does not.
TEST_F(Screen, ChangeCountMovesWithEveryWriteToTheScreenOnly) {
  HDC screen = FullScreenDc();
  HWND hidden = FakeHwnd(30);
  FakeGeometry::Instance().Set(hidden, FakeWindow{{10, 10}, {}, true});
  HDC hiddenDc = WindowDc(hidden);
  Surface memory(Format::Rgb565, 8, 8);
  HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
  RECT box = {0, 0, 4, 4};

  const struct {
    const char* what;
    std::function<void()> act;
    bool moves;
  } cases[] = {
      {"SetPixel on the screen", [&] { SetPixel(screen, 1, 1, RGB(255, 0, 0)); }, true},
      {"FillRect on the screen", [&] { FillRect(screen, &box, brush); }, true},
      {"BitBlt onto the screen", [&] { BitBlt(screen, 0, 0, 4, 4, memory.dc(), 0, 0, SRCCOPY); }, true},
      {"BitBlt from the screen", [&] { BitBlt(memory.dc(), 0, 0, 4, 4, screen, 0, 0, SRCCOPY); }, false},
      {"GetPixel of the screen", [&] { GetPixel(screen, 1, 1); }, false},
      {"FillRect into a memory DC", [&] { FillRect(memory.dc(), &box, brush); }, false},
      {"FillRect into a window that shows nothing", [&] { FillRect(hiddenDc, &box, brush); }, false},
      {"a new screen size", [&] { CeSetScreenSize(320, 240); }, true},
      {"the same size again", [&] { CeSetScreenSize(320, 240); }, false},
      {"a capture", [&] { CeCaptureScreen(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t before = CeScreenChangeCount();
    c.act();
    EXPECT_EQ(CeScreenChangeCount() != before, c.moves);
  }
  DeleteObject(brush);
}

// A capture into an image reuses its storage and tells the count its picture
// belongs to.
TEST_F(Screen, CaptureIntoReusesItsStorage) {
  HDC dc = FullScreenDc();
  CeScreenImage image;
  CeCaptureScreenInto(&image);
  const uint16_t* storage = image.pixels.data();
  SetPixel(dc, 5, 6, RGB(255, 255, 255));
  const uint64_t count = CeCaptureScreenInto(&image);
  EXPECT_EQ(count, CeScreenChangeCount());
  EXPECT_EQ(image.pixels.data(), storage);
  EXPECT_EQ(ScreenPixel(image, 5, 6), 0xFFFFu);
  CeSetScreenLandscape(TRUE);  // the same number of pixels the other way round
  CeCaptureScreenInto(&image);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.pixels.data(), storage);
  EXPECT_EQ(ScreenPixel(image, 5, 6), 0u);
}

}  // namespace
