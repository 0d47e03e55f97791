// Larger copies of a sample clock, so that renders can be measured at the sizes of
// the device's screens.
#pragma once

#include <string>

#include "common/clock_writer.h"

// The clock now loaded in the item (g_item), scaled uniformly to fit a side x side
// clock and centred in it. Every layer image is resampled with a cubic filter in
// premultiplied colour; hand pivots and positions scale exactly, image layers keep
// whole-pixel corners. False with *error when pixman cannot do the resampling.
bool ScaleLoadedClock(int side, ClockSpec* clock, std::string* error);
