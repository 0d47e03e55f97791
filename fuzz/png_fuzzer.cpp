// The PNG reader on any bytes: a picture of the promised size within the side
// limit, or an error in words; a picture it reads, encoded again, reads back the
// same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/png_io.h"

namespace {
constexpr int kMaxSide = 512;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  PngReadResult read = ReadPngMemory(bytes, kMaxSide);
  if (!read.ok) {
    if (read.error.empty()) abort();
    return 0;
  }
  const RgbaImage& image = read.image;
  if (image.width < 1 || image.height < 1 || image.width > kMaxSide || image.height > kMaxSide) abort();
  if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) abort();
  const std::vector<uint8_t> encoded = EncodePng(image);
  if (encoded.empty()) abort();
  PngReadResult again = ReadPngMemory(encoded, kMaxSide);
  if (!again.ok || again.image.width != image.width || again.image.height != image.height ||
      again.image.rgba != image.rgba)
    abort();
  return 0;
}
