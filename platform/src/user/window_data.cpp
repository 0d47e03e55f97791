// A window's data: GetWindowLong(Ptr)W/SetWindowLong(Ptr)W for the procedure,
// style, id, user data and extra bytes, and the window text through
// WM_SETTEXT/WM_GETTEXT.
#include <cstring>

#include "user/window_manager.h"

namespace ce::user {

namespace {

// On a platform with pointers wider than LONG, the 32-bit calls cannot carry the
// procedure, instance or parent and refuse those indexes.
constexpr bool kPointersFitLong = sizeof(LONG_PTR) == sizeof(LONG);

bool ExtraFits(const Window& window, int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) + size <= window.extra.size();
}

template <typename T>
T ReadExtra(const Window& window, int index) {
  T value;
  memcpy(&value, window.extra.data() + index, sizeof(T));
  return value;
}

template <typename T>
T SwapExtra(Window& window, int index, T value) {
  T previous = ReadExtra<T>(window, index);
  memcpy(window.extra.data() + index, &value, sizeof(T));
  return previous;
}

HWND ParentOrOwner(const Window& window) {
  if (window.parent != nullptr) return window.parent->handle;
  return window.owner != nullptr ? window.owner->handle : nullptr;
}

bool GetLocked(const Window& window, int index, LONG_PTR* value) {
  switch (index) {
    case GWL_WNDPROC:
      *value = reinterpret_cast<LONG_PTR>(window.proc);
      return true;
    case GWL_HINSTANCE:
      *value = reinterpret_cast<LONG_PTR>(window.instance);
      return true;
    case GWL_HWNDPARENT:
      *value = reinterpret_cast<LONG_PTR>(ParentOrOwner(window));
      return true;
    case GWL_ID:
      *value = window.id;
      return true;
    case GWL_STYLE:
      *value = static_cast<LONG>(window.style);
      return true;
    case GWL_EXSTYLE:
      *value = static_cast<LONG>(window.exStyle);
      return true;
    case GWL_USERDATA:
      *value = window.userData;
      return true;
    default:
      return false;
  }
}

// Sets a value by index; false with the last error set when it cannot.
bool SetLocked(Window& window, int index, LONG_PTR value, LONG_PTR* previous) {
  if (!GetLocked(window, index, previous)) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  switch (index) {
    case GWL_WNDPROC:
      // A window without a procedure could handle nothing.
      if (value == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      window.proc = reinterpret_cast<WNDPROC>(value);
      return true;
    case GWL_HINSTANCE:
      window.instance = reinterpret_cast<HINSTANCE>(value);
      return true;
    case GWL_HWNDPARENT: {
      // Only a top-level window's owner can change, and never into a loop of owners.
      if (window.isChild()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      Window* owner = nullptr;
      if (value != 0) {
        auto given = LookupWindow(reinterpret_cast<HWND>(value));
        if (!given || given->gone) {
          SetLastError(ERROR_INVALID_WINDOW_HANDLE);
          return false;
        }
        owner = given->builtinDesktop ? nullptr : TopLevelOf(*given);
        for (const Window* o = owner; o != nullptr; o = o->owner) {
          if (o == &window) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
          }
        }
      }
      window.owner = owner;
      return true;
    }
    case GWL_ID:
      window.id = value;
      return true;
    case GWL_STYLE: {
      // Whether a window is a child is fixed when it is made.
      constexpr DWORD kFixed = WS_CHILD | WS_POPUP;
      window.style = (window.style & kFixed) | (static_cast<DWORD>(value) & ~kFixed);
      return true;
    }
    case GWL_EXSTYLE:
      window.exStyle = static_cast<DWORD>(value);
      return true;
    case GWL_USERDATA:
      window.userData = value;
      return true;
    default:
      return false;
  }
}

bool IsPointerIndex(int index) { return index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT; }

}  // namespace

}  // namespace ce::user

using namespace ce::user;

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  Guard lock(Lock());
  auto target = WindowOrError(window);
  if (!target) return 0;
  if (index >= 0) {
    if (!ExtraFits(*target, index, sizeof(LONG_PTR))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return ReadExtra<LONG_PTR>(*target, index);
  }
  LONG_PTR value = 0;
  if (!GetLocked(*target, index, &value)) SetLastError(ERROR_INVALID_INDEX);
  return value;
}

LONG GetWindowLongW(HWND window, int index) {
  Guard lock(Lock());
  auto target = WindowOrError(window);
  if (!target) return 0;
  if (index >= 0) {
    if (!ExtraFits(*target, index, sizeof(LONG))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return ReadExtra<LONG>(*target, index);
  }
  LONG_PTR value = 0;
  if ((IsPointerIndex(index) && !kPointersFitLong) || !GetLocked(*target, index, &value)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<LONG>(value);
}

// The previous value; 0 also when it was 0, without touching the last error.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  Guard lock(Lock());
  auto target = WindowOrError(window);
  if (!target) return 0;
  if (target->builtinDesktop) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (index >= 0) {
    if (!ExtraFits(*target, index, sizeof(LONG_PTR))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return SwapExtra<LONG_PTR>(*target, index, value);
  }
  LONG_PTR previous = 0;
  if (!SetLocked(*target, index, value, &previous)) return 0;
  return previous;
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
  {
    Guard lock(Lock());
    auto target = WindowOrError(window);
    if (!target) return 0;
    if (index >= 0) {
      if (target->builtinDesktop) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
      }
      if (!ExtraFits(*target, index, sizeof(LONG))) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      return SwapExtra<LONG>(*target, index, value);
    }
    if (IsPointerIndex(index) && !kPointersFitLong) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
  }
  return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// The text goes through the window's own procedure (WM_SETTEXT), which controls
// may answer themselves.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendToWindow(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

// Copies at most maxCount - 1 characters and a terminating 0; returns the count copied.
int GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (text == nullptr || maxCount <= 0) return 0;
  text[0] = 0;
  return static_cast<int>(SendToWindow(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND window) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendToWindow(window, WM_GETTEXTLENGTH, 0, 0));
}
