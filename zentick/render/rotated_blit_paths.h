// The inside of the rotated blit, for its two paths and their tests.
//
// The general path tests the bounds of every destination pixel's sample. The
// column-runs path works out, per row and exactly in integers, the run of columns
// whose samples pass the bounds test, and treats only those; it gives the same
// bytes. It is the default; SetRotatedBlitPath switches it off.
#pragma once

#include <cstdint>

#include "render/surface.h"

namespace render {

// Where the blit starts and how it steps, in millionths of a source pixel:
// (u0, v0) is the sample of destination pixel (0, 0), the top-left one; each
// column adds (du, dv) and each row adds (-dv, du).
struct RotatedBlitSteps {
  int32_t u0;
  int32_t v0;
  int32_t du;
  int32_t dv;
};

// The set-up in double precision; destWidth must be at least 1.
RotatedBlitSteps SetUpRotatedBlit(INT destWidth, double angle, FLOAT pivotX, FLOAT pivotY, FLOAT x, FLOAT y);

// The bounds test: a sample is used when -1,000,000 <= u < uLimit and
// -1,000,000 <= v < vLimit, the limits being the source's width and height in
// millionths of a pixel.
struct SampleBounds {
  int64_t uLimit;
  int64_t vLimit;
};
SampleBounds BoundsOf(const DibSurface& src);

// The columns first ... last (empty when first > last) of a row of `width`
// columns whose samples, starting at (u, v) and stepping (du, dv), pass the bounds
// test. False when the row's positions would wrap around 32 bits, where only a
// pixel-by-pixel test gives the device's answer.
struct ColumnRun {
  int32_t first;
  int32_t last;
};
bool ColumnsInside(int32_t u, int32_t v, int32_t du, int32_t dv, int32_t width, const SampleBounds& bounds,
                   ColumnRun* run);

enum class RotatedBlitPath {
  EveryPixel,  // the general path: every pixel's sample is bounds-tested
  ColumnRuns,  // only the run of columns that pass is visited
};
void SetRotatedBlitPath(RotatedBlitPath path);
RotatedBlitPath CurrentRotatedBlitPath();

// Both paths draw src into dest (width and height at least 1, pixels present).
void DrawRotatedEveryPixel(DibSurface dest, DibSurface src, const RotatedBlitSteps& steps);
void DrawRotatedColumnRuns(DibSurface dest, DibSurface src, const RotatedBlitSteps& steps);

}  // namespace render
