// The single-line edit control: a text with a caret and a selection. Typed
// characters go in at the caret (ES_NUMBER takes digits only; without
// ES_AUTOHSCROLL a character that would not fit the width is refused); text set
// with WM_SETTEXT is taken as given. Every change of the text tells the parent
// with EN_CHANGE. The caret is a steady line one pixel wide, so that what the
// screen shows does not depend on when it is looked at.
#include <algorithm>
#include <memory>

#include "dialogs/controls.h"
#include "dialogs/state_table.h"

namespace ce::dialogs {

namespace {

constexpr int kInset = 2;                  // between the client edge and the text
constexpr size_t kDefaultLimit = 30000;    // characters a user may type

struct EditState {
  HFONT font = nullptr;
  std::u16string text;
  size_t caret = 0;   // index in text
  size_t anchor = 0;  // the other end of the selection; == caret when none
  int scroll = 0;     // pixels of text hidden at the left
  size_t limit = kDefaultLimit;
  bool focused = false;
};

StateTable<EditState>& States() {
  static StateTable<EditState> table;
  return table;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

int TextWidth(const EditState& s, size_t count) {
  if (count == 0) return 0;
  return static_cast<int>(MeasureText(s.font, std::u16string_view(s.text).substr(0, count)).cx);
}

int ClientWidth(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return static_cast<int>(client.right - client.left);
}

// Keeps the caret within the visible width (ES_AUTOHSCROLL), and no more text
// hidden at the left than must be.
void ScrollToCaret(HWND window, EditState& s) {
  int visible = std::max(1, ClientWidth(window) - 2 * kInset - 1);
  int caretX = TextWidth(s, s.caret);
  if (!(StyleOf(window) & ES_AUTOHSCROLL)) {
    s.scroll = 0;
    return;
  }
  if (caretX - s.scroll > visible) s.scroll = caretX - visible;
  if (caretX < s.scroll) s.scroll = caretX;
  int full = TextWidth(s, s.text.size());
  if (full - s.scroll < visible) s.scroll = std::max(0, full - visible);
}

void Redraw(HWND window) { InvalidateRect(window, nullptr, TRUE); }

void Changed(HWND window, EditState& s) {
  // The window manager keeps the text too, for GetWindowTextW from any thread.
  DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
  ScrollToCaret(window, s);
  Redraw(window);
  NotifyParent(window, EN_CHANGE);
}

bool HasSelection(const EditState& s) { return s.caret != s.anchor; }

// Removes the selected text; true when there was some.
bool DeleteSelection(EditState& s) {
  if (!HasSelection(s)) return false;
  size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
  s.text.erase(from, to - from);
  s.caret = s.anchor = from;
  return true;
}

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

void TypeCharacter(HWND window, EditState& s, WCHAR c) {
  DWORD style = StyleOf(window);
  if (style & ES_READONLY) return;
  if (c == 0x08) {  // backspace
    if (!DeleteSelection(s)) {
      if (s.caret == 0) return;
      s.text.erase(s.caret - 1, 1);
      s.anchor = --s.caret;
    }
    Changed(window, s);
    return;
  }
  if (c < 0x20) return;  // other control characters type nothing
  if ((style & ES_NUMBER) && !IsDigit(c)) return;
  EditState attempt = s;
  DeleteSelection(attempt);
  if (attempt.text.size() >= attempt.limit) return;
  attempt.text.insert(attempt.caret, 1, c);
  attempt.anchor = ++attempt.caret;
  if (!(style & ES_AUTOHSCROLL) && TextWidth(attempt, attempt.text.size()) > ClientWidth(window) - 2 * kInset - 1)
    return;
  s = attempt;
  Changed(window, s);
}

void MoveCaret(HWND window, EditState& s, size_t to) {
  s.caret = s.anchor = std::min(to, s.text.size());
  ScrollToCaret(window, s);
  Redraw(window);
}

void KeyDown(HWND window, EditState& s, WPARAM key) {
  switch (key) {
    case VK_LEFT:
      MoveCaret(window, s, HasSelection(s) ? std::min(s.caret, s.anchor) : (s.caret > 0 ? s.caret - 1 : 0));
      break;
    case VK_RIGHT:
      MoveCaret(window, s, HasSelection(s) ? std::max(s.caret, s.anchor) : s.caret + 1);
      break;
    case VK_HOME:
      MoveCaret(window, s, 0);
      break;
    case VK_END:
      MoveCaret(window, s, s.text.size());
      break;
    case VK_DELETE:
      if (StyleOf(window) & ES_READONLY) break;
      if (!DeleteSelection(s)) {
        if (s.caret >= s.text.size()) break;
        s.text.erase(s.caret, 1);
      }
      Changed(window, s);
      break;
    default:
      break;
  }
}

// The caret position nearest to a point in client coordinates.
size_t IndexAt(const EditState& s, int x) {
  int target = x - kInset + s.scroll;
  size_t best = 0;
  int bestDistance = std::abs(target);
  for (size_t i = 1; i <= s.text.size(); ++i) {
    int distance = std::abs(TextWidth(s, i) - target);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void Paint(HWND window, EditState& s) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  bool enabled = IsWindowEnabled(window) != FALSE;
  FillSolid(dc, client, enabled ? kFaceColour : kDisabledFace);
  int line = LineHeight(s.font);
  int top = client.top + std::max(0, static_cast<int>(client.bottom - client.top) - line) / 2;
  int left = client.left + kInset - s.scroll;
  RECT textArea = {client.left + kInset, client.top, client.right - kInset, client.bottom};
  COLORREF colour = enabled ? kTextColour : kDisabledColour;
  HGDIOBJ old = SelectObject(dc, FontOrDefault(s.font));
  if (HasSelection(s) && s.focused) {
    size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
    RECT band = {left + TextWidth(s, from), top, left + TextWidth(s, to), top + line};
    RECT visible;
    if (IntersectRect(&visible, &band, &textArea)) FillSolid(dc, visible, kHighlightColour);
  }
  if (!s.text.empty()) {
    // The line is drawn from its own origin, which scrolling may put left of the
    // client area; what lies outside the client area is clipped away.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    RECT at = {left, top, textArea.right, top + line};
    DrawTextW(dc, s.text.c_str(), static_cast<int>(s.text.size()), &at, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (old) SelectObject(dc, old);
  if (s.focused && enabled) {
    int x = left + TextWidth(s, s.caret);
    if (x >= textArea.left - 1 && x <= textArea.right) FillSolid(dc, RECT{x, top, x + 1, top + line}, kTextColour);
  }
  EndPaint(window, &paint);
}

LRESULT CopyText(const EditState& s, WPARAM count, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (out == nullptr || count == 0) return 0;
  size_t copied = std::min(s.text.size(), static_cast<size_t>(count) - 1);
  std::copy(s.text.begin(), s.text.begin() + static_cast<ptrdiff_t>(copied), out);
  out[copied] = 0;
  return static_cast<LRESULT>(copied);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<EditState> state = States().Find(window);
  if (!state) {
    if (message != WM_CREATE) return DefWindowProcW(window, message, wParam, lParam);
    state = std::make_shared<EditState>();
    States().Insert(window, state);
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (create != nullptr && create->lpszName != nullptr) {
      state->text = create->lpszName;
      state->caret = state->anchor = 0;
    }
  }
  EditState& s = *state;
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_DESTROY:
      States().Erase(window);
      return 0;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      ScrollToCaret(window, s);
      if (LOWORD(lParam)) Redraw(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<const WCHAR*>(lParam);
      s.text = text != nullptr ? std::u16string(text) : std::u16string();
      s.caret = s.anchor = 0;
      s.scroll = 0;
      Changed(window, s);
      return TRUE;
    }
    case WM_GETTEXT:
      return CopyText(s, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s.text.size());
    case WM_CHAR:
      if (AcceptsInput(window)) TypeCharacter(window, s, static_cast<WCHAR>(wParam));
      return 0;
    case WM_KEYDOWN:
      if (AcceptsInput(window)) KeyDown(window, s, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      if (!AcceptsInput(window)) return 0;
      SetFocus(window);
      MoveCaret(window, s, IndexAt(s, PointOf(lParam).x));
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      Redraw(window);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      Redraw(window);
      return 0;
    case EM_SETSEL: {
      // A start of -1 removes the selection; an end of -1 runs to the end.
      auto start = static_cast<INT_PTR>(wParam), end = static_cast<INT_PTR>(lParam);
      size_t length = s.text.size();
      if (start < 0) {
        s.anchor = s.caret;
      } else {
        size_t from = std::min(static_cast<size_t>(start), length);
        size_t to = end < 0 ? length : std::min(static_cast<size_t>(end), length);
        s.anchor = from;
        s.caret = to;
      }
      ScrollToCaret(window, s);
      Redraw(window);
      return 0;
    }
    case EM_LIMITTEXT:
      s.limit = wParam == 0 ? kDefaultLimit : static_cast<size_t>(wParam);
      return 0;
    case WM_ENABLE:
    case WM_SIZE:
      ScrollToCaret(window, s);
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
