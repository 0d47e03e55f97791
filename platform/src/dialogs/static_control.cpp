// The static control: a text, left-aligned, centred or right-aligned, broken into
// lines between words where it would pass the control's right edge.
#include <memory>

#include "dialogs/controls.h"
#include "dialogs/state_table.h"

namespace ce::dialogs {

namespace {

struct StaticState {
  HFONT font = nullptr;
};

StateTable<StaticState>& States() {
  static StateTable<StaticState> table;
  return table;
}

// The parent may give the background: a brush from WM_CTLCOLORSTATIC.
HBRUSH ParentBrush(HWND window, HDC dc) {
  HWND parent = GetParent(window);
  if (parent == nullptr) return nullptr;
  return reinterpret_cast<HBRUSH>(
      SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
}

void Paint(HWND window, StaticState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  SetTextColor(dc, kTextColour);
  HBRUSH brush = ParentBrush(window, dc);
  if (brush != nullptr)
    FillRect(dc, &client, brush);
  else
    FillSolid(dc, client, kFaceColour);
  DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  UINT format = DT_WORDBREAK;
  switch (style & 0x3) {
    case SS_CENTER:
      format |= DT_CENTER;
      break;
    case SS_RIGHT:
      format |= DT_RIGHT;
      break;
    default:
      format |= DT_LEFT;
  }
  COLORREF colour = IsWindowEnabled(window) ? (brush ? GetTextColor(dc) : kTextColour) : kDisabledColour;
  DrawLabel(dc, state.font, WindowText(window), client, format, colour);
  EndPaint(window, &paint);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<StaticState> state = States().Find(window);
  if (!state) {
    if (message != WM_CREATE) return DefWindowProcW(window, message, wParam, lParam);
    state = std::make_shared<StaticState>();
    States().Insert(window, state);
  }
  switch (message) {
    case WM_DESTROY:
      States().Erase(window);
      return 0;
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_ENABLE:
    case WM_SIZE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills the background
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ce::dialogs
