// Surfaces and the pixel operations on them: sampling, the source-over rule, the
// placed (unrotated) blit and premultiplication. Integer arithmetic only.
#include "render/surface.h"

#include <atomic>
#include <cstring>

#include "render/pixel_ops.h"
#include "render/pixel_paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::atomic<uint32_t> pixelShortcuts{render::kAllPixelShortcuts};
// Surfaces made or destroyed so far: what the composer keeps between renders
// belongs to the surfaces of one load.
std::atomic<uint32_t> surfaceGeneration{0};

constexpr LONG kPixelsPerMetre = 3780;  // 96 dots per inch
constexpr INT kBytesPerPixel = 4;

BYTE* PixelAt(const DibSurface& surface, INT column, INT memoryRow) {
  return surface.pixels + (static_cast<ptrdiff_t>(memoryRow) * surface.width + column) * kBytesPerPixel;
}

}  // namespace

void CreateSurface(INT width, INT height, INT bitsPerPixel, DibSurface* surface) {
  surfaceGeneration.fetch_add(1, std::memory_order_relaxed);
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
  surfaceGeneration.fetch_add(1, std::memory_order_relaxed);
  // The DC goes first, so that the bitmap is in no DC when it is deleted.
  if (surface->dc != NULL) DeleteDC(surface->dc);
  if (surface->bitmap != NULL) DeleteObject(surface->bitmap);
}

namespace render {
uint32_t SurfaceGeneration() { return surfaceGeneration.load(std::memory_order_relaxed); }

void SetPixelShortcuts(bool enabled) { SetPixelShortcutMask(enabled ? kAllPixelShortcuts : 0); }
void SetPixelShortcutMask(uint32_t mask) { pixelShortcuts.store(mask & kAllPixelShortcuts, std::memory_order_relaxed); }
uint32_t PixelShortcutMask() { return pixelShortcuts.load(std::memory_order_relaxed); }
bool PixelShortcutsEnabled() { return PixelShortcutMask() == kAllPixelShortcuts; }

namespace {

void PremultiplyScalar(BYTE* pixel, ptrdiff_t count, uint32_t mask) {
  const bool opaque = (mask & kShortcutPremultiplyOpaque) != 0;
  const bool transparent = (mask & kShortcutPremultiplyTransparent) != 0;
  const bool divisionFree = (mask & kShortcutDivisionFree) != 0;
  for (ptrdiff_t n = 0; n < count; ++n, pixel += kBytesPerPixel) {
    const uint32_t a = pixel[3];
    if (opaque && a == 255) continue;
    if (transparent && a == 0) {
      pixel[0] = pixel[1] = pixel[2] = 0;
      continue;
    }
    if (divisionFree) {
      pixel[0] = static_cast<BYTE>(DivideBy255(pixel[0] * a));
      pixel[1] = static_cast<BYTE>(DivideBy255(pixel[1] * a));
      pixel[2] = static_cast<BYTE>(DivideBy255(pixel[2] * a));
    } else {
      pixel[0] = static_cast<BYTE>(pixel[0] * a / 255);
      pixel[1] = static_cast<BYTE>(pixel[1] * a / 255);
      pixel[2] = static_cast<BYTE>(pixel[2] * a / 255);
    }
  }
}

#if defined(__SSE2__)
// Four pixels at a time: each colour times its alpha, then (x x 32,897) >> 23, the
// exact x / 255; the alpha bytes are kept as they were.
void PremultiplySse2(BYTE* pixel, ptrdiff_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(32897));
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  ptrdiff_t n = 0;
  for (; n + 4 <= count; n += 4, pixel += 4 * kBytesPerPixel) {
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
    __m128i low = _mm_unpacklo_epi8(packed, zero);
    __m128i high = _mm_unpackhi_epi8(packed, zero);
    const __m128i lowAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0xFF), 0xFF);
    const __m128i highAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0xFF), 0xFF);
    low = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(low, lowAlpha), reciprocal), 7);
    high = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(high, highAlpha), reciprocal), 7);
    const __m128i colours = _mm_packus_epi16(low, high);
    const __m128i result = _mm_or_si128(_mm_andnot_si128(alphaBytes, colours), _mm_and_si128(alphaBytes, packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), result);
  }
  PremultiplyScalar(pixel, count - n, kShortcutDivisionFree);
}
#endif

}  // namespace

void PremultiplyPixels(BYTE* pixel, ptrdiff_t count, uint32_t mask) {
  if (count <= 0) return;
#if defined(__SSE2__)
  if (mask & kShortcutSse2) {
    PremultiplySse2(pixel, count);
    return;
  }
#endif
  PremultiplyScalar(pixel, count, mask);
}

}  // namespace render

void BlendSourceOver(BgraPixel source, BYTE* dest) {
  render::BlendSourceOverWith(render::PixelShortcutMask(), source, dest);
}

void DrawPlacedLayer(DibSurface dest, DibSurface src, INT x, INT y) {
  // No clipping: an image that does not fit wholly is not drawn. The sums are
  // taken in 64 bits so that no position can wrap into the picture.
  if (x < 0 || y < 0 || static_cast<int64_t>(x) + src.width > dest.width ||
      static_cast<int64_t>(y) + src.height > dest.height || src.height <= 0)
    return;
  // An image without columns draws nothing either.
  if (src.width <= 0 || dest.pixels == NULL || src.pixels == NULL) return;
  const uint32_t mask = render::PixelShortcutMask();
  // Source memory row 0 lands on picture row y + src.height - 1, so the image
  // keeps its orientation.
  const INT firstDestRow = dest.height - src.height - y;
  for (INT i = 0; i < src.height; ++i) {
    const BYTE* from = PixelAt(src, 0, i);
    BYTE* to = PixelAt(dest, x, firstDestRow + i);
    for (INT j = 0; j < src.width; ++j) {
      BgraPixel pixel;
      std::memcpy(&pixel, from + j * kBytesPerPixel, sizeof(pixel));
      render::BlendSourceOverWith(mask, pixel, to + j * kBytesPerPixel);
    }
  }
}

void PremultiplyAlpha(DibSurface* surface) {
  const int64_t count = static_cast<int64_t>(surface->width) * surface->height;
  if (count <= 0 || surface->pixels == NULL) return;
  render::PremultiplyPixels(surface->pixels, static_cast<ptrdiff_t>(count), render::PixelShortcutMask());
}
