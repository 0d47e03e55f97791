// Mistakes that a clock file may hold and still load: a hand drawn the wrong way up,
// a pivot off its picture, a hand too long for any time of day. build warns of
// them from the manifest's pictures, check from the loaded clock; both name the
// layer, one line per mistake.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/rgba_image.h"

struct HandPlacement {
  int16_t kind = 0;
  double x = 0, y = 0;            // the pivot's place in the clock
  double pivotX = 0, pivotY = 0;  // the pivot in the picture as drawn, from its top-left corner
};

// Pixels at least this opaque make up the hand's shape for the warnings.
inline constexpr int kOpaqueAlpha = 128;

// The warnings for one hand (picture as drawn, top row first) in a clock of the
// given size, without the layer's name; empty for a hand drawn as the item expects.
std::vector<std::string> HandWarnings(const RgbaImage& picture, const HandPlacement& hand, int clockWidth,
                                      int clockHeight);

// Where the hand points as drawn, as a clock angle in degrees (0 is 12 o'clock,
// clockwise), from the pivot toward the mean of its opaque pixels; false when the
// shape is balanced about the pivot (a disc) or has no opaque pixel.
bool DrawnDirection(const RgbaImage& picture, double pivotX, double pivotY, double* degrees);
