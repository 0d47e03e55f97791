// Automation: scripts that run inside modal dialogs and answer message boxes,
// descriptions of what a dialog shows, and actions done as the device's stylus
// and keyboard would do them.
#include <ceemu.h>
#include <ceemu_dialogs.h>
#include <ceemu_display.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "dialogs/combo_box.h"
#include "dialogs/controls.h"
#include "dialogs/dialog_state.h"
#include "dialogs/message_box.h"
#include "user/window_manager.h"

namespace ce::dialogs {

namespace {

using DialogScript = std::function<void(HWND)>;
using MessageBoxScript = std::function<int(const std::u16string&, const std::u16string&, UINT)>;

struct Scripts {
  std::mutex mutex;
  DialogScript dialog;
  MessageBoxScript messageBox;
  std::vector<CeMessageBoxRecord> log;
};

Scripts& TheScripts() {
  static Scripts scripts;
  return scripts;
}

std::string Id(int id) { return std::to_string(id); }

std::u16string ClassName(HWND window) {
  WCHAR name[256] = {};
  int length = GetClassNameW(window, name, 256);
  return std::u16string(name, static_cast<size_t>(std::max(length, 0)));
}

bool IsClass(HWND window, std::u16string_view wanted) {
  std::u16string name = ClassName(window);
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t a = name[i], b = wanted[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
    if (a != b) return false;
  }
  return true;
}

bool Shows(HWND window) {
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    if (!IsWindowVisible(w)) return false;
    if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return true;
}

// The part of a window that its ancestors and the screen leave showing.
RECT VisiblePart(HWND window) {
  RECT visible;
  GetWindowRect(window, &visible);
  for (HWND w = window; GetWindowLongW(w, GWL_STYLE) & WS_CHILD;) {
    w = GetParent(w);
    if (w == nullptr) break;
    RECT client;
    GetClientRect(w, &client);
    POINT origin = {0, 0};
    ClientToScreen(w, &origin);
    OffsetRect(&client, origin.x, origin.y);
    IntersectRect(&visible, &visible, &client);
  }
  RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  IntersectRect(&visible, &visible, &screen);
  return visible;
}

void TapAt(POINT point) {
  CeStylusDown(point.x, point.y);
  CeStylusUp(point.x, point.y);
  PumpThreadMessages();
}

POINT Middle(const RECT& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

CeActionResult Ok() { return CeActionResult{true, {}}; }
CeActionResult Refuse(std::string reason) { return CeActionResult{false, std::move(reason)}; }

// The actions handle the messages they cause on the calling thread, so they must
// run on the thread of the dialog.
bool OnThreadOf(HWND window) {
  ce::user::Guard lock(ce::user::Lock());
  auto found = ce::user::LookupWindow(window);
  return found && found->threadId == GetCurrentThreadId();
}

// The control and the checks every action makes: it exists, shows, takes input.
CeActionResult Reachable(HWND dialog, int id, HWND* control) {
  if (!IsWindow(dialog)) return Refuse("no dialog: the window handle is not a live window");
  if (!OnThreadOf(dialog)) return Refuse("called on a thread other than the dialog's");
  *control = GetDlgItem(dialog, id);
  if (*control == nullptr) return Refuse("no control with id " + Id(id));
  if (!Shows(*control)) return Refuse("control " + Id(id) + " is hidden");
  if (!IsWindowEnabled(*control)) return Refuse("control " + Id(id) + " is disabled");
  if (!AcceptsInput(*control)) return Refuse("the dialog of control " + Id(id) + " is disabled");
  RECT visible = VisiblePart(*control);
  if (IsRectEmpty(&visible)) return Refuse("control " + Id(id) + " lies outside the screen");
  return Ok();
}

void Tap(HWND window) { TapAt(Middle(VisiblePart(window))); }

// The key a character is typed with.
void TypeKey(WCHAR c) {
  UINT key = 0;
  if (c == u'\b')
    key = VK_BACK;
  else if (c >= u'0' && c <= u'9')
    key = c;
  else if (c >= u'a' && c <= u'z')
    key = static_cast<UINT>(c - 32);
  else if (c >= u'A' && c <= u'Z')
    key = c;
  else if (c == u' ')
    key = VK_SPACE;
  // Other characters come as WM_CHAR alone, as from the device's soft keyboard.
  CeKeyPress(key, c);
}

std::vector<std::u16string> ComboEntries(HWND combo) {
  std::vector<std::u16string> entries;
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) break;
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    entries.push_back(std::move(text));
  }
  return entries;
}

CeControlInfo Describe(HWND control) {
  CeControlInfo info;
  info.window = control;
  info.id = GetDlgCtrlID(control);
  info.className = ClassName(control);
  info.text = WindowText(control);
  info.style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  GetWindowRect(control, &info.rect);
  info.enabled = AcceptsInput(control);
  info.visible = Shows(control);
  if (IsClass(control, kButtonClass)) {
    DWORD type = info.style & BS_TYPEMASK;
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX)
      info.check = static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0));
  } else if (IsClass(control, kComboBoxClass)) {
    info.entries = ComboEntries(control);
    LRESULT selection = SendMessageW(control, CB_GETCURSEL, 0, 0);
    info.selection = selection == CB_ERR ? -1 : static_cast<int>(selection);
    info.dropped = SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0) != FALSE;
  }
  return info;
}

// The Done button of a dialog's caption, on the screen; empty when it has none.
RECT DoneButton(HWND dialog) {
  ce::user::Guard lock(ce::user::Lock());
  auto window = ce::user::LookupWindow(dialog);
  if (!window) return RECT{0, 0, 0, 0};
  return ce::user::OkButtonOnScreen(*window);
}

}  // namespace

void RunDialogScript(HWND dialog) {
  DialogScript script;
  {
    std::lock_guard<std::mutex> lock(TheScripts().mutex);
    script = TheScripts().dialog;
  }
  if (script) script(dialog);
}

void RunMessageBoxScript(HWND box) {
  MessageBoxScript script;
  {
    std::lock_guard<std::mutex> lock(TheScripts().mutex);
    script = TheScripts().messageBox;
  }
  std::shared_ptr<MessageBoxInfo> info = FindMessageBox(box);
  if (!script || !info) return;
  int pressed = script(info->text, info->caption, info->type);
  HWND button = nullptr;
  if (std::find(info->buttons.begin(), info->buttons.end(), pressed) != info->buttons.end())
    button = GetDlgItem(box, pressed);
  if (button == nullptr) {
    info->note = "the box has no button " + Id(pressed) + "; dismissed with " + Id(info->dismissResult);
    EndDialog(box, info->dismissResult);
    return;
  }
  Tap(button);
  std::shared_ptr<DialogState> state = FindDialog(box);
  if (state && !state->ended) {
    // Something covered the button: it is pressed all the same, and the note says so.
    info->note = "the tap on button " + Id(pressed) + " did not reach it; pressed without the stylus";
    EndDialog(box, pressed);
  }
}

void RecordMessageBox(const MessageBoxInfo& info, int result) {
  CeMessageBoxRecord record;
  record.owner = info.owner;
  record.text = info.text;
  record.caption = info.caption;
  record.type = info.type;
  record.icon = info.type & 0xF0;
  record.result = result;
  record.note = info.note;
  std::lock_guard<std::mutex> lock(TheScripts().mutex);
  TheScripts().log.push_back(std::move(record));
}

}  // namespace ce::dialogs

using namespace ce::dialogs;

void CeSetDialogAutomation(std::function<void(HWND dialog)> script) {
  std::lock_guard<std::mutex> lock(TheScripts().mutex);
  TheScripts().dialog = std::move(script);
}

void CeSetMessageBoxAutomation(
    std::function<int(const std::u16string& text, const std::u16string& caption, UINT type)> script) {
  std::lock_guard<std::mutex> lock(TheScripts().mutex);
  TheScripts().messageBox = std::move(script);
}

std::vector<CeMessageBoxRecord> CeMessageBoxLog() {
  std::lock_guard<std::mutex> lock(TheScripts().mutex);
  return TheScripts().log;
}

void CeClearMessageBoxLog() {
  std::lock_guard<std::mutex> lock(TheScripts().mutex);
  TheScripts().log.clear();
}

std::vector<CeControlInfo> CeDescribeDialog(HWND dialog) {
  std::vector<CeControlInfo> controls;
  if (!FindDialog(dialog) || !IsWindow(dialog)) return controls;
  for (HWND control : ChildrenInTabOrder(dialog)) controls.push_back(Describe(control));
  return controls;
}

bool CeDescribeControl(HWND dialog, int id, CeControlInfo* info, std::string* reason) {
  auto fail = [&](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  if (!IsWindow(dialog)) return fail("no dialog: the window handle is not a live window");
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return fail("no control with id " + std::to_string(id));
  if (info) *info = Describe(control);
  return true;
}

CeActionResult CeClickControl(HWND dialog, int id) {
  HWND control = nullptr;
  CeActionResult reachable = Reachable(dialog, id, &control);
  if (!reachable) return reachable;
  Tap(control);
  return Ok();
}

CeActionResult CePickComboEntry(HWND dialog, int id, const std::u16string& text) {
  HWND combo = nullptr;
  CeActionResult reachable = Reachable(dialog, id, &combo);
  if (!reachable) return reachable;
  if (!IsClass(combo, kComboBoxClass)) return Refuse("control " + Id(id) + " is no combo box");
  std::vector<std::u16string> entries = ComboEntries(combo);
  auto found = std::find(entries.begin(), entries.end(), text);
  if (found == entries.end())
    return Refuse("no entry \"" + CeUtf16ToUtf8(text) + "\" in combo box " + Id(id));
  int index = static_cast<int>(found - entries.begin());
  ComboListLayout layout;
  if (!GetComboListLayout(combo, &layout)) return Refuse("control " + Id(id) + " is no combo box");
  if (layout.list == nullptr) Tap(combo);
  GetComboListLayout(combo, &layout);
  if (layout.list == nullptr) return Refuse("the list of combo box " + Id(id) + " did not open");
  // Scrolls with the arrows as a user would, one entry a tap.
  for (int taps = 0; taps <= layout.count && (index < layout.first || index >= layout.first + layout.shown);
       ++taps) {
    if (!layout.scrollBar) break;
    TapAt(Middle(index < layout.first ? layout.upArrow : layout.downArrow));
    GetComboListLayout(combo, &layout);
    if (layout.list == nullptr) return Refuse("the list of combo box " + Id(id) + " closed while scrolling");
  }
  if (index < layout.first || index >= layout.first + layout.shown)
    return Refuse("entry \"" + CeUtf16ToUtf8(text) + "\" of combo box " + Id(id) + " cannot be shown");
  int row = index - layout.first;
  POINT point = {(layout.entries.left + layout.entries.right) / 2,
                 layout.entries.top + row * layout.rowHeight + layout.rowHeight / 2};
  TapAt(point);
  LRESULT selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (selection != index)
    return Refuse("the tap on entry \"" + CeUtf16ToUtf8(text) + "\" of combo box " + Id(id) + " did not select it");
  return Ok();
}

CeActionResult CeTypeText(HWND dialog, int id, const std::u16string& text) {
  HWND edit = nullptr;
  CeActionResult reachable = Reachable(dialog, id, &edit);
  if (!reachable) return reachable;
  if (!IsClass(edit, kEditClass)) return Refuse("control " + Id(id) + " is no edit control");
  Tap(edit);
  if (GetFocus() != edit) return Refuse("the tap on edit control " + Id(id) + " did not give it the focus");
  CeKeyPress(VK_END, 0);
  for (WCHAR c : text) TypeKey(c);
  PumpThreadMessages();
  return Ok();
}

CeActionResult CePressDone(HWND dialog) {
  if (!IsWindow(dialog) || !FindDialog(dialog)) return Refuse("no dialog: the window handle is no live dialog");
  if (!OnThreadOf(dialog)) return Refuse("called on a thread other than the dialog's");
  RECT done = DoneButton(dialog);
  if (IsRectEmpty(&done)) return Refuse("the dialog has no Done button");
  if (!IsWindowVisible(dialog)) return Refuse("the dialog is hidden");
  if (!IsWindowEnabled(dialog)) return Refuse("the dialog is disabled");
  TapAt(Middle(done));
  return Ok();
}

void CePumpMessages() { PumpThreadMessages(); }
