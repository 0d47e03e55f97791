// Dialog automation for tests and scripted hosts: reading dialog templates back,
// describing what a dialog shows, and acting on it as a user with a stylus would.
// Included by ceemu.h. Nothing here is platform; the item never uses it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "windows.h"

// ---- Templates ----------------------------------------------------------------

// A menu, class or text field of a template: absent (0x0000), a number (0xFFFF
// and a WORD) or a string.
struct CeTemplateName {
  enum class Kind { None, Ordinal, String };
  Kind kind = Kind::None;
  WORD ordinal = 0;
  std::u16string text;
};

struct CeDialogItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  WORD id = 0;
  CeTemplateName className;  // Ordinal: DLG_CLASS_BUTTON ...
  CeTemplateName text;
  std::vector<BYTE> creationData;
};

struct CeDialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  CeTemplateName menu;
  CeTemplateName className;
  std::u16string title;
  bool hasFont = false;  // DS_SETFONT
  WORD pointSize = 0;
  std::u16string faceName;
  std::vector<CeDialogItemTemplate> items;  // template order, which is the tab order
};

// Reads a template in the platform's binary form (DLGTEMPLATE) from `size` bytes,
// exactly as DialogBoxIndirectParamW does. A template that ends early, holds a
// string without its terminator within the bytes, or is of the extended form
// fails with FALSE and ERROR_INVALID_PARAMETER; nothing past `size` is read.
CEAPI BOOL CeParseDialogTemplate(const void* bytes, size_t size, CeDialogTemplate* parsed);

// ---- Dialog base units ----------------------------------------------------------

// The base units (pixels per 4 horizontal and 8 vertical dialog units) of a dialog
// with the given font, as its template states it: the face "MS Shell Dlg" (and
// any other) is drawn with the device's DejaVu Sans; point sizes are converted at
// the device's 96 dots per inch.
CEEXPORT SIZE CeDialogBaseUnitsForFont(WORD pointSize, const std::u16string& faceName);

// ---- Describing a dialog -------------------------------------------------------

struct CeControlInfo {
  HWND window = nullptr;
  int id = 0;                  // as GetDlgCtrlID answers (65535 for a template's -1)
  std::u16string className;    // "BUTTON", "EDIT", "STATIC", "COMBOBOX", or the class's own name
  std::u16string text;         // the window text (a combo box: the selected entry)
  DWORD style = 0;
  RECT rect{};                 // the window's rectangle on the screen, in pixels
  bool enabled = false;        // the control and every ancestor up to the dialog
  bool visible = false;        // the control and every ancestor
  int check = -1;              // check boxes and radio buttons: BST_*; -1 otherwise
  std::vector<std::u16string> entries;  // combo boxes, in list order
  int selection = -1;          // combo boxes: the selected index, -1 for none
  bool dropped = false;        // combo boxes: the list is open
};

// Every child of the dialog in tab order (the order of its template). Empty when
// the handle is no dialog.
CEEXPORT std::vector<CeControlInfo> CeDescribeDialog(HWND dialog);
// One control by id; false with a reason when the dialog or the control is unknown.
CEEXPORT bool CeDescribeControl(HWND dialog, int id, CeControlInfo* info, std::string* reason);

// ---- Acting on a dialog --------------------------------------------------------

// What an action did: ok, or why it could not be done ("no control with id 1015",
// "control 1014 is disabled", "no entry \"x\" in combo box 1003", ...).
struct CeActionResult {
  bool ok = false;
  std::string reason;
  explicit operator bool() const { return ok; }
};

// The actions tap and type as the device's stylus and keyboard would (CeStylusDown
// and Up at the middle of the visible control, CeKeyPress per character) and then
// handle the thread's messages until none is left, so that their effects (ticks,
// notifications, WM_COMMAND to the dialog procedure, painting) are done when they
// return. They run on the dialog's thread: from its automation script, or from the
// thread that owns a modeless dialog. A control must exist, be visible and enabled
// (with the dialog), or the action is refused with the reason and nothing is done.
CEEXPORT CeActionResult CeClickControl(HWND dialog, int id);
// Opens the drop-down list, scrolls it with its arrows until the entry shows, and
// taps it. The entry is the first whose text equals `text` exactly.
CEEXPORT CeActionResult CePickComboEntry(HWND dialog, int id, const std::u16string& text);
// Taps the edit control (which gives it the focus, caret at the end) and types the
// text key by key; an ES_NUMBER edit drops what is not a digit, as it does for a
// user. "\b" in the text is the backspace key.
CEEXPORT CeActionResult CeTypeText(HWND dialog, int id, const std::u16string& text);
// Taps the Done button of the dialog's title bar (SHInitDialog with SHIDIF_DONEBUTTON).
CEEXPORT CeActionResult CePressDone(HWND dialog);
// Handles the calling thread's messages until none is left (paints included).
CEEXPORT void CePumpMessages();

// Called on the dialog's thread once a modal dialog (DialogBoxParamW,
// DialogBoxIndirectParamW) has been initialised and shown, before its modal loop
// handles the first message. The script acts; when it returns, the modal loop goes
// on, unless the dialog has ended. An empty function clears it. One script for the
// process; it is called for every modal dialog (message boxes excepted) until
// cleared.
CEEXPORT void CeSetDialogAutomation(std::function<void(HWND dialog)> script);

// ---- Message boxes -------------------------------------------------------------

struct CeMessageBoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;  // as shown: the platform's "Error" when none was given
  UINT type = 0;           // as given to MessageBoxW
  UINT icon = 0;           // type & 0xF0: MB_ICONHAND, MB_ICONQUESTION, ...
  int result = 0;          // the button pressed (IDOK, ...)
  std::string note;        // why the script's answer was not taken, if it was not
};

// Answers message boxes: called on the box's thread once the box shows, with its
// text, caption (as shown) and type; the button it names (IDOK, IDCANCEL, IDYES,
// IDNO) is then tapped. A button that the box does not have is not pressed: the
// box is dismissed as its Cancel button (or No, or OK when it has only OK) would
// dismiss it, and the record's note says so. Without a script a box waits for the
// stylus. An empty function clears it.
CEEXPORT void CeSetMessageBoxAutomation(
    std::function<int(const std::u16string& text, const std::u16string& caption, UINT type)> script);
// Every message box shown since the last clear, oldest first, each recorded when
// it is dismissed; a box still showing is not in it yet.
CEEXPORT std::vector<CeMessageBoxRecord> CeMessageBoxLog();
CEEXPORT void CeClearMessageBoxLog();
