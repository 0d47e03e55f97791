// Buttons: push buttons, check boxes and radio buttons (plain, automatic and
// three-state) and group boxes. A click is the stylus going down and coming up
// inside an enabled button (or BM_CLICK, or the space key): automatic boxes tick
// and untick, an automatic radio button ticks itself and unticks the other radio
// buttons of its group, and the parent hears BN_CLICKED.
#include <algorithm>
#include <memory>

#include "dialogs/controls.h"
#include "dialogs/dialog_state.h"
#include "dialogs/state_table.h"

namespace ce::dialogs {

namespace {

constexpr UINT kPushed = 0x0004;   // BM_GETSTATE: the button shows pressed
constexpr UINT kFocused = 0x0008;  // BM_GETSTATE: the button has the focus
constexpr int kTextGap = 4;        // between a box (or circle) and its text

struct ButtonState {
  HFONT font = nullptr;
  UINT check = BST_UNCHECKED;
  bool pushed = false;   // shows pressed
  bool tracking = false; // the stylus went down on the button and has not come up
  bool focused = false;
};

StateTable<ButtonState>& States() {
  static StateTable<ButtonState> table;
  return table;
}

DWORD TypeOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheckBox(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsThreeState(DWORD type) { return type == BS_3STATE || type == BS_AUTO3STATE; }

bool IsButtonOfClass(HWND window) {
  WCHAR name[16] = {};
  if (GetClassNameW(window, name, 16) == 0) return false;
  std::u16string_view got(name), want(kButtonClass);
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    char16_t c = got[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c != want[i]) return false;
  }
  return true;
}

// The radio buttons of the group that `window` belongs to: from the nearest
// control at or before it that starts a group (WS_GROUP), or the first control,
// up to the next control that starts one.
std::vector<HWND> RadioGroup(HWND window) {
  std::vector<HWND> siblings = ChildrenInTabOrder(GetParent(window));
  auto at = std::find(siblings.begin(), siblings.end(), window);
  if (at == siblings.end()) return {window};
  auto first = at;
  while (first != siblings.begin() && !(GetWindowLongW(*first, GWL_STYLE) & WS_GROUP)) --first;
  auto end = std::next(at);
  while (end != siblings.end() && !(GetWindowLongW(*end, GWL_STYLE) & WS_GROUP)) ++end;
  std::vector<HWND> group;
  for (auto it = first; it != end; ++it)
    if (IsButtonOfClass(*it) && IsRadio(TypeOf(*it))) group.push_back(*it);
  return group;
}

void Redraw(HWND window) { InvalidateRect(window, nullptr, TRUE); }

void SetCheck(HWND window, ButtonState& state, UINT check) {
  DWORD type = TypeOf(window);
  if (!IsRadio(type) && !IsCheckBox(type)) return;
  if (check == BST_INDETERMINATE && !IsThreeState(type)) check = BST_CHECKED;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  if (state.check == check) return;
  state.check = check;
  Redraw(window);
}

void Click(HWND window, ButtonState& state) {
  switch (TypeOf(window)) {
    case BS_AUTOCHECKBOX:
      SetCheck(window, state, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      SetCheck(window, state, (state.check + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON:
      SetCheck(window, state, BST_CHECKED);
      for (HWND other : RadioGroup(window))
        if (other != window) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      break;
    default:
      break;
  }
  NotifyParent(window, BN_CLICKED);
}

void EndTracking(HWND window, ButtonState& state) {
  if (state.tracking && GetCapture() == window) ReleaseCapture();
  state.tracking = false;
  if (state.pushed) {
    state.pushed = false;
    Redraw(window);
  }
}

bool Inside(HWND window, POINT point) {
  RECT client;
  GetClientRect(window, &client);
  return PtInRect(&client, point) != FALSE;
}

// ---- Drawing ------------------------------------------------------------------

// The side of the square of a check box and of the circle of a radio button.
int MarkSize(const RECT& client, HFONT font) {
  int height = client.bottom - client.top;
  int size = std::min(LineHeight(font), 13);
  return std::max(5, std::min(size, height));
}

void PaintTick(HDC dc, const RECT& box, UINT check, COLORREF colour) {
  if (check == BST_UNCHECKED) return;
  if (check == BST_INDETERMINATE) {
    RECT inner = {box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
    FillSolid(dc, inner, kDisabledColour);
    return;
  }
  // A tick: a short stroke down to the lowest point and a long one up to the right,
  // two pixels thick.
  int size = box.right - box.left;
  int inset = std::max(2, size / 5);
  int left = box.left + inset, right = box.right - inset;
  int bottom = box.bottom - inset - 1;
  int lowX = left + (right - left) / 3;
  for (int x = left; x < right; ++x) {
    int y = x <= lowX ? bottom - (lowX - x) : bottom - (x - lowX) * (bottom - (box.top + inset)) / std::max(1, right - 1 - lowX);
    FillSolid(dc, RECT{x, y - 1, x + 1, y + 1}, colour);
  }
}

void PaintPush(HDC dc, const RECT& client, const ButtonState& state, bool enabled, DWORD type, HFONT font,
               const std::u16string& text) {
  COLORREF frame = enabled ? kFrameColour : kDisabledColour;
  bool inverted = state.pushed && enabled;
  FillSolid(dc, client, inverted ? kFrameColour : kFaceColour);
  FrameSolid(dc, client, frame, type == BS_DEFPUSHBUTTON ? 2 : 1);
  COLORREF colour = !enabled ? kDisabledColour : inverted ? kFaceColour : kTextColour;
  DrawLabel(dc, font, text, client, DT_CENTER | DT_VCENTER | DT_SINGLELINE, colour);
}

void PaintMarked(HDC dc, const RECT& client, const ButtonState& state, bool enabled, DWORD type, HFONT font,
                 const std::u16string& text) {
  FillSolid(dc, client, kFaceColour);
  COLORREF ink = enabled ? kFrameColour : kDisabledColour;
  int size = MarkSize(client, font);
  int top = client.top + (client.bottom - client.top - size) / 2;
  RECT mark = {client.left, top, client.left + size, top + size};
  if (IsRadio(type)) {
    FillDisc(dc, mark, ink);
    RECT hole = {mark.left + 1, mark.top + 1, mark.right - 1, mark.bottom - 1};
    FillDisc(dc, hole, state.pushed ? kDisabledFace : kFaceColour);
    if (state.check == BST_CHECKED) {
      int dot = std::max(1, size / 4);
      RECT inner = {mark.left + dot + 1, mark.top + dot + 1, mark.right - dot - 1, mark.bottom - dot - 1};
      FillDisc(dc, inner, ink);
    }
  } else {
    FillSolid(dc, mark, state.pushed ? kDisabledFace : kFaceColour);
    FrameSolid(dc, mark, ink);
    PaintTick(dc, mark, state.check, ink);
  }
  RECT label = {mark.right + kTextGap, client.top, client.right, client.bottom};
  DrawLabel(dc, font, text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled ? kTextColour : kDisabledColour);
}

void PaintGroupBox(HDC dc, const RECT& client, bool enabled, HFONT font, const std::u16string& text) {
  FillSolid(dc, client, kFaceColour);
  int line = LineHeight(font);
  RECT frame = {client.left, client.top + line / 2, client.right, client.bottom};
  FrameSolid(dc, frame, enabled ? kFrameColour : kDisabledColour);
  if (text.empty()) return;
  SIZE size = MeasureText(font, text);
  RECT label = {client.left + 6, client.top, client.left + 6 + size.cx + 4, client.top + line};
  FillSolid(dc, label, kFaceColour);
  label.left += 2;
  DrawLabel(dc, font, text, label, DT_LEFT | DT_TOP | DT_SINGLELINE, enabled ? kTextColour : kDisabledColour);
}

void Paint(HWND window, ButtonState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  DWORD type = TypeOf(window);
  bool enabled = IsWindowEnabled(window) != FALSE;
  std::u16string text = WindowText(window);
  if (IsRadio(type) || IsCheckBox(type))
    PaintMarked(dc, client, state, enabled, type, state.font, text);
  else if (type == BS_GROUPBOX)
    PaintGroupBox(dc, client, enabled, state.font, text);
  else
    PaintPush(dc, client, state, enabled, type, state.font, text);
  EndPaint(window, &paint);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ButtonState> state = States().Find(window);
  if (!state) {
    if (message != WM_CREATE) return DefWindowProcW(window, message, wParam, lParam);
    state = std::make_shared<ButtonState>();
    States().Insert(window, state);
  }
  ButtonState& s = *state;
  switch (message) {
    case WM_DESTROY:
      EndTracking(window, s);
      States().Erase(window);
      return 0;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      Redraw(window);
      return result;
    }
    case WM_LBUTTONDOWN:
      // A group box is a frame, not a button.
      if (TypeOf(window) == BS_GROUPBOX || !AcceptsInput(window)) return 0;
      SetFocus(window);
      SetCapture(window);
      s.tracking = true;
      s.pushed = true;
      Redraw(window);
      return 0;
    case WM_MOUSEMOVE:
      if (s.tracking && s.pushed != Inside(window, PointOf(lParam))) {
        s.pushed = !s.pushed;
        Redraw(window);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!s.tracking) return 0;
      bool inside = Inside(window, PointOf(lParam));
      EndTracking(window, s);
      if (inside && AcceptsInput(window)) Click(window, s);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && AcceptsInput(window) && !s.pushed) {
        s.pushed = true;
        Redraw(window);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && s.pushed && !s.tracking) {
        s.pushed = false;
        Redraw(window);
        if (AcceptsInput(window)) Click(window, s);
      }
      return 0;
    case BM_CLICK:
      if (AcceptsInput(window)) Click(window, s);
      return 0;
    case BM_GETCHECK:
      return static_cast<LRESULT>(s.check);
    case BM_SETCHECK:
      SetCheck(window, s, static_cast<UINT>(wParam));
      return 0;
    case BM_GETSTATE:
      return static_cast<LRESULT>(s.check | (s.pushed ? kPushed : 0) | (s.focused ? kFocused : 0));
    case BM_SETSTATE:
      if ((wParam != 0) != s.pushed) {
        s.pushed = wParam != 0;
        Redraw(window);
      }
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      Redraw(window);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      EndTracking(window, s);
      Redraw(window);
      return 0;
    case WM_ENABLE:
      if (!wParam) EndTracking(window, s);
      Redraw(window);
      return 0;
    case WM_SIZE:
      Redraw(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(window, s);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ce::dialogs
