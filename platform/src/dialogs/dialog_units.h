// Dialog units: the fonts dialogs are laid out in, their base units, and the
// conversion of dialog units to pixels.
#pragma once

#include <windows.h>

#include <string>

namespace ce::dialogs {

// Point sizes become pixels at the screen's dots per inch (CeScreenDpi).

// A font for a template's point size and face: the shell's dialog faces ("MS Shell
// Dlg" and its kin) are drawn with the DejaVu Sans that GDI has; other faces are
// asked for by their own names. The caller owns the font.
HFONT CreateDialogFont(WORD pointSize, const std::u16string& faceName);

// The font of dialogs that name none and of message boxes: 8 points of the dialog
// face. Made once, never deleted.
HFONT DefaultDialogFont();

// Horizontal base units: the font's average character width; vertical: its
// height. Both at least 1.
SIZE BaseUnitsOfFont(HFONT font);

// Dialog units to pixels, rounded to the nearest pixel (halves away from zero):
// x px = units x cx / 4, y px = units x cy / 8.
int UnitsToPixelsX(int units, SIZE baseUnits);
int UnitsToPixelsY(int units, SIZE baseUnits);

}  // namespace ce::dialogs
