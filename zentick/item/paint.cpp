// Putting the clock on the screen over the Today screen's watermark, the error
// panel, and the host's two cache messages.
#include <windows.h>
#include <strsafe.h>
#include <todaycmn.h>

#include "item/item.h"
#include "item/item_entry.h"

namespace {

constexpr const WCHAR* kErrorBanner = TEXT("Velmora_HS_PPC v.1.06b\nerror: %08X(%d)\n>> \"%s\"");
// FormatMessageW is given one less, as the panel has always done.
constexpr DWORD kMessageChars = 99;

BLENDFUNCTION PremultipliedSourceOver() {
  BLENDFUNCTION blend;
  blend.BlendOp = AC_SRC_OVER;
  blend.BlendFlags = 0;
  blend.SourceConstantAlpha = 255;
  blend.AlphaFormat = AC_SRC_ALPHA;
  return blend;
}

LRESULT PaintErrorPanel(HWND window, RECT client) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  WCHAR text[kPanelTextChars];
  ComposeErrorPanelText(text);

  COLORREF colour = g_item.error.code;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &client, brush);
  SetTextColor(dc, ~colour & 0x00FFFFFF);
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text, -1, &client, DT_WORDBREAK);
  DeleteObject(brush);
  EndPaint(window, &paint);
  return 0;
}

}  // namespace

// The banner with the system's message between the quotes. A message too long for
// the panel's buffer is cut and ends in an ellipsis, so that the code, the detail
// and the closing quote always show.
void ComposePanelText(WCHAR* text, const WCHAR* message) {
  WCHAR shortened[kPanelTextChars];
  StringCchCopyW(shortened, kPanelTextChars, message);
  WCHAR probe[kPanelTextChars];
  StringCchPrintfW(probe, kPanelTextChars, kErrorBanner, g_item.error.systemError, g_item.error.detail, TEXT(""));
  size_t room = kPanelTextChars - 1 - wcslen(probe);
  if (wcslen(shortened) > room) {
    if (room == 0) {
      shortened[0] = 0;
    } else {
      shortened[room - 1] = TEXT('\u2026');
      shortened[room] = 0;
    }
  }
  StringCchPrintfW(text, kPanelTextChars, kErrorBanner, g_item.error.systemError, g_item.error.detail, shortened);
}

void ComposeErrorPanelText(WCHAR* text) {
  WCHAR message[kPanelTextChars];
  memset(message, 0, sizeof(message));
  memset(text, 0, kPanelTextChars * sizeof(WCHAR));
  // No text for the number leaves the message empty.
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, g_item.error.systemError, 0, message, kMessageChars,
                 nullptr);
  ComposePanelText(text, message);
}

LONG ClockXForPosition(LONG position, LONG clientWidth, LONG bufferWidth, LONG clockWidth) {
  if (position > 0) return position;
  if (position == 0) return clientWidth / 2 - bufferWidth / 2;
  // Worked out wide: a gap near the 32-bit limit must not overflow. Such a clock
  // lies far outside the window and the blend clips it away.
  LONGLONG x = static_cast<LONGLONG>(clientWidth) + position - clockWidth;
  if (x < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(x);
}

LRESULT OnPaint(HWND window) {
  RECT client;
  RECT frame;
  GetClientRect(window, &client);
  GetWindowRect(window, &frame);
  if (g_item.error.code != kErrorNone) return PaintErrorPanel(window, client);

  LONG x = ClockXForPosition(g_item.settings.ClockXPosition, client.right, g_item.baseBuffer.width,
                             g_item.clockWidth);
  // Before painting begins, so that the erase sees it: a new width or place on the
  // screen needs the watermark again.
  if (client.right != g_item.lastClientWidth || frame.top != g_item.lastWindowTop) {
    g_item.composeDirty.store(1, std::memory_order_relaxed);
    g_item.lastClientWidth = client.right;
    g_item.lastWindowTop = frame.top;
  }

  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  // Never wait for a render: the one in progress invalidates the window when done.
  if (WaitForSingleObject(g_item.renderLock, 0) == WAIT_OBJECT_0) {
    if (g_item.composeDirty.load(std::memory_order_relaxed) != 0) {
      int width = g_item.baseBuffer.width;
      int height = g_item.baseBuffer.height;
      BLENDFUNCTION blend = PremultipliedSourceOver();
      AlphaBlend(g_item.backBuffer.dc, x, 0, width, height, g_item.baseBuffer.dc, 0, 0, width, height, blend);
      if (g_item.secondsStart != 0)
        AlphaBlend(g_item.backBuffer.dc, x, 0, width, height, g_item.secondsBuffer.dc, 0, 0, width, height, blend);
      g_item.composeDirty.store(0, std::memory_order_relaxed);
    }
    ReleaseSemaphore(g_item.renderLock, 1, nullptr);
    BitBlt(dc, 0, 0, GetSystemMetrics(SM_CXSCREEN), g_item.baseBuffer.height, g_item.backBuffer.dc, 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint);
  return 0;
}

LRESULT OnEraseBackground(HWND window) {
  if (g_item.composeDirty.load(std::memory_order_relaxed) == 0) return 0;
  TODAYDRAWWATERMARKINFO watermark;
  watermark.hdc = g_item.backBuffer.dc;
  GetClientRect(window, &watermark.rc);
  watermark.hwnd = window;
  SendMessageW(GetParent(window), TODAYM_DRAWWATERMARK, 0, reinterpret_cast<LPARAM>(&watermark));
  // composeDirty stays set: the paint clears it once it has blended.
  return 1;
}

LRESULT OnClearCache() {
  g_item.refreshPending.store(1, std::memory_order_relaxed);
  return 0;
}

LRESULT OnQueryRefreshCache(TODAYLISTITEM* item) {
  if (g_item.refreshPending.load(std::memory_order_relaxed) == 0 && item->cyp != 0) return 0;
  if (g_item.clockHeight > 0)
    item->cyp = static_cast<DWORD>(g_item.clockHeight);
  else if (g_item.error.code != kErrorNone)
    item->cyp = kErrorPanelHeight;
  // Release: a tick thread that sees the flag clear sees the whole load too.
  g_item.refreshPending.store(0, std::memory_order_release);
  return 1;
}
