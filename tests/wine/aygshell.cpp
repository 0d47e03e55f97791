// The shell's full-screen dialog helper for the Wine test host, which has no
// aygshell.dll: the item's options dialog is laid over the screen below a title
// bar's height. The Done button is the host's to press (it sends IDOK).
#include <windows.h>
#include <aygshell.h>

extern "C" BOOL WINAPI SHInitDialog(SHINITDLGINFO* info) {
  if (info == nullptr || info->hDlg == nullptr) return FALSE;
  if ((info->dwMask & SHIDIM_FLAGS) != 0 && (info->dwFlags & SHIDIF_SIZEDLG) != 0) {
    int top = GetSystemMetrics(SM_CYCAPTION);
    SetWindowPos(info->hDlg, nullptr, 0, top, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}
