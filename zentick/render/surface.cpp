// Surfaces and the pixel operations on them: sampling, the source-over rule, the
// placed (unrotated) blit and premultiplication. Integer arithmetic only.
#include "render/surface.h"

#include <atomic>
#include <cstring>

#include "render/pixel_paths.h"

namespace {

std::atomic<bool> pixelShortcuts{true};

constexpr LONG kPixelsPerMetre = 3780;  // 96 dots per inch
constexpr INT kBytesPerPixel = 4;

BYTE* PixelAt(const DibSurface& surface, INT column, INT memoryRow) {
  return surface.pixels + (static_cast<ptrdiff_t>(memoryRow) * surface.width + column) * kBytesPerPixel;
}

// One colour channel of the source-over rule: (s x sa x 255 + h x d) / outA / 255,
// at most 255.
INT BlendChannel(INT source, INT sourceAlpha, INT dest, INT h, INT outAlpha) {
  const INT q = (source * sourceAlpha * 255 + h * dest) / outAlpha;
  const INT out = q / 255;
  return out > 255 ? 255 : out;
}

}  // namespace

void CreateSurface(INT width, INT height, INT bitsPerPixel, DibSurface* surface) {
  surface->dc = CreateCompatibleDC(NULL);
  surface->width = width;
  surface->height = height;

  BITMAPINFO info;
  std::memset(&info, 0, sizeof(info));  // also the one colour-table entry
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = 0;
  info.bmiHeader.biXPelsPerMeter = kPixelsPerMetre;
  info.bmiHeader.biYPelsPerMeter = kPixelsPerMetre;
  info.bmiHeader.biClrUsed = 0;
  info.bmiHeader.biClrImportant = 0;

  // A surface's rows lie bottom-up; a height below 1 would ask the platform for a
  // top-down bitmap (or none), so such a size is refused like any other bad size.
  if (height < 1) {
    surface->bitmap = NULL;
    surface->pixels = NULL;
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  surface->bitmap =
      CreateDIBSection(surface->dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&surface->pixels), NULL, 0);
  if (surface->pixels == NULL) return;

  // (width x height x bits per pixel) / 8 bytes, worked out in 64 bits so that a
  // large picture cannot overflow the product.
  const int64_t bytes = static_cast<int64_t>(width) * height * bitsPerPixel / 8;
  if (bytes > 0) std::memset(surface->pixels, 0, static_cast<size_t>(bytes));
  SelectObject(surface->dc, surface->bitmap);
}

void DestroySurface(DibSurface* surface) {
  // The DC goes first, so that the bitmap is in no DC when it is deleted.
  if (surface->dc != NULL) DeleteDC(surface->dc);
  if (surface->bitmap != NULL) DeleteObject(surface->bitmap);
}

namespace render {
void SetPixelShortcuts(bool enabled) { pixelShortcuts.store(enabled, std::memory_order_relaxed); }
bool PixelShortcutsEnabled() { return pixelShortcuts.load(std::memory_order_relaxed); }
}  // namespace render

void BlendSourceOver(BgraPixel source, BYTE* dest) {
  const INT sa = source.alpha;
  if (sa == 0) return;
  if ((dest[3] == 0 || sa == 255) && render::PixelShortcutsEnabled()) {
    std::memcpy(dest, &source, sizeof(source));  // the source pixel, alpha sa
    return;
  }
  const INT h = (255 - sa) * dest[3];
  INT outA = (sa * 255 + h) / 255;  // at least sa, so never 0 below
  const INT blue = BlendChannel(source.blue, sa, dest[0], h, outA);
  const INT green = BlendChannel(source.green, sa, dest[1], h, outA);
  const INT red = BlendChannel(source.red, sa, dest[2], h, outA);
  if (outA > 255) outA = 255;
  dest[0] = static_cast<BYTE>(blue);
  dest[1] = static_cast<BYTE>(green);
  dest[2] = static_cast<BYTE>(red);
  dest[3] = static_cast<BYTE>(outA);
}

void DrawPlacedLayer(DibSurface dest, DibSurface src, INT x, INT y) {
  // No clipping: an image that does not fit wholly is not drawn. The sums are
  // taken in 64 bits so that no position can wrap into the picture.
  if (x < 0 || y < 0 || static_cast<int64_t>(x) + src.width > dest.width ||
      static_cast<int64_t>(y) + src.height > dest.height || src.height <= 0)
    return;
  // An image without columns draws nothing either.
  if (src.width <= 0 || dest.pixels == NULL || src.pixels == NULL) return;
  // Source memory row 0 lands on picture row y + src.height - 1, so the image
  // keeps its orientation.
  const INT firstDestRow = dest.height - src.height - y;
  for (INT i = 0; i < src.height; ++i) {
    const BYTE* from = PixelAt(src, 0, i);
    BYTE* to = PixelAt(dest, x, firstDestRow + i);
    for (INT j = 0; j < src.width; ++j) {
      BgraPixel pixel;
      std::memcpy(&pixel, from + j * kBytesPerPixel, sizeof(pixel));
      BlendSourceOver(pixel, to + j * kBytesPerPixel);
    }
  }
}

void PremultiplyAlpha(DibSurface* surface) {
  const int64_t count = static_cast<int64_t>(surface->width) * surface->height;
  if (count <= 0 || surface->pixels == NULL) return;
  BYTE* pixel = surface->pixels;
  const bool shortcuts = render::PixelShortcutsEnabled();
  for (int64_t n = 0; n < count; ++n, pixel += kBytesPerPixel) {
    const INT a = pixel[3];
    if (shortcuts && a == 255) continue;
    if (shortcuts && a == 0) {
      pixel[0] = pixel[1] = pixel[2] = 0;
      continue;
    }
    pixel[0] = static_cast<BYTE>(pixel[0] * a / 255);
    pixel[1] = static_cast<BYTE>(pixel[1] * a / 255);
    pixel[2] = static_cast<BYTE>(pixel[2] * a / 255);
  }
}
