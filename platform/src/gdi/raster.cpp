#include "gdi/raster.h"

namespace ce::gdi {

void FillArea(const DrawTarget& target, const RECT& area, const Rgba& color) {
  const Bitmap& bitmap = *target.bitmap;
  const Rgba stored = {color.r, color.g, color.b, 0};
  const uint16_t packed565 = PackRgb565(color.r, color.g, color.b);
  for (const RECT& clip : target.clip) {
    const RECT r = IntersectRects(area, clip);
    if (RectIsEmpty(r)) continue;
    for (LONG y = r.top; y < r.bottom; ++y) {
      BYTE* row = bitmap.PictureRow(y);
      switch (bitmap.format) {
        case PixelFormat::Rgb565:
          for (LONG x = r.left; x < r.right; ++x) Store16(row + 2 * x, packed565);
          break;
        case PixelFormat::Bgra32:
          for (LONG x = r.left; x < r.right; ++x) {
            BYTE* p = row + 4 * x;
            p[0] = stored.b;
            p[1] = stored.g;
            p[2] = stored.r;
            p[3] = 0;
          }
          break;
        case PixelFormat::Mono1:
          for (LONG x = r.left; x < r.right; ++x) SetMonoBit(row, x, NearerWhite(color.r, color.g, color.b));
          break;
      }
    }
  }
}

}  // namespace ce::gdi
