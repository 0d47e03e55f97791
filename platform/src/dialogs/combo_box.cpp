// The drop-down list combo box (CBS_DROPDOWNLIST; the other kinds behave as it
// does, since the device's controls offer no typing into a combo box): a field
// that shows the selected entry and an arrow; a tap opens the list below it (above
// when the screen has no room below), a tap on an entry selects it and closes the
// list, and a tap anywhere else closes it. The list shows as many entries as the
// template's height leaves room for below the field, with a scroll bar when there
// are more.
#include "dialogs/combo_box.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/state_table.h"

namespace ce::dialogs {

namespace {

constexpr int kInset = 3;  // between the field's edge and its text

struct ComboState {
  HWND window = nullptr;
  HFONT font = nullptr;
  std::vector<std::u16string> entries;
  int selection = -1;
  int droppedHeight = 0;  // the height the control was created with: field and list
  HWND list = nullptr;
  int first = 0;  // the first entry the list shows
  int pressed = -1;  // the entry the stylus went down on in the list
  bool focused = false;
};

StateTable<ComboState>& States() {
  static StateTable<ComboState> table;
  return table;
}

// The list window's state is its combo box's.
StateTable<ComboState>& ListOwners() {
  static StateTable<ComboState> table;
  return table;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

int RowHeight(const ComboState& s) { return LineHeight(s.font) + 2; }
int FieldHeight(const ComboState& s) { return LineHeight(s.font) + 8; }
int Count(const ComboState& s) { return static_cast<int>(s.entries.size()); }

int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void Redraw(HWND window) { InvalidateRect(window, nullptr, TRUE); }

// ---- The list's geometry ---------------------------------------------------------

int ScrollBarWidth() { return std::max(8, GetSystemMetrics(SM_CXVSCROLL)); }

int ShownCount(const ComboState& s) {
  int room = (s.droppedHeight - FieldHeight(s) - 2) / RowHeight(s);
  return std::max(1, std::min(std::max(room, 1), std::max(Count(s), 1)));
}

bool NeedsScrollBar(const ComboState& s) { return Count(s) > ShownCount(s); }

void ClampFirst(ComboState& s) {
  int last = std::max(0, Count(s) - ShownCount(s));
  s.first = std::clamp(s.first, 0, last);
}

// In the list's client coordinates.
RECT EntriesArea(const ComboState& s, const RECT& client) {
  RECT area = client;
  if (NeedsScrollBar(s)) area.right -= ScrollBarWidth();
  return area;
}
RECT UpArrow(const RECT& client) {
  int width = ScrollBarWidth();
  return RECT{client.right - width, client.top, client.right, client.top + width};
}
RECT DownArrow(const RECT& client) {
  int width = ScrollBarWidth();
  return RECT{client.right - width, client.bottom - width, client.right, client.bottom};
}

void CloseList(ComboState& s) {
  HWND list = s.list;
  if (list == nullptr) return;
  s.list = nullptr;
  s.pressed = -1;
  if (GetCapture() == list) ReleaseCapture();
  ListOwners().Erase(list);
  DestroyWindow(list);
  Redraw(s.window);
}

void OpenList(ComboState& s) {
  if (s.list != nullptr) return;
  NotifyParent(s.window, CBN_DROPDOWN);
  RECT field;
  GetWindowRect(s.window, &field);
  int shown = ShownCount(s);
  int height = shown * RowHeight(s) + 2;  // and a border round it
  int y = field.bottom;
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && field.top - height >= 0) y = field.top - height;
  s.first = s.selection >= 0 ? s.selection : 0;
  ClampFirst(s);
  HWND owner = s.window;
  while (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD) owner = GetParent(owner);
  HWND list = CreateWindowExW(WS_EX_TOPMOST, kComboListClass, u"", WS_POPUP | WS_BORDER, field.left, y,
                              field.right - field.left, height, owner, nullptr, nullptr, nullptr);
  if (list == nullptr) return;
  s.list = list;
  ListOwners().Insert(list, States().Find(s.window));
  ShowWindow(list, SW_SHOWNOACTIVATE);
  // Every tap goes to the list while it is open: on an entry it picks, elsewhere
  // it closes the list.
  SetCapture(list);
  Redraw(s.window);
}

void Select(ComboState& s, int index) {
  s.selection = index;
  DefWindowProcW(s.window, WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(index >= 0 ? s.entries[static_cast<size_t>(index)].c_str() : u""));
  Redraw(s.window);
  if (s.list) Redraw(s.list);
}

void UserSelects(ComboState& s, int index) {
  if (index < 0 || index >= Count(s)) return;
  bool changed = index != s.selection;
  Select(s, index);
  if (changed) NotifyParent(s.window, CBN_SELCHANGE);
}

// ---- Messages of the combo box -------------------------------------------------

LRESULT Insert(ComboState& s, int index, const WCHAR* text, bool sorted) {
  std::u16string entry = text != nullptr ? std::u16string(text) : std::u16string();
  if (sorted) {
    index = 0;
    while (index < Count(s) && CompareNoCase(s.entries[static_cast<size_t>(index)], entry) <= 0) ++index;
  } else if (index < 0) {
    index = Count(s);
  } else if (index > Count(s)) {
    return CB_ERR;
  }
  s.entries.insert(s.entries.begin() + index, std::move(entry));
  if (s.selection >= index) ++s.selection;
  if (s.list) Redraw(s.list);
  return index;
}

LRESULT Delete(ComboState& s, WPARAM wParam) {
  auto index = static_cast<INT_PTR>(wParam);
  if (index < 0 || index >= Count(s)) return CB_ERR;
  s.entries.erase(s.entries.begin() + index);
  if (s.selection == index)
    Select(s, -1);
  else if (s.selection > index)
    --s.selection;
  ClampFirst(s);
  if (s.list) Redraw(s.list);
  return Count(s);
}

LRESULT FindExact(const ComboState& s, WPARAM wParam, const WCHAR* text) {
  if (text == nullptr || s.entries.empty()) return CB_ERR;
  std::u16string wanted(text);
  // The search starts after the entry given (-1: at the top) and wraps round.
  auto start = static_cast<INT_PTR>(wParam);
  int count = Count(s);
  int from = start < 0 || start >= count ? 0 : static_cast<int>(start) + 1;
  for (int i = 0; i < count; ++i) {
    int index = (from + i) % count;
    if (CompareNoCase(s.entries[static_cast<size_t>(index)], wanted) == 0) return index;
  }
  return CB_ERR;
}

void PaintField(HWND window, ComboState& s) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  bool enabled = IsWindowEnabled(window) != FALSE;
  COLORREF ink = enabled ? kFrameColour : kDisabledColour;
  FillSolid(dc, client, enabled ? kFaceColour : kDisabledFace);
  FrameSolid(dc, client, ink);
  // The arrow's box is nearly square, as wide as the field is high.
  int arrowWidth = std::max(ScrollBarWidth(), static_cast<int>(client.bottom - client.top) - 4);
  RECT arrow = {client.right - arrowWidth, client.top, client.right, client.bottom};
  FillSolid(dc, RECT{arrow.left, arrow.top, arrow.left + 1, arrow.bottom}, ink);
  FillArrow(dc, RECT{arrow.left + 1, arrow.top + 1, arrow.right - 1, arrow.bottom - 1}, true, ink);
  RECT text = {client.left + 1, client.top + 1, arrow.left, client.bottom - 1};
  COLORREF colour = enabled ? kTextColour : kDisabledColour;
  if (s.focused && enabled && s.list == nullptr && s.selection >= 0) {
    RECT band = {text.left + 1, text.top + 1, text.right - 1, text.bottom - 1};
    FillSolid(dc, band, kHighlightColour);
    colour = kHighlightText;
  }
  if (s.selection >= 0) {
    text.left += kInset;
    DrawLabel(dc, s.font, s.entries[static_cast<size_t>(s.selection)], text, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
              colour);
  }
  EndPaint(window, &paint);
}

// ---- The list ----------------------------------------------------------------

void PaintList(HWND list, ComboState& s) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(list, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(list, &client);
  FillSolid(dc, client, kFaceColour);
  RECT area = EntriesArea(s, client);
  int row = RowHeight(s);
  for (int i = 0; i < ShownCount(s) && s.first + i < Count(s); ++i) {
    int index = s.first + i;
    RECT rect = {area.left, area.top + i * row, area.right, area.top + (i + 1) * row};
    COLORREF colour = kTextColour;
    if (index == s.selection) {
      FillSolid(dc, rect, kHighlightColour);
      colour = kHighlightText;
    }
    RECT text = rect;
    text.left += kInset;
    DrawLabel(dc, s.font, s.entries[static_cast<size_t>(index)], text, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
              colour);
  }
  if (NeedsScrollBar(s)) {
    RECT bar = {area.right, client.top, client.right, client.bottom};
    FillSolid(dc, bar, kDisabledFace);
    FillSolid(dc, RECT{bar.left, bar.top, bar.left + 1, bar.bottom}, kFrameColour);
    RECT up = UpArrow(client), down = DownArrow(client);
    FrameSolid(dc, up, kFrameColour);
    FrameSolid(dc, down, kFrameColour);
    FillArrow(dc, up, false, kFrameColour);
    FillArrow(dc, down, true, kFrameColour);
    // The thumb: where the shown entries lie among all of them.
    int track = std::max(1, static_cast<int>(down.top - up.bottom));
    int top = up.bottom + track * s.first / Count(s);
    int bottom = up.bottom + track * (s.first + ShownCount(s)) / Count(s);
    FillSolid(dc, RECT{bar.left + 2, top, bar.right - 1, std::max(bottom, top + 2)}, kFrameColour);
  }
  EndPaint(list, &paint);
}

int EntryAt(HWND list, const ComboState& s, POINT point) {
  RECT client;
  GetClientRect(list, &client);
  RECT area = EntriesArea(s, client);
  if (!PtInRect(&area, point)) return -1;
  int index = s.first + static_cast<int>(point.y - area.top) / RowHeight(s);
  return index < Count(s) && index < s.first + ShownCount(s) ? index : -1;
}

void ListDown(HWND list, ComboState& s, POINT point) {
  RECT client;
  GetClientRect(list, &client);
  s.pressed = -1;
  if (!PtInRect(&client, point)) {
    CloseList(s);
    return;
  }
  if (NeedsScrollBar(s) && point.x >= EntriesArea(s, client).right) {
    RECT up = UpArrow(client), down = DownArrow(client);
    if (PtInRect(&up, point))
      --s.first;
    else if (PtInRect(&down, point))
      ++s.first;
    else if (point.y < (up.bottom + down.top) / 2)
      s.first -= ShownCount(s);
    else
      s.first += ShownCount(s);
    ClampFirst(s);
    Redraw(list);
    return;
  }
  s.pressed = EntryAt(list, s, point);
}

// An entry is picked when the stylus comes up on the entry it went down on.
void ListUp(HWND list, ComboState& s, POINT point) {
  int pressed = s.pressed;
  s.pressed = -1;
  if (pressed < 0 || EntryAt(list, s, point) != pressed) return;
  CloseList(s);
  UserSelects(s, pressed);
}

}  // namespace

bool GetComboListLayout(HWND combo, ComboListLayout* layout) {
  std::shared_ptr<ComboState> state = States().Find(combo);
  if (!state || layout == nullptr) return false;
  ComboState& s = *state;
  *layout = ComboListLayout{};
  layout->list = s.list;
  layout->first = s.first;
  layout->shown = ShownCount(s);
  layout->count = Count(s);
  layout->rowHeight = RowHeight(s);
  if (s.list == nullptr) return true;
  RECT client;
  GetClientRect(s.list, &client);
  POINT origin = {0, 0};
  ClientToScreen(s.list, &origin);
  RECT area = EntriesArea(s, client);
  OffsetRect(&area, origin.x, origin.y);
  layout->entries = area;
  layout->scrollBar = NeedsScrollBar(s);
  if (layout->scrollBar) {
    layout->upArrow = UpArrow(client);
    layout->downArrow = DownArrow(client);
    OffsetRect(&layout->upArrow, origin.x, origin.y);
    OffsetRect(&layout->downArrow, origin.x, origin.y);
  }
  return true;
}

LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ComboState> state = States().Find(window);
  if (!state) {
    if (message != WM_CREATE) return DefWindowProcW(window, message, wParam, lParam);
    state = std::make_shared<ComboState>();
    state->window = window;
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    state->droppedHeight = create != nullptr ? create->cy : 0;
    States().Insert(window, state);
  }
  ComboState& s = *state;
  switch (message) {
    case WM_CREATE: {
      // The window is the field; the height given also holds the list.
      RECT rect;
      GetClientRect(window, &rect);
      SetWindowPos(window, nullptr, 0, 0, rect.right, FieldHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      CloseList(s);
      States().Erase(window);
      return 0;
    case WM_SETFONT: {
      s.font = reinterpret_cast<HFONT>(wParam);
      RECT rect;
      GetWindowRect(window, &rect);
      SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, FieldHeight(s),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (LOWORD(lParam)) Redraw(window);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case CB_ADDSTRING:
      return Insert(s, -1, reinterpret_cast<const WCHAR*>(lParam), (StyleOf(window) & CBS_SORT) != 0);
    case CB_INSERTSTRING:
      return Insert(s, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<const WCHAR*>(lParam), false);
    case CB_DELETESTRING:
      return Delete(s, wParam);
    case CB_RESETCONTENT:
      s.entries.clear();
      s.first = 0;
      Select(s, -1);
      return CB_OKAY;
    case CB_GETCOUNT:
      return Count(s);
    case CB_GETCURSEL:
      return s.selection >= 0 ? s.selection : CB_ERR;
    case CB_SETCURSEL: {
      // -1, or an index past the list, removes the selection and answers CB_ERR.
      auto index = static_cast<INT_PTR>(wParam);
      if (index < 0 || index >= Count(s)) {
        Select(s, -1);
        return CB_ERR;
      }
      Select(s, static_cast<int>(index));
      return index;
    }
    case CB_GETLBTEXT: {
      auto index = static_cast<INT_PTR>(wParam);
      auto* out = reinterpret_cast<WCHAR*>(lParam);
      if (index < 0 || index >= Count(s) || out == nullptr) return CB_ERR;
      const std::u16string& entry = s.entries[static_cast<size_t>(index)];
      std::copy(entry.begin(), entry.end(), out);
      out[entry.size()] = 0;
      return static_cast<LRESULT>(entry.size());
    }
    case CB_GETLBTEXTLEN: {
      auto index = static_cast<INT_PTR>(wParam);
      if (index < 0 || index >= Count(s)) return CB_ERR;
      return static_cast<LRESULT>(s.entries[static_cast<size_t>(index)].size());
    }
    case CB_FINDSTRINGEXACT:
      return FindExact(s, wParam, reinterpret_cast<const WCHAR*>(lParam));
    case CB_SHOWDROPDOWN:
      if (wParam)
        OpenList(s);
      else
        CloseList(s);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s.list != nullptr ? TRUE : FALSE;
    case WM_SETTEXT: {
      // A drop-down list shows only its entries: the text selects the entry of that
      // text, if there is one.
      LRESULT found = FindExact(s, static_cast<WPARAM>(-1), reinterpret_cast<const WCHAR*>(lParam));
      if (found == CB_ERR) return CB_ERR;
      Select(s, static_cast<int>(found));
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      if (!AcceptsInput(window)) return 0;
      SetFocus(window);
      if (s.list != nullptr)
        CloseList(s);
      else
        OpenList(s);
      return 0;
    case WM_KEYDOWN:
      if (!AcceptsInput(window)) return 0;
      if (wParam == VK_DOWN)
        UserSelects(s, std::min(s.selection + 1, Count(s) - 1));
      else if (wParam == VK_UP)
        UserSelects(s, std::max(s.selection - 1, 0));
      else if (wParam == VK_ESCAPE || wParam == VK_RETURN)
        CloseList(s);
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      Redraw(window);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      CloseList(s);
      Redraw(window);
      return 0;
    case WM_ENABLE:
      if (!wParam) CloseList(s);
      Redraw(window);
      return 0;
    case WM_SHOWWINDOW:
      if (!wParam) CloseList(s);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SIZE:
      Redraw(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintField(window, s);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ComboListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ComboState> state = ListOwners().Find(list);
  if (!state) return DefWindowProcW(list, message, wParam, lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
      ListDown(list, *state, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      ListUp(list, *state, PointOf(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintList(list, *state);
      return 0;
    default:
      return DefWindowProcW(list, message, wParam, lParam);
  }
}

}  // namespace ce::dialogs
