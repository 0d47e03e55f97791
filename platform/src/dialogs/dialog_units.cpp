// Dialog units. A dialog's template measures in units of its font: a horizontal
// unit is a quarter of the font's average character width (tmAveCharWidth), a
// vertical one an eighth of its height (tmHeight).
//
// The dialogs' 8-point font at the device's 96 dots per inch is DejaVu Sans with
// a character height of 11 pixels: 13 pixels high, 6 wide on average, so the
// base units are 6 x 13 (those of the device's own dialog font), a dialog unit is
// 1.5 pixels across and 1.625 down, and the options dialog's 156 x 177 units are
// 234 x 288 pixels: it fits the 240 x 320 screen below its title bar. (The
// average of the 52 letters A-Z a-z, which is 7 pixels in DejaVu Sans, would make
// it 273 pixels wide, more than the screen.)
#include "dialogs/dialog_units.h"

#include <ceemu_dialogs.h>

#include <ceemu.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace ce::dialogs {

namespace {

constexpr WCHAR kDialogFace[] = u"DejaVu Sans";

bool IsShellDialogFace(const std::u16string& face) {
  static const char16_t* const kShellFaces[] = {u"MS Shell Dlg", u"MS Shell Dlg 2", u"MS Sans Serif", u"Tahoma",
                                                u"System"};
  for (const char16_t* shell : kShellFaces) {
    std::u16string_view name(shell);
    if (name.size() != face.size()) continue;
    bool same = true;
    for (size_t i = 0; i < face.size() && same; ++i) {
      char16_t a = face[i], b = name[i];
      if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
      if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
      same = a == b;
    }
    if (same) return true;
  }
  return false;
}

// value x numerator / denominator, rounded to nearest with halves away from zero.
int MulDivRound(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  long long result = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
  return static_cast<int>(result);
}

}  // namespace

HFONT CreateDialogFont(WORD pointSize, const std::u16string& faceName) {
  LOGFONTW font = {};
  // A negative height asks for the character height, as point sizes mean.
  // At the screen's dots per inch: twice as many pixels on a VGA screen.
  font.lfHeight = -MulDivRound(pointSize == 0 ? 8 : pointSize, CeScreenDpi(), 72);
  font.lfWeight = FW_NORMAL;
  const WCHAR* face = IsShellDialogFace(faceName) || faceName.empty() ? kDialogFace : faceName.c_str();
  for (int i = 0; i < LF_FACESIZE - 1 && face[i] != 0; ++i) font.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&font);
}

HFONT DefaultDialogFont() {
  // One font per dots per inch, made once and kept (dialogs share it).
  static std::mutex mutex;
  static std::map<int, HFONT>* fonts = new std::map<int, HFONT>();
  std::lock_guard<std::mutex> lock(mutex);
  HFONT& font = (*fonts)[CeScreenDpi()];
  if (font == nullptr) font = CreateDialogFont(8, u"MS Shell Dlg");
  return font;
}

namespace {

SIZE MeasuredBaseUnits(HFONT font) {
  SIZE units = {1, 1};
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return units;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics = {};
  if (GetTextMetricsW(dc, &metrics)) {
    units.cx = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 1;
    units.cy = metrics.tmHeight > 0 ? metrics.tmHeight : 1;
  }
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return units;
}

}  // namespace

// The units of the font as it measures at 96 dots per inch, scaled to the screen's:
// a font's metrics do not grow exactly with its size, and a dialog must keep its
// layout, only larger, on a screen with more dots per inch.
SIZE BaseUnitsOfFont(HFONT font) {
  const int dpi = CeScreenDpi();
  LOGFONTW logFont = {};
  if (font == nullptr || dpi == 96 || GetObjectW(font, sizeof(logFont), &logFont) != sizeof(logFont))
    return MeasuredBaseUnits(font);
  logFont.lfHeight = MulDivRound(logFont.lfHeight, 96, dpi);
  logFont.lfWidth = MulDivRound(logFont.lfWidth, 96, dpi);
  HFONT reference = CreateFontIndirectW(&logFont);
  SIZE units = MeasuredBaseUnits(reference != nullptr ? reference : font);
  if (reference != nullptr) DeleteObject(reference);
  units.cx = MulDivRound(units.cx, dpi, 96);
  units.cy = MulDivRound(units.cy, dpi, 96);
  return units;
}

int UnitsToPixelsX(int units, SIZE baseUnits) { return MulDivRound(units, baseUnits.cx, 4); }
int UnitsToPixelsY(int units, SIZE baseUnits) { return MulDivRound(units, baseUnits.cy, 8); }

}  // namespace ce::dialogs

SIZE CeDialogBaseUnitsForFont(WORD pointSize, const std::u16string& faceName) {
  HFONT font = ce::dialogs::CreateDialogFont(pointSize, faceName);
  SIZE units = ce::dialogs::BaseUnitsOfFont(font);
  if (font) DeleteObject(font);
  return units;
}
