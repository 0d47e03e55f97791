// The frame round a window's client area: its sizes, what the stylus touches in
// it, and its drawing. A caption is a bar above the client area with the window's
// text on the left and, with WS_EX_CAPTIONOKBTN, an OK button on the right.
#include <ceemu.h>

#include "gdi/font.h"
#include "user/window_manager.h"

namespace ce::user {

namespace {

constexpr COLORREF kFrameColour = RGB(0, 0, 0);
constexpr COLORREF kCaptionColour = RGB(0, 60, 140);
constexpr COLORREF kCaptionTextColour = RGB(255, 255, 255);
constexpr int kTextInset = 4;
constexpr int kOkButtonWidth = 30;
constexpr int kOkButtonInset = 3;

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

int FrameWidth(DWORD style) {
  if (style & (WS_DLGFRAME | WS_THICKFRAME)) return CeScaleForDpi(kDialogFrameWidth);
  if (style & WS_BORDER) return CeScaleForDpi(kBorderWidth);
  return 0;
}

// The caption bar and the OK button in the window's own coordinates.
RECT CaptionInWindow(const Window& window) {
  int frame = FrameWidth(window.style);
  LONG width = window.rect.right - window.rect.left;
  return RECT{frame, frame, width - frame, frame + CeScaleForDpi(kCaptionHeight)};
}

RECT OkButtonInWindow(const Window& window) {
  RECT caption = CaptionInWindow(window);
  int inset = CeScaleForDpi(kOkButtonInset);
  return RECT{caption.right - inset - CeScaleForDpi(kOkButtonWidth), caption.top + inset, caption.right - inset,
              caption.bottom - inset};
}

bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  if (Empty(rect)) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// A rectangle's outline, one pixel wide.
void Outline(HDC dc, const RECT& rect, int width, COLORREF colour) {
  if (width <= 0 || Empty(rect)) return;
  Fill(dc, RECT{rect.left, rect.top, rect.right, rect.top + width}, colour);
  Fill(dc, RECT{rect.left, rect.bottom - width, rect.right, rect.bottom}, colour);
  Fill(dc, RECT{rect.left, rect.top + width, rect.left + width, rect.bottom - width}, colour);
  Fill(dc, RECT{rect.right - width, rect.top + width, rect.right, rect.bottom - width}, colour);
}

}  // namespace

bool HasFrame(DWORD style) { return FrameWidth(style) > 0 || HasCaption(style); }

RECT FrameInsets(DWORD style) {
  int frame = FrameWidth(style);
  return RECT{frame, frame + (HasCaption(style) ? CeScaleForDpi(kCaptionHeight) : 0), frame, frame};
}

RECT OkButtonOnScreen(const Window& window) {
  if (!HasCaption(window.style) || !(window.exStyle & WS_EX_CAPTIONOKBTN)) return RECT{0, 0, 0, 0};
  Point64 origin = WindowOriginOnScreen(window);
  return Offset(OkButtonInWindow(window), origin.x, origin.y);
}

int HitTest(const Window& window, POINT screenPoint) {
  if (!Contains(WindowRectOnScreen(window), screenPoint)) return HTNOWHERE;
  if (Contains(ClientRectOnScreen(window), screenPoint)) return HTCLIENT;
  Point64 origin = WindowOriginOnScreen(window);
  if (HasCaption(window.style) &&
      Contains(Offset(CaptionInWindow(window), origin.x, origin.y), screenPoint))
    return HTCAPTION;
  return HTBORDER;
}

void PaintFrame(HWND handle) {
  RECT whole;
  DWORD style;
  DWORD exStyle;
  RECT caption;
  RECT okButton;
  std::u16string text;
  {
    Guard lock(Lock());
    auto window = LookupWindow(handle);
    if (!window || window->gone || !HasFrame(window->style)) return;
    style = window->style;
    exStyle = window->exStyle;
    whole = RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    caption = CaptionInWindow(*window);
    okButton = OkButtonInWindow(*window);
    text = window->text;
  }
  HDC dc = OpenFrameDC(handle);
  if (dc == nullptr) return;
  Outline(dc, whole, FrameWidth(style), kFrameColour);
  if (HasCaption(style)) {
    Fill(dc, caption, kCaptionColour);
    bool ok = (exStyle & WS_EX_CAPTIONOKBTN) != 0;
    int inset = CeScaleForDpi(kTextInset);
    RECT textArea = {caption.left + inset, caption.top, (ok ? okButton.left : caption.right) - inset, caption.bottom};
    // The caption's text is the system font's, at the screen's dots per inch.
    LOGFONTW captionFont = ce::gdi::DefaultLogFont(CeScaleForDpi(ce::gdi::kSystemFontHeight));
    HFONT font = CreateFontIndirectW(&captionFont);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kCaptionTextColour);
    if (!text.empty() && !Empty(textArea))
      DrawTextW(dc, text.c_str(), -1, &textArea, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (ok) {
      Outline(dc, okButton, 1, kCaptionTextColour);
      RECT label = okButton;
      DrawTextW(dc, u"ok", -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
  }
  CloseWindowDC(dc, handle, true);
}

}  // namespace ce::user
