// The keyboard of a dialog, as the dialog manager's loops read it: Tab moves the
// focus to the next control that takes it, Enter presses the focused push button
// or the dialog's OK.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/dialog_state.h"

namespace ce::dialogs {

namespace {

bool TakesFocus(HWND control) {
  LONG style = GetWindowLongW(control, GWL_STYLE);
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool IsClass(HWND window, const WCHAR* name) {
  WCHAR className[64] = {};
  GetClassNameW(window, className, 64);
  return std::u16string_view(className) == name;
}

bool IsPushButton(HWND control) {
  if (!IsClass(control, kButtonClass)) return false;
  LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The control of the dialog that holds the focus (the focus may be inside it), or null.
HWND FocusedControl(HWND dialog) {
  for (HWND window = GetFocus(); window != nullptr; window = GetParent(window))
    if (GetParent(window) == dialog) return window;
  return nullptr;
}

bool IsRadioButton(HWND control) {
  if (!IsClass(control, kButtonClass)) return false;
  LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Tabbing into a group of radio buttons lands on the one that is ticked.
HWND TickedRadioOfGroup(const std::vector<HWND>& ordered, size_t first) {
  for (size_t i = first; i < ordered.size(); ++i) {
    if (i > first && (GetWindowLongW(ordered[i], GWL_STYLE) & WS_GROUP)) break;
    LONG style = GetWindowLongW(ordered[i], GWL_STYLE);
    bool usable = (style & WS_VISIBLE) && !(style & WS_DISABLED);
    if (usable && IsRadioButton(ordered[i]) && SendMessageW(ordered[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
      return ordered[i];
  }
  return ordered[first];
}

void MoveFocusOn(HWND dialog) {
  std::vector<HWND> ordered = ChildrenInTabOrder(dialog);
  std::vector<size_t> stops;
  HWND focused = FocusedControl(dialog);
  size_t current = ordered.size();
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (TakesFocus(ordered[i])) stops.push_back(i);
    if (ordered[i] == focused) current = i;
  }
  if (stops.empty()) return;
  // The first stop after the focused control, round to the first one.
  size_t next = stops.front();
  for (size_t stop : stops)
    if (current < ordered.size() && stop > current) {
      next = stop;
      break;
    }
  HWND target = IsRadioButton(ordered[next]) ? TickedRadioOfGroup(ordered, next) : ordered[next];
  SetFocus(target);
  ScrollIntoView(dialog, target);
  // An edit field reached by Tab has its whole text selected, so that typing replaces it.
  if (IsClass(target, kEditClass)) SendMessageW(target, EM_SETSEL, 0, -1);
}

void PressDefault(HWND dialog) {
  HWND focused = FocusedControl(dialog);
  if (focused != nullptr && IsPushButton(focused)) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focused), BN_CLICKED), reinterpret_cast<LPARAM>(focused));
    return;
  }
  HWND ok = GetDlgItem(dialog, IDOK);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
}

}  // namespace

bool HandleDialogKey(HWND dialog, const MSG& msg) {
  if (msg.message != WM_KEYDOWN || (msg.wParam != VK_TAB && msg.wParam != VK_RETURN)) return false;
  if (msg.hwnd != dialog && !IsChild(dialog, msg.hwnd)) return false;
  if (msg.wParam == VK_TAB) {
    MoveFocusOn(dialog);
    return true;
  }
  // A drop-down list takes Enter itself: it closes its list.
  HWND focused = FocusedControl(dialog);
  if (focused != nullptr && IsClass(focused, kComboBoxClass)) return false;
  PressDefault(dialog);
  return true;
}

bool HandleKeyOfDialog(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.hwnd == nullptr) return false;
  HWND top = TopLevelOf(msg.hwnd);
  if (!FindDialog(top)) return false;
  return HandleDialogKey(top, msg);
}

}  // namespace ce::dialogs
