// The item's options dialog: which clock file, the horizontal alignment with an
// optional margin, and the second hand; stored by Done for the next load.
#pragma once

#include <windows.h>

inline constexpr WORD kOptionsDialogResource = 500;

// Control ids of the dialog template.
enum OptionsControl : int {
  IDC_CANCEL_BUTTON = 1008,
  IDC_CLOCK_FILE = 1003,
  IDC_ALIGN_LEFT = 1009,
  IDC_ALIGN_CENTER = 1010,
  IDC_ALIGN_RIGHT = 1011,
  IDC_SHOW_SECOND_HAND = 1013,
  IDC_MARGIN = 1014,
  IDC_MARGIN_VALUE = 1015,
};

// The dialog result after Cancel.
inline constexpr INT_PTR kOptionsCancelled = IDC_CANCEL_BUTTON;

// Export 241.
extern "C" BOOL CALLBACK CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The template of dialog resource 500, as the module's resource table holds it.
const BYTE* OptionsDialogTemplate();
DWORD OptionsDialogTemplateSize();
