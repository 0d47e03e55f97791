// MessageBoxW: a modal box owned by the given window, with its caption in the
// title bar (the platform's "Error" when none is given), an icon, the text broken
// into lines, and a row of buttons; it answers the id of the button pressed.
//
// Layout, in pixels: the box is as wide as the screen less 8 on each side (at most
// 300), centred on the screen; inside, an 8-pixel margin, the 24-pixel icon at the
// left when the type asks for one, the text to its right, and below them the
// buttons, centred, each at least 60 wide.
#include "dialogs/message_box.h"

#include <algorithm>

#include "dialogs/controls.h"
#include "dialogs/dialog_state.h"
#include "dialogs/dialog_units.h"
#include "dialogs/state_table.h"

namespace ce::dialogs {

namespace {

constexpr UINT kTypeMask = 0x0000000F;
constexpr UINT kIconMask = 0x000000F0;
constexpr int kMargin = 8;
constexpr int kIconSize = 24;
constexpr int kButtonGap = 8;
constexpr int kMinButtonWidth = 60;
constexpr WCHAR kDefaultCaption[] = u"Error";

StateTable<MessageBoxInfo>& Boxes() {
  static StateTable<MessageBoxInfo> table;
  return table;
}

struct ButtonSet {
  std::vector<int> ids;
  int dismissResult;
  bool closable;
};

// The buttons of a type (MB_OK ... MB_RETRYCANCEL); false for a type that is none.
bool ButtonsOfType(UINT type, ButtonSet* set) {
  switch (type & kTypeMask) {
    case 0:  // MB_OK
      *set = {{IDOK}, IDOK, true};
      return true;
    case 1:  // MB_OKCANCEL
      *set = {{IDOK, IDCANCEL}, IDCANCEL, true};
      return true;
    case 2:  // MB_ABORTRETRYIGNORE
      *set = {{IDABORT, IDRETRY, IDIGNORE}, IDABORT, false};
      return true;
    case 3:  // MB_YESNOCANCEL
      *set = {{IDYES, IDNO, IDCANCEL}, IDCANCEL, true};
      return true;
    case 4:  // MB_YESNO
      *set = {{IDYES, IDNO}, IDNO, false};
      return true;
    case 5:  // MB_RETRYCANCEL
      *set = {{IDRETRY, IDCANCEL}, IDCANCEL, true};
      return true;
    default:
      return false;
  }
}

const WCHAR* LabelOf(int id) {
  switch (id) {
    case IDOK:
      return u"OK";
    case IDCANCEL:
      return u"Cancel";
    case IDABORT:
      return u"Abort";
    case IDRETRY:
      return u"Retry";
    case IDIGNORE:
      return u"Ignore";
    case IDYES:
      return u"Yes";
    case IDNO:
      return u"No";
    default:
      return u"";
  }
}

INT_PTR CALLBACK MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
  std::shared_ptr<MessageBoxInfo> info = FindMessageBox(box);
  if (!info) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (std::find(info->buttons.begin(), info->buttons.end(), id) != info->buttons.end()) {
        EndDialog(box, id);
      } else if (id == IDCANCEL && info->closable) {
        // Closing the box (WM_CLOSE) answers as its Cancel would, or OK alone.
        EndDialog(box, info->dismissResult);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

SIZE TextBlock(HFONT font, const std::u16string& text, int width) {
  SIZE size = {0, LineHeight(font)};
  if (text.empty()) return size;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return size;
  HGDIOBJ old = SelectObject(dc, font);
  RECT rect = {0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  size.cx = rect.right - rect.left;
  size.cy = std::max(static_cast<LONG>(LineHeight(font)), rect.bottom - rect.top);
  return size;
}

HWND MakeChild(HWND box, const WCHAR* className, const WCHAR* text, DWORD style, RECT r, int id, HFONT font,
               std::vector<HWND>* controls) {
  HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                               nullptr);
  if (child == nullptr) return nullptr;
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  controls->push_back(child);
  return child;
}

// Builds the box and its controls; null with the last error on failure.
HWND CreateBox(const std::shared_ptr<MessageBoxInfo>& info, const std::shared_ptr<DialogState>& state) {
  HFONT font = state->font;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  auto handover = state;
  HWND box = CreateWindowExW(0, kDialogClass, info->caption.c_str(), WS_POPUP | WS_CAPTION, 0, 0,
                             std::min(screenWidth - 2 * kMargin, 300), 100, info->owner, nullptr, nullptr, &handover);
  if (box == nullptr) return nullptr;
  Boxes().Insert(box, info);

  RECT window, client;
  GetWindowRect(box, &window);
  GetClientRect(box, &client);
  int frameWidth = (window.right - window.left) - client.right;
  int frameHeight = (window.bottom - window.top) - client.bottom;
  int width = client.right;

  UINT icon = info->type & kIconMask;
  int textLeft = kMargin + (icon ? kIconSize + kMargin : 0);
  SIZE text = TextBlock(font, info->text, std::max(1, width - textLeft - kMargin));
  int contentHeight = std::max(static_cast<int>(text.cy), icon ? kIconSize : 0);

  int buttonHeight = LineHeight(font) + 10;
  std::vector<int> widths;
  int rowWidth = 0;
  for (int id : info->buttons) {
    int w = std::max(kMinButtonWidth, static_cast<int>(MeasureText(font, LabelOf(id)).cx) + 16);
    widths.push_back(w);
    rowWidth += w + (rowWidth ? kButtonGap : 0);
  }
  int buttonTop = kMargin + contentHeight + kMargin + 2;
  int height = buttonTop + buttonHeight + kMargin;

  std::vector<HWND>& controls = state->controls;
  if (icon) {
    HWND iconWindow = MakeChild(box, kMessageIconClass, u"", 0,
                                RECT{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize}, -1, font, &controls);
    if (iconWindow == nullptr) return box;
    SetWindowLongW(iconWindow, GWL_USERDATA, static_cast<LONG>(icon));
  }
  int textTop = kMargin + (contentHeight - static_cast<int>(text.cy)) / 2;
  MakeChild(box, kStaticClass, info->text.c_str(), SS_LEFT,
            RECT{textLeft, textTop, width - kMargin, textTop + static_cast<int>(text.cy)}, -1, font, &controls);
  int x = (width - rowWidth) / 2;
  for (size_t i = 0; i < info->buttons.size(); ++i) {
    DWORD style = WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
    MakeChild(box, kButtonClass, LabelOf(info->buttons[i]), style,
              RECT{x, buttonTop, x + widths[i], buttonTop + buttonHeight}, info->buttons[i], font, &controls);
    x += widths[i] + kButtonGap;
  }
  int boxWidth = width + frameWidth, boxHeight = height + frameHeight;
  SetWindowPos(box, nullptr, (screenWidth - boxWidth) / 2, std::max(0, (screenHeight - boxHeight) / 2), boxWidth,
               boxHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  return box;
}

// ---- The icon -------------------------------------------------------------------

void PaintIcon(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  FillSolid(dc, client, kFaceColour);
  UINT icon = static_cast<UINT>(GetWindowLongW(window, GWL_USERDATA));
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  const int size = std::min(client.right, client.bottom);
  RECT square = {0, 0, size, size};
  switch (icon) {
    case MB_ICONHAND: {
      // A red disc with a white cross.
      FillDisc(dc, square, RGB(200, 0, 0));
      for (int i = size / 4; i < size - size / 4; ++i) {
        FillSolid(dc, RECT{i, i - 1, i + 1, i + 1}, kFaceColour);
        FillSolid(dc, RECT{size - 1 - i, i - 1, size - i, i + 1}, kFaceColour);
      }
      break;
    }
    case MB_ICONEXCLAMATION: {
      // A yellow triangle with a black "!".
      for (int y = 0; y < size; ++y) {
        int span = std::max(1, (y + 1) / 2);
        FillSolid(dc, RECT{size / 2 - span, y, size / 2 + span, y + 1}, RGB(240, 200, 0));
      }
      DrawLabel(dc, font, u"!", RECT{0, size / 4, size, size}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, kTextColour);
      break;
    }
    case MB_ICONQUESTION:
    case MB_ICONASTERISK: {
      // A blue disc with a white "?" or "i".
      FillDisc(dc, square, kHighlightColour);
      DrawLabel(dc, font, icon == MB_ICONQUESTION ? u"?" : u"i", square, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                kHighlightText);
      break;
    }
    default:
      break;
  }
  EndPaint(window, &paint);
}

struct IconState {
  HFONT font = nullptr;
};

StateTable<IconState>& Icons() {
  static StateTable<IconState> table;
  return table;
}

}  // namespace

LRESULT CALLBACK MessageIconProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      Icons().Insert(window, std::make_shared<IconState>());
      return 0;
    case WM_DESTROY:
      Icons().Erase(window);
      return 0;
    case WM_SETFONT:
      if (auto state = Icons().Find(window)) state->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT: {
      auto state = Icons().Find(window);
      return reinterpret_cast<LRESULT>(state ? state->font : nullptr);
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintIcon(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

std::shared_ptr<MessageBoxInfo> FindMessageBox(HWND box) { return Boxes().Find(box); }

}  // namespace ce::dialogs

using namespace ce::dialogs;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  ButtonSet buttons;
  if (!ButtonsOfType(type, &buttons)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureClasses();
  auto info = std::make_shared<MessageBoxInfo>();
  info->owner = owner != nullptr ? TopLevelOf(owner) : nullptr;
  info->text = text != nullptr ? std::u16string(text) : std::u16string();
  info->caption = caption != nullptr ? std::u16string(caption) : std::u16string(kDefaultCaption);
  info->type = type;
  info->buttons = buttons.ids;
  info->dismissResult = buttons.dismissResult;
  info->closable = buttons.closable;

  auto state = std::make_shared<DialogState>();
  state->kind = DialogKind::MessageBox;
  state->proc = MessageBoxProc;
  state->modal = true;
  state->font = DefaultDialogFont();
  state->baseUnits = BaseUnitsOfFont(state->font);
  HWND box = CreateBox(info, state);
  if (box == nullptr) return 0;
  HWND first = nullptr;
  for (HWND control : state->controls)
    if (GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) {
      first = control;
      break;
    }
  if (SendMessageW(box, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && first != nullptr) {
    SetFocus(first);
    state->savedFocus = first;
  }
  ShowWindow(box, SW_SHOW);
  INT_PTR result = RunModalLoop(box, info->owner, state);
  Boxes().Erase(box);
  RecordMessageBox(*info, static_cast<int>(result));
  return static_cast<int>(result);
}
