// The item as the Today screen runs it: the real zentick.dll loaded from the device
// by the host's own code, its windows laid out by their heights over the wallpaper.
#include <ceemu.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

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

constexpr const char* kBuiltModule = ZENTICK_BINARY_DIR "/device/Windows/zentick.dll";

SYSTEMTIME TenPastTen() {
  SYSTEMTIME time = {};
  time.wYear = 2026;
  time.wMonth = 12;
  time.wDay = 18;
  time.wHour = 10;
  time.wMinute = 10;
  time.wSecond = 30;
  return time;
}

class TodayHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME start = TenPastTen();
    ASSERT_TRUE(CeClockUseManual(&start, 0x2000));
    CeSetScreenSize(240, 320);
    CeSetScreenLandscape(FALSE);
    fs::copy_file(kBuiltModule, device_.HostPath("Windows/zentick.dll"));
    wallpaperPath_ = device_.HostPath("blue.png");
    ASSERT_EQ(todaytest::WriteBlueWallpaper(wallpaperPath_), "");
  }
  void TearDown() override {
    {
      ManualClockDriver clock;  // the item windows wait for their tick threads' sleeps
      screen_.UnloadItems();
    }
    CeClockUseReal();
  }

  // An opaque red clock, 80 x 50.
  void WriteRedClock(const std::string& folder, const std::string& name) {
    fixture::ClockContent clock;
    clock.width = 80;
    clock.height = 50;
    fixture::LayerContent layer;
    layer.width = 80;
    layer.height = 50;
    layer.pixels.assign(80 * 50 * 4, 0);
    for (size_t i = 0; i < layer.pixels.size(); i += 4) layer.pixels[i + 2] = 255, layer.pixels[i + 3] = 255;
    clock.layers.push_back(layer);
    device_.WriteFile(folder + "/" + name + ".clv", fixture::BuildClockFile(clock).bytes);
  }

  void Show() {
    std::string error;
    ASSERT_TRUE(screen_.Create(wallpaperPath_, &error)) << error;
    screen_.LoadItems();
    PumpUntilIdle();
  }

  std::array<uint8_t, 3> Pixel(const RgbaImage& picture, int x, int y) {
    const uint8_t* p = picture.At(x, y);
    return {p[0], p[1], p[2]};
  }

  TempDeviceRoot device_;
  std::string wallpaperPath_;
  TodayScreen screen_;
};

constexpr std::array<uint8_t, 3> kRed = {255, 0, 0};
constexpr std::array<uint8_t, 3> kBlue = {0, 0, 255};

TEST_F(TodayHostTest, TheRealModuleShowsItsClockCentredOverTheWallpaper) {
  WriteRedClock("Windows", "Red");
  todaytest::WriteClockItem(u"\\Windows\\zentick.dll", u"Red", 0, 1);
  Show();
  ASSERT_EQ(screen_.items().size(), 1u);
  const HostedItem& item = screen_.items()[0];
  ASSERT_NE(item.window, nullptr) << item.problem;
  EXPECT_EQ(item.listItem.cyp, 50u);
  RECT frame;
  GetWindowRect(item.window, &frame);
  EXPECT_EQ(frame.top, TodayScreen::kHeaderHeight);
  EXPECT_EQ(frame.bottom - frame.top, 50);

  RgbaImage picture = CaptureScreenPicture();
  int y = TodayScreen::kHeaderHeight + 25;
  EXPECT_EQ(Pixel(picture, 80, y), kRed);  // centred: 120 - 40
  EXPECT_EQ(Pixel(picture, 159, y), kRed);
  EXPECT_EQ(Pixel(picture, 79, y), kBlue);
  EXPECT_EQ(Pixel(picture, 160, y), kBlue);
  EXPECT_EQ(Pixel(picture, 120, TodayScreen::kHeaderHeight + 60), kBlue) << "below the item, the wallpaper";
}

// A screen made again replaces the first: its window and its item's window are
// gone (left behind, they would reach the screen object after it is destroyed),
// and the new screen shows the clock as the first did.
TEST_F(TodayHostTest, MakingTheScreenAgainReplacesTheFirstWindow) {
  WriteRedClock("Windows", "Red");
  todaytest::WriteClockItem(u"\\Windows\\zentick.dll", u"Red", 0, 1);
  Show();
  HWND firstScreen = screen_.window();
  ASSERT_EQ(screen_.items().size(), 1u);
  HWND firstItem = screen_.items()[0].window;
  ASSERT_NE(firstItem, nullptr);
  {
    ManualClockDriver clock;  // the item's tick thread, stopped with its window, sleeps on the device clock
    std::string error;
    ASSERT_TRUE(screen_.Create(wallpaperPath_, &error)) << error;
  }
  screen_.LoadItems();
  PumpUntilIdle();
  EXPECT_FALSE(IsWindow(firstScreen));
  EXPECT_FALSE(IsWindow(firstItem));
  ASSERT_TRUE(IsWindow(screen_.window()));
  ASSERT_EQ(screen_.items().size(), 1u);
  RgbaImage picture = CaptureScreenPicture();
  EXPECT_EQ(Pixel(picture, 120, TodayScreen::kHeaderHeight + 25), kRed);
}

// The item looks for clock files beside its own module, wherever the registry says it is.
TEST_F(TodayHostTest, TheModulesFolderIsWhereTheRegistrySaysItsModuleIs) {
  fs::create_directories(device_.HostPath("Program Files/Clock"));
  fs::copy_file(kBuiltModule, device_.HostPath("Program Files/Clock/zentick.dll"));
  WriteRedClock("Program Files/Clock", "Red");
  todaytest::WriteClockItem(u"\\Program Files\\Clock\\zentick.dll", u"Red", 8, 1);
  Show();
  ASSERT_NE(screen_.items()[0].window, nullptr);
  EXPECT_EQ(screen_.items()[0].listItem.cyp, 50u) << "the clock loaded from the module's own folder";
  RgbaImage picture = CaptureScreenPicture();
  EXPECT_EQ(Pixel(picture, 8, TodayScreen::kHeaderHeight + 10), kRed);
  EXPECT_EQ(Pixel(picture, 7, TodayScreen::kHeaderHeight + 10), kBlue);
}

TEST_F(TodayHostTest, AMissingClockFileShowsTheRedPanelAt120Pixels) {
  todaytest::WriteClockItem(u"\\Windows\\zentick.dll", u"NoSuchClock", 0, 1);
  Show();
  ASSERT_NE(screen_.items()[0].window, nullptr);
  EXPECT_EQ(screen_.items()[0].listItem.cyp, 120u);
  RgbaImage picture = CaptureScreenPicture();
  EXPECT_EQ(Pixel(picture, 236, TodayScreen::kHeaderHeight + 116), kRed);
}

TEST_F(TodayHostTest, TheModuleExportsBothEntryPointsAndTheDialogResource) {
  HMODULE module = LoadLibraryW(u"\\Windows\\zentick.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddressW(module, MAKEINTRESOURCEW(240)), nullptr);
  EXPECT_NE(GetProcAddressW(module, MAKEINTRESOURCEW(241)), nullptr);
  HRSRC dialog = FindResourceW(module, MAKEINTRESOURCEW(500), RT_DIALOG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_GT(SizeofResource(module, dialog), sizeof(DLGTEMPLATE));
  FreeLibrary(module);
}

TEST_F(TodayHostTest, ANewDeviceIsSeededWithTheClockItemAndNothingSetIsOverwritten) {
  DeviceSetupReport report = SetUpDevice(false, ZENTICK_BINARY_DIR "/device");
  ASSERT_EQ(report.error, "");
  std::vector<TodayItemEntry> items = ReadTodayItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, kClockItemName);
  EXPECT_EQ(items[0].dllPath, u"\\Windows\\zentick.dll");
  EXPECT_TRUE(items[0].enabled);
  EXPECT_TRUE(fs::exists(device_.HostPath("Windows/Meridian.clv")));

  todaytest::WriteClockItem(u"\\Windows\\zentick.dll", u"Nocturne", -4, 0);
  ASSERT_EQ(SetUpDevice(false, ZENTICK_BINARY_DIR "/device").error, "");
  std::u16string path = std::u16string(kTodayItemsKey) + u"\\" + kClockItemName;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &key), 0);
  WCHAR name[64] = {};
  DWORD size = sizeof(name);
  RegQueryValueExW(key, kClockFileNameValue, nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
  EXPECT_EQ(std::u16string(name), u"Nocturne") << "seeding keeps what the user chose";
  RegCloseKey(key);

  ASSERT_EQ(SetUpDevice(true, ZENTICK_BINARY_DIR "/device").error, "");
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &key), 0);
  size = sizeof(name);
  RegQueryValueExW(key, kClockFileNameValue, nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
  EXPECT_EQ(std::u16string(name), u"Meridian") << "a reset lays the device out afresh";
  RegCloseKey(key);
}

}  // namespace
