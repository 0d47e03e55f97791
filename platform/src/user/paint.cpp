// Update regions and painting: InvalidateRect from any thread, validation, and
// BeginPaint with its erase and frame messages.
#include "user/window_manager.h"

namespace ce::user {

bool HasUpdate(const Window& window) { return !Empty(window.update); }

void AddUpdateLocked(Window& window, const RECT& clientRect, bool erase) {
  RECT clipped = Intersection(clientRect, ClientSize(window));
  if (Empty(clipped)) return;
  window.update = Bounds(window.update, clipped);
  if (erase) window.erasePending = true;
  WakeLocked(window.queue.get());
}

namespace {

void MarkFrameLocked(Window& window) {
  if (!HasFrame(window.style)) return;
  window.frameDirty = true;
  WakeLocked(window.queue.get());
}

void SubtractFromUpdateLocked(Window& window, const RECT& rect) {
  window.update = Bounds(Subtract(Region{window.update}, rect));
  if (Empty(window.update)) {
    window.update = RECT{0, 0, 0, 0};
    window.erasePending = false;
  }
}

}  // namespace

void InvalidateWithChildrenLocked(Window& window, const RECT& clientRect, bool erase) {
  AddUpdateLocked(window, clientRect, erase);
  // A parent that does not clip its children paints over them, so they paint again.
  if (window.style & WS_CLIPCHILDREN) return;
  RECT clipped = Intersection(clientRect, ClientSize(window));
  if (Empty(clipped)) return;
  for (const auto& child : window.children) {
    if (!child->visible()) continue;
    RECT overlap = Intersection(clipped, child->rect);
    if (Empty(overlap)) continue;
    RECT client = ClientInWindow(*child);
    RECT clientInParent = Offset(client, child->rect.left, child->rect.top);
    if (!Subtract(Region{overlap}, clientInParent).empty()) MarkFrameLocked(*child);
    InvalidateWithChildrenLocked(*child, Offset(overlap, -clientInParent.left, -clientInParent.top), erase);
  }
}

void InvalidateAllLocked(Window& window) {
  AddUpdateLocked(window, ClientSize(window), true);
  MarkFrameLocked(window);
}

void InvalidateScreenAreaLocked(const Region& area, const Window* skip, const Window* only, const RECT& screen) {
  if (area.empty()) return;
  for (Window* window : AllWindows()) {
    if (skip != nullptr && IsInSubtree(*skip, *window)) continue;
    if (only != nullptr && !IsInSubtree(*only, *window)) continue;
    Region shown = Intersect(VisibleRegion(*window, Area::Whole, true, screen), area);
    if (shown.empty()) continue;
    RECT client = ClientRectOnScreen(*window);
    Region clientPart = Intersect(shown, client);
    if (!clientPart.empty()) AddUpdateLocked(*window, Offset(Bounds(clientPart), -client.left, -client.top), true);
    if (!Subtract(shown, client).empty()) MarkFrameLocked(*window);
  }
}

// Sends WM_NCPAINT when the window's frame is waiting to be drawn.
void PaintFramePending(HWND handle) {
  {
    Guard lock(Lock());
    auto window = LookupWindow(handle);
    if (!window || !window->frameDirty) return;
    window->frameDirty = false;
  }
  SendToWindow(handle, WM_NCPAINT, 1, 0);
}

}  // namespace ce::user

using namespace ce::user;

// Marks and wakes; never waits for the window's thread, so any thread may call it
// whatever the window's thread is doing.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  Guard lock(Lock());
  if (window == nullptr) {
    for (const auto& top : St().topLevel) {
      InvalidateWithChildrenLocked(*top, ClientSize(*top), erase != FALSE);
      MarkFrameLocked(*top);
    }
    return TRUE;
  }
  auto target = WindowOrError(window);
  if (!target) return FALSE;
  if (target->builtinDesktop) return TRUE;  // nothing of its own to paint
  InvalidateWithChildrenLocked(*target, rect != nullptr ? *rect : ClientSize(*target), erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  Guard lock(Lock());
  auto target = WindowOrError(window);
  if (!target) return FALSE;
  if (rect == nullptr) {
    target->update = RECT{0, 0, 0, 0};
    target->erasePending = false;
  } else {
    SubtractFromUpdateLocked(*target, *rect);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
  RECT update;
  bool erasePending;
  {
    Guard lock(Lock());
    auto target = WindowOrError(window);
    if (!target) return FALSE;
    update = target->update;
    erasePending = target->erasePending;
  }
  if (rect != nullptr) *rect = Empty(update) ? RECT{0, 0, 0, 0} : update;
  if (Empty(update)) return FALSE;
  if (erase && erasePending) {
    HDC dc = OpenWindowDC(window, window, &update);
    if (dc != nullptr) {
      if (SendToWindow(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0) {
        Guard lock(Lock());
        if (auto target = LookupWindow(window)) target->erasePending = false;
      }
      CloseWindowDC(dc, window, true);
    }
  }
  return TRUE;
}

// Paints the window and its descendants that wait for it now, parents first,
// without going through the queue.
BOOL UpdateWindow(HWND window) {
  std::vector<HWND> waiting;
  {
    Guard lock(Lock());
    auto target = WindowOrError(window);
    if (!target) return FALSE;
    for (Window* w : Subtree(*target))
      if (HasUpdate(*w) || w->frameDirty) waiting.push_back(w->handle);
  }
  for (HWND handle : waiting) {
    bool needsPaint;
    {
      Guard lock(Lock());
      auto w = LookupWindow(handle);
      needsPaint = w && HasUpdate(*w);
    }
    if (needsPaint)
      SendToWindow(handle, WM_PAINT, 0, 0);
    else
      PaintFramePending(handle);
  }
  return TRUE;
}

// Takes the update region (validating it), draws a waiting frame, makes a DC that
// clips to the visible client area and the update rectangle, and has the
// background erased when an invalidation asked for it. fErase tells the window
// procedure that the erase was asked for and WM_ERASEBKGND did not do it.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  RECT update;
  bool erase;
  {
    Guard lock(Lock());
    auto target = WindowOrError(window);
    if (!target) return nullptr;
    if (paint == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    update = HasUpdate(*target) ? target->update : RECT{0, 0, 0, 0};
    erase = target->erasePending && HasUpdate(*target);
    target->update = RECT{0, 0, 0, 0};
    target->erasePending = false;
  }
  PaintFramePending(window);

  HDC dc = OpenWindowDC(window, window, &update);
  if (dc == nullptr) {
    // Nothing was painted: the region waits for the next paint.
    Guard lock(Lock());
    if (auto target = LookupWindow(window)) AddUpdateLocked(*target, update, erase);
    return nullptr;
  }
  memset(paint, 0, sizeof(*paint));
  paint->hdc = dc;
  paint->rcPaint = update;
  if (erase) paint->fErase = SendToWindow(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

// Gives the paint DC back, also when the window went away during the paint.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CloseWindowDC(paint->hdc, window, true);
  if (!LookupWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}
