#include "support/clock_file_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace fixture {

void PutU16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutF32(Bytes& out, float value) {
  uint32_t bits;
  static_assert(sizeof(bits) == sizeof(value));
  memcpy(&bits, &value, sizeof(bits));
  PutU32(out, bits);
}

Bytes Compress(const Bytes& raw) {
  uLongf size = compressBound(raw.size());
  Bytes out(size);
  if (compress(out.data(), &size, raw.data(), raw.size()) != Z_OK) throw std::runtime_error("zlib compress failed");
  out.resize(size);
  return out;
}

Bytes PatternPixels(int32_t width, int32_t height, uint8_t seed) {
  if (width < 0 || height < 0) return {};
  Bytes pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(seed + i * 37 + (i >> 8));
  return pixels;
}

Bytes LayerPixels(const LayerContent& layer) {
  return layer.pixels.empty() ? PatternPixels(layer.width, layer.height) : layer.pixels;
}

Bytes BuildImageRecord(const LayerContent& layer) {
  Bytes data = layer.data ? *layer.data : Compress(LayerPixels(layer));
  uint32_t uncompressed = layer.uncompressedSize
                              ? *layer.uncompressedSize
                              : static_cast<uint32_t>(layer.width) * static_cast<uint32_t>(layer.height) * 4u;
  Bytes out(layer.magic.begin(), layer.magic.end());
  PutU32(out, static_cast<uint32_t>(layer.format));
  PutU32(out, uncompressed);
  PutU32(out, layer.compressedSize ? *layer.compressedSize : static_cast<uint32_t>(data.size()));
  PutU32(out, layer.flags);
  PutU32(out, layer.spare);
  PutU32(out, static_cast<uint32_t>(layer.width));
  PutU32(out, static_cast<uint32_t>(layer.height));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

ClockFile BuildClockFile(const ClockContent& clock) {
  ClockFile file;
  Bytes& out = file.bytes;
  out.assign(clock.magic.begin(), clock.magic.end());
  out.push_back(clock.format);
  out.push_back(clock.layerCount ? *clock.layerCount : static_cast<uint8_t>(clock.layers.size()));
  PutU16(out, static_cast<uint16_t>(clock.width));
  PutU16(out, static_cast<uint16_t>(clock.height));
  file.tableOffset = out.size();
  for (const LayerContent& layer : clock.layers) {
    PutU16(out, static_cast<uint16_t>(layer.kind));
    PutF32(out, layer.x);
    PutF32(out, layer.y);
    PutF32(out, layer.pivotX);
    PutF32(out, layer.pivotY);
  }
  for (const LayerContent& layer : clock.layers) {
    file.recordOffsets.push_back(out.size());
    Bytes record = BuildImageRecord(layer);
    out.insert(out.end(), record.begin(), record.end());
  }
  file.end = out.size();
  out.insert(out.end(), clock.trailing.begin(), clock.trailing.end());
  return file;
}

}  // namespace fixture
