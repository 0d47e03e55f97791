// Keyboard focus (one focus window per thread), stylus capture, the foreground
// window with its activation messages, and the desktop window.
#include <ceemu.h>

#include <algorithm>

#include "user/window_manager.h"

namespace ce::user {

namespace {

// True when `window`'s chain of owners reaches `owner`. The chain is bounded, so a
// loop of owners cannot hang it.
bool OwnedBy(const Window& window, const Window& owner) {
  size_t steps = St().topLevel.size();
  for (const Window* o = window.owner; o != nullptr && steps > 0; o = o->owner, --steps)
    if (o == &owner) return true;
  return false;
}

HWND LiveHandle(HWND handle) {
  auto window = LookupWindow(handle);
  return window && !window->gone ? handle : nullptr;
}

}  // namespace

void RaiseLocked(Window& window, const RECT& screen) {
  auto& list = St().topLevel;
  // The window and those it owns, keeping their order; the owned ones stay above it.
  std::vector<std::shared_ptr<Window>> moving;
  for (const auto& top : list)
    if (top.get() != &window && OwnedBy(*top, window)) moving.push_back(top);
  std::shared_ptr<Window> self;
  for (const auto& top : list)
    if (top.get() == &window) self = top;
  if (!self) return;
  moving.push_back(self);

  std::vector<Region> before;
  for (const auto& w : moving) before.push_back(VisibleRegion(*w, Area::Whole, false, screen));
  std::erase_if(list, [&](const std::shared_ptr<Window>& top) {
    return std::find(moving.begin(), moving.end(), top) != moving.end();
  });
  size_t at = 0;
  if (!(window.exStyle & WS_EX_TOPMOST))
    while (at < list.size() && (list[at]->exStyle & WS_EX_TOPMOST)) ++at;
  list.insert(list.begin() + static_cast<ptrdiff_t>(at), moving.begin(), moving.end());
  for (size_t i = 0; i < moving.size(); ++i) {
    Region now = VisibleRegion(*moving[i], Area::Whole, false, screen);
    InvalidateScreenAreaLocked(Subtract(now, before[i]), nullptr, moving[i].get(), screen);
  }
}

HWND NextForegroundLocked(const Window* leaving) {
  for (const auto& top : St().topLevel) {
    if (top.get() == leaving || top->destroying || top->gone) continue;
    if (top->visible() && !(top->style & WS_DISABLED)) return top->handle;
  }
  return nullptr;
}

std::vector<Note> LetGoOfSubtreeLocked(Window& root, LetGoReason reason) {
  State& state = St();
  std::vector<Note> notes;
  for (auto& [threadId, queue] : state.queues) {
    auto focus = LookupWindow(queue->focus);
    if (!focus || !IsInSubtree(root, *focus)) continue;
    // A hidden child hands the focus to its parent; otherwise no window keeps it.
    HWND next = nullptr;
    if (reason == LetGoReason::Hidden && root.parent != nullptr && root.parent->threadId == queue->threadId)
      next = root.parent->handle;
    queue->focus = next;
    notes.push_back(Note{focus->handle, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0});
    if (next != nullptr) notes.push_back(Note{next, WM_SETFOCUS, reinterpret_cast<WPARAM>(focus->handle), 0});
  }
  if (auto capture = LookupWindow(state.capture); capture && IsInSubtree(root, *capture)) state.capture = nullptr;
  if (reason == LetGoReason::Disabled) return notes;
  if (auto foreground = LookupWindow(state.foreground); foreground && IsInSubtree(root, *foreground)) {
    HWND next = NextForegroundLocked(foreground.get());
    state.foreground = next;
    notes.push_back(Note{foreground->handle, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next)});
    if (next != nullptr)
      notes.push_back(Note{next, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(foreground->handle)});
  }
  return notes;
}

void SendNotes(const std::vector<Note>& notes) {
  for (const Note& note : notes) NotifyWindow(note.window, note.message, note.wParam, note.lParam);
}

// Brings the window to the top and, when it was not, makes it the foreground
// window: WM_ACTIVATE goes to the window that loses it, then to this one. A window
// of another thread is told without waiting for it.
void ActivateWindow(HWND handle) {
  HWND previous;
  {
    RECT screen;
    Guard lock = LockWithScreen(&screen);
    auto window = LookupWindow(handle);
    if (!window || window->gone || window->isChild() || window->builtinDesktop) return;
    RaiseLocked(*window, screen);
    previous = LiveHandle(St().foreground);
    if (previous == handle) return;
    St().foreground = handle;
  }
  if (previous != nullptr) NotifyWindow(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(handle));
  NotifyWindow(handle, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

}  // namespace ce::user

using namespace ce::user;

// The focus is per thread: a thread can give it only to its own windows.
HWND SetFocus(HWND window) {
  HWND previous;
  {
    Guard lock(Lock());
    if (window != nullptr) {
      auto target = WindowOrError(window);
      if (!target) return nullptr;
      if (target->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
    }
    auto queue = CurrentQueueLocked();
    previous = LiveHandle(queue->focus);
    if (previous == window) return previous;
    queue->focus = window;
  }
  if (previous != nullptr) SendToWindow(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window != nullptr) SendToWindow(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus(void) {
  Guard lock(Lock());
  return LiveHandle(CurrentQueueLocked()->focus);
}

HWND SetCapture(HWND window) {
  Guard lock(Lock());
  if (!WindowOrError(window)) return nullptr;
  HWND previous = LiveHandle(St().capture);
  St().capture = window;
  return previous;
}

BOOL ReleaseCapture(void) {
  Guard lock(Lock());
  St().capture = nullptr;
  return TRUE;
}

HWND GetCapture(void) {
  Guard lock(Lock());
  auto capture = LookupWindow(St().capture);
  if (!capture || capture->gone || capture->threadId != GetCurrentThreadId()) return nullptr;
  return capture->handle;
}

// The Today screen claims the desktop; until then (and after it gives it back or
// goes away) a built-in window covering the screen answers.
HWND GetDesktopWindow(void) {
  Guard lock(Lock());
  HWND claimed = LiveHandle(St().claimedDesktop);
  return claimed != nullptr ? claimed : BuiltinDesktopLocked().handle;
}

void CeSetDesktopWindow(HWND window) {
  Guard lock(Lock());
  if (window == nullptr) {
    St().claimedDesktop = nullptr;
    return;
  }
  auto target = LookupWindow(window);
  if (target && !target->gone && !target->isChild() && !target->builtinDesktop) St().claimedDesktop = window;
}

HWND GetForegroundWindow(void) {
  Guard lock(Lock());
  return LiveHandle(St().foreground);
}

// Acts on the window's top-level window.
BOOL SetForegroundWindow(HWND window) {
  HWND top;
  {
    Guard lock(Lock());
    auto target = WindowOrError(window);
    if (!target) return FALSE;
    if (target->builtinDesktop || target->destroying) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    top = TopLevelOf(*target)->handle;
  }
  ActivateWindow(top);
  return TRUE;
}
