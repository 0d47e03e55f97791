// Draws a hand image turned about its pivot, bilinearly filtered, in fixed point.
#pragma once

#include "render/surface.h"

// The point (pivotX, pivotY) of src (in pixels along its columns and memory rows)
// lands on (x, y) of dest (column, picture row); the image turns clockwise on the
// picture by angle radians, 0 pointing its memory row 0 to 12 o'clock.
void DrawRotatedLayer(DibSurface dest, DibSurface src, double angle, FLOAT pivotX, FLOAT pivotY,
                      FLOAT x, FLOAT y);
