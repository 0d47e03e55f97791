// One image record of a clock file: read whole from the file (ReadImageRecord),
// then checked and decompressed into the layer's image (DecodeImageRecord).
#include <windows.h>
#include <zlib.h>

#include <cstring>

#include "clockfile/loader.h"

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
void DiscardImage(HDC dc, HBITMAP bitmap) {
  DWORD error = GetLastError();
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (dc != nullptr) DeleteDC(dc);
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

// What a record may describe: an image of 1 to 2147 pixels a side whose pixel data
// is exactly width x height x 4 bytes. The pixel buffer is then bounded before it
// is allocated, and decompression, which is given exactly the image's size, can
// never produce more than the image holds: longer data is refused, never cut.
bool IsImageSizeValid(INT width, INT height, DWORD uncompressedSize) {
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return false;
  return uncompressedSize == static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4u;
}

}  // namespace

void ReadImageRecord(HANDLE file, ClockLayer* layer) {
  // The results of these two moves are not tested: a failed one shows in the
  // return to the record's start or in the size check below.
  DWORD recordStart = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  SetFilePointer(file, kImageCompressedSizeOffset, nullptr, FILE_CURRENT);

  DWORD compressedSize = 0;
  DWORD delivered = 0;
  ReadFile(file, &compressedSize, sizeof(compressedSize), &delivered, nullptr);
  if (delivered < sizeof(compressedSize)) throw ReadFailure{RecordSizeUnreadable};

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
  if (record == nullptr) throw ReadFailure{RecordTruncated};

  delivered = 0;
  ReadFile(file, record, recordSize, &delivered, nullptr);
  if (delivered < recordSize) {
    LocalFree(record);
    throw ReadFailure{RecordTruncated};
  }

  DWORD produced = DecodeImageRecord(record, recordSize, layer);
  LocalFree(record);
  if (produced == 0) throw ReadFailure{RecordInvalid};
}

DWORD DecodeImageRecord(const BYTE* record, DWORD recordSize, ClockLayer* layer) {
  if (recordSize < kImageHeaderSize) return 0;
  if (memcmp(record, kImageMagic, sizeof(kImageMagic)) != 0) return 0;
  if (RecordI32(record, kImageFormatOffset) != kImageFormat) return 0;

  DWORD uncompressedSize = RecordU32(record, kImageUncompressedSizeOffset);
  DWORD compressedSize = RecordU32(record, kImageCompressedSizeOffset);
  DWORD flags = RecordU32(record, kImageFlagsOffset);
  INT width = RecordI32(record, kImageWidthOffset);
  INT height = RecordI32(record, kImageHeightOffset);

  // The data is what was read with the record and no more: a size field that
  // disagrees with the bytes in hand would send zlib past the buffer.
  if (compressedSize != recordSize - kImageHeaderSize) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  if (!IsImageSizeValid(width, height, uncompressedSize)) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }

  // Nothing is decompressed into a buffer that was not allocated; LocalAlloc has
  // set the error.
  BYTE* buffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, uncompressedSize));
  if (buffer == nullptr) return 0;

  // Only Z_OK is accepted: Z_BUF_ERROR for a stream longer than the image or one
  // that ends early, Z_DATA_ERROR for damaged data. With Z_OK, produced may be
  // smaller than the image.
  uLongf produced = uncompressedSize;
  if (uncompress(buffer, &produced, record + kImageHeaderSize, compressedSize) != Z_OK) {
    LocalFree(buffer);
    return 0;
  }

  // No copy is made into an image that could not be created.
  DibSurface image = {};
  if (!CreateLayerImage(width, height, &image)) {
    DWORD error = GetLastError();
    LocalFree(buffer);
    SetLastError(error);
    return 0;
  }
  // produced <= uncompressedSize, which is the image's size. Pixels the data does
  // not reach are cleared, so a short stream leaves them transparent rather than
  // whatever the new bitmap held.
  memcpy(image.pixels, buffer, produced);
  memset(image.pixels + produced, 0, uncompressedSize - produced);
  LocalFree(buffer);

  layer->image = image;
  if (flags & kLayerFlagMask) layer->flags |= kLayerFlagMask;
  // A stream that produced no bytes refuses the record although its image is kept;
  // the next release frees it with the others.
  return static_cast<DWORD>(produced);
}
