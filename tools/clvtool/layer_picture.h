// The picture of one manifest layer: a PNG read as it is, or an SVG drawn at the
// size the manifest asks for, both at the build's scale.
#pragma once

#include "clockfile/clock_format.h"
#include "clvtool/manifest.h"
#include "common/png_io.h"

// The longest side any layer picture can have within the item's bound on a layer's
// pixel memory: one row of kMaxSurfaceBytes.
inline constexpr int kLargestPictureSide = static_cast<int>(kMaxSurfaceBytes / 4);

// ok false with error in words ("cannot be read: ...") when the picture cannot be had.
PngReadResult ReadLayerPicture(const ManifestLayer& layer, int scale);

// Each side times scale, filtered as the rotated blit samples: picture point p
// lands on scale * p, so pivots scale exactly. Colour is weighted by alpha.
RgbaImage Enlarged(const RgbaImage& picture, int scale);
