// Writes clock files: header, layer table and one zlib-compressed image record per
// layer, in the byte layout the item reads (clockfile/clock_format.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/rgba_image.h"

struct ClockLayerSpec {
  int16_t kind = -1;
  float x = 0, y = 0, pivotX = 0, pivotY = 0;
  uint32_t flags = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> storedBgra;  // width * height * 4 bytes, rows in the order the file stores them
};

struct ClockSpec {
  int16_t width = 0;
  int16_t height = 0;
  std::vector<ClockLayerSpec> layers;
};

// Hands store their top row first (the rotated blit counts rows from the first
// stored row); image layers, and kinds the item never draws, their bottom row
// first (the placed blit puts the first stored row at the bottom).
bool KindStoresTopRowFirst(int16_t kind);

// The picture as drawn, turned into the file's straight BGRA in the row order of kind.
std::vector<uint8_t> StoredRowsFromPicture(const RgbaImage& picture, int16_t kind);
// The reverse: stored BGRA rows of a layer of kind back into the picture as drawn.
RgbaImage PictureFromStoredRows(const uint8_t* bgra, int width, int height, int16_t kind);

// The whole file; compression is zlib's best level, the spare field 0, so the same
// clock always gives the same bytes. Empty with *error set when zlib fails or a
// layer's pixels do not match its size.
std::vector<uint8_t> EncodeClockFile(const ClockSpec& clock, std::string* error);

// One image record (32-byte header and zlib stream) for tests and tools.
std::vector<uint8_t> EncodeImageRecord(const ClockLayerSpec& layer, std::string* error);

// Little-endian field writers.
void AppendU16(std::vector<uint8_t>* out, uint16_t value);
void AppendU32(std::vector<uint8_t>* out, uint32_t value);
void AppendF32(std::vector<uint8_t>* out, float value);
