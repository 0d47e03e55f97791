// The dialog class: its window procedure hands each message to the dialog
// procedure first; a FALSE answer asks for the default processing below. Also the
// registration of the dialog manager's classes and the dialogs' records.
#include <algorithm>
#include <mutex>

#include "dialogs/controls.h"
#include "dialogs/dialog_state.h"
#include "dialogs/state_table.h"
#include "user/system_classes.h"

namespace ce::dialogs {

namespace {

// Bytes behind a dialog window: DWL_MSGRESULT and DWL_USER are 32-bit values at
// their offsets; the dialog procedure, a pointer, is kept in the dialog's record.
constexpr int kDialogExtraBytes = 12;

StateTable<DialogState>& Dialogs() {
  static StateTable<DialogState> table;
  return table;
}

// Messages whose answer is the dialog procedure's own result rather than
// DWL_MSGRESULT.
bool AnswersDirectly(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

HWND FirstTabStop(HWND dialog) {
  for (HWND control : ChildrenInTabOrder(dialog)) {
    LONG style = GetWindowLongW(control, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return control;
  }
  return nullptr;
}

void PaintBackground(HWND dialog, HDC dc) {
  RECT client;
  GetClientRect(dialog, &client);
  HBRUSH brush = nullptr;
  if (auto state = FindDialog(dialog); state && state->proc)
    brush = reinterpret_cast<HBRUSH>(
        state->proc(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)));
  if (brush != nullptr)
    FillRect(dc, &client, brush);
  else
    FillSolid(dc, client, kFaceColour);
}

LRESULT DefaultDialogProcessing(HWND dialog, DialogState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      PaintBackground(dialog, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_SETFONT:
      if (state) state->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state ? state->font : nullptr);
    case WM_CLOSE:
      // Closing a dialog is its Cancel.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (state && focus != nullptr && IsChild(dialog, focus)) state->savedFocus = focus;
        return 0;
      }
      return DefWindowProcW(dialog, message, wParam, lParam);
    case WM_SETFOCUS: {
      // The dialog itself takes no keys: the control that last had the focus does,
      // or else the first tab stop.
      HWND target = state && state->savedFocus && IsWindow(state->savedFocus) && IsChild(dialog, state->savedFocus)
                        ? state->savedFocus
                        : FirstTabStop(dialog);
      if (target != nullptr) SetFocus(target);
      return 0;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      return 0;  // the controls' own colours
    case WM_DESTROY:
      if (state) state->destroyed = true;
      return DefWindowProcW(dialog, message, wParam, lParam);
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

}  // namespace

std::shared_ptr<DialogState> FindDialog(HWND window) { return window ? Dialogs().Find(window) : nullptr; }
void AttachDialog(HWND window, std::shared_ptr<DialogState> state) { Dialogs().Insert(window, std::move(state)); }
void DetachDialog(HWND window) { Dialogs().Erase(window); }

LRESULT CALLBACK DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<DialogState> state = FindDialog(dialog);
  if (!state && message == WM_CREATE) {
    // CreateDialog hands the record over in the creation parameter.
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* handed = create ? static_cast<std::shared_ptr<DialogState>*>(create->lpCreateParams) : nullptr;
    if (handed != nullptr && *handed) {
      state = *handed;
      state->window = dialog;
      AttachDialog(dialog, state);
    }
  }
  if (state && state->proc) {
    SetWindowLongW(dialog, DWL_MSGRESULT, 0);
    INT_PTR handled = state->proc(dialog, message, wParam, lParam);
    if (message == WM_DESTROY) state->destroyed = true;
    if (handled) return AnswersDirectly(message) ? handled : GetWindowLongW(dialog, DWL_MSGRESULT);
  }
  return DefaultDialogProcessing(dialog, state.get(), message, wParam, lParam);
}

void EnsureClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct ClassEntry {
      const WCHAR* name;
      WNDPROC proc;
      int extra;
    };
    const ClassEntry classes[] = {
        {kDialogClass, DialogWindowProc, kDialogExtraBytes},
        {kButtonClass, ButtonProc, 0},
        {kEditClass, EditProc, 0},
        {kStaticClass, StaticProc, 0},
        {kComboBoxClass, ComboBoxProc, 0},
        {kComboListClass, ComboListProc, 0},
        {kMessageIconClass, MessageIconProc, 0},
    };
    for (const ClassEntry& entry : classes) {
      WNDCLASSW description = {};
      description.style = CS_GLOBALCLASS;
      description.lpfnWndProc = entry.proc;
      description.cbWndExtra = entry.extra;
      description.lpszClassName = entry.name;
      ce::user::RegisterSystemClass(&description);
    }
  });
}

std::vector<HWND> ChildrenInTabOrder(HWND parent) {
  std::vector<HWND> ordered;
  if (parent == nullptr) return ordered;
  if (auto state = FindDialog(parent)) {
    for (HWND control : state->controls)
      if (IsWindow(control) && GetParent(control) == parent) ordered.push_back(control);
  }
  // Children made later, by the dialog procedure or outside any dialog, follow in
  // the window manager's order.
  std::vector<HWND> others;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (std::find(ordered.begin(), ordered.end(), child) == ordered.end()) others.push_back(child);
  ordered.insert(ordered.end(), others.begin(), others.end());
  return ordered;
}

HWND TopLevelOf(HWND window) {
  HWND current = window;
  while (current != nullptr && (GetWindowLongW(current, GWL_STYLE) & WS_CHILD)) current = GetParent(current);
  return current;
}

}  // namespace ce::dialogs
