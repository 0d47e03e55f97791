// The source-over rule and premultiplication of one pixel, inline, with the
// shortcuts of pixel_paths.h chosen by a mask that the caller read once.
//
// The general rule, as the surfaces define it (all divisions truncate):
//   h = (255 - sa) x dA, outA = (sa x 255 + h) / 255,
//   colour = min(255, (s x sa x 255 + h x d) / outA / 255), alpha = min(255, outA).
// Division-free forms, exact over every input that can occur (the tests go through
// each whole range):
//   - x / 255 = (x x 32,897) >> 23 for 0 <= x <= 65,535 (the error term 127 x / 2^23
//     stays below 1 / 255 there).
//   - outA = sa + h / 255, since sa x 255 is a multiple of 255; h <= 65,025.
//   - (q / outA) / 255 = q / (255 outA) = (q x m) >> 41 with m = ceil(2^41 / (255 outA))
//     for q < 2^25 (q is at most 2 x 255^3 = 33,162,750): the error m x 255 outA - 2^41
//     is below 255 outA <= 2^16, and q times it stays below 2^41.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/pixel_paths.h"
#include "render/surface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-pixel steps are forced inline into the loops of the blits, where the
// compiler's own limits would otherwise leave a call per pixel.
#if defined(__GNUC__)
#define RENDER_INLINE inline __attribute__((always_inline))
#else
#define RENDER_INLINE inline
#endif

namespace render {

inline uint32_t DivideBy255(uint32_t x) { return (x * 32897u) >> 23; }

inline constexpr int kReciprocalShift = 41;
struct ReciprocalTable {
  uint64_t of[256];  // of[a] = ceil(2^41 / (255 a)); of[0] is unused
};
constexpr ReciprocalTable MakeReciprocalTable() {
  ReciprocalTable table{};
  for (uint32_t a = 1; a < 256; ++a) {
    const uint64_t divisor = 255u * a;
    table.of[a] = ((uint64_t{1} << kReciprocalShift) + divisor - 1) / divisor;
  }
  return table;
}
inline constexpr ReciprocalTable kReciprocalOf255Times = MakeReciprocalTable();

// q / (255 x outA) for q < 2^25 and 1 <= outA <= 255.
inline uint32_t DivideBy255Times(uint32_t q, uint32_t outA) {
  return static_cast<uint32_t>((static_cast<uint64_t>(q) * kReciprocalOf255Times.of[outA]) >> kReciprocalShift);
}

// The source-over rule exactly as written, with no shortcut.
inline void BlendSourceOverGeneral(BgraPixel source, BYTE* dest) {
  const INT sa = source.alpha;
  if (sa == 0) return;
  const INT h = (255 - sa) * dest[3];
  INT outA = (sa * 255 + h) / 255;  // at least sa, so never 0 below
  INT colour[3];
  const INT s[3] = {source.blue, source.green, source.red};
  for (int c = 0; c < 3; ++c) {
    const INT q = (s[c] * sa * 255 + h * dest[c]) / outA;
    const INT out = q / 255;
    colour[c] = out > 255 ? 255 : out;
  }
  if (outA > 255) outA = 255;
  dest[0] = static_cast<BYTE>(colour[0]);
  dest[1] = static_cast<BYTE>(colour[1]);
  dest[2] = static_cast<BYTE>(colour[2]);
  dest[3] = static_cast<BYTE>(outA);
}

// The source-over rule with the shortcuts in `mask`.
RENDER_INLINE void BlendSourceOverWith(uint32_t mask, BgraPixel source, BYTE* dest) {
  const uint32_t sa = source.alpha;
  if (sa == 0) return;
  const uint32_t dA = dest[3];
  if (((mask & kShortcutTransparentDestination) && dA == 0) || ((mask & kShortcutOpaqueSource) && sa == 255)) {
    std::memcpy(dest, &source, sizeof(source));  // the source pixel, alpha sa
    return;
  }
  if ((mask & kShortcutOpaqueDestination) && dA == 255) {
    const uint32_t rest = 255 - sa;
    dest[0] = static_cast<BYTE>(DivideBy255(source.blue * sa + rest * dest[0]));
    dest[1] = static_cast<BYTE>(DivideBy255(source.green * sa + rest * dest[1]));
    dest[2] = static_cast<BYTE>(DivideBy255(source.red * sa + rest * dest[2]));
    return;  // alpha stays 255
  }
  if (!(mask & kShortcutDivisionFree)) {
    BlendSourceOverGeneral(source, dest);
    return;
  }
  const uint32_t h = (255 - sa) * dA;
  const uint32_t outA = sa + DivideBy255(h);  // at most 255 + 254
  const uint32_t clampedA = outA > 255 ? 255 : outA;
  // outA above 255 cannot happen (sa + (255 - sa) dA / 255 <= 255); the clamp only
  // keeps the table index in range.
  const uint32_t saTimes255 = sa * 255;
  uint32_t out[3];
  const uint32_t s[3] = {source.blue, source.green, source.red};
  for (int c = 0; c < 3; ++c) {
    const uint32_t value = DivideBy255Times(s[c] * saTimes255 + h * dest[c], clampedA);
    out[c] = value > 255 ? 255 : value;
  }
  dest[0] = static_cast<BYTE>(out[0]);
  dest[1] = static_cast<BYTE>(out[1]);
  dest[2] = static_cast<BYTE>(out[2]);
  dest[3] = static_cast<BYTE>(clampedA);
}

#if defined(__SSE2__)
// The source-over rule with every shortcut on, for one source pixel (B, G, R, A in
// its bytes, low first), with no branch on the common destinations: the colours
// over an opaque destination, (s sa + (255 - sa) d) / 255 (each sum at most 65,025,
// so 16-bit lanes hold it, and x / 255 = ((x x 32,897) >> 16) >> 7), are worked
// out for every pixel, and the copy of the source (dA = 0 or sa = 255) or the
// untouched destination (sa = 0) chosen instead where they apply; the rare pixel
// with both alphas strictly between 0 and 255 takes the division-free rule.
RENDER_INLINE void BlendSourceOverSse2(uint32_t source, BYTE* dest) {
  uint32_t before;
  std::memcpy(&before, dest, sizeof(before));
  const uint32_t sa = source >> 24, dA = before >> 24;
  if (sa - 1u < 254u && dA - 1u < 254u) {
    BgraPixel pixel;
    std::memcpy(&pixel, &source, sizeof(pixel));
    BlendSourceOverWith(kShortcutDivisionFree, pixel, dest);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(source)), zero);
  const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(before)), zero);
  const __m128i alpha = _mm_shufflelo_epi16(s, 0xFF);
  const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
  const __m128i sums = _mm_add_epi16(_mm_mullo_epi16(s, alpha), _mm_mullo_epi16(d, rest));
  const __m128i colours = _mm_srli_epi16(_mm_mulhi_epu16(sums, _mm_set1_epi16(static_cast<short>(32897))), 7);
  const uint32_t overOpaque = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(colours, zero))) | 0xFF000000u;
  uint32_t after = overOpaque;
  if (dA == 0 || sa == 255) after = source;
  if (sa == 0) after = before;
  std::memcpy(dest, &after, sizeof(after));
}
#endif

// Premultiplies `count` pixels from `pixel` on, with the shortcuts in `mask`.
void PremultiplyPixels(BYTE* pixel, ptrdiff_t count, uint32_t mask);

}  // namespace render
