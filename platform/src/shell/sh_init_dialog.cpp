// SHInitDialog: the shell's finishing of an application's dialog.
//  - SHIDIF_DONEBUTTON: the dialog's title bar gets the Done ("ok") button at its
//    right end (the window manager's caption with WS_EX_CAPTIONOKBTN: a bar
//    SM_CYCAPTION pixels high in the caption blue, the title in white at the left);
//    a tap on it sends WM_COMMAND with IDOK to the dialog. A dialog without a title
//    bar is given one, since that is where the button lives.
//  - SHIDIF_SIZEDLG and SHIDIF_SIZEDLGFULLSCREEN: the dialog is laid over the whole
//    screen, full width from the top; its title bar is the top of the screen, and
//    its client area is the screen less the title bar and the dialog's frame. When
//    the screen turns, the dialog is laid over it again; its controls stay where
//    its template put them.
//  - SHIDIF_SIPDOWN, SHIDIF_EMPTYMENU, SHIDIF_FULLSCREENNOMENUBAR: the device has
//    no input panel or menu bar to show, so they change nothing.
#include <aygshell.h>

#include "dialogs/dialog_state.h"

namespace {

void AddDoneButton(HWND dialog) {
  LONG style = GetWindowLongW(dialog, GWL_STYLE);
  if ((style & WS_CAPTION) != WS_CAPTION) SetWindowLongW(dialog, GWL_STYLE, style | WS_CAPTION);
  LONG exStyle = GetWindowLongW(dialog, GWL_EXSTYLE);
  SetWindowLongW(dialog, GWL_EXSTYLE, static_cast<LONG>(static_cast<DWORD>(exStyle) | WS_EX_CAPTIONOKBTN));
  // Draws the frame again with the button.
  RECT rect;
  GetWindowRect(dialog, &rect);
  SetWindowPos(dialog, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(dialog, nullptr, TRUE);
}

}  // namespace

BOOL SHInitDialog(PSHINITDLGINFO info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(info->hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the flags say what to do; without them there is nothing to do.
  if (!(info->dwMask & SHIDIM_FLAGS)) return TRUE;
  if (info->dwFlags & SHIDIF_DONEBUTTON) AddDoneButton(info->hDlg);
  if (info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN)) ce::dialogs::FillScreen(info->hDlg);
  return TRUE;
}
