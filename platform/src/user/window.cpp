// Windows: creation with WM_CREATE inside, destruction in the platform's order,
// and the tree's queries.
#include <algorithm>

#include "user/window_manager.h"

namespace ce::user {

namespace {

LONG ClampSize(int value) { return value < 0 ? 0 : ClampCoord(value); }

// New windows go to the top of their z-order group.
void LinkLocked(const std::shared_ptr<Window>& window) {
  if (window->parent != nullptr) {
    window->parent->children.insert(window->parent->children.begin(), window);
    return;
  }
  auto& list = St().topLevel;
  size_t at = 0;
  if (!(window->exStyle & WS_EX_TOPMOST))
    while (at < list.size() && (list[at]->exStyle & WS_EX_TOPMOST)) ++at;
  list.insert(list.begin() + static_cast<ptrdiff_t>(at), window);
}

void HoldSubtree(const std::shared_ptr<Window>& root, std::vector<std::shared_ptr<Window>>* out) {
  out->push_back(root);
  for (const auto& child : root->children) HoldSubtree(child, out);
}

}  // namespace

void UnlinkSubtreeLocked(Window& root, const RECT& screen) {
  State& state = St();
  Region exposed = IsShown(root) ? VisibleRegion(root, Area::Whole, false, screen) : Region{};
  auto& siblings = root.parent != nullptr ? root.parent->children : state.topLevel;
  auto self = std::find_if(siblings.begin(), siblings.end(), [&](const auto& w) { return w.get() == &root; });
  if (self == siblings.end()) return;
  std::vector<std::shared_ptr<Window>> held;
  HoldSubtree(*self, &held);
  siblings.erase(self);

  for (const auto& window : held) {
    HWND handle = window->handle;
    std::erase_if(state.timers, [&](const Timer& timer) { return timer.window == handle; });
    PurgeMessagesLocked(*window);
    if (window->windowClass) --window->windowClass->windowCount;
    HandleTable::Instance().Remove(handle, ObjectKind::Window);
    if (window->frameSurface != nullptr) HandleTable::Instance().Remove(window->frameSurface, ObjectKind::Window);
    if (state.foreground == handle) state.foreground = nullptr;
    if (state.capture == handle) state.capture = nullptr;
    if (state.claimedDesktop == handle) state.claimedDesktop = nullptr;
    for (auto& [threadId, queue] : state.queues)
      if (queue->focus == handle) queue->focus = nullptr;
    window->gone = true;
    window->destroying = true;
  }
  // Windows that these owned stay, without an owner.
  for (const auto& top : state.topLevel)
    if (top->owner != nullptr && top->owner->gone) top->owner = nullptr;
  for (const auto& window : held) {
    window->parent = nullptr;
    window->owner = nullptr;
    window->children.clear();
  }
  InvalidateScreenAreaLocked(exposed, nullptr, nullptr, screen);
}

}  // namespace ce::user

using namespace ce::user;

// WM_CREATE is sent inside the call with the arguments in a CREATESTRUCTW; a
// result of -1 destroys the window again (WM_DESTROY is sent) and the call fails.
// Then WM_SIZE and WM_MOVE tell the window its place, and WS_VISIBLE shows it.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
  EnsureScreenListener();
  std::shared_ptr<Window> window;
  CREATESTRUCTW create{};
  {
    RECT screen;
    Guard lock = LockWithScreen(&screen);
    auto windowClass = FindClassLocked(className, instance);
    if (!windowClass) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return nullptr;
    }
    std::shared_ptr<Window> given;
    if (parent != nullptr) {
      given = LookupWindow(parent);
      if (!given || given->gone || given->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      if (given->builtinDesktop) given = nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && !given) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }

    LONG left = 0;
    LONG top = 0;
    if (x != CW_USEDEFAULT) {
      left = ClampCoord(x);
      top = ClampCoord(y);
    }
    LONG cx = 0;
    LONG cy = 0;
    if (width != CW_USEDEFAULT) {
      cx = ClampSize(width);
      cy = ClampSize(height);
    } else if (!child) {
      cx = screen.right - screen.left;
      cy = screen.bottom - screen.top;
    }

    window = std::make_shared<Window>();
    window->windowClass = windowClass;
    window->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    window->exStyle = exStyle;
    if (child)
      window->parent = given.get();
    else if (given)
      window->owner = TopLevelOf(*given);
    window->rect = RECT{left, top, left + cx, top + cy};
    window->proc = windowClass->proc;
    window->instance = instance;
    window->id = reinterpret_cast<LONG_PTR>(menu);
    window->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
    if (windowName != nullptr && !IS_INTRESOURCE(windowName)) window->text = windowName;
    window->queue = CurrentQueueLocked();
    window->threadId = window->queue->threadId;
    window->handle = static_cast<HWND>(ce::HandleTable::Instance().Insert(window));
    if (window->handle == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    ++windowClass->windowCount;
    LinkLocked(window);

    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.x = left;
    create.y = top;
    create.cx = cx;
    create.cy = cy;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
  }
  HWND handle = window->handle;
  if (SendToWindow(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  LPARAM size;
  LPARAM place;
  {
    Guard lock(Lock());
    if (window->gone) return nullptr;  // destroyed by its own WM_CREATE
    RECT client = ClientInWindow(*window);
    size = MAKELPARAM(client.right - client.left, client.bottom - client.top);
    place = MAKELPARAM(window->rect.left + client.left, window->rect.top + client.top);
  }
  SendToWindow(handle, WM_SIZE, SIZE_RESTORED, size);
  SendToWindow(handle, WM_MOVE, 0, place);
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return IsWindow(handle) ? handle : nullptr;
}

// On the window's own thread only. The windows it owns go first; then it is
// hidden, focus, capture and foreground let go of it, WM_DESTROY goes to it and
// then to its children (parents first), and the handles die.
BOOL DestroyWindow(HWND window) {
  std::shared_ptr<Window> target;
  std::vector<HWND> owned;
  {
    Guard lock(Lock());
    target = WindowOrError(window);
    if (!target) return FALSE;
    if (target->builtinDesktop || target->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (target->destroying) return TRUE;  // already on its way
    target->destroying = true;
    for (const auto& top : St().topLevel) {
      if (top->owner != target.get()) continue;
      if (top->threadId == target->threadId)
        owned.push_back(top->handle);
      else
        top->owner = nullptr;
    }
  }
  for (HWND ownedWindow : owned) DestroyWindow(ownedWindow);

  std::vector<Note> notes;
  std::vector<HWND> subtree;
  {
    RECT screen;
    Guard lock = LockWithScreen(&screen);
    if (target->gone) return TRUE;
    if (target->visible()) {
      Region exposed = IsShown(*target) ? VisibleRegion(*target, Area::Whole, false, screen) : Region{};
      target->style &= ~static_cast<DWORD>(WS_VISIBLE);
      InvalidateScreenAreaLocked(exposed, target.get(), nullptr, screen);
    }
    notes = LetGoOfSubtreeLocked(*target, LetGoReason::Destroyed);
    for (Window* w : Subtree(*target)) {
      w->destroying = true;
      subtree.push_back(w->handle);
    }
  }
  SendNotes(notes);
  for (HWND handle : subtree)
    if (IsWindow(handle)) SendToWindow(handle, WM_DESTROY, 0, 0);
  RECT screen;
  Guard lock = LockWithScreen(&screen);
  if (!target->gone) UnlinkSubtreeLocked(*target, screen);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  Guard lock(Lock());
  auto target = LookupWindow(window);
  return target && !target->gone ? TRUE : FALSE;
}

// A child's parent, or a top-level window's owner.
HWND GetParent(HWND window) {
  Guard lock(Lock());
  auto target = WindowOrError(window);
  if (!target) return nullptr;
  if (target->parent != nullptr) return target->parent->handle;
  if (target->owner != nullptr) return target->owner->handle;
  return nullptr;
}

BOOL IsChild(HWND parent, HWND window) {
  Guard lock(Lock());
  auto ancestor = LookupWindow(parent);
  auto target = LookupWindow(window);
  if (!ancestor || !target || ancestor == target) return FALSE;
  return IsInSubtree(*ancestor, *target) ? TRUE : FALSE;
}

HWND GetWindow(HWND window, UINT relation) {
  Guard lock(Lock());
  auto target = WindowOrError(window);
  if (!target) return nullptr;
  const auto& siblings = target->parent != nullptr ? target->parent->children : St().topLevel;
  auto self = std::find(siblings.begin(), siblings.end(), target);
  switch (relation) {
    case GW_HWNDFIRST:
      return target->builtinDesktop || siblings.empty() ? nullptr : siblings.front()->handle;
    case GW_HWNDLAST:
      return target->builtinDesktop || siblings.empty() ? nullptr : siblings.back()->handle;
    case GW_HWNDNEXT:
      return self == siblings.end() || self + 1 == siblings.end() ? nullptr : (*(self + 1))->handle;
    case GW_HWNDPREV:
      return self == siblings.end() || self == siblings.begin() ? nullptr : (*(self - 1))->handle;
    case GW_OWNER:
      return target->owner != nullptr ? target->owner->handle : nullptr;
    case GW_CHILD: {
      const auto& children = target->builtinDesktop ? St().topLevel : target->children;
      return children.empty() ? nullptr : children.front()->handle;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// A top-level window by class (name or atom) and text, both compared without
// regard to case; a null argument matches any.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  Guard lock(Lock());
  std::u16string foldedClass;
  bool byAtom = className != nullptr && IS_INTRESOURCE(className);
  if (className != nullptr && !byAtom) foldedClass = FoldName(className);
  std::u16string foldedName = windowName != nullptr ? FoldName(windowName) : std::u16string();
  for (const auto& top : St().topLevel) {
    if (top->destroying) continue;
    if (byAtom && top->windowClass->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))) continue;
    if (className != nullptr && !byAtom && top->windowClass->foldedName != foldedClass) continue;
    if (windowName != nullptr && FoldName(top->text) != foldedName) continue;
    return top->handle;
  }
  return nullptr;
}

// Returns whether the window was disabled before. Disabling takes the focus and
// the capture from the window and its children. WM_ENABLE follows a change.
BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled;
  std::vector<Note> notes;
  {
    Guard lock(Lock());
    auto target = WindowOrError(window);
    if (!target) return FALSE;
    wasDisabled = (target->style & WS_DISABLED) != 0;
    if ((enable != FALSE) == wasDisabled) {
      if (enable) {
        target->style &= ~static_cast<DWORD>(WS_DISABLED);
      } else {
        target->style |= WS_DISABLED;
        notes = LetGoOfSubtreeLocked(*target, LetGoReason::Disabled);
      }
    }
  }
  if ((enable != FALSE) == wasDisabled) {
    SendNotes(notes);
    SendToWindow(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  Guard lock(Lock());
  auto target = WindowOrError(window);
  return target && !(target->style & WS_DISABLED) ? TRUE : FALSE;
}
