// DefWindowProcW: what a window does with the messages its procedure passes on.
#include <algorithm>

#include "user/window_manager.h"

namespace ce::user {

namespace {

// The command the caption's OK button sends.
constexpr WORD kOkCommand = 1;  // IDOK

LRESULT SetText(HWND window, LPCWSTR text) {
  Guard lock(Lock());
  auto target = LookupWindow(window);
  if (!target) return FALSE;
  target->text = text != nullptr ? std::u16string(text) : std::u16string();
  if ((target->style & WS_CAPTION) == WS_CAPTION) {
    target->frameDirty = true;
    WakeLocked(target->queue.get());
  }
  return TRUE;
}

LRESULT GetText(HWND window, WPARAM capacity, LPWSTR buffer) {
  if (capacity == 0 || buffer == nullptr) return 0;
  Guard lock(Lock());
  auto target = LookupWindow(window);
  if (!target) return 0;
  size_t count = std::min(target->text.size(), static_cast<size_t>(capacity - 1));
  std::copy_n(target->text.data(), count, buffer);
  buffer[count] = 0;
  return static_cast<LRESULT>(count);
}

LRESULT TextLength(HWND window) {
  Guard lock(Lock());
  auto target = LookupWindow(window);
  return target ? static_cast<LRESULT>(target->text.size()) : 0;
}

// Fills the client area with the class's brush; 0 when the class has none (or the
// brush cannot fill), so that BeginPaint reports the erase as still to do.
LRESULT EraseBackground(HWND window, HDC dc) {
  HBRUSH brush = nullptr;
  RECT client{};
  {
    Guard lock(Lock());
    auto target = LookupWindow(window);
    if (!target || !target->windowClass) return 0;
    brush = target->windowClass->background;
    client = ClientSize(*target);
  }
  if (brush == nullptr || dc == nullptr) return 0;
  return FillRect(dc, &client, brush) != 0 ? 1 : 0;
}

bool OnOkButton(HWND window, LPARAM screenPoint) {
  POINT point = {static_cast<SHORT>(LOWORD(screenPoint)), static_cast<SHORT>(HIWORD(screenPoint))};
  Guard lock(Lock());
  auto target = LookupWindow(window);
  if (!target) return false;
  RECT button = OkButtonOnScreen(*target);
  return point.x >= button.left && point.x < button.right && point.y >= button.top && point.y < button.bottom;
}

void SetOkPressed(HWND window, bool pressed) {
  Guard lock(Lock());
  if (auto target = LookupWindow(window)) target->okPressed = pressed;
}

bool TakeOkPressed(HWND window) {
  Guard lock(Lock());
  auto target = LookupWindow(window);
  if (!target) return false;
  bool pressed = target->okPressed;
  target->okPressed = false;
  return pressed;
}

}  // namespace

}  // namespace ce::user

using namespace ce::user;

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      return SetText(window, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return GetText(window, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return TextLength(window);
    case WM_ERASEBKGND:
      return EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
      // Validates the update region.
      PAINTSTRUCT paint;
      if (BeginPaint(window, &paint) != nullptr) EndPaint(window, &paint);
      return 0;
    }
    case WM_NCPAINT:
      PaintFrame(window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_ACTIVATE:
      // An activated window takes the focus (when it is this thread's).
      if (LOWORD(wParam) != WA_INACTIVE) {
        Guard lock(Lock());
        auto target = LookupWindow(window);
        bool own = target && !target->gone && target->threadId == GetCurrentThreadId();
        lock.unlock();
        if (own) SetFocus(window);
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      SetOkPressed(window, wParam == HTCAPTION && OnOkButton(window, lParam));
      return 0;
    case WM_NCLBUTTONUP:
      // A tap that went down and came up on the OK button.
      if (TakeOkPressed(window) && wParam == HTCAPTION && OnOkButton(window, lParam))
        SendToWindow(window, WM_COMMAND, MAKEWPARAM(kOkCommand, 0), 0);
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(window, message, wParam, lParam);
}
