// Dialogs from templates: DialogBoxParamW (the template of a module's RT_DIALOG
// resource), DialogBoxIndirectParamW and CreateDialogIndirectParamW; the modal
// loop and EndDialog.
//
// Creation runs in the platform's order: the dialog window (hidden) with the
// template's style and title, laid out in the units of its font; WM_SETFONT to
// it; each control in template order (the tab order) as a child with its id, text
// and style, each followed by WM_SETFONT; then WM_INITDIALOG with the caller's
// parameter and the first tab stop in wParam. When the procedure answers TRUE the
// focus goes to that tab stop. A dialog with WS_VISIBLE (and every modal one)
// then shows.
#include <ceemu_dialogs.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

#include "dialogs/controls.h"
#include "dialogs/dialog_state.h"
#include "dialogs/dialog_template.h"
#include "dialogs/dialog_units.h"

namespace ce::dialogs {

// The automation scripts (automation.cpp).
void RunDialogScript(HWND dialog);
void RunMessageBoxScript(HWND box);

namespace {

// What a failed creation answers: DialogBox* -1, CreateDialog* null.
constexpr INT_PTR kDialogFailed = -1;

// The screen rectangle of a window's client area.
RECT ClientOnScreen(HWND window) {
  RECT client = {0, 0, 0, 0};
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  return client;
}

// Grows the hidden dialog so that its client area has the template's size, and
// places it: at the template's position in the owner's client area (the screen's
// with DS_ABSALIGN or without an owner), centred with DS_CENTER, and moved back
// onto the screen if it would leave it.
void PlaceDialog(HWND dialog, const CeDialogTemplate& dlg, SIZE units, HWND owner) {
  int clientWidth = UnitsToPixelsX(dlg.cx, units), clientHeight = UnitsToPixelsY(dlg.cy, units);
  RECT window, client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  int width = clientWidth + (window.right - window.left) - (client.right - client.left);
  int height = clientHeight + (window.bottom - window.top) - (client.bottom - client.top);
  if (dlg.style & WS_CHILD) {
    // A dialog inside a window lies at its place in the parent's client area.
    SetWindowPos(dialog, nullptr, UnitsToPixelsX(dlg.x, units), UnitsToPixelsY(dlg.y, units), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  POINT origin = {0, 0};
  if (owner != nullptr && !(dlg.style & DS_ABSALIGN)) {
    RECT ownerClient = ClientOnScreen(owner);
    origin = {ownerClient.left, ownerClient.top};
  }
  int x = origin.x + UnitsToPixelsX(dlg.x, units), y = origin.y + UnitsToPixelsY(dlg.y, units);
  if (dlg.style & DS_CENTER) {
    x = (screenWidth - width) / 2;
    y = (screenHeight - height) / 2;
  }
  x = std::max(0, std::min(x, screenWidth - width));
  y = std::max(0, std::min(y, screenHeight - height));
  SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

const WCHAR* TextOf(const CeTemplateName& name) {
  return name.kind == CeTemplateName::Kind::String ? name.text.c_str() : u"";
}

// Creates the controls of the template in order; false (with the window manager's
// error) when one cannot be made.
bool CreateControls(HWND dialog, const CeDialogTemplate& dlg, HINSTANCE instance, DialogState& state) {
  for (const CeDialogItemTemplate& item : dlg.items) {
    const WCHAR* className = nullptr;
    if (item.className.kind == CeTemplateName::Kind::Ordinal) {
      className = ClassOfAtom(item.className.ordinal);
      if (className == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
      }
    } else if (item.className.kind == CeTemplateName::Kind::String) {
      className = item.className.text.c_str();
    } else {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return false;
    }
    SIZE units = state.baseUnits;
    LPVOID data = item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
    HWND control = CreateWindowExW(item.exStyle, className, TextOf(item.text), item.style | WS_CHILD,
                                   UnitsToPixelsX(item.x, units), UnitsToPixelsY(item.y, units),
                                   UnitsToPixelsX(item.cx, units), UnitsToPixelsY(item.cy, units), dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, data);
    if (control == nullptr) return false;
    state.controls.push_back(control);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  }
  return true;
}

HWND FirstTabStop(const DialogState& state) {
  for (HWND control : state.controls) {
    LONG style = GetWindowLongW(control, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return control;
  }
  return nullptr;
}

// The dialog of a parsed template, initialised and, when asked or visible by
// style, shown. Null with the last error set when it cannot be made.
HWND CreateFromTemplate(HINSTANCE instance, const CeDialogTemplate& dlg, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal, std::shared_ptr<DialogState>* made) {
  // Dialogs of a class of their own, and menus, are not offered by this platform.
  if (dlg.className.kind != CeTemplateName::Kind::None || dlg.menu.kind != CeTemplateName::Kind::None) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  EnsureClasses();
  auto state = std::make_shared<DialogState>();
  state->proc = proc;
  state->modal = modal;
  if (dlg.hasFont) {
    state->font = CreateDialogFont(dlg.pointSize, dlg.faceName);
    state->ownsFont = state->font != nullptr;
  }
  // Without DS_SETFONT (or when its font cannot be made) a dialog is laid out in
  // the system font, whose units GetDialogBaseUnits gives.
  if (state->font == nullptr) state->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  state->baseUnits = BaseUnitsOfFont(state->font);

  DWORD style = dlg.style & ~static_cast<DWORD>(WS_VISIBLE);
  if (style & WS_CHILD) style &= ~static_cast<DWORD>(WS_POPUP);
  auto handover = state;
  // Made as large as its client area is to be, so that the frame can be measured
  // round it (a window smaller than its frame has no client area to compare).
  HWND dialog = CreateWindowExW(dlg.exStyle, kDialogClass, dlg.title.c_str(), style, 0, 0,
                                std::max(UnitsToPixelsX(dlg.cx, state->baseUnits), 64),
                                std::max(UnitsToPixelsY(dlg.cy, state->baseUnits), 64), owner, nullptr, instance,
                                &handover);
  if (dialog == nullptr) {
    DWORD error = GetLastError();
    if (state->window != nullptr) DetachDialog(state->window);
    ReleaseDialogFont(*state);
    SetLastError(error);
    return nullptr;
  }
  PlaceDialog(dialog, dlg, state->baseUnits, owner);
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
  if (!CreateControls(dialog, dlg, instance, *state)) {
    DWORD error = GetLastError();
    DestroyWindow(dialog);
    DetachDialog(dialog);
    ReleaseDialogFont(*state);
    SetLastError(error);
    return nullptr;
  }
  HWND first = FirstTabStop(*state);
  LRESULT focus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dialog)) {
    // The procedure destroyed its own dialog while it was being initialised.
    ReleaseDialogFont(*state);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (focus && first != nullptr && IsWindow(first)) SetFocus(first);
  // Whatever control has the focus now keeps it when the dialog is activated.
  HWND focused = GetFocus();
  if (focused != nullptr && IsChild(dialog, focused)) state->savedFocus = focused;
  if (!state->ended && (modal || (dlg.style & WS_VISIBLE))) ShowWindow(dialog, SW_SHOW);
  *made = state;
  return dialog;
}

DWORD ParseWithin(const void* bytes, size_t size, CeDialogTemplate* parsed) {
  return ParseTemplate(static_cast<const BYTE*>(bytes), size, parsed);
}

bool CheckOwner(HWND owner) {
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

// The owner a dialog gets: the top-level window of the window given.
HWND OwnerOf(HWND parent) { return parent != nullptr ? TopLevelOf(parent) : nullptr; }

INT_PTR RunTemplate(HINSTANCE instance, const void* bytes, size_t size, HWND parent, DLGPROC proc, LPARAM param) {
  CeDialogTemplate parsed;
  DWORD error = ParseWithin(bytes, size, &parsed);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return kDialogFailed;
  }
  HWND owner = OwnerOf(parent);
  std::shared_ptr<DialogState> state;
  HWND dialog = CreateFromTemplate(instance, parsed, owner, proc, param, true, &state);
  if (dialog == nullptr) return kDialogFailed;
  return RunModalLoop(dialog, owner, state);
}

}  // namespace

void PumpThreadMessages() {
  // Enough rounds for any burst of input and the paints it causes.
  for (int round = 0; round < 10000; ++round) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
      // Left for the thread's own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (HandleKeyOfDialog(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

INT_PTR RunModalLoop(HWND dialog, HWND owner, const std::shared_ptr<DialogState>& state) {
  bool disabledOwner = false;
  if (owner != nullptr && IsWindow(owner) && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabledOwner = true;
  }
  if (!state->ended && IsWindow(dialog)) {
    PumpThreadMessages();  // the dialog shows, drawn, before anyone acts on it
    if (state->kind == DialogKind::MessageBox)
      RunMessageBoxScript(dialog);
    else
      RunDialogScript(dialog);
  }
  bool quit = false;
  int quitCode = 0;
  while (!state->ended && IsWindow(dialog) && !state->destroyed) {
    MSG msg;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT ends the dialog; the thread's own loop gets it again.
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    if (HandleKeyOfDialog(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  INT_PTR result = state->ended ? state->result.load() : 0;
  // The owner takes input again before the dialog goes, so that it is the window
  // that comes to the front.
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  DetachDialog(dialog);
  ReleaseDialogFont(*state);
  if (quit) PostQuitMessage(quitCode);
  return result;
}

}  // namespace ce::dialogs

using namespace ce::dialogs;

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam) {
  if (!CheckOwner(parent)) return 0;
  if (templateName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kDialogFailed;
  }
  HRSRC found = FindResourceW(instance, templateName, RT_DIALOG);
  if (found == nullptr) return kDialogFailed;
  HGLOBAL loaded = LoadResource(instance, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  DWORD size = SizeofResource(instance, found);
  if (bytes == nullptr || size == 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return kDialogFailed;
  }
  return RunTemplate(instance, bytes, size, parent, proc, initParam);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam) {
  if (!CheckOwner(parent)) return 0;
  if (dialogTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kDialogFailed;
  }
  // A template in memory carries no size; it is read as far as it goes, up to a
  // bound no real template reaches.
  return RunTemplate(instance, dialogTemplate, kMaxIndirectTemplateBytes, parent, proc, initParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM initParam) {
  if (!CheckOwner(parent)) return nullptr;
  if (dialogTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CeDialogTemplate parsed;
  DWORD error = ParseWithin(dialogTemplate, kMaxIndirectTemplateBytes, &parsed);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  std::shared_ptr<DialogState> state;
  // A modeless dialog that is a child (DS_CONTROL, WS_CHILD) sits in its parent;
  // others are owned by the parent's top-level window.
  HWND owner = (parsed.style & WS_CHILD) ? parent : OwnerOf(parent);
  return CreateFromTemplate(instance, parsed, owner, proc, initParam, false, &state);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<DialogState> state = FindDialog(dialog);
  if (!state || !IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->result = result;
  state->ended = true;
  if (state->modal) {
    // Wakes the modal loop, which may be waiting for a message.
    PostMessageW(dialog, WM_NULL, 0, 0);
  } else {
    ShowWindow(dialog, SW_HIDE);
  }
  return TRUE;
}
