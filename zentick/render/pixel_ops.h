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

#include "render/fixed_point.h"
#include "render/pixel_paths.h"
#include "render/surface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// AVX2 forms, compiled for that processor function by function (the build's own
// flags stay those of the target) and chosen at run time: GCC and Clang on x86,
// but not for Windows, where GCC does not align the stack slots of 256-bit values
// it spills to 32 bytes (the Windows ABI keeps 16) and would fault on them.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define RENDER_AVX2_PATH 1
#define RENDER_AVX2 __attribute__((target("avx2")))
#define RENDER_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))
#include <immintrin.h>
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

// The same quotient with a multiplier that fits 32 bits, for vector lanes: for
// d = 255 a the shift is 25 + ceil(log2 d) and m = ceil(2^shift / d) < 2^26 + 1;
// the error m d - 2^shift is below d <= 2^(shift - 25), so q times it stays below
// 2^shift for every q < 2^25.
struct NarrowReciprocalTable {
  uint32_t multiplier[256];  // [0] is 0
  uint32_t shift[256];
};
constexpr NarrowReciprocalTable MakeNarrowReciprocalTable() {
  NarrowReciprocalTable table{};
  for (uint32_t a = 1; a < 256; ++a) {
    const uint64_t divisor = 255u * a;
    uint32_t bits = 0;
    while ((uint64_t{1} << bits) < divisor) ++bits;
    table.shift[a] = 25 + bits;
    table.multiplier[a] = static_cast<uint32_t>(((uint64_t{1} << table.shift[a]) + divisor - 1) / divisor);
  }
  return table;
}
inline constexpr NarrowReciprocalTable kNarrowReciprocalOf255Times = MakeNarrowReciprocalTable();

// q / (255 x outA) for q < 2^25 and 1 <= outA <= 255, by the narrow table.
inline uint32_t DivideBy255TimesNarrow(uint32_t q, uint32_t outA) {
  return static_cast<uint32_t>((static_cast<uint64_t>(q) * kNarrowReciprocalOf255Times.multiplier[outA]) >>
                               kNarrowReciprocalOf255Times.shift[outA]);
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
// The division-free rule for the lanes of `source` (`count` pixels) over `before`
// whose alphas are both strictly between 0 and 255 (the set bits of `lanes`), into
// dest; the other lanes' pixels are already there.
inline void BlendRareLanes(const uint32_t* source, const uint32_t* before, int lanes, int count, BYTE* dest) {
  for (int k = 0; k < count; ++k) {
    if (((lanes >> k) & 1) == 0) continue;
    std::memcpy(dest + k * 4, &before[k], 4);
    BgraPixel pixel;
    std::memcpy(&pixel, &source[k], sizeof(pixel));
    BlendSourceOverWith(kShortcutDivisionFree, pixel, dest + k * 4);
  }
}

// BlendSourceOverSse2 for four source pixels (B, G, R, A in each 32-bit lane) over
// the four destination pixels from dest on, in lanes: the colours over an opaque
// destination for every lane, then the copy of the source (dA = 0 or sa = 255) or
// the untouched pixel (sa = 0) chosen instead by mask; the lanes with both alphas
// strictly between 0 and 255 take the division-free rule one by one.
RENDER_INLINE void BlendSourceOverFourSse2(__m128i source, BYTE* dest) {
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest));
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i divisor = _mm_set1_epi16(static_cast<short>(32897));
  const __m128i sLow = _mm_unpacklo_epi8(source, zero), sHigh = _mm_unpackhi_epi8(source, zero);
  const __m128i dLow = _mm_unpacklo_epi8(before, zero), dHigh = _mm_unpackhi_epi8(before, zero);
  const __m128i aLow = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLow, 0xFF), 0xFF);
  const __m128i aHigh = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHigh, 0xFF), 0xFF);
  const __m128i sumLow = _mm_add_epi16(_mm_mullo_epi16(sLow, aLow), _mm_mullo_epi16(dLow, _mm_sub_epi16(full, aLow)));
  const __m128i sumHigh =
      _mm_add_epi16(_mm_mullo_epi16(sHigh, aHigh), _mm_mullo_epi16(dHigh, _mm_sub_epi16(full, aHigh)));
  const __m128i colours = _mm_packus_epi16(_mm_srli_epi16(_mm_mulhi_epu16(sumLow, divisor), 7),
                                           _mm_srli_epi16(_mm_mulhi_epu16(sumHigh, divisor), 7));
  const __m128i overOpaque = _mm_or_si128(colours, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  const __m128i sa = _mm_srli_epi32(source, 24), dA = _mm_srli_epi32(before, 24);
  const __m128i alphaFull = _mm_set1_epi32(255);
  const __m128i copy = _mm_or_si128(_mm_cmpeq_epi32(dA, zero), _mm_cmpeq_epi32(sa, alphaFull));
  const __m128i keep = _mm_cmpeq_epi32(sa, zero);
  __m128i after = _mm_or_si128(_mm_and_si128(copy, source), _mm_andnot_si128(copy, overOpaque));
  after = _mm_or_si128(_mm_and_si128(keep, before), _mm_andnot_si128(keep, after));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), after);
  const __m128i plain = _mm_or_si128(_mm_or_si128(copy, keep), _mm_cmpeq_epi32(dA, alphaFull));
  const int rare = ~_mm_movemask_ps(_mm_castsi128_ps(plain)) & 0xF;
  if (rare != 0) {
    alignas(16) uint32_t sources[4], befores[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sources), source);
    _mm_store_si128(reinterpret_cast<__m128i*>(befores), before);
    BlendRareLanes(sources, befores, rare, 4, dest);
  }
}

// (x + 5,000) / 10,000 in each 32-bit lane, for 0 <= x + 5,000 < 2^22: the sum
// is exact in a float, and so is its product by kWeightOneReciprocalFloat (the
// float just above 1 / 10,000) truncated (pixel_arithmetic_test goes through every
// value).
RENDER_INLINE __m128i RoundedWeightQuotientLanesSse2(__m128i x) {
  const __m128 sum = _mm_cvtepi32_ps(_mm_add_epi32(x, _mm_set1_epi32(kWeightHalf)));
  return _mm_cvttps_epi32(_mm_mul_ps(sum, _mm_set1_ps(kWeightOneReciprocalFloat)));
}
#endif

#if defined(RENDER_AVX2_PATH)
// BlendSourceOverFourSse2 for eight pixels, over `before` (as the destination
// holds them): the pixels after the blend, but in the lanes with both alphas
// strictly between 0 and 255 (the bits of *rare), which take the division-free
// rule one by one.
RENDER_AVX2_INLINE __m256i BlendEightLanesAvx2(__m256i source, __m256i before, int* rare) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i divisor = _mm256_set1_epi16(static_cast<short>(32897));
  const __m256i sLow = _mm256_unpacklo_epi8(source, zero), sHigh = _mm256_unpackhi_epi8(source, zero);
  const __m256i dLow = _mm256_unpacklo_epi8(before, zero), dHigh = _mm256_unpackhi_epi8(before, zero);
  const __m256i aLow = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLow, 0xFF), 0xFF);
  const __m256i aHigh = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHigh, 0xFF), 0xFF);
  const __m256i sumLow =
      _mm256_add_epi16(_mm256_mullo_epi16(sLow, aLow), _mm256_mullo_epi16(dLow, _mm256_sub_epi16(full, aLow)));
  const __m256i sumHigh =
      _mm256_add_epi16(_mm256_mullo_epi16(sHigh, aHigh), _mm256_mullo_epi16(dHigh, _mm256_sub_epi16(full, aHigh)));
  const __m256i colours = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_mulhi_epu16(sumLow, divisor), 7),
                                              _mm256_srli_epi16(_mm256_mulhi_epu16(sumHigh, divisor), 7));
  const __m256i overOpaque = _mm256_or_si256(colours, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
  const __m256i sa = _mm256_srli_epi32(source, 24), dA = _mm256_srli_epi32(before, 24);
  const __m256i alphaFull = _mm256_set1_epi32(255);
  const __m256i copy = _mm256_or_si256(_mm256_cmpeq_epi32(dA, zero), _mm256_cmpeq_epi32(sa, alphaFull));
  const __m256i keep = _mm256_cmpeq_epi32(sa, zero);
  const __m256i plain = _mm256_or_si256(_mm256_or_si256(copy, keep), _mm256_cmpeq_epi32(dA, alphaFull));
  *rare = ~_mm256_movemask_ps(_mm256_castsi256_ps(plain)) & 0xFF;
  return _mm256_blendv_epi8(_mm256_blendv_epi8(overOpaque, source, copy), before, keep);
}

// (q x m) >> shift in each 32-bit lane, q and m below 2^32, shift below 64, the
// result below 2^32.
RENDER_AVX2_INLINE __m256i MultiplyShiftLanesAvx2(__m256i q, __m256i m, __m256i shift) {
  const __m256i low = _mm256_set1_epi64x(0xFFFFFFFF);
  const __m256i even = _mm256_srlv_epi64(_mm256_mul_epu32(q, m), _mm256_and_si256(shift, low));
  const __m256i odd = _mm256_srlv_epi64(_mm256_mul_epu32(_mm256_srli_epi64(q, 32), _mm256_srli_epi64(m, 32)),
                                        _mm256_srli_epi64(shift, 32));
  return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// The division-free rule (BlendSourceOverWith with DivisionFree) in every lane, for
// lanes with sa > 0: outA = sa + h / 255 with h = (255 - sa) dA, and each colour
// min(255, (s sa 255 + h d) / (255 outA)) by the narrow table.
RENDER_AVX2_INLINE __m256i DivisionFreeLanesAvx2(__m256i source, __m256i before) {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i sa = _mm256_srli_epi32(source, 24), dA = _mm256_srli_epi32(before, 24);
  const __m256i h = _mm256_madd_epi16(_mm256_sub_epi32(byte, sa), dA);  // both below 2^15
  const __m256i outA = _mm256_min_epu32(
      _mm256_add_epi32(sa, _mm256_srli_epi32(_mm256_mullo_epi32(h, _mm256_set1_epi32(32897)), 23)), byte);
  const __m256i m =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(kNarrowReciprocalOf255Times.multiplier), outA, 4);
  const __m256i shift = _mm256_i32gather_epi32(reinterpret_cast<const int*>(kNarrowReciprocalOf255Times.shift), outA, 4);
  const __m256i saTimes255 = _mm256_sub_epi32(_mm256_slli_epi32(sa, 8), sa);
  __m256i out = _mm256_slli_epi32(outA, 24);
  for (int c = 0; c < 3; ++c) {
    const __m256i s = _mm256_and_si256(_mm256_srli_epi32(source, 8 * c), byte);
    const __m256i d = _mm256_and_si256(_mm256_srli_epi32(before, 8 * c), byte);
    const __m256i q = _mm256_add_epi32(_mm256_mullo_epi32(s, saTimes255), _mm256_mullo_epi32(h, d));
    const __m256i value = _mm256_min_epu32(MultiplyShiftLanesAvx2(q, m, shift), byte);
    out = _mm256_or_si256(out, _mm256_slli_epi32(value, 8 * c));
  }
  return out;
}

// The blended lanes, the rare ones worked out by the division-free rule.
RENDER_AVX2_INLINE __m256i BlendAllLanesAvx2(__m256i source, __m256i before) {
  int rare;
  const __m256i after = BlendEightLanesAvx2(source, before, &rare);
  if (rare == 0) return after;
  const __m256i rareLanes = _mm256_cmpeq_epi32(
      _mm256_and_si256(_mm256_set1_epi32(rare), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)), _mm256_setzero_si256());
  return _mm256_blendv_epi8(DivisionFreeLanesAvx2(source, before), after, rareLanes);
}

// Eight source pixels over the eight destination pixels from dest on.
RENDER_AVX2_INLINE void BlendSourceOverEightAvx2(__m256i source, BYTE* dest) {
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest), BlendAllLanesAvx2(source, before));
}

// The same over the lanes of `lanes` (all ones or zero in each 32-bit lane) alone,
// the others neither read nor written; their source must be 0 (which leaves a
// pixel alone).
RENDER_AVX2_INLINE void BlendSourceOverLanesAvx2(__m256i source, __m256i lanes, BYTE* dest) {
  const __m256i before = _mm256_maskload_epi32(reinterpret_cast<const int*>(dest), lanes);
  _mm256_maskstore_epi32(reinterpret_cast<int*>(dest), lanes, BlendAllLanesAvx2(source, before));
}

// RoundedWeightQuotientLanesSse2 in eight lanes.
RENDER_AVX2_INLINE __m256i RoundedWeightQuotientLanesAvx2(__m256i x) {
  const __m256 sum = _mm256_cvtepi32_ps(_mm256_add_epi32(x, _mm256_set1_epi32(kWeightHalf)));
  return _mm256_cvttps_epi32(_mm256_mul_ps(sum, _mm256_set1_ps(kWeightOneReciprocalFloat)));
}
#endif

// Premultiplies `count` pixels from `pixel` on, with the shortcuts in `mask`.
void PremultiplyPixels(BYTE* pixel, ptrdiff_t count, uint32_t mask);

}  // namespace render
