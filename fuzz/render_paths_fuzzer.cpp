// The render's fast paths against its general ones, on pictures, angles and
// positions from the input: the rotated blit (column runs and pixel shortcuts, or
// every pixel with the general arithmetic), the placed blit and premultiplication
// must give the same bytes either way, whatever the pixels and the floats.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/pixel_paths.h"
#include "render/rotated_blit.h"
#include "render/rotated_blit_paths.h"
#include "render/surface.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t Word() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return value;
  }
  // Half the time a float of the blit's working range, else any 32 bits at all.
  float Coordinate() {
    uint8_t mode = Byte();
    uint32_t bits = Word();
    if (mode & 1) {
      float any;
      std::memcpy(&any, &bits, sizeof any);
      return any;
    }
    return static_cast<float>(static_cast<int32_t>(bits % 40000) - 20000) / 256.0f;
  }
  // The rest, repeated, as pixel bytes.
  void Fill(std::vector<uint8_t>* bytes) {
    const size_t start = at_;
    for (size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = size_ > start ? data_[start + i % (size_ - start)] : 0;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Picture {
  Picture(int width, int height) : bytes(static_cast<size_t>(width) * height * 4) {
    surface = DibSurface{nullptr, nullptr, width, height, nullptr};
  }
  DibSurface Surface() {
    surface.pixels = bytes.data();
    return surface;
  }
  std::vector<uint8_t> bytes;
  DibSurface surface;
};

void UsePaths(bool fast) {
  render::SetPixelShortcuts(fast);
  render::SetRotatedBlitPath(fast ? render::RotatedBlitPath::ColumnRuns : render::RotatedBlitPath::EveryPixel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  const uint8_t operation = input.Byte() % 3;
  const int destWidth = input.Byte() % 48 + 1, destHeight = input.Byte() % 48 + 1;
  const int srcWidth = input.Byte() % 48 + 1, srcHeight = input.Byte() % 48 + 1;
  const uint32_t angleBits = input.Word();
  double angle;
  if (angleBits & 0x80000000u) {
    float any;
    std::memcpy(&any, &angleBits, sizeof any);
    angle = any;
  } else {
    angle = angleBits * (6.283185307179586 / 2147483648.0);
  }
  const float pivotX = input.Coordinate(), pivotY = input.Coordinate();
  const float x = input.Coordinate(), y = input.Coordinate();
  const int placedX = static_cast<int8_t>(input.Byte()), placedY = static_cast<int8_t>(input.Byte());

  Picture src(srcWidth, srcHeight);
  input.Fill(&src.bytes);
  // The destination starts as a buffer does: cleared, or holding what lower layers drew.
  Picture dest(destWidth, destHeight);
  if (operation != 0 || (angleBits & 1)) {
    input.Fill(&dest.bytes);
    std::reverse(dest.bytes.begin(), dest.bytes.end());
  }
  std::vector<uint8_t> results[2];
  for (int fast = 0; fast < 2; ++fast) {
    Picture target = dest;
    UsePaths(fast == 1);
    switch (operation) {
      case 0:
        DrawRotatedLayer(target.Surface(), src.Surface(), angle, pivotX, pivotY, x, y);
        break;
      case 1:
        DrawPlacedLayer(target.Surface(), src.Surface(), placedX, placedY);
        break;
      default: {
        DibSurface surface = target.Surface();
        PremultiplyAlpha(&surface);
        break;
      }
    }
    results[fast] = target.bytes;
  }
  UsePaths(true);
  if (results[0] != results[1]) abort();
  return 0;
}
