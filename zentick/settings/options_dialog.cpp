// The options dialog's procedure: fills the controls from the settings, keeps the
// margin controls enabled as the alignment asks, and stores the choices at Done.
#include <windows.h>
#include <aygshell.h>

#include <climits>

#include "item/item.h"
#include "settings/options_dialog.h"
#include "settings/settings.h"

namespace {

constexpr WCHAR kClockFilePattern[] = TEXT("*") TEXT(CLOCK_FILE_EXTENSION);
constexpr size_t kPatternLength = sizeof(kClockFilePattern) / sizeof(WCHAR) - 1;
constexpr const WCHAR* kSaveFailed = TEXT("Error saving settings!");

// What the dialog works on. Normally the item's own settings and folder, after the
// resets of LoadSettings. When this process runs a live item (its window, its
// tick thread or a loaded clock exist), those resets would forget the loaded clock
// and the save would move the running clock at its next paint; the dialog then
// works on copies of its own and leaves the item's state alone.
struct OptionsData {
  Settings* settings;
  WCHAR* folder;
};
Settings privateSettings;
WCHAR privateFolder[MAX_PATH];
OptionsData data = {&g_item.settings, g_item.moduleFolder};

bool ItemIsLive() {
  if (g_item.tickThread != nullptr || g_item.baseBuffer.pixels != nullptr || g_item.backBuffer.dc != nullptr)
    return true;
  for (int i = 0; i < g_item.layerCount && i < kMaxLayers; ++i)
    if (g_item.layers[i].image.pixels != nullptr) return true;
  return false;
}

void ReadSettingsForDialog() {
  if (!ItemIsLive()) {
    data = {&g_item.settings, g_item.moduleFolder};
    LoadSettings();  // its outcome is not looked at
    return;
  }
  data = {&privateSettings, privateFolder};
  privateSettings = g_item.settings;
  FindModuleFolder(privateFolder);
  ItemError ignored = {};
  ReadStoredSettings(&privateSettings, &ignored);
}

BOOL IsTicked(HWND dialog, int id) {
  return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED ? TRUE : FALSE;
}

void SetTick(HWND dialog, int id, BOOL ticked) {
  SendDlgItemMessageW(dialog, id, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Enable(HWND dialog, int id, BOOL enabled) { EnableWindow(GetDlgItem(dialog, id), enabled); }

void ShowAlignment(HWND dialog, LONG position) {
  // The magnitude as an unsigned number, so that the most negative position has one.
  UINT gap = position < 0 ? 0u - static_cast<UINT>(position) : static_cast<UINT>(position);
  int radio = position > 0 ? IDC_ALIGN_LEFT : position == 0 ? IDC_ALIGN_CENTER : IDC_ALIGN_RIGHT;
  BOOL withMargin = gap > 1 ? TRUE : FALSE;
  SetTick(dialog, radio, TRUE);
  Enable(dialog, IDC_MARGIN, position != 0);
  SetTick(dialog, IDC_MARGIN, withMargin);
  SetDlgItemInt(dialog, IDC_MARGIN_VALUE, gap, FALSE);
  Enable(dialog, IDC_MARGIN_VALUE, withMargin);
}

void FillClockFileList(HWND dialog) {
  WCHAR* folder = data.folder;
  size_t folderLength = wcslen(folder);
  // The pattern must fit behind the folder in its buffer; a folder too long for it
  // lists no clock files.
  if (folderLength + kPatternLength >= MAX_PATH) return;
  wcscat(folder, kClockFilePattern);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(folder, &found);
  if (search != INVALID_HANDLE_VALUE) {
    int index = 0;
    do {
      WCHAR* extension = wcsrchr(found.cFileName, TEXT('.'));
      if (extension != nullptr) *extension = 0;
      SendDlgItemMessageW(dialog, IDC_CLOCK_FILE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
      if (wcscmp(found.cFileName, data.settings->ClockFileName) == 0)
        SendDlgItemMessageW(dialog, IDC_CLOCK_FILE, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      ++index;
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  folder[wcslen(folder) - kPatternLength] = 0;
}

BOOL OnInitDialog(HWND dialog) {
  ReadSettingsForDialog();
  SHINITDLGINFO shell;
  shell.dwMask = SHIDIM_FLAGS;
  shell.hDlg = dialog;
  shell.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG;
  SHInitDialog(&shell);
  ShowAlignment(dialog, data.settings->ClockXPosition);
  SetTick(dialog, IDC_SHOW_SECOND_HAND, data.settings->ShowSecondHand != 0);
  FillClockFileList(dialog);
  return TRUE;
}

void ReportSaveFailure(HWND dialog) {
  MessageBoxW(dialog, kSaveFailed, nullptr, MB_OK | MB_ICONHAND);
  EndDialog(dialog, IDOK);
}

LONG SetDword(HKEY key, const WCHAR* name, const void* value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, static_cast<const BYTE*>(value), sizeof(DWORD));
}

// The largest margin each side can hold: a left margin is the position itself, a
// right margin its negation, so the right side reaches one further.
constexpr UINT kLargestLeftMargin = 2147483647u;
constexpr UINT kLargestRightMargin = 2147483648u;

// The margin from its field: FALSE when the field holds no number, or one whose
// position on that side would not fit (more than largest).
BOOL ReadMargin(HWND dialog, UINT largest, UINT* margin) {
  BOOL isNumber = FALSE;
  *margin = GetDlgItemInt(dialog, IDC_MARGIN_VALUE, &isNumber, FALSE);
  if (isNumber && *margin > largest) {
    *margin = 0;
    isNumber = FALSE;
  }
  return isNumber;
}

void OnDone(HWND dialog) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    ReportSaveFailure(dialog);
    return;
  }

  // With no entry selected there is no name to store: the stored one stays.
  LRESULT selected = SendDlgItemMessageW(dialog, IDC_CLOCK_FILE, CB_GETCURSEL, 0, 0);
  if (selected != CB_ERR) {
    WCHAR name[MAX_PATH];
    if (SendDlgItemMessageW(dialog, IDC_CLOCK_FILE, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                            reinterpret_cast<LPARAM>(name)) != CB_ERR) {
      DWORD size = static_cast<DWORD>((wcslen(name) + 1) * sizeof(WCHAR));
      if (RegSetValueExW(key, kClockFileNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), size) !=
          ERROR_SUCCESS) {
        RegCloseKey(key);
        ReportSaveFailure(dialog);
        return;
      }
    }
  }

  Settings* settings = data.settings;
  settings->ShowSecondHand = IsTicked(dialog, IDC_SHOW_SECOND_HAND) ? 1 : 0;
  if (SetDword(key, kShowSecondHandValue, &settings->ShowSecondHand) != ERROR_SUCCESS) {
    RegCloseKey(key);
    ReportSaveFailure(dialog);
    return;
  }

  BOOL isNumber = TRUE;
  BOOL withMargin = IsTicked(dialog, IDC_MARGIN);
  UINT margin = 0;
  if (IsTicked(dialog, IDC_ALIGN_LEFT)) {
    if (withMargin) isNumber = ReadMargin(dialog, kLargestLeftMargin, &margin);
    settings->ClockXPosition = withMargin ? static_cast<LONG>(margin) : 1;
  } else if (IsTicked(dialog, IDC_ALIGN_CENTER)) {
    settings->ClockXPosition = 0;
  } else {
    if (withMargin) isNumber = ReadMargin(dialog, kLargestRightMargin, &margin);
    // Negated as an unsigned number, so that 2147483648 gives the most negative position.
    settings->ClockXPosition = withMargin ? static_cast<LONG>(0u - margin) : -1;
  }
  if (!isNumber) {
    RegCloseKey(key);
    ReportSaveFailure(dialog);
    return;
  }

  LONG result = SetDword(key, kClockXPositionValue, &settings->ClockXPosition);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) {
    ReportSaveFailure(dialog);
    return;
  }
  EndDialog(dialog, IDOK);
}

// The radio buttons and boxes are automatic: their new state is in place already.
void OnLeftOrRight(HWND dialog) {
  Enable(dialog, IDC_MARGIN, TRUE);
  Enable(dialog, IDC_MARGIN_VALUE, IsTicked(dialog, IDC_MARGIN));
}

void OnCenter(HWND dialog) {
  Enable(dialog, IDC_MARGIN, FALSE);
  Enable(dialog, IDC_MARGIN_VALUE, FALSE);
}

void OnMargin(HWND dialog) { Enable(dialog, IDC_MARGIN_VALUE, IsTicked(dialog, IDC_MARGIN)); }

BOOL OnCommand(HWND dialog, WORD id) {
  switch (id) {
    case IDOK:
      OnDone(dialog);
      return TRUE;
    case IDC_CANCEL_BUTTON:
      EndDialog(dialog, kOptionsCancelled);
      return TRUE;
    case IDC_ALIGN_LEFT:
    case IDC_ALIGN_RIGHT:
      OnLeftOrRight(dialog);
      return FALSE;
    case IDC_ALIGN_CENTER:
      OnCenter(dialog);
      return FALSE;
    case IDC_MARGIN:
      OnMargin(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

BOOL CALLBACK CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    default:
      return FALSE;
  }
}
