#include <cstddef>
#include <vector>

#include "common/rgba_image.h"

namespace {

enum : uint8_t { kUnknown = 0, kQueued = 1, kSettled = 2 };

}  // namespace

void BleedTransparentColour(RgbaImage* image) {
  const int w = image->width;
  const int h = image->height;
  if (w <= 0 || h <= 0) return;
  std::vector<uint8_t> state(static_cast<size_t>(w) * h, kUnknown);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (image->At(x, y)[3] != 0) state[static_cast<size_t>(y) * w + x] = kSettled;

  auto queueNeighbours = [&](int x, int y, std::vector<int>* ring) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        uint8_t& s = state[static_cast<size_t>(ny) * w + nx];
        if (s != kUnknown) continue;
        s = kQueued;
        ring->push_back(ny * w + nx);
      }
    }
  };

  std::vector<int> ring;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (state[static_cast<size_t>(y) * w + x] == kSettled) queueNeighbours(x, y, &ring);

  // Ring by ring outward; a ring takes its colours only from pixels settled before
  // it, so the result does not depend on the scan order.
  std::vector<int> next;
  while (!ring.empty()) {
    for (int index : ring) {
      int x = index % w, y = index / w;
      int sum[3] = {0, 0, 0};
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          if (state[static_cast<size_t>(ny) * w + nx] != kSettled) continue;
          const uint8_t* p = image->At(nx, ny);
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
          ++count;
        }
      }
      uint8_t* p = image->At(x, y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(count ? (sum[c] + count / 2) / count : 0);
    }
    next.clear();
    for (int index : ring) state[static_cast<size_t>(index)] = kSettled;
    for (int index : ring) queueNeighbours(index % w, index / w, &next);
    ring.swap(next);
  }
}
