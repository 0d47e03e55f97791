// The clock item as the Today host runs it: the real zentick.dll loaded by the
// host's code, observed on the screen, in the host's messages and in the platform's
// counts. (Rules that need the item's inner state are pinned down in tests/item.)
#include <ceemu.h>
#include <gtest/gtest.h>
#include <todaycmn.h>
#include <windows.h>

#include <filesystem>

#include "common/png_io.h"
#include "settings/settings.h"
#include "support/clock_file_writer.h"
#include "support/device_root.h"
#include "today/today_device.h"
#include "today/device_setup.h"
#include "today/message_pump.h"
#include "today/snapshot.h"
#include "today/today_items.h"
#include "today/today_screen.h"

namespace {

namespace fs = std::filesystem;

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kBlue = {0, 0, 255};
constexpr Rgb kRed = {255, 0, 0};
constexpr Rgb kGreen = {0, 255, 0};
constexpr int kTop = TodayScreen::kHeaderHeight;

class ItemThroughHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME start = {2026, 12, 5, 18, 14, 45, 30, 0};
    ASSERT_TRUE(CeClockUseManual(&start, 0x4000));
    CeSetScreenSize(240, 320);
    CeSetScreenLandscape(FALSE);
    fs::copy_file(ZENTICK_BINARY_DIR "/device/Windows/zentick.dll", device_.HostPath("Windows/zentick.dll"));
    wallpaperPath_ = device_.HostPath("blue.png");
    ASSERT_EQ(todaytest::WriteBlueWallpaper(wallpaperPath_), "");
  }
  void TearDown() override {
    {
      ManualClockDriver clock;
      screen_.UnloadItems();
    }
    CeClockUseReal();
  }

  // An opaque clock, its left part red and, from splitAt on, green.
  void WriteClock(const std::string& name, int16_t width, int16_t height, int splitAt) {
    fixture::ClockContent clock;
    clock.width = width;
    clock.height = height;
    fixture::LayerContent layer;
    layer.width = width;
    layer.height = height;
    layer.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* pixel = &layer.pixels[(static_cast<size_t>(y) * width + x) * 4];
        pixel[x < splitAt ? 2 : 1] = 255;
        pixel[3] = 255;
      }
    clock.layers.push_back(layer);
    device_.WriteFile("Windows/" + name + ".clv", fixture::BuildClockFile(clock).bytes);
  }
  void WriteFile(const std::string& name, const fixture::Bytes& bytes) { device_.WriteFile("Windows/" + name, bytes); }
  void WriteItem(const std::u16string& clock, LONG position, DWORD seconds = 1) {
    todaytest::WriteClockItem(u"\\Windows\\zentick.dll", clock, position, seconds);
  }
  void Show() {
    std::string error;
    ASSERT_TRUE(screen_.Create(wallpaperPath_, &error)) << error;
    screen_.LoadItems();
    PumpUntilIdle();
  }
  const HostedItem& Item() { return screen_.items().at(0); }
  Rgb Pixel(int x, int y) {
    RgbaImage picture = CaptureScreenPicture();
    const uint8_t* p = picture.At(x, y);
    return {p[0], p[1], p[2]};
  }
  // The first and last column of a screen row that are not wallpaper.
  std::pair<int, int> ClockColumns(int y) {
    RgbaImage picture = CaptureScreenPicture();
    int first = -1, last = -1;
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      if (Rgb{p[0], p[1], p[2]} != kBlue) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return {first, last};
  }
  unsigned Watermarks() { return CeMessageCount(screen_.window(), TODAYM_DRAWWATERMARK); }
  void NextMinute() {
    ASSERT_TRUE(CeClockWaitForSleepers(1, 5000));
    CeClockAdvance(60000);
    ASSERT_TRUE(CeClockWaitForSleepers(1, 5000));
    PumpUntilIdle();
  }

  TempDeviceRoot device_;
  std::string wallpaperPath_;
  TodayScreen screen_;
};

TEST_F(ItemThroughHostTest, TheClockLiesAtItsAlignedPlace) {
  struct Case {
    LONG position;
    int16_t width;
    std::pair<int, int> columns;
  } cases[] = {{0, 100, {70, 169}}, {8, 100, {8, 107}}, {-10, 100, {130, 229}}, {0, 300, {0, 239}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << ", width " << c.width);
    WriteClock("Clock", c.width, 40, c.width / 2);
    WriteItem(u"Clock", c.position);
    Show();
    EXPECT_EQ(Item().listItem.cyp, 40u);
    EXPECT_EQ(ClockColumns(kTop + 20), c.columns);
    if (c.width == 300) {
      // Centred at -30: the red half ends at column 119 and the green half begins at 120.
      EXPECT_EQ(Pixel(119, kTop + 20), kRed);
      EXPECT_EQ(Pixel(120, kTop + 20), kGreen);
    }
    {
      ManualClockDriver clock;
      screen_.UnloadItems();
    }
  }
}

// Each failure of the load: its panel's colour over the whole band, the banner, and
// the height stated for it.
TEST_F(ItemThroughHostTest, EachLoadingFailureShowsItsPanel) {
  fixture::ClockContent damaged;
  damaged.width = 60;
  damaged.height = 60;
  damaged.layers.resize(1);
  damaged.layers[0].data = fixture::Bytes{0x78, 0x9C, 0x00};
  struct Case {
    const char* what;
    fixture::Bytes file;
    Rgb fill;
    DWORD height;  // 120 unless the clock's own height was read before the failure
    std::u16string banner;
  } cases[] = {
      {"no such file", {}, {255, 0, 0}, 120, u"Velmora_HS_PPC v.1.06b\nerror: 00000002(0)\n>> \"The file cannot be found.\""},
      {"wrong magic", {'V', 'C', 'L', 'X'}, {255, 0, 255}, 120, u""},
      {"wrong format byte", {'V', 'C', 'L', 'K', 0x01}, {255, 125, 0}, 120, u""},
      {"damaged image", fixture::BuildClockFile(damaged).bytes, {255, 255, 0}, 60, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.file.empty()) WriteFile("Broken.clv", c.file);
    WriteItem(u"Broken", 0);
    CeClearTextLog();
    CeEnableTextLog(TRUE);
    Show();
    CeEnableTextLog(FALSE);
    ASSERT_NE(Item().window, nullptr) << "a failed load still gives the window";
    EXPECT_EQ(Item().listItem.cyp, c.height);
    for (auto [x, y] : {std::pair{0, kTop}, std::pair{239, kTop + static_cast<int>(c.height) - 1}}) {
      Rgb panel = Pixel(x, y);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(panel[i], c.fill[i], 4) << x << "," << y;
    }
    bool bannerShown = false;
    for (const std::u16string& text : CeTextLog())
      if (text.rfind(u"Velmora_HS_PPC v.1.06b\nerror: ", 0) == 0) {
        bannerShown = true;
        if (!c.banner.empty()) {
          EXPECT_EQ(text, c.banner);
        }
      }
    EXPECT_TRUE(bannerShown);
    {
      ManualClockDriver clock;
      screen_.UnloadItems();
    }
  }
}

TEST_F(ItemThroughHostTest, AFailedReloadKeepsTheEarlierHeight) {
  WriteClock("Clock", 100, 40, 100);
  WriteItem(u"Clock", 0);
  Show();
  EXPECT_EQ(Item().listItem.cyp, 40u);
  WriteItem(u"Missing", 0);
  {
    ManualClockDriver clock;
    screen_.ReinitializeItem(0);
  }
  PumpUntilIdle();
  EXPECT_EQ(Item().listItem.cyp, 40u) << "the clock's height is still known";
  EXPECT_NEAR(Pixel(200, kTop + 10)[0], 255, 4) << "the red panel";
}

// The watermark is asked for only when the band must be built again: after a render,
// a move on the screen or a change of width; a plain repaint only copies.
TEST_F(ItemThroughHostTest, TheWatermarkIsFetchedOnlyWhenTheBandMustBeBuiltAgain) {
  WriteClock("Clock", 100, 40, 100);
  WriteItem(u"Clock", 0);
  Show();
  EXPECT_EQ(Watermarks(), 1u);
  InvalidateRect(Item().window, nullptr, TRUE);
  PumpUntilIdle();
  EXPECT_EQ(Watermarks(), 1u) << "a repaint with nothing new";
  NextMinute();
  EXPECT_EQ(Watermarks(), 2u) << "after a render";
  MoveWindow(Item().window, 0, kTop + 30, 240, 40, TRUE);
  PumpUntilIdle();
  EXPECT_EQ(Watermarks(), 3u) << "after a move";
  CeSetScreenLandscape(TRUE);
  screen_.ScreenChanged();
  PumpUntilIdle();
  EXPECT_EQ(Watermarks(), 4u) << "after a width change";
  EXPECT_EQ(ClockColumns(kTop + 20), std::make_pair(110, 209)) << "centred in the wider band";
}

// A second initialisation frees the first load's objects, each exactly once.
TEST_F(ItemThroughHostTest, ReinitializingFreesTheEarlierLoadExactlyOnce) {
  WriteClock("Clock", 100, 40, 50);
  WriteItem(u"Clock", 0);
  Show();
  CeGdiStats loaded = CeGdiStatistics();
  CeResetGdiStatistics();
  {
    ManualClockDriver clock;
    screen_.ReinitializeItem(0);
  }
  CeGdiStats again = CeGdiStatistics();
  EXPECT_EQ(again.memoryDcs, loaded.memoryDcs);
  EXPECT_EQ(again.bitmaps, loaded.bitmaps);
  EXPECT_EQ(again.refusedDeleteDC + again.refusedDeleteObject, 0u);

  RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::u16string(kTodayItemsKey) + u"\\" + kClockItemName).c_str());
  {
    ManualClockDriver clock;
    screen_.ReinitializeItem(0);  // the settings are gone: red, and nothing of the clock is left
  }
  CeGdiStats failed = CeGdiStatistics();
  EXPECT_LT(failed.bitmaps, loaded.bitmaps);
  EXPECT_EQ(failed.refusedDeleteDC + failed.refusedDeleteObject, 0u);
}

TEST_F(ItemThroughHostTest, ADisabledItemGetsNoWindow) {
  HMODULE module = LoadLibraryW(u"\\Windows\\zentick.dll");
  ASSERT_NE(module, nullptr);
  auto initialize = reinterpret_cast<PFNCUSTOMINITIALIZEITEM>(
      reinterpret_cast<void (*)()>(GetProcAddressW(module, MAKEINTRESOURCEW(240))));
  ASSERT_NE(initialize, nullptr);
  std::string error;
  ASSERT_TRUE(screen_.Create(wallpaperPath_, &error)) << error;
  TODAYLISTITEM item{};
  item.fEnabled = FALSE;
  EXPECT_EQ(initialize(&item, screen_.window()), nullptr);
  FreeLibrary(module);
}

}  // namespace
