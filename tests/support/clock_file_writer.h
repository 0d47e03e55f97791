// Builds clock files for tests: valid ones from a short description, and broken
// ones by overriding any field with a value of the test's choosing. Every field
// defaults to what a valid file holds; sizes and counts follow the content unless
// overridden. Bytes are written little-endian with no padding, as the item reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

// One layer: its table entry and its image record.
struct LayerContent {
  // Table entry.
  int16_t kind = -1;  // Image
  float x = 0;
  float y = 0;
  float pivotX = 0;
  float pivotY = 0;

  // Image record. pixels is width * height * 4 bytes (blue, green, red, alpha), first
  // stored row first; left empty, a pattern that differs per pixel is used.
  int32_t width = 1;
  int32_t height = 1;
  Bytes pixels;
  uint32_t flags = 0;
  uint32_t spare = 0;

  // Overrides for broken records.
  std::array<uint8_t, 4> magic = {'C', 'E', 'T', 'F'};
  int32_t format = -3;
  std::optional<uint32_t> uncompressedSize;  // default: width * height * 4
  std::optional<uint32_t> compressedSize;    // default: the size of the data
  std::optional<Bytes> data;                 // default: zlib stream of pixels
};

struct ClockContent {
  std::array<uint8_t, 4> magic = {'V', 'C', 'L', 'K'};
  uint8_t format = 0xFE;
  std::optional<uint8_t> layerCount;  // default: layers.size()
  int16_t width = 4;
  int16_t height = 3;
  std::vector<LayerContent> layers;
  Bytes trailing;  // after the last record
};

// A built file and where its parts begin, for cutting it at a chosen place.
struct ClockFile {
  Bytes bytes;
  size_t tableOffset = 0;
  std::vector<size_t> recordOffsets;  // start of each layer's image record
  size_t end = 0;                     // end of the last record (trailing bytes follow)
};

ClockFile BuildClockFile(const ClockContent& clock);
// One image record alone: 32-byte header and data.
Bytes BuildImageRecord(const LayerContent& layer);

// The pixels a record of this layer decodes to: its own, or the default pattern.
Bytes LayerPixels(const LayerContent& layer);
// A pattern of width * height pixels in which every byte differs from its neighbours,
// so that a shifted, flipped or cut copy is seen.
Bytes PatternPixels(int32_t width, int32_t height, uint8_t seed = 1);
// zlib stream (RFC 1950) of the bytes.
Bytes Compress(const Bytes& raw);

// Little-endian field writers, for hand-made records.
void PutU16(Bytes& out, uint16_t value);
void PutU32(Bytes& out, uint32_t value);
void PutF32(Bytes& out, float value);

}  // namespace fixture
