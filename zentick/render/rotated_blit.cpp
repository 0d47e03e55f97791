// The rotated blit: every destination pixel is mapped back to a position in the
// hand image, sampled bilinearly in fixed point and laid over the destination by
// the source-over rule. Floating point serves only for the set-up.
#include "render/rotated_blit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "render/fixed_point.h"
#include "render/pixel_paths.h"
#include "render/rotated_blit_paths.h"

namespace render {
namespace {

std::atomic<RotatedBlitPath> currentPath{RotatedBlitPath::ColumnRuns};

// (P00 w00 + P01 w01 + P10 w10 + P11 w11 + 5,000) / 10,000 for one channel.
INT Interpolate(INT p00, INT p01, INT p10, INT p11, INT w00, INT w01, INT w10, INT w11) {
  return (p00 * w00 + p01 * w01 + p10 * w10 + p11 * w11 + kWeightHalf) / kWeightOne;
}

// The four neighbours of a sample: (ix, iy), (ix, iy + 1), (ix + 1, iy), (ix + 1, iy + 1).
struct Neighbours {
  BgraPixel p00, p01, p10, p11;
};

Neighbours FetchNeighbours(const DibSurface& src, int32_t ix, int32_t iy) {
  // With the pixel shortcuts, neighbours that all lie in the image are read from
  // its two rows directly: the same values SamplePixel gives, without its tests.
  if (PixelShortcutsEnabled() && ix >= 0 && iy >= 0 && ix + 1 < src.width && iy + 1 < src.height &&
      src.pixels != NULL) {
    const BYTE* row0 = src.pixels + (static_cast<ptrdiff_t>(iy) * src.width + ix) * 4;
    const BYTE* row1 = row0 + static_cast<ptrdiff_t>(src.width) * 4;
    return {{row0[0], row0[1], row0[2], row0[3]},
            {row1[0], row1[1], row1[2], row1[3]},
            {row0[4], row0[5], row0[6], row0[7]},
            {row1[4], row1[5], row1[6], row1[7]}};
  }
  return {SamplePixel(src, ix, iy), SamplePixel(src, ix, iy + 1), SamplePixel(src, ix + 1, iy),
          SamplePixel(src, ix + 1, iy + 1)};
}

// One sample that passed the bounds test, laid over the destination pixel.
void BlendSample(const DibSurface& src, int32_t u, int32_t v, BYTE* dest) {
  const int32_t ix = CentreIndexAtOrBefore(u);
  const int32_t iy = CentreIndexAtOrBefore(v);
  const Neighbours n = FetchNeighbours(src, ix, iy);
  // Four transparent neighbours interpolate to alpha (0 + 5,000) / 10,000 = 0,
  // whatever the weights: the pixel is left as it is.
  if ((n.p00.alpha | n.p01.alpha | n.p10.alpha | n.p11.alpha) == 0 && PixelShortcutsEnabled()) return;
  const int32_t fx = OffsetFromCentreInWeightUnits(u, ix);
  const int32_t fy = OffsetFromCentreInWeightUnits(v, iy);
  const INT w00 = MultiplyWeights(kWeightOne - fx, kWeightOne - fy);
  const INT w01 = MultiplyWeights(kWeightOne - fx, fy);
  const INT w10 = MultiplyWeights(fx, kWeightOne - fy);
  const INT w11 = MultiplyWeights(fx, fy);
  // Colours are averaged as stored, not weighted by their alpha.
  const INT alpha = Interpolate(n.p00.alpha, n.p01.alpha, n.p10.alpha, n.p11.alpha, w00, w01, w10, w11);
  if (alpha == 0) return;
  BgraPixel mixed;
  mixed.blue = static_cast<BYTE>(Interpolate(n.p00.blue, n.p01.blue, n.p10.blue, n.p11.blue, w00, w01, w10, w11));
  mixed.green =
      static_cast<BYTE>(Interpolate(n.p00.green, n.p01.green, n.p10.green, n.p11.green, w00, w01, w10, w11));
  mixed.red = static_cast<BYTE>(Interpolate(n.p00.red, n.p01.red, n.p10.red, n.p11.red, w00, w01, w10, w11));
  mixed.alpha = static_cast<BYTE>(alpha);
  BlendSourceOver(mixed, dest);
}

bool Inside(int32_t u, int32_t v, const SampleBounds& bounds) {
  return u >= -kMicropixelsPerPixel && u < bounds.uLimit && v >= -kMicropixelsPerPixel && v < bounds.vLimit;
}

// Picture row y of the destination: memory row height - 1 - y.
BYTE* DestRow(const DibSurface& dest, INT y) {
  return dest.pixels + static_cast<ptrdiff_t>(dest.height - 1 - y) * dest.width * 4;
}

void DrawRowEveryPixel(const DibSurface& src, const SampleBounds& bounds, BYTE* row, int32_t width, int32_t u,
                       int32_t v, int32_t du, int32_t dv) {
  for (int32_t x = 0; x < width; ++x) {
    if (Inside(u, v, bounds)) BlendSample(src, u, v, row + static_cast<ptrdiff_t>(x) * 4);
    u = WrappingAdd(u, du);
    v = WrappingAdd(v, dv);
  }
}

// floor(a / b) and ceil(a / b) for b != 0.
int64_t FloorDivide64(int64_t a, int64_t b) {
  int64_t quotient = a / b;
  if ((a % b) != 0 && ((a < 0) != (b < 0))) --quotient;
  return quotient;
}
int64_t CeilDivide64(int64_t a, int64_t b) { return -FloorDivide64(-a, b); }

// The columns x (any integer) with low <= start + x * step < high, as [*first, *last].
void SolveRange(int64_t start, int64_t step, int64_t low, int64_t high, int64_t* first, int64_t* last) {
  if (step == 0) {
    if (start >= low && start < high) return;  // every column: the range stays open
    *first = 1;
    *last = 0;
    return;
  }
  if (step > 0) {
    *first = std::max(*first, CeilDivide64(low - start, step));
    *last = std::min(*last, CeilDivide64(high - start, step) - 1);
  } else {
    *first = std::max(*first, FloorDivide64(high - start, step) + 1);
    *last = std::min(*last, FloorDivide64(low - start, step));
  }
}

}  // namespace

void SetRotatedBlitPath(RotatedBlitPath path) { currentPath.store(path, std::memory_order_relaxed); }
RotatedBlitPath CurrentRotatedBlitPath() { return currentPath.load(std::memory_order_relaxed); }

RotatedBlitSteps SetUpRotatedBlit(INT destWidth, double angle, FLOAT pivotX, FLOAT pivotY, FLOAT x, FLOAT y) {
  // Each operation is its own rounded double operation, in this order and grouping
  // (the build forbids fused multiply-adds).
  const double px = pivotX;
  const double py = pivotY;
  const double dx = x;
  const double dy = y;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double t = (-dy) * s;
  RotatedBlitSteps steps;
  steps.u0 = MicropixelsFromPixels((t - dx * c) + px);
  steps.v0 = MicropixelsFromPixels(py - ((-dx) * s + dy * c));
  // (u1, v1) is the sample one column past the right end of the top row.
  const double w = static_cast<double>(destWidth) - dx;
  const int32_t u1 = MicropixelsFromPixels((w * c + px) + t);
  const int32_t v1 = MicropixelsFromPixels(py - (w * s + dy * c));
  steps.du = WrappingSub(u1, steps.u0) / destWidth;
  steps.dv = WrappingSub(v1, steps.v0) / destWidth;
  return steps;
}

SampleBounds BoundsOf(const DibSurface& src) {
  return SampleBounds{static_cast<int64_t>(src.width) * kMicropixelsPerPixel,
                      static_cast<int64_t>(src.height) * kMicropixelsPerPixel};
}

bool ColumnsInside(int32_t u, int32_t v, int32_t du, int32_t dv, int32_t width, const SampleBounds& bounds,
                   ColumnRun* run) {
  const int64_t lastColumn = static_cast<int64_t>(width) - 1;
  const int64_t uEnd = u + lastColumn * du;
  const int64_t vEnd = v + lastColumn * dv;
  if (uEnd < INT32_MIN || uEnd > INT32_MAX || vEnd < INT32_MIN || vEnd > INT32_MAX) return false;
  int64_t first = 0;
  int64_t last = lastColumn;
  SolveRange(u, du, -kMicropixelsPerPixel, bounds.uLimit, &first, &last);
  SolveRange(v, dv, -kMicropixelsPerPixel, bounds.vLimit, &first, &last);
  if (first > last) {
    run->first = 1;
    run->last = 0;
  } else {
    run->first = static_cast<int32_t>(first);
    run->last = static_cast<int32_t>(last);
  }
  return true;
}

void DrawRotatedEveryPixel(DibSurface dest, DibSurface src, const RotatedBlitSteps& steps) {
  const SampleBounds bounds = BoundsOf(src);
  int32_t rowU = steps.u0;
  int32_t rowV = steps.v0;
  for (INT y = 0; y < dest.height; ++y) {
    DrawRowEveryPixel(src, bounds, DestRow(dest, y), dest.width, rowU, rowV, steps.du, steps.dv);
    rowU = WrappingSub(rowU, steps.dv);
    rowV = WrappingAdd(rowV, steps.du);
  }
}

void DrawRotatedColumnRuns(DibSurface dest, DibSurface src, const RotatedBlitSteps& steps) {
  const SampleBounds bounds = BoundsOf(src);
  int32_t rowU = steps.u0;
  int32_t rowV = steps.v0;
  for (INT y = 0; y < dest.height; ++y) {
    BYTE* row = DestRow(dest, y);
    ColumnRun run;
    if (!ColumnsInside(rowU, rowV, steps.du, steps.dv, dest.width, bounds, &run)) {
      DrawRowEveryPixel(src, bounds, row, dest.width, rowU, rowV, steps.du, steps.dv);
    } else if (run.first <= run.last) {
      // No wrap-around in this row, so the start of the run is a plain sum.
      int32_t u = static_cast<int32_t>(rowU + static_cast<int64_t>(run.first) * steps.du);
      int32_t v = static_cast<int32_t>(rowV + static_cast<int64_t>(run.first) * steps.dv);
      for (int32_t x = run.first; x <= run.last; ++x) {
        BlendSample(src, u, v, row + static_cast<ptrdiff_t>(x) * 4);
        u = WrappingAdd(u, steps.du);
        v = WrappingAdd(v, steps.dv);
      }
    }
    rowU = WrappingSub(rowU, steps.dv);
    rowV = WrappingAdd(rowV, steps.du);
  }
}

}  // namespace render

void DrawRotatedLayer(DibSurface dest, DibSurface src, double angle, FLOAT pivotX, FLOAT pivotY, FLOAT x, FLOAT y) {
  // A destination without columns has no step per column; one without rows or
  // pixels has nothing to draw into.
  if (dest.width <= 0 || dest.height <= 0 || dest.pixels == NULL) return;
  const render::RotatedBlitSteps steps = render::SetUpRotatedBlit(dest.width, angle, pivotX, pivotY, x, y);
  if (render::CurrentRotatedBlitPath() == render::RotatedBlitPath::ColumnRuns)
    render::DrawRotatedColumnRuns(dest, src, steps);
  else
    render::DrawRotatedEveryPixel(dest, src, steps);
}
