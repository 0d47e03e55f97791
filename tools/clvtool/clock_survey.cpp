#include "clvtool/clock_survey.h"

#include <zlib.h>

#include <cstring>

#include "clockfile/clock_format.h"
#include "clockfile/loader.h"

namespace {

class ByteCursor {
 public:
  explicit ByteCursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint64_t offset() const { return offset_; }
  uint64_t left() const { return bytes_.size() - offset_; }
  void Seek(uint64_t offset) { offset_ = offset; }
  bool Read(void* out, size_t count) {
    if (left() < count) return false;
    std::memcpy(out, bytes_.data() + offset_, count);
    offset_ += count;
    return true;
  }
  const uint8_t* At(uint64_t offset) const { return bytes_.data() + offset; }

 private:
  const std::vector<uint8_t>& bytes_;
  uint64_t offset_ = 0;
};

uint32_t LittleU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

float LittleF32(const uint8_t* p) {
  uint32_t bits = LittleU32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Inflates without keeping the output, counting what the stream produces up to
// limit + 1 bytes, so a huge stated size costs no memory.
void InflateCounting(const uint8_t* data, uint32_t size, uint32_t limit, InspectedRecord* record) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    record->dataStatus = "zlib cannot start";
    return;
  }
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = size;
  uint8_t scratch[65536];
  int result = Z_OK;
  uint64_t produced = 0;
  while (result == Z_OK) {
    stream.next_out = scratch;
    stream.avail_out = sizeof scratch;
    result = inflate(&stream, Z_NO_FLUSH);
    produced += sizeof scratch - stream.avail_out;
    if (produced > limit) break;
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  record->inflatedBytes = produced;
  if (produced > limit) {
    record->dataStatus = "holds more than the stated " + std::to_string(limit) + " bytes";
  } else if (result == Z_STREAM_END) {
    record->dataStatus = "ok";
  } else if (result == Z_DATA_ERROR || result == Z_NEED_DICT) {
    record->dataStatus = "damaged";
  } else {
    record->dataStatus = "ends early";
  }
}

}  // namespace

std::string ReadFailureName(int number) {
  switch (number) {
    case ShortRead: return "ShortRead";
    case RecordSizeUnreadable: return "RecordSizeUnreadable";
    case RecordTruncated: return "RecordTruncated";
    case RecordInvalid: return "RecordInvalid";
    case SeekFailed: return "SeekFailed";
    default: return "";
  }
}

InspectedClock InspectClockBytes(const std::vector<uint8_t>& bytes) {
  InspectedClock clock;
  clock.fileSize = bytes.size();
  ByteCursor cursor(bytes);
  auto stop = [&](const std::string& reason) {
    clock.stopReason = reason;
    clock.stopOffset = cursor.offset();
    return clock;
  };
  auto fail = [&](int number, int layer) {
    if (clock.firstFailure == 0) {
      clock.firstFailure = number;
      clock.firstFailureLayer = layer;
    }
  };

  uint8_t magic[4];
  if (!cursor.Read(magic, 4)) return stop("the file is shorter than the 4-byte magic \"VCLK\"");
  if (std::memcmp(magic, kClockMagic, 4) != 0) {
    cursor.Seek(0);
    return stop("the file does not begin with \"VCLK\"");
  }
  clock.magicOk = true;
  uint8_t format;
  if (!cursor.Read(&format, 1)) return stop("the format byte after \"VCLK\" is missing");
  clock.format = format;
  if (format != kClockFormat) {
    cursor.Seek(4);
    return stop("the format byte is " + std::to_string(format) + ", not 254 (0xFE)");
  }
  clock.formatOk = true;

  uint8_t header[5];
  if (!cursor.Read(header, 5)) {
    fail(ShortRead, -1);
    return stop("the file ends inside the header (layer count, width, height)");
  }
  clock.headerRead = true;
  clock.layerCount = header[0];
  clock.width = static_cast<int16_t>(header[1] | header[2] << 8);
  clock.height = static_cast<int16_t>(header[3] | header[4] << 8);
  if (clock.width < 1 || clock.height < 1)
    clock.problems.push_back("the clock size " + std::to_string(clock.width) + " x " +
                             std::to_string(clock.height) + " has a side below 1: no layer buffer can be made");
  if (clock.layerCount > kMaxLayers)
    clock.problems.push_back("the file announces " + std::to_string(clock.layerCount) +
                             " layers; the item holds at most " + std::to_string(kMaxLayers));

  for (int i = 0; i < clock.layerCount; ++i) {
    uint8_t raw[kLayerEntrySize];
    if (!cursor.Read(raw, kLayerEntrySize)) {
      fail(ShortRead, i);
      return stop("the layer table ends inside entry " + std::to_string(i) + " of " +
                  std::to_string(clock.layerCount));
    }
    InspectedEntry entry;
    entry.kind = static_cast<int16_t>(raw[0] | raw[1] << 8);
    entry.x = LittleF32(raw + 2);
    entry.y = LittleF32(raw + 6);
    entry.pivotX = LittleF32(raw + 10);
    entry.pivotY = LittleF32(raw + 14);
    clock.entries.push_back(entry);
    NoteSecondsStart(i, entry.kind, &clock.secondsStart);
  }

  for (int i = 0; i < clock.layerCount; ++i) {
    InspectedRecord record;
    record.offset = cursor.offset();
    const std::string name = "record " + std::to_string(i);
    if (cursor.left() < kImageCompressedSizeOffset + 4) {
      clock.records.push_back(record);
      fail(RecordSizeUnreadable, i);
      return stop(name + " ends before its compressedSize field (needs 16 bytes, " +
                  std::to_string(cursor.left()) + " left)");
    }
    record.compressedSize = LittleU32(cursor.At(record.offset + kImageCompressedSizeOffset));
    const uint64_t whole = static_cast<uint64_t>(kImageHeaderSize) + record.compressedSize;
    if (cursor.left() >= kImageHeaderSize) {
      const uint8_t* h = cursor.At(record.offset);
      record.headerRead = true;
      record.magicOk = std::memcmp(h, kImageMagic, 4) == 0;
      record.format = static_cast<int32_t>(LittleU32(h + kImageFormatOffset));
      record.uncompressedSize = LittleU32(h + kImageUncompressedSizeOffset);
      record.flags = LittleU32(h + kImageFlagsOffset);
      record.width = static_cast<int32_t>(LittleU32(h + kImageWidthOffset));
      record.height = static_cast<int32_t>(LittleU32(h + kImageHeightOffset));
    }
    if (cursor.left() < whole) {
      clock.records.push_back(record);
      fail(RecordTruncated, i);
      return stop(name + " needs " + std::to_string(whole) + " bytes, " + std::to_string(cursor.left()) +
                  " left: the file is cut short or compressedSize is wrong");
    }
    record.dataRead = true;

    if (!record.magicOk) record.refusals.push_back("its magic is not \"CETF\"");
    if (record.format != kImageFormat)
      record.refusals.push_back("its format is " + std::to_string(record.format) + ", not -3");
    if (record.width < 1 || record.height < 1)
      record.doubts.push_back("its size " + std::to_string(record.width) + " x " + std::to_string(record.height) +
                                " has a side below 1");
    const uint64_t pictureBytes = static_cast<uint64_t>(record.width < 0 ? 0 : record.width) *
                                  static_cast<uint64_t>(record.height < 0 ? 0 : record.height) * 4;
    if (record.uncompressedSize != pictureBytes)
      record.doubts.push_back("uncompressedSize " + std::to_string(record.uncompressedSize) + " is not width x height x 4 = " +
                                std::to_string(pictureBytes));
    if (record.magicOk && record.format == kImageFormat) {
      InflateCounting(cursor.At(record.offset + kImageHeaderSize), record.compressedSize, record.uncompressedSize,
                      &record);
      if (record.dataStatus != "ok") record.refusals.push_back("its zlib data " + record.dataStatus);
      else if (record.inflatedBytes == 0) record.refusals.push_back("its zlib data decompresses to nothing");
      else if (record.inflatedBytes < record.uncompressedSize)
        record.doubts.push_back("its zlib data gives " + std::to_string(record.inflatedBytes) + " of " +
                                  std::to_string(record.uncompressedSize) + " bytes");
    }
    if (!record.refusals.empty()) fail(RecordInvalid, i);
    cursor.Seek(record.offset + whole);
    clock.records.push_back(record);
  }
  clock.trailingBytes = cursor.left();
  clock.wouldLoad = clock.firstFailure == 0 && clock.problems.empty();
  return clock;
}
