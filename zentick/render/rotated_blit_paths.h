// The inside of the rotated blit, for its two paths and their tests.
//
// The general path tests the bounds of every destination pixel's sample. The
// column-runs path works out, per row and exactly in integers, the run of columns
// whose samples pass the bounds test, and treats only those; it gives the same
// bytes. It is the default; SetRotatedBlitPath switches it off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
// Trimmed to a hand's non-transparent box, the lower limits rise above -1,000,000.
struct SampleBounds {
  int64_t uLimit;
  int64_t vLimit;
  int64_t uLow = -1000000;
  int64_t vLow = -1000000;
};
SampleBounds BoundsOf(const DibSurface& src);

// The columns and memory rows of an image that hold pixels with alpha: left ...
// right, bottom ... top; empty (left > right) when every pixel is transparent.
struct OpaqueBox {
  INT left = 1, right = 0, bottom = 1, top = 0;
  bool empty() const { return left > right || bottom > top; }
};
OpaqueBox OpaqueBoxOf(const DibSurface& image);

// The bounds cut to the positions whose four neighbours can have alpha: a sample
// at u below (left - 0.5) x 1,000,000 has every neighbour left of the box, one at
// or beyond (right + 1.5) x 1,000,000 every neighbour right of it, and likewise
// along v. Such samples leave the pixel alone, so the cut changes no byte. An
// empty box gives bounds that nothing passes.
SampleBounds TrimmedBounds(const DibSurface& src, const OpaqueBox& box);

// The image's rows with alpha split into at most kMaxOpaqueBands bands of
// consecutive memory rows, each with the columns that hold alpha in any of its
// rows: every pixel with alpha lies in some band's box. A thin hand with a wider
// ring or counterweight gets a narrow box for its shaft and a wide one for the
// ring alone, where its whole box would be wide everywhere. The split is the one
// of least area (rows x (columns + 2)), with fewer bands where more would not
// make it smaller; one band, the opaque box, when its rows with alpha span more
// than kMaxBandedRows (the search takes rows squared); none when it is transparent.
inline constexpr int kMaxOpaqueBands = 3;
inline constexpr INT kMaxBandedRows = 1024;
struct OpaqueBands {
  int count = 0;
  OpaqueBox band[kMaxOpaqueBands];
};
OpaqueBands OpaqueBandsOf(const DibSurface& image);

// A hand image with a transparent border of kHandPadding pixels on every side, so
// that the four neighbours of any sample that passes the bounds test are read
// from its rows without tests: such samples have -2 <= ix and ix + 1 <= width, and
// likewise along the rows.
inline constexpr INT kHandPadding = 2;
struct PaddedHand {
  std::vector<BYTE> pixels;
  INT stride = 0;  // pixels per padded row
  INT width = 0;   // the image's own size
  INT height = 0;
  // Per padded pixel (and 3 bytes more, for 32-bit reads of the last), 1 where it
  // or its neighbours to the right, below and below right have alpha: whether a
  // sample whose neighbours start there can be seen.
  std::vector<BYTE> reach;
  // The 8 bytes of neighbours (ix, iy) and (ix + 1, iy).
  const BYTE* Row(int32_t ix, int32_t iy) const {
    return pixels.data() + (static_cast<ptrdiff_t>(iy + kHandPadding) * stride + (ix + kHandPadding)) * 4;
  }
};
void MakePaddedHand(const DibSurface& src, PaddedHand* hand);

// The picture rows first ... last outside which no sample of a blit of `width` x
// `height` passes the bounds: the rows that the bounds' corners map back to, one
// row wider on each side. False (and the whole height) when some position of the
// blit wraps around 32 bits or the steps are 0, where only row by row tells.
bool RowsThatCanPass(const RotatedBlitSteps& steps, const SampleBounds& bounds, INT width, INT height,
                     INT* first, INT* last);

// Where one row of a blit stands: picture row y's first sample, (u0, v0) moved y
// rows, in the 32-bit arithmetic of the row-by-row steps.
void RowStart(const RotatedBlitSteps& steps, INT y, int32_t* u, int32_t* v);

// Blends the samples of columns first ... last of one destination row, the sample
// of column `first` at (u, v). `checked`: each sample is bounds-tested; otherwise
// they all passed. `padded` (or null) supplies the neighbours; `mask` the shortcuts.
void BlendRotatedColumns(uint32_t mask, const DibSurface& src, const PaddedHand* padded, const SampleBounds& bounds,
                         bool checked, BYTE* row, int32_t first, int32_t last, int32_t u, int32_t v, int32_t du,
                         int32_t dv);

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
// The same with the reciprocals of the steps worked out once for a whole blit.
struct StepInverses {
  double du;  // 1 / du, or 0 when du is 0
  double dv;
};
StepInverses InversesOf(int32_t du, int32_t dv);
bool ColumnsInside(int32_t u, int32_t v, int32_t du, int32_t dv, const StepInverses& inverses, int32_t width,
                   const SampleBounds& bounds, ColumnRun* run);

enum class RotatedBlitPath {
  EveryPixel,  // the general path: every pixel's sample is bounds-tested
  ColumnRuns,  // only the run of columns that pass is visited
};
void SetRotatedBlitPath(RotatedBlitPath path);
RotatedBlitPath CurrentRotatedBlitPath();

// Both paths draw src into dest (width and height at least 1, pixels present).
// The column runs read neighbours from `padded` (src's padded copy) when given.
void DrawRotatedEveryPixel(DibSurface dest, DibSurface src, const RotatedBlitSteps& steps);
void DrawRotatedColumnRuns(DibSurface dest, DibSurface src, const RotatedBlitSteps& steps,
                           const PaddedHand* padded = NULL);

}  // namespace render
