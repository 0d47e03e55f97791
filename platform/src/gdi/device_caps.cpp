// The screen's dots per inch and GetDeviceCaps. The device's VGA screens have
// twice the dots per inch of its QVGA ones, so that everything measured in points
// or in sizes of the QVGA screen is drawn twice as large there.
#include <ceemu.h>
#include <windows.h>

#include <atomic>
#include <algorithm>

#include "gdi/window_dc.h"

namespace {

// 0: by the screen's size.
std::atomic<int> chosenDpi{0};

constexpr int kBaseDpi = 96;

int DpiOfScreenSize(SIZE size) {
  // The shorter side says the class of screen whichever way it is turned.
  return std::min(size.cx, size.cy) >= 480 ? 2 * kBaseDpi : kBaseDpi;
}

}  // namespace

void CeSetScreenDpi(int dotsPerInch) {
  if (dotsPerInch != 0 && (dotsPerInch < 48 || dotsPerInch > 480)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  chosenDpi.store(dotsPerInch, std::memory_order_relaxed);
}

int CeScreenDpi(void) {
  int chosen = chosenDpi.load(std::memory_order_relaxed);
  return chosen != 0 ? chosen : DpiOfScreenSize(ce::gdi::ScreenSize());
}

int CeScaleForDpi(int value) {
  long long product = static_cast<long long>(value) * CeScreenDpi();
  long long half = kBaseDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kBaseDpi : -((-product + half) / kBaseDpi));
}

int GetDeviceCaps(HDC, int index) {
  SIZE size = ce::gdi::ScreenSize();
  switch (index) {
    case HORZRES:
      return size.cx;
    case VERTRES:
      return size.cy;
    case BITSPIXEL:
      return 16;
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return CeScreenDpi();
    default:
      return 0;
  }
}
