#include "clvtool/layer_picture.h"

#include <algorithm>
#include <cmath>

#include "common/svg_raster.h"

namespace {

// The item's limits on a layer's picture wherever the layer lies: every image's
// pixels within kMaxSurfaceBytes, a hand's sides at most kMaxHandImageSide. Where a
// hand may lie is the loader's CheckImageSides, asked once the clock is known.
int LargestSide(int16_t kind) { return IsHandKind(kind) ? kMaxHandImageSide : kLargestPictureSide; }

// Empty when the item takes a width x height picture for a layer of this kind.
std::string SizeProblem(int16_t kind, double width, double height) {
  const int largest = LargestSide(kind);
  if (width > largest || height > largest)
    return "each side must be 1 to " + std::to_string(largest) +
           (IsHandKind(kind) ? ", as the item's rotated blit addresses a hand" : "");
  if (SurfaceBytes(static_cast<INT>(width), static_cast<INT>(height)) == 0)
    return "the item takes at most " + std::to_string(kMaxSurfaceBytes) + " bytes of pixels for a layer";
  return "";
}

std::string SizeText(double width, double height) {
  return std::to_string(static_cast<long long>(width)) + " x " + std::to_string(static_cast<long long>(height));
}

PngReadResult DrawSvgLayer(const ManifestLayer& layer, int scale) {
  PngReadResult result;
  SvgDocument document;
  if (!document.Open(layer.pngPath, &result.error)) return result;
  // A size given on one side only keeps the document's proportions.
  double width = layer.pictureWidth, height = layer.pictureHeight;
  if (width == 0 && height == 0) {
    width = std::round(document.Width());
    height = std::round(document.Height());
  } else if (width == 0) {
    width = std::round(height * document.Width() / document.Height());
  } else if (height == 0) {
    height = std::round(width * document.Height() / document.Width());
  }
  const double scaledWidth = std::max(1.0, width) * scale, scaledHeight = std::max(1.0, height) * scale;
  const std::string problem = SizeProblem(layer.kind, scaledWidth, scaledHeight);
  if (!problem.empty()) {
    result.error = "would be drawn at " + SizeText(scaledWidth, scaledHeight) + " pixels; " + problem;
    return result;
  }
  result.image = document.Render(static_cast<int>(scaledWidth), static_cast<int>(scaledHeight), layer.svgId,
                                 &result.error);
  result.ok = result.image.width > 0;
  return result;
}

}  // namespace

PngReadResult ReadLayerPicture(const ManifestLayer& layer, int scale) {
  if (layer.svg) return DrawSvgLayer(layer, scale);
  PngReadResult png = ReadPngFile(layer.pngPath, LargestSide(layer.kind), kMaxSurfaceBytes);
  if (png.ok && scale > 1) {
    const double width = static_cast<double>(png.image.width) * scale;
    const double height = static_cast<double>(png.image.height) * scale;
    const std::string problem = SizeProblem(layer.kind, width, height);
    if (!problem.empty()) {
      png.ok = false;
      png.error = "is " + SizeText(png.image.width, png.image.height) + " pixels, " + SizeText(width, height) +
                  " when enlarged " + std::to_string(scale) + " times; " + problem;
      return png;
    }
    png.image = Enlarged(png.image, scale);
  }
  return png;
}

RgbaImage Enlarged(const RgbaImage& picture, int scale) {
  RgbaImage out(picture.width * scale, picture.height * scale);
  auto premultiplied = [&](int x, int y, double* rgba) {
    x = std::clamp(x, 0, picture.width - 1);
    y = std::clamp(y, 0, picture.height - 1);
    const uint8_t* p = picture.At(x, y);
    const double a = p[3] / 255.0;
    for (int c = 0; c < 3; ++c) rgba[c] = p[c] * a;
    rgba[3] = p[3];
  };
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // The centre of output pixel (x, y) lies at ((x + 0.5) / scale, ...) on the picture.
      const double u = (x + 0.5) / scale - 0.5, v = (y + 0.5) / scale - 0.5;
      const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
      const double fu = u - u0, fv = v - v0;
      double sum[4] = {0, 0, 0, 0}, corner[4];
      const double weights[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
      const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (int k = 0; k < 4; ++k) {
        premultiplied(u0 + offsets[k][0], v0 + offsets[k][1], corner);
        for (int c = 0; c < 4; ++c) sum[c] += corner[c] * weights[k];
      }
      uint8_t* p = out.At(x, y);
      p[3] = static_cast<uint8_t>(std::lround(sum[3]));
      const double a = sum[3] / 255.0;
      for (int c = 0; c < 3; ++c)
        p[c] = a > 0 ? static_cast<uint8_t>(std::clamp(std::lround(sum[c] / a), 0L, 255L)) : 0;
    }
  return out;
}
