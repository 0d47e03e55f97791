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
// The largest side of a layer image or a layer buffer. The rotated blit keeps
// positions in millionths of a pixel in 32 bits, so 2147 is the most it can address;
// the limit also bounds every allocation a clock file can ask for (18 MB a surface).
inline constexpr INT kMaxSurfaceSide = 2147;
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
