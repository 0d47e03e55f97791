// Where windows are: showing and hiding, moving and sizing with WM_MOVE/WM_SIZE,
// the z-order, the invalidation of what a change exposes or newly covers, and the
// rectangle and coordinate queries.
#include <algorithm>

#include "user/window_manager.h"

namespace ce::user {

namespace {

LONG ClampSize(int value) { return value < 0 ? 0 : ClampCoord(value); }

bool IsSpecialInsertAfter(HWND insertAfter) {
  return insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM || insertAfter == HWND_TOPMOST ||
         insertAfter == HWND_NOTOPMOST;
}

// Moves a window within its siblings' z-order: to the top, to the bottom, or just
// below `insertAfter`.
void ReorderLocked(Window& window, HWND insertAfter, const RECT& screen) {
  if (!window.isChild()) {
    if (insertAfter == HWND_TOPMOST) window.exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) window.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
      RaiseLocked(window, screen);
      return;
    }
  }
  auto& siblings = window.isChild() ? window.parent->children : St().topLevel;
  auto self = std::find_if(siblings.begin(), siblings.end(), [&](const auto& w) { return w.get() == &window; });
  if (self == siblings.end()) return;
  std::shared_ptr<Window> held = *self;
  Region before = VisibleRegion(window, Area::Whole, false, screen);
  siblings.erase(self);
  auto at = siblings.begin();
  if (insertAfter == HWND_BOTTOM) {
    at = siblings.end();
  } else if (!IsSpecialInsertAfter(insertAfter)) {
    at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& w) { return w->handle == insertAfter; });
    if (at != siblings.end()) ++at;
  }
  siblings.insert(at, held);
  // Going down uncovers what the windows now above it showed; going up covers.
  Region after = VisibleRegion(window, Area::Whole, false, screen);
  InvalidateScreenAreaLocked(Subtract(after, before), nullptr, &window, screen);
  InvalidateScreenAreaLocked(Subtract(before, after), &window, nullptr, screen);
}

bool RedrawsWholeOnResize(const Window& window, bool widthChanged, bool heightChanged) {
  UINT classStyle = window.windowClass ? window.windowClass->style : 0;
  return ((classStyle & CS_HREDRAW) && widthChanged) || ((classStyle & CS_VREDRAW) && heightChanged);
}

}  // namespace

// Applies a position, size, z-order or visibility change and invalidates what it
// exposes behind the window (in the windows that show there now) and what the
// window newly covers. A window whose place on the screen moved is painted
// whole, children too: nothing of its old picture is kept.
void ApplyWindowPos(const std::shared_ptr<Window>& window, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags) {
  std::vector<Note> notes;
  bool sendMove = false;
  bool sendSize = false;
  LPARAM moveParam = 0;
  LPARAM sizeParam = 0;
  bool activate = false;
  {
    RECT screen;
    Guard lock = LockWithScreen(&screen);
    if (window->gone) return;
    bool wasShown = IsShown(*window);
    bool wasVisible = window->visible();
    Region before = wasShown ? VisibleRegion(*window, Area::Whole, false, screen) : Region{};
    RECT oldRect = window->rect;
    RECT oldClient = ClientInWindow(*window);
    Point64 oldClientOrigin = ClientOriginOnScreen(*window);

    if (!(flags & SWP_NOMOVE)) {
      LONG width = window->rect.right - window->rect.left;
      LONG height = window->rect.bottom - window->rect.top;
      window->rect.left = ClampCoord(x);
      window->rect.top = ClampCoord(y);
      window->rect.right = window->rect.left + width;
      window->rect.bottom = window->rect.top + height;
    }
    if (!(flags & SWP_NOSIZE)) {
      window->rect.right = window->rect.left + ClampSize(cx);
      window->rect.bottom = window->rect.top + ClampSize(cy);
    }
    if (flags & SWP_SHOWWINDOW) window->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) window->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (!(flags & SWP_NOZORDER)) ReorderLocked(*window, insertAfter, screen);
    // The update region stays within the client area.
    window->update = Intersection(window->update, ClientSize(*window));

    bool shown = IsShown(*window);
    Region after = shown ? VisibleRegion(*window, Area::Whole, false, screen) : Region{};
    RECT newClient = ClientInWindow(*window);
    Point64 newClientOrigin = ClientOriginOnScreen(*window);
    bool movedOnScreen = newClientOrigin.x != oldClientOrigin.x || newClientOrigin.y != oldClientOrigin.y;
    bool widthChanged = newClient.right - newClient.left != oldClient.right - oldClient.left;
    bool heightChanged = newClient.bottom - newClient.top != oldClient.bottom - oldClient.top;
    bool frameChanged = !Same(oldRect, window->rect);

    if (!(flags & SWP_NOREDRAW)) {
      InvalidateScreenAreaLocked(Subtract(before, after), window.get(), nullptr, screen);
      if (shown) {
        if (!wasShown || movedOnScreen) {
          for (Window* w : Subtree(*window))
            if (IsShown(*w)) InvalidateAllLocked(*w);
        } else {
          if (RedrawsWholeOnResize(*window, widthChanged, heightChanged))
            InvalidateAllLocked(*window);
          else if (frameChanged && HasFrame(window->style))
            window->frameDirty = true;
          InvalidateScreenAreaLocked(Subtract(after, before), nullptr, window.get(), screen);
        }
      }
    }
    if (wasVisible && !window->visible()) notes = LetGoOfSubtreeLocked(*window, LetGoReason::Hidden);

    RECT inParent = Offset(newClient, window->rect.left, window->rect.top);
    sendMove = inParent.left != Offset(oldClient, oldRect.left, oldRect.top).left ||
               inParent.top != Offset(oldClient, oldRect.left, oldRect.top).top;
    sendSize = widthChanged || heightChanged;
    moveParam = MAKELPARAM(inParent.left, inParent.top);
    sizeParam = MAKELPARAM(newClient.right - newClient.left, newClient.bottom - newClient.top);
    activate = !(flags & SWP_NOACTIVATE) && !window->isChild() && shown;
  }
  SendNotes(notes);
  if (sendMove) SendToWindow(window->handle, WM_MOVE, 0, moveParam);
  if (sendSize) SendToWindow(window->handle, WM_SIZE, SIZE_RESTORED, sizeParam);
  if (activate) ActivateWindow(window->handle);
}

}  // namespace ce::user

using namespace ce::user;

namespace {

// The window for a change of place or visibility: live, and not the built-in desktop.
std::shared_ptr<Window> MovableOrError(HWND handle) {
  Guard lock(Lock());
  auto window = WindowOrError(handle);
  if (window && window->builtinDesktop) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return window;
}

// The four window queries share their order: the screen's lock (the screen's size
// and the windows' places cannot move under the answer), the window or its error,
// then the caller's buffer or ERROR_INVALID_PARAMETER.
template <typename Out, typename Answer>
BOOL AnswerForWindow(HWND window, Out* out, Answer answer) {
  RECT screen;
  Guard lock = LockWithScreen(&screen);
  auto target = WindowOrError(window);
  if (!target) return FALSE;
  if (out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  answer(*target, out);
  return TRUE;
}

}  // namespace

// Returns whether the window was visible before. Showing with SW_SHOWNORMAL or
// SW_SHOW (SW_RESTORE) also activates a top-level window; SW_SHOWNOACTIVATE and
// SW_SHOWNA do not.
BOOL ShowWindow(HWND window, int command) {
  auto target = MovableOrError(window);
  if (!target) return FALSE;
  bool show;
  bool activate;
  switch (command) {
    case SW_HIDE:
      show = false;
      activate = false;
      break;
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_RESTORE:
      show = true;
      activate = true;
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      show = true;
      activate = false;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  bool wasVisible;
  bool child;
  {
    Guard lock(Lock());
    wasVisible = target->visible();
    child = target->isChild();
  }
  if (show != wasVisible) {
    SendToWindow(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    ApplyWindowPos(target, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                       (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  if (show && activate && !child) ActivateWindow(window);
  return wasVisible ? TRUE : FALSE;
}

// The window and all its ancestors are visible.
BOOL IsWindowVisible(HWND window) {
  Guard lock(Lock());
  auto target = LookupWindow(window);
  return target && IsShown(*target) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto target = MovableOrError(window);
  if (!target) return FALSE;
  if (!(flags & SWP_NOZORDER) && !IsSpecialInsertAfter(insertAfter)) {
    // A window to go below must be a sibling.
    Guard lock(Lock());
    auto after = LookupWindow(insertAfter);
    if (!after || after.get() == target.get() || after->parent != target->parent || after->gone ||
        after->builtinDesktop) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  ApplyWindowPos(target, insertAfter, x, y, cx, cy, flags);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  auto target = MovableOrError(window);
  if (!target) return FALSE;
  ApplyWindowPos(target, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  return AnswerForWindow(window, rect, [](const auto& target, RECT* out) { *out = ClientSize(target); });
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  return AnswerForWindow(window, rect, [](const auto& target, RECT* out) { *out = WindowRectOnScreen(target); });
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  return AnswerForWindow(window, point, [](const auto& target, POINT* out) {
    Point64 origin = ClientOriginOnScreen(target);
    out->x = SaturateLong(out->x + origin.x);
    out->y = SaturateLong(out->y + origin.y);
  });
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  return AnswerForWindow(window, point, [](const auto& target, POINT* out) {
    Point64 origin = ClientOriginOnScreen(target);
    out->x = SaturateLong(out->x - origin.x);
    out->y = SaturateLong(out->y - origin.y);
  });
}
