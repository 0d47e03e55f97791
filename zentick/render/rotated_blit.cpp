// The rotated blit: every destination pixel is mapped back to a position in the
// hand image, sampled bilinearly in fixed point and laid over the destination by
// the source-over rule. Floating point serves only for the set-up.
#include "render/rotated_blit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/fixed_point.h"
#include "render/pixel_ops.h"
#include "render/pixel_paths.h"
#include "render/rotated_blit_paths.h"

namespace render {
namespace {

std::atomic<RotatedBlitPath> currentPath{RotatedBlitPath::ColumnRuns};

// (P00 w00 + P01 w01 + P10 w10 + P11 w11 + 5,000) / 10,000 for one channel.
INT Interpolate(INT p00, INT p01, INT p10, INT p11, INT w00, INT w01, INT w10, INT w11) {
  return (p00 * w00 + p01 * w01 + p10 * w10 + p11 * w11 + kWeightHalf) / kWeightOne;
}

// The four neighbours of a sample as two pairs of pixels: (ix, iy) and (ix + 1, iy)
// in `low`, (ix, iy + 1) and (ix + 1, iy + 1) in `high`, each the 8 bytes as they
// lie in memory (read as one little-endian word: byte k at bits 8k).
struct Neighbours {
  uint64_t low;
  uint64_t high;
};

inline uint64_t Load8(const BYTE* bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, 8);
  return value;
}

inline uint64_t PackPair(BgraPixel first, BgraPixel second) {
  BYTE bytes[8];
  std::memcpy(bytes, &first, 4);
  std::memcpy(bytes + 4, &second, 4);
  return Load8(bytes);
}

inline int ByteOf(uint64_t word, int index) { return static_cast<int>((word >> (8 * index)) & 0xFF); }

RENDER_INLINE void FetchNeighbours(uint32_t mask, const DibSurface& src, const PaddedHand* padded, int32_t ix,
                                   int32_t iy, Neighbours* n) {
  if (mask & kShortcutNeighboursInImage) {
    if (padded != NULL) {
      const BYTE* row0 = padded->Row(ix, iy);
      n->low = Load8(row0);
      n->high = Load8(row0 + static_cast<ptrdiff_t>(padded->stride) * 4);
      return;
    }
    // Neighbours that all lie in the image are read from its two rows directly: the
    // same values SamplePixel gives, without its tests.
    if (ix >= 0 && iy >= 0 && ix + 1 < src.width && iy + 1 < src.height && src.pixels != NULL) {
      const BYTE* row0 = src.pixels + (static_cast<ptrdiff_t>(iy) * src.width + ix) * 4;
      n->low = Load8(row0);
      n->high = Load8(row0 + static_cast<ptrdiff_t>(src.width) * 4);
      return;
    }
  }
  n->low = PackPair(SamplePixel(src, ix, iy), SamplePixel(src, ix + 1, iy));
  n->high = PackPair(SamplePixel(src, ix, iy + 1), SamplePixel(src, ix + 1, iy + 1));
}

struct Weights {
  INT w00, w01, w10, w11;
};

inline void InterpolateScalar(const Neighbours& n, const Weights& w, INT out[4]) {
  for (int c = 0; c < 4; ++c)
    out[c] = Interpolate(ByteOf(n.low, c), ByteOf(n.high, c), ByteOf(n.low, 4 + c), ByteOf(n.high, 4 + c), w.w00,
                         w.w01, w.w10, w.w11);
}

#if defined(__SSE2__)
// The four channels at once: pmaddwd pairs each neighbour with its weight (all
// below 2^15), and the sums (at most 255 x 10,002 + 5,000 < 2^22) are divided by
// 10,000 exactly as DivideByWeightOne does.

// The weights of one sample in 16-bit pairs in every lane: (w00, w01), (w10, w11).
RENDER_INLINE __m128i LeftWeightPairs(const Weights& w) {
  return _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(w.w01) << 16) | w.w00));
}
RENDER_INLINE __m128i RightWeightPairs(const Weights& w) {
  return _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(w.w11) << 16) | w.w10));
}

// The four interpolated channels, one in each 32-bit lane.
RENDER_INLINE __m128i InterpolatedChannelsSse2(const Neighbours& n, __m128i leftWeights, __m128i rightWeights) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&n.low)), zero);
  const __m128i high = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&n.high)), zero);
  // (P00, P01) of each channel, then (P10, P11).
  const __m128i left = _mm_unpacklo_epi16(low, high);
  const __m128i right = _mm_unpackhi_epi16(low, high);
  const __m128i sums = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(left, leftWeights), _mm_madd_epi16(right, rightWeights)),
                                     _mm_set1_epi32(kWeightHalf));
  const __m128i reciprocal = _mm_set1_epi32(static_cast<int>(kWeightOneReciprocal));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(sums, reciprocal), kWeightOneReciprocalShift);
  const __m128i odd =
      _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(sums, 32), reciprocal), kWeightOneReciprocalShift);
  return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

RENDER_INLINE void InterpolateSse2(const Neighbours& n, const Weights& w, INT out[4]) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), InterpolatedChannelsSse2(n, LeftWeightPairs(w), RightWeightPairs(w)));
}

// The same, the four channels (each at most 255) packed into bytes B, G, R, A,
// with the weights already in 16-bit pairs in every lane.
RENDER_INLINE uint32_t InterpolateSse2Packed(const Neighbours& n, __m128i leftWeights, __m128i rightWeights) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_packs_epi32(InterpolatedChannelsSse2(n, leftWeights, rightWeights), zero);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, zero)));
}

RENDER_INLINE uint32_t InterpolateSse2Packed(const Neighbours& n, const Weights& w) {
  return InterpolateSse2Packed(n, LeftWeightPairs(w), RightWeightPairs(w));
}

// ---- Four consecutive samples worked out together --------------------------------
//
// Each lane holds one sample, in the forms of CentreIndexOfPassedSample,
// OffsetOfPassedSample and MultiplyWeightsUnsigned, every division an exact
// multiply-shift (fixed_point.h).

// y / d in each unsigned lane.
template <typename Reciprocal>
RENDER_INLINE __m128i DivideLanes(__m128i y) {
  const __m128i multiplier = _mm_set1_epi32(static_cast<int>(Reciprocal::multiplier));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(y, multiplier), Reciprocal::shift);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(y, 32), multiplier), Reciprocal::shift);
  return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// a x b in each lane, for a and b within [-32,768, 32,767] (pmaddwd of the low
// halves; b's high half is 0).
RENDER_INLINE __m128i MultiplySmallLanes(__m128i a, __m128i b) { return _mm_madd_epi16(a, b); }

// The index of each lane's position: (p + 1,500,000) / 1,000,000 - 2.
RENDER_INLINE __m128i CentreIndexLanes(__m128i positions) {
  return _mm_sub_epi32(DivideLanes<MillionReciprocal>(_mm_add_epi32(positions, _mm_set1_epi32(1500000))),
                       _mm_set1_epi32(2));
}

// The offset of each lane's position from its index's centre: (p - 499,950) / 100
// truncated toward zero (the plain form below 499,950, the unsigned one above, the
// same quotient), less index x 10,000.
RENDER_INLINE __m128i OffsetLanes(__m128i positions, __m128i indices) {
  const __m128i t = _mm_sub_epi32(positions, _mm_set1_epi32(kMicropixelsHalfPixel - kMicropixelsPerWeightUnit / 2));
  const __m128i sign = _mm_srai_epi32(t, 31);
  const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(t, sign), sign);
  const __m128i quotient = DivideLanes<HundredReciprocal>(magnitude);
  const __m128i truncated = _mm_sub_epi32(_mm_xor_si128(quotient, sign), sign);
  return _mm_sub_epi32(truncated, MultiplySmallLanes(indices, _mm_set1_epi32(kWeightOne)));
}

// (a x b + 5,000) / 10,000 in each lane, a and b within 0 ... 10,000.
RENDER_INLINE __m128i MultiplyWeightLanes(__m128i a, __m128i b) {
  return DivideLanes<WeightProductReciprocal>(
      _mm_add_epi32(MultiplySmallLanes(a, b), _mm_set1_epi32(kWeightHalf)));
}

// Four samples: where each one's neighbours start in the padded copy (in pixels)
// and its weights as InterpolateSse2Packed takes them, lane k for sample k.
struct SampleGroup {
  alignas(16) int32_t start[4];
  __m128i leftWeights;   // (w00, w01)
  __m128i rightWeights;  // (w10, w11)
};

RENDER_INLINE void WorkOutGroup(__m128i u, __m128i v, __m128i stride, SampleGroup* group) {
  const __m128i ix = CentreIndexLanes(u), iy = CentreIndexLanes(v);
  const __m128i padding = _mm_set1_epi32(kHandPadding);
  const __m128i start =
      _mm_add_epi32(MultiplySmallLanes(_mm_add_epi32(iy, padding), stride), _mm_add_epi32(ix, padding));
  _mm_store_si128(reinterpret_cast<__m128i*>(group->start), start);
  const __m128i one = _mm_set1_epi32(kWeightOne);
  const __m128i fx = OffsetLanes(u, ix), fy = OffsetLanes(v, iy);
  const __m128i restX = _mm_sub_epi32(one, fx), restY = _mm_sub_epi32(one, fy);
  group->leftWeights =
      _mm_or_si128(MultiplyWeightLanes(restX, restY), _mm_slli_epi32(MultiplyWeightLanes(restX, fy), 16));
  group->rightWeights =
      _mm_or_si128(MultiplyWeightLanes(fx, restY), _mm_slli_epi32(MultiplyWeightLanes(fx, fy), 16));
}

template <int kLane>
RENDER_INLINE void BlendGroupLane(const SampleGroup& group, const BYTE* pixels, ptrdiff_t rowBytes, BYTE* dest) {
  const BYTE* row0 = pixels + static_cast<ptrdiff_t>(group.start[kLane]) * 4;
  const Neighbours n{Load8(row0), Load8(row0 + rowBytes)};
  constexpr int kBroadcast = kLane * 0x55;
  BlendSourceOverSse2(InterpolateSse2Packed(n, _mm_shuffle_epi32(group.leftWeights, kBroadcast),
                                            _mm_shuffle_epi32(group.rightWeights, kBroadcast)),
                      dest + kLane * 4);
}

// The four samples of a group interpolated, as four pixels B, G, R, A in the lanes
// of one vector. Each sample's neighbours (ix, iy), (ix, iy + 1) stand in byte pairs
// beside (ix + 1, iy), (ix + 1, iy + 1), so one pmaddwd with (w00, w01) and one
// with (w10, w11) give each channel's sum.
template <int kLane>
RENDER_INLINE __m128i GroupLaneSums(const SampleGroup& group, const BYTE* pixels, ptrdiff_t rowBytes) {
  const BYTE* row0 = pixels + static_cast<ptrdiff_t>(group.start[kLane]) * 4;
  const __m128i zero = _mm_setzero_si128();
  const __m128i pairs = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + rowBytes)));
  constexpr int kBroadcast = kLane * 0x55;
  return RoundedWeightQuotientLanesSse2(
      _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), _mm_shuffle_epi32(group.leftWeights, kBroadcast)),
                    _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), _mm_shuffle_epi32(group.rightWeights, kBroadcast))));
}

RENDER_INLINE __m128i InterpolateGroupSse2(const SampleGroup& group, const BYTE* pixels, ptrdiff_t rowBytes) {
  // Every channel is at most 255, so the saturating packs keep each as it is.
  const __m128i first = _mm_packs_epi32(GroupLaneSums<0>(group, pixels, rowBytes), GroupLaneSums<1>(group, pixels, rowBytes));
  const __m128i second = _mm_packs_epi32(GroupLaneSums<2>(group, pixels, rowBytes), GroupLaneSums<3>(group, pixels, rowBytes));
  return _mm_packus_epi16(first, second);
}

// Whether a padded copy is small enough for the lanes' 16-bit products: every
// index plus the padding, and the stride, below 2^15.
inline bool GroupsFit(const PaddedHand& padded) {
  return padded.stride < 32768 && padded.height + 2 * kHandPadding < 32768;
}

// Column k of a run, in the 32-bit arithmetic of the steps.
inline int32_t ColumnOfRun(int32_t start, int32_t step, int32_t k) {
  return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(k) * static_cast<uint32_t>(step));
}

// The whole groups of four among `count` samples from (u, v) (each of which passed
// the bounds test): each group's positions, indices and weights worked out together
// and handed to `blendGroup` with its four destination pixels; returns how many
// samples it drew.
template <typename BlendGroup>
RENDER_INLINE int32_t ForEachGroupOfFour(const PaddedHand& padded, BYTE* dest, int32_t count, int32_t u, int32_t v,
                                         int32_t du, int32_t dv, BlendGroup blendGroup) {
  const int32_t groups = count / 4;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(padded.stride) * 4;
  __m128i us = _mm_add_epi32(_mm_set1_epi32(u), _mm_setr_epi32(0, du, ColumnOfRun(0, du, 2), ColumnOfRun(0, du, 3)));
  __m128i vs = _mm_add_epi32(_mm_set1_epi32(v), _mm_setr_epi32(0, dv, ColumnOfRun(0, dv, 2), ColumnOfRun(0, dv, 3)));
  const __m128i uStep = _mm_set1_epi32(ColumnOfRun(0, du, 4)), vStep = _mm_set1_epi32(ColumnOfRun(0, dv, 4));
  const __m128i stride = _mm_set1_epi32(padded.stride);
  const BYTE* pixels = padded.pixels.data();
  for (int32_t g = 0; g < groups; ++g, dest += 16) {
    SampleGroup group;
    WorkOutGroup(us, vs, stride, &group);
    blendGroup(group, pixels, rowBytes, dest);
    us = _mm_add_epi32(us, uStep);
    vs = _mm_add_epi32(vs, vStep);
  }
  return groups * 4;
}

// The groups interpolated and blended four at a time. Out of line (as the next), so
// that the run's own loops keep their registers.
__attribute__((noinline)) int32_t BlendGroupsOfFourSse2(const PaddedHand& padded, BYTE* dest, int32_t count,
                                                        int32_t u, int32_t v, int32_t du, int32_t dv) {
  return ForEachGroupOfFour(padded, dest, count, u, v, du, dv,
                            [](const SampleGroup& group, const BYTE* pixels, ptrdiff_t rowBytes, BYTE* four) {
                              BlendSourceOverFourSse2(InterpolateGroupSse2(group, pixels, rowBytes), four);
                            });
}

// The same with each sample of a group interpolated and blended on its own.
__attribute__((noinline)) int32_t BlendGroupsOneByOneSse2(const PaddedHand& padded, BYTE* dest, int32_t count,
                                                          int32_t u, int32_t v, int32_t du, int32_t dv) {
  return ForEachGroupOfFour(padded, dest, count, u, v, du, dv,
                            [](const SampleGroup& group, const BYTE* pixels, ptrdiff_t rowBytes, BYTE* four) {
                              BlendGroupLane<0>(group, pixels, rowBytes, four);
                              BlendGroupLane<1>(group, pixels, rowBytes, four);
                              BlendGroupLane<2>(group, pixels, rowBytes, four);
                              BlendGroupLane<3>(group, pixels, rowBytes, four);
                            });
}

#if defined(RENDER_AVX2_PATH)
// ---- Eight samples at a time, where the processor has AVX2 ----------------------
//
// The same forms as the groups of four, in 256-bit lanes: lane k for sample k.

bool ProcessorHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

template <typename Reciprocal>
RENDER_AVX2_INLINE __m256i DivideLanesAvx2(__m256i y) {
  const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(Reciprocal::multiplier));
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(y, multiplier), Reciprocal::shift);
  // The odd lanes' quotients shifted 32 fewer bits land in the high halves.
  const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(y, 32), multiplier), Reciprocal::shift - 32);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

RENDER_AVX2_INLINE __m256i CentreIndexLanesAvx2(__m256i positions) {
  return _mm256_sub_epi32(DivideLanesAvx2<MillionReciprocal>(_mm256_add_epi32(positions, _mm256_set1_epi32(1500000))),
                          _mm256_set1_epi32(2));
}

RENDER_AVX2_INLINE __m256i OffsetLanesAvx2(__m256i positions, __m256i indices) {
  const __m256i t =
      _mm256_sub_epi32(positions, _mm256_set1_epi32(kMicropixelsHalfPixel - kMicropixelsPerWeightUnit / 2));
  const __m256i magnitude = _mm256_abs_epi32(t);
  const __m256i quotient = DivideLanesAvx2<HundredReciprocal>(magnitude);
  const __m256i truncated = _mm256_sign_epi32(quotient, t);  // t = 0 gives quotient 0 either way
  return _mm256_sub_epi32(truncated, _mm256_madd_epi16(indices, _mm256_set1_epi32(kWeightOne)));
}

RENDER_AVX2_INLINE __m256i MultiplyWeightLanesAvx2(__m256i a, __m256i b) {
  return DivideLanesAvx2<WeightProductReciprocal>(_mm256_add_epi32(_mm256_madd_epi16(a, b), _mm256_set1_epi32(kWeightHalf)));
}

// Samples kLow and kHigh of a group interpolated: kLow's four channels in the low
// 128-bit half, kHigh's in the high one.
template <int kLow, int kHigh>
RENDER_AVX2_INLINE __m256i PairChannelsAvx2(const int32_t* start, __m256i leftWeights, __m256i rightWeights,
                                           const BYTE* pixels, ptrdiff_t rowBytes) {
  const BYTE* low = pixels + static_cast<ptrdiff_t>(start[kLow]) * 4;
  const BYTE* high = pixels + static_cast<ptrdiff_t>(start[kHigh]) * 4;
  const __m128i lowPairs = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + rowBytes)));
  const __m128i highPairs = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(high)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high + rowBytes)));
  const __m256i pairs = _mm256_inserti128_si256(_mm256_castsi128_si256(lowPairs), highPairs, 1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lanes = _mm256_setr_epi32(kLow, kLow, kLow, kLow, kHigh, kHigh, kHigh, kHigh);
  const __m256i sums =
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(pairs, zero), _mm256_permutevar8x32_epi32(leftWeights, lanes)),
                       _mm256_madd_epi16(_mm256_unpackhi_epi8(pairs, zero), _mm256_permutevar8x32_epi32(rightWeights, lanes)));
  return RoundedWeightQuotientLanesAvx2(sums);
}

// Where each lane's neighbours start in the padded copy, in pixels.
RENDER_AVX2_INLINE __m256i StartLanesAvx2(__m256i ix, __m256i iy, __m256i stride) {
  const __m256i padding = _mm256_set1_epi32(kHandPadding);
  return _mm256_add_epi32(_mm256_madd_epi16(_mm256_add_epi32(iy, padding), stride), _mm256_add_epi32(ix, padding));
}

// The lanes of `inRun` (all ones or zero in each) whose samples at (us, vs) have a
// neighbour with alpha, as bits; the others are not read.
RENDER_AVX2_INLINE int ReachingLanesAvx2(const PaddedHand& padded, __m256i us, __m256i vs, __m256i stride,
                                         __m256i inRun) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i start = StartLanesAvx2(CentreIndexLanesAvx2(us), CentreIndexLanesAvx2(vs), stride);
  const __m256i bytes =
      _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(padded.reach.data()), start, inRun, 1);
  const __m256i reached = _mm256_and_si256(bytes, _mm256_set1_epi32(0xFF));
  return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(reached, zero)));
}

// The lanes 0 ... n - 1, for n <= 8.
RENDER_AVX2_INLINE __m256i FirstLanesAvx2(int32_t n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The `count` samples from (u, v) (count >= 1), eight at a time, the last group
// cut to what is left: its lanes past the run sample the run's first position
// again (which passed the bounds test, so its neighbours lie in the padded copy),
// interpolate to alpha 0 and are neither read nor written in the destination.
RENDER_AVX2_INLINE void BlendGroupsAvx2(const PaddedHand& padded, BYTE* dest, int32_t count, int32_t u, int32_t v,
                                        int32_t du, int32_t dv) {
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(padded.stride) * 4;
  const __m256i columns = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // u + k du in 32-bit wrapping arithmetic (the low half of each product).
  __m256i us = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(columns, _mm256_set1_epi32(du)));
  __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(columns, _mm256_set1_epi32(dv)));
  const __m256i uStep = _mm256_set1_epi32(ColumnOfRun(0, du, 8)), vStep = _mm256_set1_epi32(ColumnOfRun(0, dv, 8));
  const __m256i stride = _mm256_set1_epi32(padded.stride);
  const __m256i one = _mm256_set1_epi32(kWeightOne);
  const BYTE* pixels = padded.pixels.data();
  for (int32_t left = count; left > 0; left -= 8, dest += 32) {
    // The lanes of the run: all of them but in the last group.
    const __m256i inRun = FirstLanesAvx2(left);
    const __m256i groupU = _mm256_blendv_epi8(_mm256_set1_epi32(u), us, inRun);
    const __m256i groupV = _mm256_blendv_epi8(_mm256_set1_epi32(v), vs, inRun);
    const __m256i ix = CentreIndexLanesAvx2(groupU), iy = CentreIndexLanesAvx2(groupV);
    alignas(32) int32_t start[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(start), StartLanesAvx2(ix, iy, stride));
    const __m256i fx = OffsetLanesAvx2(groupU, ix), fy = OffsetLanesAvx2(groupV, iy);
    const __m256i restX = _mm256_sub_epi32(one, fx), restY = _mm256_sub_epi32(one, fy);
    const __m256i leftWeights = _mm256_or_si256(MultiplyWeightLanesAvx2(restX, restY),
                                                _mm256_slli_epi32(MultiplyWeightLanesAvx2(restX, fy), 16));
    const __m256i rightWeights = _mm256_or_si256(MultiplyWeightLanesAvx2(fx, restY),
                                                 _mm256_slli_epi32(MultiplyWeightLanesAvx2(fx, fy), 16));
    __m256i mixed;
    if (left > 4) {
      // Packed in pairs (0, 4), (1, 5), ... the eight pixels come out in order:
      // samples 0 ... 3 in the low half, 4 ... 7 in the high one.
      const __m256i first =
          _mm256_packs_epi32(PairChannelsAvx2<0, 4>(start, leftWeights, rightWeights, pixels, rowBytes),
                             PairChannelsAvx2<1, 5>(start, leftWeights, rightWeights, pixels, rowBytes));
      const __m256i second =
          _mm256_packs_epi32(PairChannelsAvx2<2, 6>(start, leftWeights, rightWeights, pixels, rowBytes),
                             PairChannelsAvx2<3, 7>(start, leftWeights, rightWeights, pixels, rowBytes));
      mixed = _mm256_packus_epi16(first, second);
    } else {
      // A last group of at most four samples interpolates only those, in pairs
      // (0, 1) and (2, 3): packed, the halves hold samples 0, 2 and 1, 3, put in
      // order by one permute; lanes 4 ... 7 come out 0.
      const __m256i words =
          _mm256_packs_epi32(PairChannelsAvx2<0, 1>(start, leftWeights, rightWeights, pixels, rowBytes),
                             PairChannelsAvx2<2, 3>(start, leftWeights, rightWeights, pixels, rowBytes));
      mixed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, _mm256_setzero_si256()),
                                          _mm256_setr_epi32(0, 4, 1, 5, 2, 2, 2, 2));
    }
    if (left >= 8)
      BlendSourceOverEightAvx2(mixed, dest);
    else
      BlendSourceOverLanesAvx2(_mm256_and_si256(mixed, inRun), inRun, dest);
    us = _mm256_add_epi32(us, uStep);
    vs = _mm256_add_epi32(vs, vStep);
  }
}

// A compiled run of `count` samples from (u, v) with AVX2: the samples with four
// transparent neighbours at either end passed over eight at a time (by the padded
// copy's reach), those between drawn in groups.
RENDER_AVX2 __attribute__((noinline)) void BlendRunAvx2(const PaddedHand& padded, BYTE* dest, int32_t count,
                                                        int32_t u, int32_t v, int32_t du, int32_t dv) {
  // A run that begins and ends on samples that can be seen (most runs the bands
  // cut) needs no search, nor its gathers: the samples between that cannot be
  // seen interpolate to alpha 0 and leave their pixels alone.
  auto seen = [&](int32_t k) {
    const int32_t ix = CentreIndexOfPassedSample(ColumnOfRun(u, du, k));
    const int32_t iy = CentreIndexOfPassedSample(ColumnOfRun(v, dv, k));
    return padded.reach[static_cast<size_t>(iy + kHandPadding) * padded.stride + (ix + kHandPadding)] != 0;
  };
  if (seen(0) && seen(count - 1)) {
    BlendGroupsAvx2(padded, dest, count, u, v, du, dv);
    return;
  }
  const __m256i columns = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i us = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(columns, _mm256_set1_epi32(du)));
  const __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(columns, _mm256_set1_epi32(dv)));
  const __m256i stride = _mm256_set1_epi32(padded.stride);
  // Samples base ... base + 7 (those below count).
  auto reaching = [&](int32_t base) RENDER_AVX2 {
    return ReachingLanesAvx2(padded, _mm256_add_epi32(us, _mm256_set1_epi32(ColumnOfRun(0, du, base))),
                             _mm256_add_epi32(vs, _mm256_set1_epi32(ColumnOfRun(0, dv, base))), stride,
                             FirstLanesAvx2(std::min(count - base, 8)));
  };
  int32_t first = 0;
  for (;; first += 8) {
    if (first >= count) return;  // every sample is transparent
    const int lanes = reaching(first);
    if (lanes != 0) {
      first += __builtin_ctz(static_cast<unsigned>(lanes));
      break;
    }
  }
  // A sample at or after `first` is seen, so the search stops there at the latest.
  int32_t last = count - 1;
  for (;;) {
    const int32_t base = std::max(first, last - 7);
    const int lanes = reaching(base) & ((2 << (last - base)) - 1);
    if (lanes != 0) {
      last = base + 31 - __builtin_clz(static_cast<unsigned>(lanes));
      break;
    }
    last = base - 1;
  }
  BlendGroupsAvx2(padded, dest + static_cast<ptrdiff_t>(first) * 4, last - first + 1, ColumnOfRun(u, du, first),
                  ColumnOfRun(v, dv, first), du, dv);
}
#endif
#endif

// One sample that passed the bounds test, laid over the destination pixel.
RENDER_INLINE void BlendSample(uint32_t mask, const DibSurface& src, const PaddedHand* padded, int32_t u, int32_t v,
                        BYTE* dest) {
  const bool divisionFree = (mask & kShortcutDivisionFree) != 0;
  const int32_t ix = divisionFree ? CentreIndexOfPassedSample(u) : CentreIndexAtOrBefore(u);
  const int32_t iy = divisionFree ? CentreIndexOfPassedSample(v) : CentreIndexAtOrBefore(v);
  Neighbours n;
  FetchNeighbours(mask, src, padded, ix, iy, &n);
  // Four transparent neighbours interpolate to alpha (0 + 5,000) / 10,000 = 0,
  // whatever the weights: the pixel is left as it is.
  constexpr uint64_t kAlphaBytes = 0xFF000000FF000000u;
  if ((mask & kShortcutTransparentNeighbours) && ((n.low | n.high) & kAlphaBytes) == 0) return;
  Weights w;
  if (divisionFree) {
    const int32_t fx = OffsetOfPassedSample(u, ix);
    const int32_t fy = OffsetOfPassedSample(v, iy);
    w = Weights{MultiplyWeightsUnsigned(kWeightOne - fx, kWeightOne - fy), MultiplyWeightsUnsigned(kWeightOne - fx, fy),
                MultiplyWeightsUnsigned(fx, kWeightOne - fy), MultiplyWeightsUnsigned(fx, fy)};
  } else {
    const int32_t fx = OffsetFromCentreInWeightUnits(u, ix);
    const int32_t fy = OffsetFromCentreInWeightUnits(v, iy);
    w = Weights{MultiplyWeights(kWeightOne - fx, kWeightOne - fy), MultiplyWeights(kWeightOne - fx, fy),
                MultiplyWeights(fx, kWeightOne - fy), MultiplyWeights(fx, fy)};
  }
  // Colours are averaged as stored, not weighted by their alpha.
  alignas(16) INT mixed[4];
#if defined(__SSE2__)
  if (mask & kShortcutSse2)
    InterpolateSse2(n, w, mixed);
  else
#endif
    InterpolateScalar(n, w, mixed);
  if (mixed[3] == 0) return;
  const BgraPixel pixel{static_cast<BYTE>(mixed[0]), static_cast<BYTE>(mixed[1]), static_cast<BYTE>(mixed[2]),
                        static_cast<BYTE>(mixed[3])};
  BlendSourceOverWith(mask, pixel, dest);
}

// ---- Runs compiled for the shortcuts the renderer ships with -------------------
//
// The shortcuts the renderer ships with that a compiled run reads: with all of
// them on, the run is compiled with the mask as a constant, and the blend is the
// vector one of pixel_ops.h.
inline constexpr uint32_t kCompiledRunShortcuts = kShortcutTransparentDestination | kShortcutOpaqueSource |
                                                 kShortcutOpaqueDestination | kShortcutDivisionFree |
                                                 kShortcutTransparentNeighbours
#if defined(__SSE2__)
                                                 | kShortcutSse2
#endif
    ;

// `count` samples from (u, v), each of which passed the bounds test (so no
// position wraps), their neighbours read from the padded copy.
// Whether the sample at (u, v) has four transparent neighbours in the padded copy.
RENDER_INLINE bool TransparentAt(const PaddedHand& padded, ptrdiff_t rowBytes, int32_t u, int32_t v) {
  const BYTE* row0 = padded.Row(CentreIndexOfPassedSample(u), CentreIndexOfPassedSample(v));
  constexpr uint64_t kAlphaBytes = 0xFF000000FF000000u;
  return ((Load8(row0) | Load8(row0 + rowBytes)) & kAlphaBytes) == 0;
}

// The sample at (u, v), which passed the bounds test, as four bytes B, G, R, A.
template <uint32_t kMaskIfHot>
RENDER_INLINE uint32_t SampleAt(uint32_t mask, const Neighbours& n, int32_t u, int32_t v, int32_t ix, int32_t iy) {
  // The index, offset and weights take their unsigned forms whatever the mask: for
  // samples that passed they are the plain ones (pixel_arithmetic_test).
  const int32_t fx = OffsetOfPassedSample(u, ix);
  const int32_t fy = OffsetOfPassedSample(v, iy);
  const Weights w{MultiplyWeightsUnsigned(kWeightOne - fx, kWeightOne - fy),
                  MultiplyWeightsUnsigned(kWeightOne - fx, fy), MultiplyWeightsUnsigned(fx, kWeightOne - fy),
                  MultiplyWeightsUnsigned(fx, fy)};
#if defined(__SSE2__)
  if ((kMaskIfHot | mask) & kShortcutSse2) return InterpolateSse2Packed(n, w);
#endif
  (void)mask;
  INT channels[4];
  InterpolateScalar(n, w, channels);
  return static_cast<uint32_t>(channels[0]) | (static_cast<uint32_t>(channels[1]) << 8) |
         (static_cast<uint32_t>(channels[2]) << 16) | (static_cast<uint32_t>(channels[3]) << 24);
}

// `count` samples from (u, v), each of which passed the bounds test (so no
// position wraps), their neighbours read from the padded copy.
//
// With the shipping shortcuts (kHot), the samples with four transparent
// neighbours at either end of the run are passed over first, each with no more
// than its neighbours' alphas, and the samples between are all worked out without
// a branch on their data: one there with four transparent neighbours interpolates
// to alpha 0, which the vector blend leaves alone. A branch per sample on its
// neighbours would be mispredicted at every edge of the hand, after the long chain
// of the sample before.
template <bool kHot>
void BlendCompiledRun(uint32_t runtimeMask, const PaddedHand& padded, BYTE* dest, int32_t count, int32_t u, int32_t v,
                      int32_t du, int32_t dv) {
  const uint32_t mask = kHot ? kCompiledRunShortcuts : runtimeMask;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(padded.stride) * 4;
#if defined(__SSE2__)
  if (kHot) {
    // Column k of the run, in the 32-bit arithmetic of the steps.
    auto at = [](int32_t start, int32_t step, int32_t k) {
      return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(k) * static_cast<uint32_t>(step));
    };
    int32_t first = 0, last = count - 1;
#if defined(RENDER_AVX2_PATH)
    if ((runtimeMask & (kShortcutGroupedSamples | kShortcutGroupedBlend | kShortcutAvx2)) ==
            (kShortcutGroupedSamples | kShortcutGroupedBlend | kShortcutAvx2) &&
        GroupsFit(padded) && !padded.reach.empty() && ProcessorHasAvx2()) {
      BlendRunAvx2(padded, dest, count, u, v, du, dv);
      return;
    }
#endif
    while (first <= last && TransparentAt(padded, rowBytes, at(u, du, first), at(v, dv, first))) ++first;
    while (last > first && TransparentAt(padded, rowBytes, at(u, du, last), at(v, dv, last))) --last;
    u = at(u, du, first);
    v = at(v, dv, first);
    dest += static_cast<ptrdiff_t>(first) * 4;
    int32_t k = first;
    if ((runtimeMask & kShortcutGroupedSamples) && GroupsFit(padded)) {
      // The groups go out of line, with their own registers; what is left of the
      // run, fewer than four samples, takes the loop below.
      const int32_t done = (runtimeMask & kShortcutGroupedBlend)
                               ? BlendGroupsOfFourSse2(padded, dest, last - k + 1, u, v, du, dv)
                               : BlendGroupsOneByOneSse2(padded, dest, last - k + 1, u, v, du, dv);
      k += done;
      dest += static_cast<ptrdiff_t>(done) * 4;
      u = at(u, du, done);
      v = at(v, dv, done);
    }
    for (; k <= last; ++k, dest += 4, u = WrappingAdd(u, du), v = WrappingAdd(v, dv)) {
      const int32_t ix = CentreIndexOfPassedSample(u), iy = CentreIndexOfPassedSample(v);
      const BYTE* row0 = padded.Row(ix, iy);
      const Neighbours n{Load8(row0), Load8(row0 + rowBytes)};
      BlendSourceOverSse2(SampleAt<kCompiledRunShortcuts>(mask, n, u, v, ix, iy), dest);
    }
    return;
  }
#endif
  for (; count > 0; --count, dest += 4, u = WrappingAdd(u, du), v = WrappingAdd(v, dv)) {
    const int32_t ix = CentreIndexOfPassedSample(u), iy = CentreIndexOfPassedSample(v);
    const BYTE* row0 = padded.Row(ix, iy);
    const Neighbours n{Load8(row0), Load8(row0 + rowBytes)};
    constexpr uint64_t kAlphaBytes = 0xFF000000FF000000u;
    if ((mask & kShortcutTransparentNeighbours) && ((n.low | n.high) & kAlphaBytes) == 0) continue;
    const uint32_t mixed = SampleAt<0>(mask, n, u, v, ix, iy);
    if ((mixed >> 24) == 0) continue;
    BgraPixel pixel;
    std::memcpy(&pixel, &mixed, sizeof(pixel));
    BlendSourceOverWith(mask, pixel, dest);
  }
}

bool Inside(int32_t u, int32_t v, const SampleBounds& bounds) {
  return u >= bounds.uLow && u < bounds.uLimit && v >= bounds.vLow && v < bounds.vLimit;
}

// Picture row y of the destination: memory row height - 1 - y.
BYTE* DestRow(const DibSurface& dest, INT y) {
  return dest.pixels + static_cast<ptrdiff_t>(dest.height - 1 - y) * dest.width * 4;
}

// floor(a / b) for b != 0, from an estimate by the reciprocal of b (worked out once
// per blit) made exact by stepping: for |a| < 2^34 the estimate is within one or
// two of the quotient, so each loop turns at most a few times. No division
// instruction.
inline int64_t FloorDivideBy(int64_t a, int64_t b, double inverse) {
  // Truncation is enough for the estimate: the steps below make it exact.
  int64_t q = static_cast<int64_t>(static_cast<double>(a) * inverse);
  if (b > 0) {
    while (q * b > a) --q;
    while ((q + 1) * b <= a) ++q;
  } else {
    while (q * b < a) --q;
    while ((q + 1) * b >= a) ++q;
  }
  return q;
}
inline int64_t CeilDivideBy(int64_t a, int64_t b, double inverse) { return -FloorDivideBy(-a, b, inverse); }

// The columns x (any integer) with low <= start + x * step < high, as [*first, *last].
inline void SolveRange(int64_t start, int64_t step, double inverse, int64_t low, int64_t high, int64_t* first,
                int64_t* last) {
  if (step == 0) {
    if (start >= low && start < high) return;  // every column: the range stays open
    *first = 1;
    *last = 0;
    return;
  }
  if (step > 0) {
    *first = std::max(*first, CeilDivideBy(low - start, step, inverse));
    *last = std::min(*last, CeilDivideBy(high - start, step, inverse) - 1);
  } else {
    *first = std::max(*first, FloorDivideBy(high - start, step, inverse) + 1);
    *last = std::min(*last, FloorDivideBy(low - start, step, inverse));
  }
}

}  // namespace

void SetRotatedBlitPath(RotatedBlitPath path) { currentPath.store(path, std::memory_order_relaxed); }
RotatedBlitPath CurrentRotatedBlitPath() { return currentPath.load(std::memory_order_relaxed); }

RotatedBlitSteps SetUpRotatedBlit(INT destWidth, double angle, FLOAT pivotX, FLOAT pivotY, FLOAT x, FLOAT y) {
  // Each operation is its own rounded double operation, in this order and grouping
  // (the build forbids fused multiply-adds).
  const double px = pivotX;
  const double py = pivotY;
  const double dx = x;
  const double dy = y;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double t = (-dy) * s;
  RotatedBlitSteps steps;
  steps.u0 = MicropixelsFromPixels((t - dx * c) + px);
  steps.v0 = MicropixelsFromPixels(py - ((-dx) * s + dy * c));
  // (u1, v1) is the sample one column past the right end of the top row.
  const double w = static_cast<double>(destWidth) - dx;
  const int32_t u1 = MicropixelsFromPixels((w * c + px) + t);
  const int32_t v1 = MicropixelsFromPixels(py - (w * s + dy * c));
  steps.du = WrappingSub(u1, steps.u0) / destWidth;
  steps.dv = WrappingSub(v1, steps.v0) / destWidth;
  return steps;
}

SampleBounds BoundsOf(const DibSurface& src) {
  return SampleBounds{static_cast<int64_t>(src.width) * kMicropixelsPerPixel,
                      static_cast<int64_t>(src.height) * kMicropixelsPerPixel};
}

StepInverses InversesOf(int32_t du, int32_t dv) {
  return StepInverses{du != 0 ? 1.0 / du : 0.0, dv != 0 ? 1.0 / dv : 0.0};
}

bool ColumnsInside(int32_t u, int32_t v, int32_t du, int32_t dv, int32_t width, const SampleBounds& bounds,
                   ColumnRun* run) {
  return ColumnsInside(u, v, du, dv, InversesOf(du, dv), width, bounds, run);
}

bool ColumnsInside(int32_t u, int32_t v, int32_t du, int32_t dv, const StepInverses& inverses, int32_t width,
                   const SampleBounds& bounds, ColumnRun* run) {
  const int64_t lastColumn = static_cast<int64_t>(width) - 1;
  const int64_t uEnd = u + lastColumn * du;
  const int64_t vEnd = v + lastColumn * dv;
  if (uEnd < INT32_MIN || uEnd > INT32_MAX || vEnd < INT32_MIN || vEnd > INT32_MAX) return false;
  // The positions of a row lie on a segment, so their extremes along each axis are
  // at its ends: a row wholly beyond one limit has no run, without a division.
  if (std::max<int64_t>(u, uEnd) < bounds.uLow || std::min<int64_t>(u, uEnd) >= bounds.uLimit ||
      std::max<int64_t>(v, vEnd) < bounds.vLow || std::min<int64_t>(v, vEnd) >= bounds.vLimit) {
    run->first = 1;
    run->last = 0;
    return true;
  }
  int64_t first = 0;
  int64_t last = lastColumn;
  SolveRange(u, du, inverses.du, bounds.uLow, bounds.uLimit, &first, &last);
  SolveRange(v, dv, inverses.dv, bounds.vLow, bounds.vLimit, &first, &last);
  if (first > last) {
    run->first = 1;
    run->last = 0;
  } else {
    run->first = static_cast<int32_t>(first);
    run->last = static_cast<int32_t>(last);
  }
  return true;
}

void BlendRotatedColumns(uint32_t mask, const DibSurface& src, const PaddedHand* padded, const SampleBounds& bounds,
                         bool checked, BYTE* row, int32_t first, int32_t last, int32_t u, int32_t v, int32_t du,
                         int32_t dv) {
  BYTE* dest = row + static_cast<ptrdiff_t>(first) * 4;
  if (!checked && padded != NULL && (mask & kShortcutCompiledRun) && first <= last) {
    if ((mask & kCompiledRunShortcuts) == kCompiledRunShortcuts)
      BlendCompiledRun<true>(mask, *padded, dest, last - first + 1, u, v, du, dv);
    else
      BlendCompiledRun<false>(mask, *padded, dest, last - first + 1, u, v, du, dv);
    return;
  }
  if (checked) {
    for (int32_t x = first; x <= last; ++x, dest += 4) {
      if (Inside(u, v, bounds)) BlendSample(mask, src, padded, u, v, dest);
      u = WrappingAdd(u, du);
      v = WrappingAdd(v, dv);
    }
    return;
  }
  for (int32_t x = first; x <= last; ++x, dest += 4) {
    BlendSample(mask, src, padded, u, v, dest);
    u = WrappingAdd(u, du);
    v = WrappingAdd(v, dv);
  }
}

bool RowsThatCanPass(const RotatedBlitSteps& steps, const SampleBounds& bounds, INT width, INT height,
                     INT* first, INT* last) {
  *first = 0;
  *last = height - 1;
  const int64_t du = steps.du, dv = steps.dv;
  if (du == 0 && dv == 0) return false;
  // Positions are linear in the column and the row, so they stay within 32 bits
  // everywhere when they do at the corners of the blit.
  for (int64_t x : {int64_t{0}, static_cast<int64_t>(width)}) {
    for (int64_t y : {int64_t{0}, static_cast<int64_t>(height)}) {
      const int64_t u = steps.u0 + x * du - y * dv;
      const int64_t v = steps.v0 + x * dv + y * du;
      if (u < INT32_MIN || u > INT32_MAX || v < INT32_MIN || v > INT32_MAX) return false;
    }
  }
  if (bounds.uLow >= bounds.uLimit || bounds.vLow >= bounds.vLimit) {
    *first = 1;  // nothing passes
    *last = 0;
    return true;
  }
  // The row of a position (u, v), solved from u = u0 + X du - Y dv and
  // v = v0 + X dv + Y du: Y = ((v - v0) du - (u - u0) dv) / (du^2 + dv^2). It is
  // linear, so over the bounds it lies between its values at their corners. The
  // doubles are off by far less than the row of margin.
  const double norm = static_cast<double>(du) * du + static_cast<double>(dv) * dv;
  double low = 0, high = 0;
  bool any = false;
  for (int64_t u : {bounds.uLow, bounds.uLimit}) {
    for (int64_t v : {bounds.vLow, bounds.vLimit}) {
      const double row = (static_cast<double>(v - steps.v0) * static_cast<double>(du) -
                          static_cast<double>(u - steps.u0) * static_cast<double>(dv)) /
                         norm;
      low = any ? std::min(low, row) : row;
      high = any ? std::max(high, row) : row;
      any = true;
    }
  }
  const double top = std::floor(low) - 1, bottom = std::ceil(high) + 1;
  if (bottom < 0 || top > height - 1) {
    *first = 1;
    *last = 0;
    return true;
  }
  *first = top < 0 ? 0 : static_cast<INT>(top);
  *last = bottom > height - 1 ? height - 1 : static_cast<INT>(bottom);
  return true;
}

void RowStart(const RotatedBlitSteps& steps, INT y, int32_t* u, int32_t* v) {
  // y steps of (-dv, du), in the same two's-complement arithmetic.
  const uint32_t rows = static_cast<uint32_t>(y);
  *u = static_cast<int32_t>(static_cast<uint32_t>(steps.u0) - rows * static_cast<uint32_t>(steps.dv));
  *v = static_cast<int32_t>(static_cast<uint32_t>(steps.v0) + rows * static_cast<uint32_t>(steps.du));
}

OpaqueBox OpaqueBoxOf(const DibSurface& image) {
  OpaqueBox box;
  if (image.pixels == NULL || image.width <= 0 || image.height <= 0) return box;
  box.left = image.width;
  box.right = -1;
  box.bottom = image.height;
  box.top = -1;
  for (INT r = 0; r < image.height; ++r) {
    const BYTE* pixel = image.pixels + static_cast<ptrdiff_t>(r) * image.width * 4;
    for (INT c = 0; c < image.width; ++c) {
      if (pixel[c * 4 + 3] == 0) continue;
      box.left = std::min(box.left, c);
      box.right = std::max(box.right, c);
      box.bottom = std::min(box.bottom, r);
      box.top = std::max(box.top, r);
    }
  }
  if (box.right < 0) return OpaqueBox();
  return box;
}

OpaqueBands OpaqueBandsOf(const DibSurface& image) {
  OpaqueBands bands;
  const OpaqueBox box = OpaqueBoxOf(image);
  if (box.empty()) return bands;
  bands.count = 1;
  bands.band[0] = box;
  const INT rows = box.top - box.bottom + 1;
  if (rows < 2 || rows > kMaxBandedRows) return bands;
  // Row i of the box (memory row box.bottom + i): its first and last columns with
  // alpha, last < first when it has none.
  std::vector<INT> first(static_cast<size_t>(rows)), last(static_cast<size_t>(rows));
  for (INT i = 0; i < rows; ++i) {
    const BYTE* row = image.pixels + static_cast<ptrdiff_t>(box.bottom + i) * image.width * 4;
    INT a = box.left, b = box.right;
    while (a <= b && row[a * 4 + 3] == 0) ++a;
    while (b >= a && row[b * 4 + 3] == 0) --b;
    first[static_cast<size_t>(i)] = a;
    last[static_cast<size_t>(i)] = b;
  }
  // least[k][j]: the least area of rows 0 ... j in k + 1 bands; from[k][j] where
  // the last of them starts.
  constexpr int64_t kNone = INT64_MAX;
  std::vector<int64_t> least[kMaxOpaqueBands];
  std::vector<INT> from[kMaxOpaqueBands];
  for (int k = 0; k < kMaxOpaqueBands; ++k) {
    least[k].assign(static_cast<size_t>(rows), kNone);
    from[k].assign(static_cast<size_t>(rows), 0);
  }
  for (INT j = 0; j < rows; ++j) {
    INT low = box.right + 1, high = box.left - 1;
    for (INT i = j; i >= 0; --i) {
      const size_t at = static_cast<size_t>(i);
      if (last[at] >= first[at]) {
        low = std::min(low, first[at]);
        high = std::max(high, last[at]);
      }
      const int64_t columns = high >= low ? high - low + 1 : 0;
      const int64_t area = static_cast<int64_t>(j - i + 1) * (columns + 2);
      if (i == 0) {
        least[0][static_cast<size_t>(j)] = area;
        continue;
      }
      for (int k = 1; k < kMaxOpaqueBands; ++k) {
        const int64_t before = least[k - 1][at - 1];
        if (before != kNone && before + area < least[k][static_cast<size_t>(j)]) {
          least[k][static_cast<size_t>(j)] = before + area;
          from[k][static_cast<size_t>(j)] = i;
        }
      }
    }
  }
  // Fewer bands unless more make the area smaller.
  int best = 0;
  for (int k = 1; k < kMaxOpaqueBands; ++k)
    if (least[k][static_cast<size_t>(rows - 1)] < least[best][static_cast<size_t>(rows - 1)]) best = k;
  OpaqueBox found[kMaxOpaqueBands];
  int count = 0;
  for (INT j = rows - 1, k = best; k >= 0; --k) {
    const INT start = k == 0 ? 0 : from[k][static_cast<size_t>(j)];
    OpaqueBox band;
    band.left = box.right + 1;
    band.right = box.left - 1;
    band.bottom = rows;
    band.top = -1;
    for (INT i = start; i <= j; ++i) {
      const size_t at = static_cast<size_t>(i);
      if (last[at] < first[at]) continue;
      band.left = std::min(band.left, first[at]);
      band.right = std::max(band.right, last[at]);
      band.bottom = std::min(band.bottom, i);
      band.top = std::max(band.top, i);
    }
    j = start - 1;
    if (band.top < 0) continue;  // rows without alpha draw nothing
    band.bottom += box.bottom;
    band.top += box.bottom;
    found[count++] = band;
  }
  bands.count = count;
  for (int k = 0; k < count; ++k) bands.band[k] = found[count - 1 - k];  // lowest rows first
  return bands;
}

SampleBounds TrimmedBounds(const DibSurface& src, const OpaqueBox& box) {
  SampleBounds bounds = BoundsOf(src);
  if (box.empty()) {
    bounds.uLow = bounds.uLimit;  // nothing passes
    return bounds;
  }
  bounds.uLow = std::max(bounds.uLow, static_cast<int64_t>(box.left) * kMicropixelsPerPixel - kMicropixelsHalfPixel);
  bounds.uLimit = std::min(bounds.uLimit, static_cast<int64_t>(box.right) * kMicropixelsPerPixel +
                                              kMicropixelsPerPixel + kMicropixelsHalfPixel);
  bounds.vLow = std::max(bounds.vLow, static_cast<int64_t>(box.bottom) * kMicropixelsPerPixel - kMicropixelsHalfPixel);
  bounds.vLimit = std::min(bounds.vLimit, static_cast<int64_t>(box.top) * kMicropixelsPerPixel +
                                              kMicropixelsPerPixel + kMicropixelsHalfPixel);
  return bounds;
}

void MakePaddedHand(const DibSurface& src, PaddedHand* hand) {
  hand->width = src.pixels != NULL ? std::max<INT>(src.width, 0) : 0;
  hand->height = src.pixels != NULL ? std::max<INT>(src.height, 0) : 0;
  hand->stride = hand->width + 2 * kHandPadding;
  hand->pixels.assign(static_cast<size_t>(hand->stride) * (hand->height + 2 * kHandPadding) * 4, 0);
  for (INT r = 0; r < hand->height; ++r)
    std::memcpy(hand->pixels.data() + (static_cast<ptrdiff_t>(r + kHandPadding) * hand->stride + kHandPadding) * 4,
                src.pixels + static_cast<ptrdiff_t>(r) * src.width * 4, static_cast<size_t>(hand->width) * 4);
  const INT rows = hand->height + 2 * kHandPadding;
  hand->reach.assign(static_cast<size_t>(hand->stride) * rows + 3, 0);
  const BYTE* pixels = hand->pixels.data();
  auto seen = [&](INT r, INT c) { return pixels[(static_cast<ptrdiff_t>(r) * hand->stride + c) * 4 + 3] != 0; };
  for (INT r = 0; r + 1 < rows; ++r)
    for (INT c = 0; c + 1 < hand->stride; ++c)
      hand->reach[static_cast<size_t>(r) * hand->stride + c] =
          (seen(r, c) || seen(r, c + 1) || seen(r + 1, c) || seen(r + 1, c + 1)) ? 1 : 0;
}

void DrawRotatedEveryPixel(DibSurface dest, DibSurface src, const RotatedBlitSteps& steps) {
  const uint32_t mask = PixelShortcutMask();
  const SampleBounds bounds = BoundsOf(src);
  int32_t rowU = steps.u0;
  int32_t rowV = steps.v0;
  for (INT y = 0; y < dest.height; ++y) {
    BlendRotatedColumns(mask, src, NULL, bounds, true, DestRow(dest, y), 0, dest.width - 1, rowU, rowV, steps.du,
                        steps.dv);
    rowU = WrappingSub(rowU, steps.dv);
    rowV = WrappingAdd(rowV, steps.du);
  }
}

void DrawRotatedColumnRuns(DibSurface dest, DibSurface src, const RotatedBlitSteps& steps, const PaddedHand* padded) {
  const uint32_t mask = PixelShortcutMask();
  const SampleBounds bounds = BoundsOf(src);
  const StepInverses inverses = InversesOf(steps.du, steps.dv);
  int32_t rowU = steps.u0;
  int32_t rowV = steps.v0;
  for (INT y = 0; y < dest.height; ++y) {
    BYTE* row = DestRow(dest, y);
    ColumnRun run;
    if (!ColumnsInside(rowU, rowV, steps.du, steps.dv, inverses, dest.width, bounds, &run)) {
      BlendRotatedColumns(mask, src, padded, bounds, true, row, 0, dest.width - 1, rowU, rowV, steps.du, steps.dv);
    } else if (run.first <= run.last) {
      // No wrap-around in this row, so the start of the run is a plain sum.
      const int32_t u = static_cast<int32_t>(rowU + static_cast<int64_t>(run.first) * steps.du);
      const int32_t v = static_cast<int32_t>(rowV + static_cast<int64_t>(run.first) * steps.dv);
      BlendRotatedColumns(mask, src, padded, bounds, false, row, run.first, run.last, u, v, steps.du, steps.dv);
    }
    rowU = WrappingSub(rowU, steps.dv);
    rowV = WrappingAdd(rowV, steps.du);
  }
}

}  // namespace render

void DrawRotatedLayer(DibSurface dest, DibSurface src, double angle, FLOAT pivotX, FLOAT pivotY, FLOAT x, FLOAT y) {
  // A destination without columns has no step per column; one without rows or
  // pixels has nothing to draw into.
  if (dest.width <= 0 || dest.height <= 0 || dest.pixels == NULL) return;
  const render::RotatedBlitSteps steps = render::SetUpRotatedBlit(dest.width, angle, pivotX, pivotY, x, y);
  if (render::CurrentRotatedBlitPath() == render::RotatedBlitPath::ColumnRuns)
    render::DrawRotatedColumnRuns(dest, src, steps);
  else
    render::DrawRotatedEveryPixel(dest, src, steps);
}
