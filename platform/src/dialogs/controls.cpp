// Helpers the standard controls share: class names of template atoms, drawing on
// the platform's GDI, measuring text, and notifying the parent.
#include "dialogs/controls.h"

#include <algorithm>
#include <vector>

namespace ce::dialogs {

const WCHAR* ClassOfAtom(WORD atom) {
  switch (atom) {
    case DLG_CLASS_BUTTON:
      return kButtonClass;
    case DLG_CLASS_EDIT:
      return kEditClass;
    case DLG_CLASS_STATIC:
      return kStaticClass;
    case DLG_CLASS_COMBOBOX:
      return kComboBoxClass;
    default:
      return nullptr;
  }
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  if (brush == nullptr) return;
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF colour, int thickness) {
  const int t = thickness;
  FillSolid(dc, RECT{rect.left, rect.top, rect.right, rect.top + t}, colour);
  FillSolid(dc, RECT{rect.left, rect.bottom - t, rect.right, rect.bottom}, colour);
  FillSolid(dc, RECT{rect.left, rect.top + t, rect.left + t, rect.bottom - t}, colour);
  FillSolid(dc, RECT{rect.right - t, rect.top + t, rect.right, rect.bottom - t}, colour);
}

void FillDisc(HDC dc, const RECT& square, COLORREF colour) {
  const int size = std::min(square.right - square.left, square.bottom - square.top);
  if (size <= 0) return;
  // Each row spans the pixels whose centres lie within the circle: with the
  // diameter d in half pixels, row centre y and pixel centre x satisfy
  // (2x + 1 - d)^2 + (2y + 1 - d)^2 <= d^2.
  const long long d = size;
  for (int y = 0; y < size; ++y) {
    long long dy = 2 * y + 1 - d;
    int first = -1, last = -1;
    for (int x = 0; x < size; ++x) {
      long long dx = 2 * x + 1 - d;
      if (dx * dx + dy * dy <= d * d) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first >= 0)
      FillSolid(dc, RECT{square.left + first, square.top + y, square.left + last + 1, square.top + y + 1}, colour);
  }
}

void FillArrow(HDC dc, const RECT& box, bool down, COLORREF colour) {
  const int width = box.right - box.left, height = box.bottom - box.top;
  int half = std::max(1, std::min((width - 2) / 2 - 1, height / 3));
  int centreX = box.left + width / 2;
  int top = box.top + (height - half) / 2;
  for (int row = 0; row < half; ++row) {
    int span = down ? half - row : row + 1;
    FillSolid(dc, RECT{centreX - span, top + row, centreX + span, top + row + 1}, colour);
  }
}

HFONT FontOrDefault(HFONT font) {
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

void DrawLabel(HDC dc, HFONT font, const std::u16string& text, RECT rect, UINT format, COLORREF colour) {
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, FontOrDefault(font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
}

SIZE MeasureText(HFONT font, std::u16string_view text) {
  SIZE size = {0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return size;
  HGDIOBJ old = SelectObject(dc, FontOrDefault(font));
  if (!text.empty()) {
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  } else {
    TEXTMETRICW metrics = {};
    if (GetTextMetricsW(dc, &metrics)) size.cy = metrics.tmHeight;
  }
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

int LineHeight(HFONT font) {
  int height = static_cast<int>(MeasureText(font, u"").cy);
  return height > 0 ? height : 12;
}

bool AcceptsInput(HWND window) {
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    if (!IsWindowEnabled(w)) return false;
    if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return true;
}

void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent == nullptr) return;
  WORD id = static_cast<WORD>(GetWindowLongW(control, GWL_ID));
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

std::u16string WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1, 0);
  int copied = GetWindowTextW(window, buffer.data(), length + 1);
  return std::u16string(buffer.data(), static_cast<size_t>(std::max(copied, 0)));
}

}  // namespace ce::dialogs
