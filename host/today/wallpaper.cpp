#include "today/wallpaper.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

uint8_t Mix(double a, double b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

struct LightDisc {
  double x, y, radius;  // in fractions of the width and height
  double strength;
};

}  // namespace

RgbaImage DrawDefaultWallpaper(int width, int height) {
  RgbaImage image(width, height);
  // Top to bottom: deep blue, violet, a warm glow near the bottom.
  const double top[3] = {18, 32, 74};
  const double middle[3] = {64, 48, 112};
  const double bottom[3] = {214, 120, 98};
  const LightDisc discs[] = {
      {0.78, 0.18, 0.22, 0.10}, {0.20, 0.42, 0.30, 0.07}, {0.62, 0.70, 0.26, 0.09}, {0.10, 0.86, 0.18, 0.08}};
  for (int y = 0; y < height; ++y) {
    double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0;
    double base[3];
    for (int c = 0; c < 3; ++c)
      base[c] = t < 0.6 ? top[c] + (middle[c] - top[c]) * (t / 0.6) : middle[c] + (bottom[c] - middle[c]) * ((t - 0.6) / 0.4);
    for (int x = 0; x < width; ++x) {
      double light = 0;
      for (const LightDisc& disc : discs) {
        double dx = (x - disc.x * width) / (disc.radius * std::max(width, height));
        double dy = (y - disc.y * height) / (disc.radius * std::max(width, height));
        double d2 = dx * dx + dy * dy;
        light += disc.strength * std::exp(-d2 * 2.5);
      }
      uint8_t* pixel = image.At(x, y);
      for (int c = 0; c < 3; ++c) pixel[c] = Mix(base[c], 255, std::min(light, 1.0));
      pixel[3] = 255;
    }
  }
  return image;
}

RgbaImage CoverScreen(const RgbaImage& picture, int width, int height) {
  RgbaImage out(width, height);
  if (picture.width <= 0 || picture.height <= 0) return out;
  double scale = std::max(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
  double offsetX = (picture.width * scale - width) / 2;
  double offsetY = (picture.height * scale - height) / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sx = (x + 0.5 + offsetX) / scale - 0.5;
      double sy = (y + 0.5 + offsetY) / scale - 0.5;
      int x0 = std::clamp(static_cast<int>(std::floor(sx)), 0, picture.width - 1);
      int y0 = std::clamp(static_cast<int>(std::floor(sy)), 0, picture.height - 1);
      int x1 = std::min(x0 + 1, picture.width - 1);
      int y1 = std::min(y0 + 1, picture.height - 1);
      double fx = std::clamp(sx - std::floor(sx), 0.0, 1.0);
      double fy = std::clamp(sy - std::floor(sy), 0.0, 1.0);
      uint8_t* dest = out.At(x, y);
      for (int c = 0; c < 4; ++c) {
        double top = picture.At(x0, y0)[c] * (1 - fx) + picture.At(x1, y0)[c] * fx;
        double bottom = picture.At(x0, y1)[c] * (1 - fx) + picture.At(x1, y1)[c] * fx;
        dest[c] = static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
      }
      dest[3] = 255;  // the screen has no transparency
    }
  }
  return out;
}

HBITMAP CreateScreenBitmap(const RgbaImage& picture) {
  // A 4x4 Bayer matrix, thresholds in sixteenths of one step of the reduced channel.
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<uint16_t> bits(static_cast<size_t>(picture.width) * picture.height);
  auto reduce = [](int value, int levels, int threshold) {
    double scaled = value * (levels - 1) / 255.0;
    int low = static_cast<int>(scaled);
    double fraction = scaled - low;
    return std::min(levels - 1, low + (fraction * 16 > threshold + 0.5 ? 1 : 0));
  };
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* pixel = picture.At(x, y);
      int threshold = kBayer[y & 3][x & 3];
      int red = reduce(pixel[0], 32, threshold);
      int green = reduce(pixel[1], 64, threshold);
      int blue = reduce(pixel[2], 32, threshold);
      bits[static_cast<size_t>(y) * picture.width + x] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
    }
  }
  // Device bitmaps hold their rows top to bottom.
  return CreateBitmap(picture.width, picture.height, 1, 16, bits.data());
}

void Rgb565ToRgb888(uint16_t pixel, uint8_t* red, uint8_t* green, uint8_t* blue) {
  int r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
  *red = static_cast<uint8_t>((r << 3) | (r >> 2));
  *green = static_cast<uint8_t>((g << 2) | (g >> 4));
  *blue = static_cast<uint8_t>((b << 3) | (b >> 2));
}
