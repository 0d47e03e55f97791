// The options dialog shown in a process that runs a live item: the loaded clock and
// its placement stay as they are until the item is loaded again.
#include <ceemu.h>
#include <ceemu_dialogs.h>
#include <gtest/gtest.h>
#include <todaycmn.h>
#include <windows.h>

#include <filesystem>

#include "options/item_module.h"
#include "settings/options_dialog.h"
#include "settings/settings.h"
#include "support/clock_file_writer.h"
#include "support/device_root.h"
#include "today/message_pump.h"

namespace {

LRESULT CALLBACK BlueWatermark(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TODAYM_DRAWWATERMARK) {
    auto* info = reinterpret_cast<TODAYDRAWWATERMARKINFO*>(lParam);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(info->hdc, &info->rc, brush);
    DeleteObject(brush);
    return TRUE;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

uint16_t ScreenPixel(int x, int y) {
  CeScreenImage screen = CeCaptureScreen();
  return screen.pixels[static_cast<size_t>(y) * screen.width + x];
}

// The item's settings: the clock of that name, centred, second hand shown.
void StoreCentredClock(const std::u16string& name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, 0, nullptr, &key, nullptr), 0);
  LONG centred = 0;
  DWORD shown = 1;
  RegSetValueExW(key, kClockFileNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                 static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)));
  RegSetValueExW(key, kClockXPositionValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&centred), 4);
  RegSetValueExW(key, kShowSecondHandValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&shown), 4);
  RegCloseKey(key);
}

// A full-screen window of the Today host's kind, with a blue watermark, made the desktop.
// A device at a fixed time, with the usual screen and the item's module in \Windows\.
void PrepareDevice(const TempDeviceRoot& device) {
  SYSTEMTIME start = {2026, 12, 5, 18, 10, 10, 30, 0};
  ASSERT_TRUE(CeClockUseManual(&start, 0));
  CeSetScreenSize(240, 320);
  InstallItemModule(device);
}

HWND MakeTodayHost(const char16_t* className) {
  WNDCLASSW hostClass{};
  hostClass.lpfnWndProc = BlueWatermark;
  hostClass.lpszClassName = className;
  RegisterClassW(&hostClass);
  HWND host = CreateWindowExW(0, className, u"Today", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 240, 320,
                              nullptr, nullptr, nullptr, nullptr);
  CeSetDesktopWindow(host);
  return host;
}

TEST(LiveItemOptionsTest, ALoadedClockStaysWhereItIsWhileTheDialogChangesTheSettings) {
  TempDeviceRoot device;
  ASSERT_NO_FATAL_FAILURE(PrepareDevice(device));
  fixture::ClockContent clock;
  clock.width = 60;
  clock.height = 40;
  fixture::LayerContent layer;
  layer.width = 60;
  layer.height = 40;
  layer.pixels.assign(60 * 40 * 4, 0);
  for (size_t i = 0; i < layer.pixels.size(); i += 4) layer.pixels[i + 2] = 255, layer.pixels[i + 3] = 255;
  clock.layers.push_back(layer);
  device.WriteFile("Windows/Red.clv", fixture::BuildClockFile(clock).bytes);
  ASSERT_NO_FATAL_FAILURE(StoreCentredClock(u"Red"));

  HWND host = MakeTodayHost(u"LiveItemHost");
  SetForegroundWindow(host);
  HMODULE module = LoadItemModule();
  ASSERT_NE(module, nullptr);
  PFNCUSTOMINITIALIZEITEM initialize = ItemInitializeEntry(module);
  DLGPROC options = ItemOptionsEntry(module);
  TODAYLISTITEM item{};
  item.fEnabled = TRUE;
  HWND window = initialize(&item, host);
  ASSERT_NE(window, nullptr);
  SendMessageW(window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item), 0);
  MoveWindow(window, 0, 0, 240, static_cast<int>(item.cyp), TRUE);
  Pump();
  ASSERT_EQ(ScreenPixel(90, 20), 0xF800) << "the red clock, centred at 90 ... 149";

  // Another process stores new settings meanwhile: the dialog shows what is stored
  // now, not what the running item loaded.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, 0, &key), 0);
  LONG right = -7;
  DWORD hidden = 0;
  RegSetValueExW(key, kClockXPositionValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&right), 4);
  RegSetValueExW(key, kShowSecondHandValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&hidden), 4);
  RegCloseKey(key);
  CeSetDialogAutomation([](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_ALIGN_RIGHT, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetDlgItemInt(dialog, IDC_MARGIN_VALUE, nullptr, FALSE), 7u);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_SHOW_SECOND_HAND, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(CeClickControl(dialog, IDC_ALIGN_LEFT));
    EXPECT_TRUE(CePressDone(dialog));
  });
  EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(TODAY_OPTIONS_DIALOG_RESOURCE), host, options, 0), 1);
  CeSetDialogAutomation({});

  // The stored position changed; the running item still paints its loaded clock centred.
  HKEY check = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, 0, &check), 0);
  LONG stored = 0;
  DWORD size = 4;
  RegQueryValueExW(check, kClockXPositionValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&stored), &size);
  RegCloseKey(check);
  EXPECT_EQ(stored, 7) << "left, with the stored margin";
  MoveWindow(window, 0, 10, 240, static_cast<int>(item.cyp), TRUE);  // the band is built again
  Pump();
  EXPECT_EQ(ScreenPixel(90, 30), 0xF800);
  EXPECT_EQ(ScreenPixel(1, 30), 0x001F) << "not yet at the left: that waits for the next load";

  {
    ManualClockDriver clock;  // the window waits for its tick thread's sleep
    DestroyWindow(window);
  }
  FreeLibrary(module);
  DestroyWindow(host);
  CeSetDesktopWindow(nullptr);
  CeClockUseReal();
}

// After a load that failed on a later record and the item window's end, the item
// still holds the images it read; the dialog must not forget them (they are freed
// once, when the module goes), so nothing is left alive after FreeLibrary.
TEST(LiveItemOptionsTest, ADialogAfterAFailedLoadLeavesTheHeldImagesToTheModule) {
  TempDeviceRoot device;
  ASSERT_NO_FATAL_FAILURE(PrepareDevice(device));
  fixture::ClockContent clock;
  clock.width = 8;
  clock.height = 8;
  fixture::LayerContent dial;
  dial.width = 8;
  dial.height = 8;
  clock.layers.push_back(dial);
  fixture::LayerContent damaged = dial;
  damaged.data = fixture::Bytes{0x78, 0x9C, 0xFF, 0xFF};
  clock.layers.push_back(damaged);
  device.WriteFile("Windows/Half.clv", fixture::BuildClockFile(clock).bytes);
  ASSERT_NO_FATAL_FAILURE(StoreCentredClock(u"Half"));

  HWND host = MakeTodayHost(u"HalfLoadHost");
  const CeGdiStats before = CeGdiStatistics();
  HMODULE module = LoadItemModule();
  ASSERT_NE(module, nullptr);
  PFNCUSTOMINITIALIZEITEM initialize = ItemInitializeEntry(module);
  DLGPROC options = ItemOptionsEntry(module);
  TODAYLISTITEM item{};
  item.fEnabled = TRUE;
  HWND window = initialize(&item, host);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CeGdiStatistics().memoryDcs, before.memoryDcs + 1) << "the first layer's image is held";
  {
    ManualClockDriver driver;  // the window waits for its tick thread's sleep
    DestroyWindow(window);
  }

  CeSetDialogAutomation([](HWND dialog) { EXPECT_TRUE(CePressDone(dialog)); });
  EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(TODAY_OPTIONS_DIALOG_RESOURCE), host, options, 0), 1);
  CeSetDialogAutomation({});
  FreeLibrary(module);
  const CeGdiStats after = CeGdiStatistics();
  EXPECT_EQ(after.memoryDcs, before.memoryDcs);
  EXPECT_EQ(after.bitmaps, before.bitmaps);
  DestroyWindow(host);
  CeSetDesktopWindow(nullptr);
  CeClockUseReal();
}

}  // namespace
