// Pixel loops shared by the drawing calls. Every function takes rectangles in the
// target bitmap's pixels and draws only inside the target's clip; the caller holds
// a PixelAccess for the target.
#pragma once

#include "gdi/draw_target.h"
#include "gdi/pixels.h"

namespace ce::gdi {

// Fills `area` with a colour (a 32-bit bitmap gets 0 in its fourth byte, which a
// BI_RGB bitmap does not use).
void FillArea(const DrawTarget& target, const RECT& area, const Rgba& color);

// x / 255 rounded to the nearest integer, for 0 <= x <= 255 x 255 + 127.
inline constexpr unsigned Div255(unsigned x) { return (x + 127) / 255; }

}  // namespace ce::gdi
