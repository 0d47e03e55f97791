// The device's stylus and keys: each goes into the input queue of the thread of
// the window it reaches, as the device's own input would.
#include <ceemu.h>

#include "user/window_manager.h"

namespace ce::user {

namespace {

bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The deepest visible, enabled window under the point, searching children from
// the top of their z-order; a disabled child is passed over.
Window* DeepestAt(Window& window, POINT point) {
  if (!Contains(ClientRectOnScreen(window), point)) return &window;
  for (const auto& child : window.children) {
    if (!child->visible() || (child->style & WS_DISABLED)) continue;
    if (Contains(WindowRectOnScreen(*child), point)) return DeepestAt(*child, point);
  }
  return &window;
}

// The top-level window under the point takes the touch; a disabled one swallows it.
Window* WindowAtLocked(POINT point, const RECT& screen) {
  if (!Contains(screen, point)) return nullptr;
  for (const auto& top : St().topLevel) {
    if (!top->visible() || top->destroying || !Contains(WindowRectOnScreen(*top), point)) continue;
    if (top->style & WS_DISABLED) return nullptr;
    return DeepestAt(*top, point);
  }
  return nullptr;
}

void PostInputLocked(Window& window, UINT message, WPARAM wParam, LPARAM lParam, bool hasCharacter = false,
                     WCHAR character = 0, bool toFocus = false) {
  if (!window.queue || !window.queue->alive) return;
  QueuedMessage queued;
  queued.msg.hwnd = window.handle;
  queued.msg.message = message;
  queued.msg.wParam = wParam;
  queued.msg.lParam = lParam;
  queued.msg.time = GetTickCount();
  queued.msg.pt = St().stylus;
  queued.hasCharacter = hasCharacter;
  queued.character = character;
  queued.toFocus = toFocus;
  PostToQueueLocked(*window.queue, queued, true);
}

// In the client area (or to the capture window): WM_LBUTTONDOWN/UP with client
// coordinates; on the frame: WM_NCLBUTTONDOWN/UP with the part and the screen point.
void Touch(int x, int y, bool down) {
  RECT screen;
  Guard lock = LockWithScreen(&screen);
  POINT point = {x, y};
  St().stylus = point;
  auto capture = LookupWindow(St().capture);
  Window* target = capture && !capture->gone ? capture.get() : WindowAtLocked(point, screen);
  if (target == nullptr) return;
  int part = capture && !capture->gone ? HTCLIENT : HitTest(*target, point);
  if (part == HTCLIENT) {
    Point64 origin = ClientOriginOnScreen(*target);
    LPARAM at = MAKELPARAM(SaturateLong(x - origin.x), SaturateLong(y - origin.y));
    PostInputLocked(*target, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, at);
  } else {
    PostInputLocked(*target, down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, static_cast<WPARAM>(part),
                    MAKELPARAM(x, y));
  }
}

}  // namespace

}  // namespace ce::user

using namespace ce::user;

void CeStylusDown(int x, int y) { Touch(x, y, true); }

void CeStylusUp(int x, int y) { Touch(x, y, false); }

// The key goes to the thread of the foreground window, to its focus window as it
// is when the key is read, or to the foreground window when that thread has no
// focus then. WM_KEYDOWN carries the character, which TranslateMessage turns into
// WM_CHAR; then WM_KEYUP. A character without a key comes as WM_CHAR alone.
void CeKeyPress(UINT virtualKey, WCHAR character) {
  Guard lock(Lock());
  auto foreground = LookupWindow(St().foreground);
  if (!foreground || foreground->gone || !foreground->queue) return;
  Window& target = *foreground;
  constexpr LPARAM kPressed = 1;                  // repeat count 1
  constexpr LPARAM kReleased = 0xC0000001;         // repeat 1, was down, going up
  if (virtualKey != 0) {
    PostInputLocked(target, WM_KEYDOWN, virtualKey, kPressed, true, character, true);
    PostInputLocked(target, WM_KEYUP, virtualKey, kReleased, false, 0, true);
  } else if (character != 0) {
    PostInputLocked(target, WM_CHAR, character, kPressed, false, 0, true);
  }
}
