// What the standard controls share: their classes, their colours, drawing helpers
// on the platform's GDI, and notifications to the parent.
#pragma once

#include <windows.h>

#include <string>

namespace ce::dialogs {

inline constexpr WCHAR kButtonClass[] = u"BUTTON";
inline constexpr WCHAR kEditClass[] = u"EDIT";
inline constexpr WCHAR kStaticClass[] = u"STATIC";
inline constexpr WCHAR kComboBoxClass[] = u"COMBOBOX";
// The list that a combo box drops down (a top-level window of its own).
inline constexpr WCHAR kComboListClass[] = u"ComboLBox";
// The icon of a message box.
inline constexpr WCHAR kMessageIconClass[] = u"MessageBoxIcon";

// The class name of a template's standard class atom; null for an atom of a class
// this platform does not offer.
const WCHAR* ClassOfAtom(WORD atom);

// The look, as the device shows it: black on white, grey when disabled, selected
// entries white on the device's blue.
inline constexpr COLORREF kFaceColour = RGB(255, 255, 255);
inline constexpr COLORREF kTextColour = RGB(0, 0, 0);
inline constexpr COLORREF kFrameColour = RGB(0, 0, 0);
inline constexpr COLORREF kDisabledColour = RGB(160, 160, 160);
inline constexpr COLORREF kDisabledFace = RGB(224, 224, 224);
inline constexpr COLORREF kHighlightColour = RGB(0, 80, 160);
inline constexpr COLORREF kHighlightText = RGB(255, 255, 255);

void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
// A frame `thickness` pixels wide inside the rectangle.
void FrameSolid(HDC dc, const RECT& rect, COLORREF colour, int thickness = 1);
// A disc (filled circle) inscribed in the square rectangle, drawn row by row.
void FillDisc(HDC dc, const RECT& square, COLORREF colour);
// A triangle pointing down (or up) inside the rectangle, for drop-down arrows.
void FillArrow(HDC dc, const RECT& box, bool down, COLORREF colour);

// Draws text with the given font and colour on a transparent background.
void DrawLabel(HDC dc, HFONT font, const std::u16string& text, RECT rect, UINT format, COLORREF colour);
// The width and height of a text in a font.
SIZE MeasureText(HFONT font, std::u16string_view text);
// The font's line height.
int LineHeight(HFONT font);

// The font a control draws with: what WM_SETFONT gave it, else the system font.
HFONT FontOrDefault(HFONT font);

// Whether a control takes the stylus and keys now: enabled, with its parent chain.
bool AcceptsInput(HWND window);

// WM_COMMAND to the parent: the control's id in the low word, the code in the high
// word, the control in lParam.
void NotifyParent(HWND control, WORD code);

// The point of a stylus message's lParam, in client coordinates (signed).
POINT PointOf(LPARAM lParam);

// A window's text as a string (through WM_GETTEXT).
std::u16string WindowText(HWND window);

// The standard controls' procedures.
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MessageIconProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ce::dialogs
