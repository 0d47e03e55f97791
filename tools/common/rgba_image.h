// A picture as authors draw it: straight (not premultiplied) 8-bit RGBA, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes: red, green, blue, alpha

  RgbaImage() = default;
  RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  bool operator==(const RgbaImage& other) const = default;
};

// Gives every fully transparent pixel the average colour of its nearest visible
// neighbours (alpha stays 0). The rotated blit averages colours without weighting
// them by alpha, so a transparent black rim would darken the edges of a light hand.
void BleedTransparentColour(RgbaImage* image);
