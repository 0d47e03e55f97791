// The clock file: a header, a table of layers, and one zlib-compressed image record
// per layer. All numbers little-endian, no padding.
//
//   offset  size  field
//   0       4     magic "VCLK"
//   4       1     format, 0xFE
//   5       1     layerCount (uint8)
//   6       2     width (int16)
//   8       2     height (int16)
//   10      18*n  layer table, bottom layer first: kind int16, x, y, pivotX, pivotY float32
//   ...           image records in table order, each "CETF" header + zlib data
#pragma once

#include <windows.h>

#include "render/surface.h"

// A clock file is named for its clock with this extension: the loader adds it to the
// configured name, the options dialog lists the files that carry it. A macro, so that
// it joins other literals in either character width (TEXT(CLOCK_FILE_EXTENSION)).
#define CLOCK_FILE_EXTENSION ".clv"

inline constexpr BYTE kClockMagic[4] = {'V', 'C', 'L', 'K'};
inline constexpr BYTE kClockFormat = 0xFE;
inline constexpr DWORD kClockHeaderSize = 10;
inline constexpr DWORD kLayerEntrySize = 18;
// The layer table in memory; a clock file for this item has at most this many layers.
inline constexpr int kMaxLayers = 30;

inline constexpr BYTE kImageMagic[4] = {'C', 'E', 'T', 'F'};
inline constexpr INT kImageFormat = -3;
inline constexpr DWORD kImageHeaderSize = 32;
inline constexpr DWORD kImageFormatOffset = 4;
inline constexpr DWORD kImageUncompressedSizeOffset = 8;
inline constexpr DWORD kImageCompressedSizeOffset = 12;
inline constexpr DWORD kImageFlagsOffset = 16;
inline constexpr DWORD kImageSpareOffset = 20;
inline constexpr DWORD kImageWidthOffset = 24;
inline constexpr DWORD kImageHeightOffset = 28;
// The rotated blit keeps positions in millionths of a pixel in signed 32 bits, so
// it addresses +-2147 pixels: a hand image may be at most this many pixels a side,
// and every position of the clock, turned about the hand's pivot, must stay this
// close to the image's origin. Image layers and the clock itself are drawn without
// such positions and may be larger.
inline constexpr INT kMaxHandImageSide = 2147;
inline constexpr double kBlitReachPixels = 2147.0;
// The most pixel memory a layer image or a layer buffer may take: 64 MiB, a
// 4096 x 4096 picture. A bound on bytes rather than on a side, so that long narrow
// pictures load; it keeps a damaged size field from asking for gigabytes.
inline constexpr DWORD kMaxSurfaceBytes = 64u * 1024u * 1024u;
// Only bit 0 of a record's flags is carried into its layer.
inline constexpr DWORD kLayerFlagMask = 0x1;

// The kind of a layer. Other values are read and decoded but never drawn.
enum LayerKind : SHORT {
  Image = -1,
  MinuteHand = -2,
  HourHand = -3,
  SecondHand = -4,
};

// One layer of the loaded clock.
//  - Image layer: (x, y) is the clock position of the image's top-left corner; its
//    first stored row is the bottom row of the image as shown.
//  - Hand layer: (x, y) is the clock position of the pivot; (pivotX, pivotY) the
//    same point in the hand image, counted from its left edge and its first stored
//    row, which is the top of the hand drawn pointing to 12 o'clock.
struct ClockLayer {
  SHORT kind;
  FLOAT x;
  FLOAT y;
  FLOAT pivotX;
  FLOAT pivotY;
  DibSurface image;  // owned by the layer; all zero until decoded
  DWORD flags;       // bit 0 from the image record; consulted by nothing
};

// The index of the first second hand from layer 1 on starts the seconds pass; a
// second hand at index 0 is not recorded. Applied to each entry as it is read,
// starting from 0.
inline void NoteSecondsStart(INT layerIndex, SHORT kind, INT* secondsStart) {
  if (kind == SecondHand && *secondsStart == 0) *secondsStart = layerIndex;
}

// The pixel memory of a width x height picture of 32 bits, when both sides are at
// least 1 and it stays within kMaxSurfaceBytes; 0 otherwise. Worked out in 64 bits
// so that no product wraps.
inline DWORD SurfaceBytes(INT width, INT height) {
  if (width < 1 || height < 1) return 0;
  const unsigned long long bytes =
      static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 4ull;
  return bytes <= kMaxSurfaceBytes ? static_cast<DWORD>(bytes) : 0;
}

inline bool IsHandKind(SHORT kind) { return kind == MinuteHand || kind == HourHand || kind == SecondHand; }
