// The numbers of SetDlgItemInt and GetDlgItemInt, as text.
#pragma once

#include <windows.h>

#include <string>

namespace ce::dialogs {

// GetDlgItemInt's rule: spaces around the number are skipped; the number is one
// or more decimal digits, with one leading '-' or '+' only when signed; anything
// else, an empty text, or a value outside 0..4294967295 (unsigned) or
// -2147483648..2147483647 (signed) is no number. A signed value comes back as
// the bits of the 32-bit signed number.
bool TextToInt(std::u16string_view text, bool isSigned, UINT* value);

// SetDlgItemInt's text: the value in decimal, as a signed number when asked.
std::u16string IntToText(UINT value, bool isSigned);

}  // namespace ce::dialogs
