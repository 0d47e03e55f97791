// The dialog class: its window procedure hands each message to the dialog
// procedure first; a FALSE answer asks for the default processing below. Also the
// registration of the dialog manager's classes and the dialogs' records.
#include <ceemu.h>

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

void CoverScreen(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  if (rect.left == 0 && rect.top == 0 && rect.right == width && rect.bottom == height) return;
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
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
    case WM_SIZE:
      // The window manager tells top-level windows when the screen has changed; a
      // scrolled dialog scrolls back within its new height.
      if (state && state->fillsScreen) {
        CoverScreen(dialog);
        ScrollDialogBy(dialog, 0);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (state && state->fillsScreen) state->dragFrom = static_cast<SHORT>(HIWORD(lParam));
      return 0;
    case WM_LBUTTONUP:
      // A stroke of the stylus over the dialog's background drags its controls.
      if (state && state->fillsScreen && state->dragFrom >= 0) {
        ScrollDialogBy(dialog, state->dragFrom - static_cast<SHORT>(HIWORD(lParam)));
        state->dragFrom = -1;
      }
      return 0;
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
  LRESULT result = 0;
  bool answered = false;
  if (state && state->proc) {
    SetWindowLongW(dialog, DWL_MSGRESULT, 0);
    INT_PTR handled = state->proc(dialog, message, wParam, lParam);
    if (handled) {
      result = AnswersDirectly(message) ? handled : GetWindowLongW(dialog, DWL_MSGRESULT);
      answered = true;
    }
  }
  if (!answered) result = DefaultDialogProcessing(dialog, state.get(), message, wParam, lParam);
  if (message == WM_DESTROY && state) {
    // The dialog's font goes with it (its controls are past drawing now), and so
    // does its record; a modal loop keeps its own reference to the record.
    state->destroyed = true;
    ReleaseDialogFont(*state);
    DetachDialog(dialog);
  }
  return result;
}

void ReleaseDialogFont(DialogState& state) {
  if (state.ownsFont && state.font != nullptr) DeleteObject(state.font);
  state.font = nullptr;
  state.ownsFont = false;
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

void FillScreen(HWND dialog) {
  if (auto state = FindDialog(dialog)) state->fillsScreen = true;
  CoverScreen(dialog);
}

namespace {

// The lowest control's bottom in the dialog's client area, as laid out unscrolled,
// with the template's margin below it.
int ContentBottom(HWND dialog, int scrolled) {
  int bottom = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT frame;
    GetWindowRect(child, &frame);
    POINT corner = {frame.right, frame.bottom};
    ScreenToClient(dialog, &corner);
    bottom = std::max(bottom, static_cast<int>(corner.y) + scrolled);
  }
  return bottom + CeScaleForDpi(4);
}

}  // namespace

void ScrollDialogBy(HWND dialog, int dy) {
  auto state = FindDialog(dialog);
  if (!state || !state->fillsScreen) return;
  RECT client;
  GetClientRect(dialog, &client);
  int most = std::max(0, ContentBottom(dialog, state->scrolled) - static_cast<int>(client.bottom));
  int wanted = std::clamp(state->scrolled + dy, 0, most);
  int move = wanted - state->scrolled;
  if (move == 0) return;
  state->scrolled = wanted;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT frame;
    GetWindowRect(child, &frame);
    POINT corner = {frame.left, frame.top};
    ScreenToClient(dialog, &corner);
    SetWindowPos(child, nullptr, corner.x, corner.y - move, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(dialog, nullptr, TRUE);
}

void ScrollIntoView(HWND dialog, HWND control) {
  RECT client, frame;
  GetClientRect(dialog, &client);
  GetWindowRect(control, &frame);
  POINT top = {frame.left, frame.top}, bottom = {frame.right, frame.bottom};
  ScreenToClient(dialog, &top);
  ScreenToClient(dialog, &bottom);
  if (bottom.y > client.bottom) ScrollDialogBy(dialog, bottom.y - client.bottom + CeScaleForDpi(4));
  else if (top.y < 0) ScrollDialogBy(dialog, top.y - CeScaleForDpi(4));
}

HWND TopLevelOf(HWND window) {
  HWND current = window;
  while (current != nullptr && (GetWindowLongW(current, GWL_STYLE) & WS_CHILD)) current = GetParent(current);
  return current;
}

}  // namespace ce::dialogs
