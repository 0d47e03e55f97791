// Window classes: registered per instance, found by name (without regard to case)
// or atom; a class with windows cannot be unregistered.
#include <algorithm>

#include "user/system_classes.h"
#include "user/window_manager.h"

namespace ce::user {

namespace {

// Class names are at most this long, as atom names are.
constexpr size_t kMaxClassName = 255;

bool IsAtom(LPCWSTR name) { return IS_INTRESOURCE(name); }

ATOM AtomOf(LPCWSTR name) { return static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)); }

// A name given as a string, bounded: false when it is longer than a class name can be.
bool ReadName(LPCWSTR name, std::u16string* out) {
  size_t length = 0;
  while (length <= kMaxClassName && name[length] != 0) ++length;
  if (length == 0 || length > kMaxClassName) return false;
  out->assign(name, length);
  return true;
}

bool Matches(const WindowClass& windowClass, LPCWSTR name, const std::u16string& folded) {
  if (IsAtom(name)) return windowClass.atom == AtomOf(name);
  return windowClass.foldedName == folded;
}

std::shared_ptr<WindowClass> FindExactLocked(LPCWSTR name, HINSTANCE instance, bool system) {
  std::u16string folded;
  if (!IsAtom(name)) {
    std::u16string plain;
    if (!ReadName(name, &plain)) return nullptr;
    folded = FoldName(plain);
  }
  for (const auto& windowClass : St().classes) {
    if (windowClass->system != system || !Matches(*windowClass, name, folded)) continue;
    if (system || windowClass->instance == instance) return windowClass;
  }
  return nullptr;
}

ATOM AtomForNameLocked(const std::u16string& folded) {
  State& state = St();
  auto found = state.atoms.find(folded);
  if (found != state.atoms.end()) return found->second;
  if (state.nextAtom == 0) return 0;  // all atoms handed out
  ATOM atom = state.nextAtom++;
  state.atoms.emplace(folded, atom);
  return atom;
}

// Checks a class description and adds it; 0 with the last error set on failure.
ATOM AddClassLocked(const WNDCLASSW* description, bool system) {
  if (description == nullptr || description->lpszClassName == nullptr || IsAtom(description->lpszClassName) ||
      description->lpfnWndProc == nullptr || description->cbClsExtra < 0 || description->cbWndExtra < 0 ||
      description->cbClsExtra > kMaxExtraBytes || description->cbWndExtra > kMaxExtraBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name;
  if (!ReadName(description->lpszClassName, &name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string folded = FoldName(name);
  bool global = (description->style & CS_GLOBALCLASS) != 0;
  for (const auto& existing : St().classes) {
    if (existing->foldedName != folded || existing->system != system) continue;
    bool existingGlobal = (existing->style & CS_GLOBALCLASS) != 0;
    if (system || existing->instance == description->hInstance || (global && existingGlobal)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  ATOM atom = AtomForNameLocked(folded);
  if (atom == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = name;
  windowClass->foldedName = folded;
  windowClass->atom = atom;
  windowClass->style = description->style;
  windowClass->proc = description->lpfnWndProc;
  windowClass->classExtra = description->cbClsExtra;
  windowClass->windowExtra = description->cbWndExtra;
  windowClass->instance = system ? nullptr : description->hInstance;
  windowClass->icon = description->hIcon;
  windowClass->cursor = description->hCursor;
  windowClass->background = description->hbrBackground;
  if (description->lpszMenuName != nullptr && IsAtom(description->lpszMenuName))
    windowClass->menuNumber = description->lpszMenuName;
  else if (description->lpszMenuName != nullptr)
    windowClass->menuName = description->lpszMenuName;
  windowClass->system = system;
  St().classes.push_back(windowClass);
  return atom;
}

void Describe(const WindowClass& windowClass, WNDCLASSW* out) {
  memset(out, 0, sizeof(*out));
  out->style = windowClass.style;
  out->lpfnWndProc = windowClass.proc;
  out->cbClsExtra = windowClass.classExtra;
  out->cbWndExtra = windowClass.windowExtra;
  out->hInstance = windowClass.instance;
  out->hIcon = windowClass.icon;
  out->hCursor = windowClass.cursor;
  out->hbrBackground = windowClass.background;
  out->lpszMenuName = windowClass.menuNumber != nullptr ? windowClass.menuNumber
                      : windowClass.menuName.empty()    ? nullptr
                                                        : windowClass.menuName.c_str();
  out->lpszClassName = windowClass.name.c_str();
}

}  // namespace

// Letter case is folded for ASCII and the Latin-1 letters, which is what class and
// window names on the device use.
std::u16string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 32);
  }
  return folded;
}

std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance) {
  if (name == nullptr) return nullptr;
  if (auto own = FindExactLocked(name, instance, false)) return own;
  std::u16string folded;
  if (!IsAtom(name)) {
    std::u16string plain;
    if (!ReadName(name, &plain)) return nullptr;
    folded = FoldName(plain);
  }
  for (const auto& windowClass : St().classes)
    if (!windowClass->system && (windowClass->style & CS_GLOBALCLASS) && Matches(*windowClass, name, folded))
      return windowClass;
  return FindExactLocked(name, nullptr, true);
}

ATOM RegisterSystemClass(const WNDCLASSW* description) {
  Guard lock(Lock());
  return AddClassLocked(description, true);
}

}  // namespace ce::user

using namespace ce::user;

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  Guard lock(Lock());
  return AddClassLocked(windowClass, false);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  Guard lock(Lock());
  std::shared_ptr<WindowClass> found = className != nullptr ? FindExactLocked(className, instance, false) : nullptr;
  if (!found) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (found->windowCount > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  std::erase(St().classes, found);
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW windowClass) {
  Guard lock(Lock());
  if (windowClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<WindowClass> found = FindClassLocked(className, instance);
  if (!found) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  Describe(*found, windowClass);
  return TRUE;
}

int GetClassNameW(HWND window, LPWSTR className, int maxCount) {
  Guard lock(Lock());
  auto target = WindowOrError(window);
  if (!target) return 0;
  if (className == nullptr || maxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string& name = target->windowClass->name;
  size_t count = std::min(name.size(), static_cast<size_t>(maxCount - 1));
  std::copy_n(name.data(), count, className);
  className[count] = 0;
  return static_cast<int>(count);
}
