// The Dlg* calls: a dialog's controls by id, their texts and numbers, and the
// ticks of its buttons. A control id is the 16 bits that WM_COMMAND carries, so a
// template's 65535 and an id of -1 name the same control.
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/dialog_int.h"
#include "dialogs/dialog_state.h"
#include "dialogs/dialog_units.h"

namespace ce::dialogs {

namespace {

HWND FindItem(HWND dialog, int id) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  WORD wanted = static_cast<WORD>(id);
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (static_cast<WORD>(GetWindowLongW(child, GWL_ID)) == wanted) return child;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

}  // namespace

}  // namespace ce::dialogs

using namespace ce::dialogs;

HWND GetDlgItem(HWND dialog, int id) { return FindItem(dialog, id); }

int GetDlgCtrlID(HWND control) {
  if (!IsWindow(control)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Top-level windows have no id.
  if (!(GetWindowLongW(control, GWL_STYLE) & WS_CHILD)) return 0;
  return static_cast<int>(GetWindowLongW(control, GWL_ID));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = FindItem(dialog, id);
  if (control == nullptr) return 0;
  return SendMessageW(control, message, wParam, lParam);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = FindItem(dialog, id);
  if (control == nullptr) return FALSE;
  return SetWindowTextW(control, text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
  if (text != nullptr && maxCount > 0) text[0] = 0;
  HWND control = FindItem(dialog, id);
  if (control == nullptr) return 0;
  int copied = GetWindowTextW(control, text, maxCount);
  return copied > 0 ? static_cast<UINT>(copied) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  HWND control = FindItem(dialog, id);
  if (control == nullptr) return FALSE;
  std::u16string text = IntToText(value, isSigned != FALSE);
  return SetWindowTextW(control, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated != nullptr) *translated = FALSE;
  HWND control = FindItem(dialog, id);
  if (control == nullptr) return 0;
  UINT value = 0;
  if (!TextToInt(WindowText(control), isSigned != FALSE, &value)) return 0;
  if (translated != nullptr) *translated = TRUE;
  return value;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = FindItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = FindItem(dialog, id);
  if (control == nullptr) return 0;
  return static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0));
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  std::shared_ptr<DialogState> state = FindDialog(dialog);
  if (!state || !IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  rect->left = UnitsToPixelsX(rect->left, state->baseUnits);
  rect->right = UnitsToPixelsX(rect->right, state->baseUnits);
  rect->top = UnitsToPixelsY(rect->top, state->baseUnits);
  rect->bottom = UnitsToPixelsY(rect->bottom, state->baseUnits);
  return TRUE;
}

LONG GetDialogBaseUnits(void) {
  // The base units of dialogs that name no font: those of the system font.
  static const SIZE units = BaseUnitsOfFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  return MAKELONG(units.cx, units.cy);
}
