// The formatting engine behind wsprintfW and StringCchPrintfW.
#pragma once

#include <windows.h>

namespace ce {

// Writes the formatted text into dest, at most capacity - 1 characters plus the
// terminator (nothing when capacity is 0). Returns the length of the whole text,
// which exceeds capacity - 1 when it was cut.
size_t FormatWide(WCHAR* dest, size_t capacity, const WCHAR* format, va_list args);

}  // namespace ce
