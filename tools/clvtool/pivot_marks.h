// Marks on a rendered clock for authors: where each hand turns and where the
// clock's centre lies, so that a hand whose pivot is off the centre shows at once.
#pragma once

#include <vector>

#include "common/rgba_image.h"

struct PivotMarks {
  int clockWidth = 0, clockHeight = 0;
  struct Point {
    double x, y;  // on the clock, in pixels from its top-left corner
  };
  std::vector<Point> handPivots;
};

// The marks of the clock the item has loaded (its hands' places, its size).
PivotMarks MarksOfLoadedClock();

// Draws the marks over a picture of the clock whose top-left corner lies at
// (left, top) and whose pixels are drawn scale x scale: a magenta cross on each
// hand's pivot, a cyan ring about the clock's centre.
void DrawPivotMarks(RgbaImage* picture, const PivotMarks& marks, int left, int top, int scale);

inline constexpr uint8_t kPivotMarkColour[3] = {255, 0, 255};
inline constexpr uint8_t kCentreMarkColour[3] = {0, 200, 255};
