#include "common/clock_writer.h"

#include <zlib.h>

#include <cstring>

#include "clockfile/clock_format.h"

bool KindStoresTopRowFirst(int16_t kind) {
  return kind == HourHand || kind == MinuteHand || kind == SecondHand;
}

std::vector<uint8_t> StoredRowsFromPicture(const RgbaImage& picture, int16_t kind) {
  const bool topFirst = KindStoresTopRowFirst(kind);
  std::vector<uint8_t> out(static_cast<size_t>(picture.width) * picture.height * 4);
  for (int row = 0; row < picture.height; ++row) {
    int pictureRow = topFirst ? row : picture.height - 1 - row;
    uint8_t* dest = &out[static_cast<size_t>(row) * picture.width * 4];
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, pictureRow);
      dest[x * 4 + 0] = p[2];
      dest[x * 4 + 1] = p[1];
      dest[x * 4 + 2] = p[0];
      dest[x * 4 + 3] = p[3];
    }
  }
  return out;
}

RgbaImage PictureFromStoredRows(const uint8_t* bgra, int width, int height, int16_t kind) {
  const bool topFirst = KindStoresTopRowFirst(kind);
  RgbaImage picture(width, height);
  for (int row = 0; row < height; ++row) {
    int pictureRow = topFirst ? row : height - 1 - row;
    const uint8_t* src = bgra + static_cast<size_t>(row) * width * 4;
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.At(x, pictureRow);
      p[0] = src[x * 4 + 2];
      p[1] = src[x * 4 + 1];
      p[2] = src[x * 4 + 0];
      p[3] = src[x * 4 + 3];
    }
  }
  return picture;
}

void AppendU16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

void AppendF32(std::vector<uint8_t>* out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  AppendU32(out, bits);
}

std::vector<uint8_t> EncodeImageRecord(const ClockLayerSpec& layer, std::string* error) {
  const uint64_t expected = static_cast<uint64_t>(layer.width) * static_cast<uint64_t>(layer.height) * 4;
  if (layer.width < 1 || layer.height < 1 || layer.storedBgra.size() != expected || expected > 0xFFFFFFFFu) {
    *error = "the layer's pixels do not match its size";
    return {};
  }
  uLongf packedSize = compressBound(static_cast<uLong>(expected));
  std::vector<uint8_t> packed(packedSize);
  int result = compress2(packed.data(), &packedSize, layer.storedBgra.data(), static_cast<uLong>(expected),
                         Z_BEST_COMPRESSION);
  if (result != Z_OK) {
    *error = std::string("zlib cannot compress the pixels: ") + zError(result);
    return {};
  }
  std::vector<uint8_t> record;
  record.reserve(kImageHeaderSize + packedSize);
  record.insert(record.end(), kImageMagic, kImageMagic + 4);
  AppendU32(&record, static_cast<uint32_t>(kImageFormat));
  AppendU32(&record, static_cast<uint32_t>(expected));
  AppendU32(&record, static_cast<uint32_t>(packedSize));
  AppendU32(&record, layer.flags);
  AppendU32(&record, 0);  // spare
  AppendU32(&record, static_cast<uint32_t>(layer.width));
  AppendU32(&record, static_cast<uint32_t>(layer.height));
  record.insert(record.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
  return record;
}

std::vector<uint8_t> EncodeClockFile(const ClockSpec& clock, std::string* error) {
  if (clock.layers.size() > 255) {
    *error = "a clock file holds at most 255 layers";
    return {};
  }
  std::vector<uint8_t> out;
  out.insert(out.end(), kClockMagic, kClockMagic + 4);
  out.push_back(kClockFormat);
  out.push_back(static_cast<uint8_t>(clock.layers.size()));
  AppendU16(&out, static_cast<uint16_t>(clock.width));
  AppendU16(&out, static_cast<uint16_t>(clock.height));
  for (const ClockLayerSpec& layer : clock.layers) {
    AppendU16(&out, static_cast<uint16_t>(layer.kind));
    AppendF32(&out, layer.x);
    AppendF32(&out, layer.y);
    AppendF32(&out, layer.pivotX);
    AppendF32(&out, layer.pivotY);
  }
  for (size_t i = 0; i < clock.layers.size(); ++i) {
    std::vector<uint8_t> record = EncodeImageRecord(clock.layers[i], error);
    if (record.empty()) {
      *error = "layer " + std::to_string(i) + ": " + *error;
      return {};
    }
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}
