// The blend memo: AlphaBlend's common case is worked pixel by pixel, each result
// from one source pixel and the destination pixel under it. A program that blends
// the same picture over the same background again (a clock's dial, once a second,
// over the wallpaper that was copied there just before) is answered by copying the
// result of the last such blend, once the bytes it read are found unchanged. The
// result is the blend's own to the byte: the same inputs give the same output.
#pragma once

#include <windows.h>

#include "gdi/gdi_objects.h"

namespace ce::gdi {

// One same-size blend: the destination pixels of `area` (bitmap pixels, inside the
// bitmap) from the source pixels whose first is column sourceX of picture row
// sourceY, one for one.
struct BlendArea {
  const Bitmap* source;
  int32_t sourceX;
  int32_t sourceY;
  const Bitmap* dest;
  RECT area;
};

// Blends `area` with blendRows (which writes each of the rows `area` says, and may
// be given any of them alone) or answers it, in whole or row by row, from the memo.
// The memo keeps a few blends, the latest used.
void BlendRemembered(const BlendArea& area, void (*blendRows)(const BlendArea&, const void*), const void* context);

}  // namespace ce::gdi
