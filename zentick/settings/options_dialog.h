// The item's options dialog: which clock file, the horizontal alignment with an
// optional margin, and the second hand; stored by Done for the next load.
#pragma once

#include <windows.h>

#include "resource.h"

inline constexpr WORD kOptionsDialogResource = IDD_OPTIONS;

// The dialog result after Cancel.
inline constexpr INT_PTR kOptionsCancelled = IDC_CANCEL_BUTTON;

// Export 241.
extern "C" BOOL CALLBACK CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
