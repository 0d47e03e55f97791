// The log of what DrawTextW was asked to draw (CeEnableTextLog).
#pragma once

#include <windows.h>

#include <cstddef>

namespace ce::gdi {

// Keeps the string when the log is on; cheap when it is off.
void LogDrawnText(const WCHAR* text, size_t count);

}  // namespace ce::gdi
