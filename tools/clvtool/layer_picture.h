// The picture of one manifest layer: a PNG read as it is, or an SVG drawn at the
// size the manifest asks for, both at the build's scale.
#pragma once

#include "clvtool/manifest.h"
#include "common/png_io.h"

// ok false with error in words ("cannot be read: ...") when the picture cannot be had.
PngReadResult ReadLayerPicture(const ManifestLayer& layer, int scale);

// Each side times scale, filtered as the rotated blit samples: picture point p
// lands on scale * p, so pivots scale exactly. Colour is weighted by alpha.
RgbaImage Enlarged(const RgbaImage& picture, int scale);
