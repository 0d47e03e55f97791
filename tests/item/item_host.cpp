#include "item_host.h"

#include <atomic>
#include <cstring>

#include "settings/settings.h"
#include "today/message_pump.h"
#include "today/wallpaper.h"

namespace itemtest {

namespace {

std::atomic<unsigned> watermarkRequests{0};
constexpr const WCHAR* kHostClass = u"ItemTestTodayHost";

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TODAYM_DRAWWATERMARK: {
      ++watermarkRequests;
      auto* info = reinterpret_cast<TODAYDRAWWATERMARKINFO*>(lParam);
      HBRUSH brush = CreateSolidBrush(kWatermarkColour);
      FillRect(info->hdc, &info->rc, brush);
      DeleteObject(brush);
      return TRUE;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

fixture::LayerContent SolidLayer(int16_t kind, int32_t width, int32_t height, uint8_t blue, uint8_t green,
                                 uint8_t red, uint8_t alpha = 255) {
  fixture::LayerContent layer;
  layer.kind = kind;
  layer.width = width;
  layer.height = height;
  layer.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < layer.pixels.size(); i += 4) {
    layer.pixels[i] = blue;
    layer.pixels[i + 1] = green;
    layer.pixels[i + 2] = red;
    layer.pixels[i + 3] = alpha;
  }
  return layer;
}

}  // namespace

SYSTEMTIME StartTime() {
  SYSTEMTIME time = {};
  time.wYear = 2026;
  time.wMonth = 12;
  time.wDay = 18;
  time.wHour = 14;
  time.wMinute = 45;
  time.wSecond = 30;
  return time;
}

fixture::ClockContent SolidClock(int16_t width, int16_t height, uint8_t blue, uint8_t green, uint8_t red) {
  fixture::ClockContent clock;
  clock.width = width;
  clock.height = height;
  clock.layers.push_back(SolidLayer(Image, width, height, blue, green, red));
  return clock;
}

fixture::ClockContent FiveLayerClock() {
  fixture::ClockContent clock;
  clock.width = 40;
  clock.height = 40;
  clock.layers.push_back(SolidLayer(Image, 40, 40, 40, 40, 40));
  auto hand = [](int16_t kind, int32_t length, uint8_t red) {
    fixture::LayerContent layer = SolidLayer(kind, 4, length, 0, 0, red);
    layer.x = 20;
    layer.y = 20;
    layer.pivotX = 2;
    layer.pivotY = static_cast<float>(length - 2);
    return layer;
  };
  clock.layers.push_back(hand(HourHand, 12, 200));
  clock.layers.push_back(hand(MinuteHand, 16, 220));
  clock.layers.push_back(hand(SecondHand, 18, 255));
  fixture::LayerContent cap = SolidLayer(Image, 4, 4, 255, 255, 255);
  cap.x = 18;
  cap.y = 18;
  clock.layers.push_back(cap);
  return clock;
}

void ItemHostTest::SetUp() {
  ResetItemState();
  watermarkRequests = 0;
  SYSTEMTIME start = StartTime();
  ASSERT_TRUE(CeClockUseManual(&start, 0x1000));
  CeClockClearSleepLog();
  CeSetScreenSize(240, 320);
  CeSetScreenLandscape(FALSE);
  module_ = CeRegisterStaticModule(u"\\Windows\\zentick.dll");
  ASSERT_NE(module_, nullptr);
  ASSERT_TRUE(DllMain(module_, DLL_PROCESS_ATTACH, nullptr));

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = HostWindowProc;
  windowClass.lpszClassName = kHostClass;
  RegisterClassW(&windowClass);
  host_ = CreateWindowExW(0, kHostClass, u"Today", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 240, 320, nullptr,
                          nullptr, nullptr, nullptr);
  ASSERT_NE(host_, nullptr);
  CeSetDesktopWindow(host_);
  SetForegroundWindow(host_);
}

void ItemHostTest::TearDown() {
  DestroyItem();
  if (host_ != nullptr) DestroyWindow(host_);
  CeSetDesktopWindow(nullptr);
  UnregisterClassW(kHostClass, nullptr);
  DllMain(module_, DLL_PROCESS_DETACH, nullptr);
  CeUnregisterStaticModule(module_);
  CeClockSetLocalTimeHook({});
  CeClockUseReal();
}

void ItemHostTest::WriteClock(const std::string& name, const fixture::ClockContent& clock) {
  device_.WriteFile("Windows/" + name + ".clv", fixture::BuildClockFile(clock).bytes);
}

void ItemHostTest::WriteSettings(const std::u16string& clockName, LONG position, DWORD showSecondHand) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, kClockFileNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(clockName.c_str()),
                 static_cast<DWORD>((clockName.size() + 1) * 2));
  RegSetValueExW(key, kClockXPositionValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&position), 4);
  RegSetValueExW(key, kShowSecondHandValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&showSecondHand), 4);
  RegCloseKey(key);
}

void ItemHostTest::DeleteSettingsKey() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsKeyPath); }

HWND ItemHostTest::Initialize(BOOL enabled) {
  DestroyItem();
  memset(&listItem_, 0, sizeof(listItem_));
  listItem_.fEnabled = enabled;
  item_ = InitializeCustomItem(&listItem_, host_);
  return item_;
}

LRESULT ItemHostTest::QueryHeight() {
  return SendMessageW(item_, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&listItem_), 0);
}

void ItemHostTest::PlaceItem(int top) {
  MoveWindow(item_, 0, top, GetSystemMetrics(SM_CXSCREEN), static_cast<int>(listItem_.cyp), TRUE);
}

// The window's end waits for the tick thread, which ends only after its sleep: the
// manual clock is kept moving meanwhile.
void ItemHostTest::DestroyItem() {
  if (item_ == nullptr) return;
  ManualClockDriver clock;
  DestroyWindow(item_);
  item_ = nullptr;
}

void ItemHostTest::Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

void ItemHostTest::TickOnce(DWORD milliseconds) {
  ASSERT_TRUE(CeClockWaitForSleepers(1, 5000)) << "the tick thread never went to sleep";
  CeClockAdvance(milliseconds);
  ASSERT_TRUE(CeClockWaitForSleepers(1, 5000)) << "the tick thread did not come back to sleep";
}

unsigned ItemHostTest::WatermarkRequests() const { return watermarkRequests; }
void ItemHostTest::ResetWatermarkRequests() { watermarkRequests = 0; }

COLORREF ItemHostTest::ScreenPixel(int x, int y) const {
  CeScreenImage screen = CeCaptureScreen();
  uint8_t red, green, blue;
  Rgb565ToRgb888(screen.pixels[static_cast<size_t>(y) * screen.width + x], &red, &green, &blue);
  return RGB(red, green, blue);
}

uint64_t Checksum(const DibSurface& surface) {
  uint64_t sum = 0;
  size_t bytes = static_cast<size_t>(surface.width) * surface.height * 4;
  for (size_t i = 0; i < bytes; ++i) sum = sum * 31 + surface.pixels[i];
  return sum;
}

}  // namespace itemtest
