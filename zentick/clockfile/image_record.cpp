// One image record of a clock file: read whole from the file (ReadImageRecord),
// then checked and decompressed into the layer's image (DecodeImageRecord).
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "clockfile/loader.h"
#include "item/item.h"

namespace {

// Fields of the record header, read without assuming the buffer's alignment.
DWORD RecordU32(const BYTE* record, DWORD offset) {
  DWORD value;
  memcpy(&value, record + offset, sizeof(value));
  return value;
}

INT RecordI32(const BYTE* record, DWORD offset) {
  INT value;
  memcpy(&value, record + offset, sizeof(value));
  return value;
}

// Frees what a failed creation left without losing the error that made it fail.
// The context goes first: a bitmap still selected into one cannot be deleted.
void DiscardImage(HDC dc, HBITMAP bitmap) {
  DWORD error = GetLastError();
  if (dc != nullptr) DeleteDC(dc);
  if (bitmap != nullptr) DeleteObject(bitmap);
  SetLastError(error);
}

// The layer image: a memory device context with a 32-bit bottom-up DIB section
// selected into it. A surface is only made whole: without its device context or
// its pixel memory nothing is kept and false is returned.
bool CreateLayerImage(INT width, INT height, DibSurface* image) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // positive: rows bottom-up in memory
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = 0;
  info.bmiHeader.biXPelsPerMeter = 3780;
  info.bmiHeader.biYPelsPerMeter = 3780;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    DiscardImage(dc, bitmap);
    return false;
  }
  SelectObject(dc, bitmap);

  image->dc = dc;
  image->bitmap = bitmap;
  image->width = width;
  image->height = height;
  image->pixels = static_cast<BYTE*>(bits);
  return true;
}

// A hand turns about its pivot over the whole layer buffer: every buffer position,
// turned, lands within the distance from the pivot's clock position to the
// farthest buffer corner, plus the pivot's offset in the image. That must stay
// within the blit's 32-bit positions, or they would wrap and sample the image at
// places the turn never meant. Not-a-number or infinite positions never fit. A
// clock whose buffers cannot be made has no reach to measure: the buffers' own
// (green) error follows the reading.
bool HandFitsTheBlit(const RecordSetting& setting, INT width, INT height) {
  if (width > kMaxHandImageSide || height > kMaxHandImageSide) return false;
  if (SurfaceBytes(setting.clockWidth, setting.clockHeight) == 0) return true;
  const double x = setting.entry->x, y = setting.entry->y;
  const double farX = std::max(std::fabs(x), std::fabs(static_cast<double>(setting.clockWidth) - x));
  const double farY = std::max(std::fabs(y), std::fabs(static_cast<double>(setting.clockHeight) - y));
  const double pivot = std::max(std::fabs(static_cast<double>(setting.entry->pivotX)),
                                std::fabs(static_cast<double>(setting.entry->pivotY)));
  const double reach = std::sqrt(farX * farX + farY * farY) + pivot;
  return reach <= kBlitReachPixels;  // false for NaN as well
}

// Adler-32 of the bytes (RFC 1950), to tell a stream whose data decoded whole but
// whose check value disagrees from one damaged inside.
DWORD Adler32(const BYTE* bytes, DWORD count) {
  DWORD a = 1, b = 0;
  while (count > 0) {
    DWORD block = count < 5552 ? count : 5552;  // the most bytes before b could overflow
    count -= block;
    while (block-- > 0) {
      a += *bytes++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return (b << 16) | a;
}

DWORD StoredAdler32(const BYTE* data, DWORD size) {
  const BYTE* trailer = data + size - 4;
  return static_cast<DWORD>(trailer[0]) << 24 | static_cast<DWORD>(trailer[1]) << 16 |
         static_cast<DWORD>(trailer[2]) << 8 | trailer[3];
}

// What zlib's refusal means. A stream that filled the room and wanted more is
// Z_BUF_ERROR; one that runs out of input before its end is Z_DATA_ERROR, like
// damaged data (uncompress tells the two apart no further). Data decoded to the
// full room whose check value disagrees is an Adler-32 mismatch.
RecordFault StreamFault(int result, DWORD produced, DWORD room, DWORD uncompressedSize, DWORD imageBytes,
                        const BYTE* data, DWORD size, const BYTE* pixels) {
  if (result == Z_BUF_ERROR && produced == room)
    return uncompressedSize < imageBytes ? RecordLongerThanSizeField : RecordLongerThanImage;
  if (result == Z_DATA_ERROR && size >= 6 && Adler32(pixels, produced) != StoredAdler32(data, size) &&
      produced == room)
    return RecordStreamChecksum;
  return RecordStreamDamaged;
}

}  // namespace

void ReadImageRecordNoting(HANDLE file, ClockLayer* layer, RecordNote* note) {
  RecordNote scratch = {};
  if (note == nullptr) note = &scratch;
  // The results of these two moves are not tested: a failed one shows in the
  // return to the record's start or in the size check below.
  DWORD recordStart = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  note->offset = recordStart;
  SetFilePointer(file, kImageCompressedSizeOffset, nullptr, FILE_CURRENT);

  DWORD compressedSize = 0;
  DWORD delivered = 0;
  ReadFile(file, &compressedSize, sizeof(compressedSize), &delivered, nullptr);
  if (delivered < sizeof(compressedSize)) throw ReadFailure{RecordSizeUnreadable};

  note->compressedSize = compressedSize;
  DWORD position = SetFilePointer(file, static_cast<LONG>(recordStart), nullptr, FILE_BEGIN);
  if (position == INVALID_SET_FILE_POINTER) throw ReadFailure{SeekFailed};

  // The record must lie within the file. Checking the size against what is left
  // of the file, rather than trusting the field, keeps 32 + compressedSize from
  // overflowing and never allocates more than the file can fill: a larger size is
  // a truncated record, reported before anything is allocated.
  // A file whose size cannot be found is as unreadable as one that cannot be moved in.
  DWORD fileSize = GetFileSize(file, nullptr);
  if (fileSize == INVALID_FILE_SIZE) throw ReadFailure{SeekFailed};
  DWORD remaining = fileSize > position ? fileSize - position : 0;
  if (remaining < kImageHeaderSize || compressedSize > remaining - kImageHeaderSize) {
    throw ReadFailure{RecordTruncated};
  }
  DWORD recordSize = kImageHeaderSize + compressedSize;

  BYTE* record = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, recordSize));
  // A record that cannot be held in memory cannot be read: nothing is read into
  // the missing buffer. LocalAlloc has set the error.
  if (record == nullptr) {
    note->fault = RecordAllocationFailed;
    throw ReadFailure{RecordTruncated};
  }

  delivered = 0;
  ReadFile(file, record, recordSize, &delivered, nullptr);
  if (delivered < recordSize) {
    LocalFree(record);
    throw ReadFailure{RecordTruncated};
  }

  note->headerRead = TRUE;
  note->format = RecordI32(record, kImageFormatOffset);
  note->uncompressedSize = RecordU32(record, kImageUncompressedSizeOffset);
  note->flags = RecordU32(record, kImageFlagsOffset);
  note->width = RecordI32(record, kImageWidthOffset);
  note->height = RecordI32(record, kImageHeightOffset);

  // Whatever the reason, a refused record is RecordInvalid to the item.
  const RecordSetting setting = {g_item.clockWidth, g_item.clockHeight, layer};
  note->fault = CheckImageRecord(record, recordSize, setting, layer, &note->produced);
  LocalFree(record);
  if (note->fault != RecordSound) throw ReadFailure{RecordInvalid};
}

void ReadImageRecord(HANDLE file, ClockLayer* layer) { ReadImageRecordNoting(file, layer, nullptr); }

RecordFault CheckImageSides(INT width, INT height, const RecordSetting& setting) {
  if (width < 1 || height < 1) return RecordBadSides;
  if (SurfaceBytes(width, height) == 0) return RecordTooLarge;
  if (IsHandKind(setting.entry->kind) && !HandFitsTheBlit(setting, width, height)) return RecordBeyondBlit;
  return RecordSound;
}

RecordFault CheckImageRecord(const BYTE* record, DWORD recordSize, const RecordSetting& setting, ClockLayer* layer,
                             DWORD* produced) {
  *produced = 0;
  if (recordSize < kImageHeaderSize || memcmp(record, kImageMagic, sizeof(kImageMagic)) != 0) return RecordBadMagic;
  if (RecordI32(record, kImageFormatOffset) != kImageFormat) return RecordBadFormat;

  const DWORD uncompressedSize = RecordU32(record, kImageUncompressedSizeOffset);
  const DWORD compressedSize = RecordU32(record, kImageCompressedSizeOffset);
  const DWORD flags = RecordU32(record, kImageFlagsOffset);
  const INT width = RecordI32(record, kImageWidthOffset);
  const INT height = RecordI32(record, kImageHeightOffset);

  // Every refusal before decompression sets the platform's error for bad data.
  auto refuse = [](RecordFault fault) {
    SetLastError(ERROR_INVALID_DATA);
    return fault;
  };
  // The data is what was read with the record and no more: a size field that
  // disagrees with the bytes in hand would send zlib past the buffer.
  if (compressedSize != recordSize - kImageHeaderSize) return refuse(RecordSizeField);
  const RecordFault sides = CheckImageSides(width, height, setting);
  if (sides != RecordSound) return refuse(sides);
  const DWORD imageBytes = SurfaceBytes(width, height);

  // The data is decompressed straight into the new image. zlib gets room for
  // uncompressedSize bytes, as the record states, but never more than the image
  // holds: a stream longer than either ends in Z_BUF_ERROR and is refused, never
  // cut, and the pixel memory stays bounded by the image.
  DibSurface image = {};
  if (!CreateLayerImage(width, height, &image)) return RecordAllocationFailed;  // the platform's error stands
  const DWORD room = uncompressedSize < imageBytes ? uncompressedSize : imageBytes;
  uLongf length = room;
  const BYTE* data = record + kImageHeaderSize;
  const int result = uncompress(image.pixels, &length, data, compressedSize);
  if (result != Z_OK) {
    const RecordFault fault =
        StreamFault(result, static_cast<DWORD>(length), room, uncompressedSize, imageBytes, data, compressedSize,
                    image.pixels);
    DiscardImage(image.dc, image.bitmap);
    SetLastError(ERROR_INVALID_DATA);
    return fault;
  }
  // Pixels the data does not reach stay as the new bitmap section holds them: the
  // platform hands out its pixel memory cleared, so they are transparent, and
  // nothing is cleared a second time.
  *produced = static_cast<DWORD>(length);

  layer->image = image;
  if (flags & kLayerFlagMask) layer->flags |= kLayerFlagMask;
  // A stream that produced no bytes refuses the record although its image is kept;
  // the next release frees it with the others.
  return length == 0 ? RecordStreamEmpty : RecordSound;
}

DWORD DecodeImageRecord(const BYTE* record, DWORD recordSize, ClockLayer* layer) {
  const RecordSetting setting = {g_item.clockWidth, g_item.clockHeight, layer};
  DWORD produced = 0;
  // Whatever the reason, a refused record is RecordInvalid to the item.
  if (CheckImageRecord(record, recordSize, setting, layer, &produced) != RecordSound) return 0;
  return produced;
}
