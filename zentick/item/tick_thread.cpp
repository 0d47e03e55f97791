// The tick thread keeps the clock in time: about once a second it renders again
// when the minute (all layers) or the second (the seconds pass) has changed, while
// no refresh is pending, the Today screen is in front and no load failed.
#include <windows.h>

#include "item/item.h"
#include "item/item_entry.h"
#include "render/composer.h"

namespace {
constexpr DWORD kTickPeriod = 1000;
}

void StartTickThread(HWND window) {
  g_item.tickThread = CreateThread(nullptr, 0, TickThreadProc, window, 0, nullptr);
  SetThreadPriority(g_item.tickThread, THREAD_PRIORITY_LOWEST);
}

// The thread is never woken early: it may sleep up to a second more and do one
// more pass before it sees the request.
void StopTickThread() {
  g_item.stopRequested.store(1, std::memory_order_relaxed);
  if (g_item.tickThread != nullptr) {
    WaitForSingleObject(g_item.tickThread, INFINITE);
    CloseHandle(g_item.tickThread);
  }
}

BOOL IsTodayInFront() { return GetForegroundWindow() == GetDesktopWindow(); }

// The period runs from the end of one sleep to the end of the next: the pass's
// work is taken off the sleep, and a pass longer than the period sleeps not at all.
DWORD TickSleepAfter(DWORD elapsed) { return elapsed <= kTickPeriod ? kTickPeriod - elapsed : 0; }

DWORD WINAPI TickThreadProc(LPVOID parameter) {
  HWND window = static_cast<HWND>(parameter);
  DWORD elapsed = 0;
  if (g_item.stopRequested.load(std::memory_order_relaxed) != 0) return 0;
  for (;;) {
    Sleep(TickSleepAfter(elapsed));
    DWORD start = GetTickCount();
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Acquire pairs with the height query's release: the load is complete here.
    if (g_item.refreshPending.load(std::memory_order_acquire) == 0 && IsTodayInFront()) {
      if (now.wMinute != g_item.lastRenderTime.wMinute && g_item.error.code == kErrorNone) {
        RenderFrame(1, 1);
        InvalidateRect(window, nullptr, TRUE);
      } else if (now.wSecond != g_item.lastRenderTime.wSecond && g_item.error.code == kErrorNone &&
                 g_item.secondsStart != 0) {
        RenderFrame(0, 1);
        InvalidateRect(window, nullptr, TRUE);
      }
    }
    // Unsigned: right across the tick counter's wrap.
    elapsed = GetTickCount() - start;
    if (g_item.stopRequested.load(std::memory_order_relaxed) != 0) return 0;
  }
}
