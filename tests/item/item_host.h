// A small Today host for the item's own tests: the item's static library as the
// module \Windows\zentick.dll, a desktop window that draws a plain watermark and
// counts how often it is asked, a device root with the item's registry key, and the
// manual device clock.
#pragma once

#include <ceemu.h>
#include <gtest/gtest.h>
#include <todaycmn.h>
#include <windows.h>

#include <string>

#include "item/item.h"
#include "item/item_entry.h"
#include "support/clock_file_writer.h"
#include "support/device_root.h"
#include "support/item_reset.h"

namespace itemtest {

// 14:45:30 on a Friday.
SYSTEMTIME StartTime();
inline constexpr COLORREF kWatermarkColour = RGB(0, 0, 255);

// An opaque one-layer clock of a single colour (blue, green, red, alpha bytes).
fixture::ClockContent SolidClock(int16_t width, int16_t height, uint8_t blue, uint8_t green, uint8_t red);
// Dial (image), hour, minute, second hand and a centre cap: secondsStart 3.
fixture::ClockContent FiveLayerClock();

class ItemHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteClock(const std::string& name, const fixture::ClockContent& clock);
  void WriteSettings(const std::u16string& clockName, LONG position, DWORD showSecondHand);
  void DeleteSettingsKey();

  // InitializeCustomItem with a fresh TODAYLISTITEM; the window is kept for teardown.
  HWND Initialize(BOOL enabled = TRUE);
  // WM_TODAYCUSTOM_QUERYREFRESHCACHE with the item's TODAYLISTITEM; returns the result.
  LRESULT QueryHeight();
  // Places the item window as the host lays it out: at `top`, screen-wide, cyp high.
  void PlaceItem(int top);
  void DestroyItem();
  // Every waiting message of this thread, paints included.
  void Pump();
  // Lets the tick thread do one pass: waits for it to sleep, moves the clock on, and
  // waits until it sleeps again.
  void TickOnce(DWORD milliseconds = 1000);

  unsigned WatermarkRequests() const;
  void ResetWatermarkRequests();
  // The screen pixel at (x, y) as 8-bit red, green, blue.
  COLORREF ScreenPixel(int x, int y) const;

  TempDeviceRoot device_;
  HMODULE module_ = nullptr;
  HWND host_ = nullptr;
  HWND item_ = nullptr;
  TODAYLISTITEM listItem_{};
};

// Sum of the bytes of a surface's pixels, to see whether a render touched it.
uint64_t Checksum(const DibSurface& surface);

}  // namespace itemtest
