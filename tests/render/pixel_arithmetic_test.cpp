// The division-free arithmetic of the pixel paths, proved over every input that
// can occur: each identity against the plain division it replaces, and each fast
// form of a rule against the rule as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/fixed_point.h"
#include "render/pixel_ops.h"
#include "render/pixel_paths.h"

namespace {

TEST(PixelArithmetic, DivideBy255IsExactUpTo65535) {
  for (uint32_t x = 0; x <= 65535; ++x) ASSERT_EQ(render::DivideBy255(x), x / 255) << "x " << x;
}

// floor(q / (255 a)) by the table, for every a and every q up to 2 x 255^3. Both
// sides step up by one at the multiples of 255 a and stay level in between (the
// table's side cannot fall as q grows), so they agree everywhere when they agree
// at each multiple and just below it.
TEST(PixelArithmetic, TheReciprocalTableIsExactOverEveryQuotient) {
  const uint32_t largestQ = 2u * 255u * 255u * 255u;
  for (uint32_t a = 1; a <= 255; ++a) {
    const uint32_t divisor = 255u * a;
    for (uint64_t multiple = 0; multiple <= largestQ + divisor; multiple += divisor) {
      for (uint64_t q : {multiple == 0 ? uint64_t{0} : multiple - 1, multiple}) {
        if (q > largestQ + divisor) continue;
        ASSERT_EQ(render::DivideBy255Times(static_cast<uint32_t>(q), a), q / divisor) << "q " << q << ", outA " << a;
      }
    }
  }
}

// The narrow table of the vector lanes, the same way.
TEST(PixelArithmetic, TheNarrowReciprocalTableIsExactOverEveryQuotient) {
  const uint32_t largestQ = 2u * 255u * 255u * 255u;
  for (uint32_t a = 1; a <= 255; ++a) {
    const uint32_t divisor = 255u * a;
    ASSERT_LT(render::kNarrowReciprocalOf255Times.multiplier[a], 1u << 27) << "outA " << a;
    for (uint64_t multiple = 0; multiple <= largestQ + divisor; multiple += divisor) {
      for (uint64_t q : {multiple == 0 ? uint64_t{0} : multiple - 1, multiple}) {
        if (q > largestQ + divisor) continue;
        ASSERT_EQ(render::DivideBy255TimesNarrow(static_cast<uint32_t>(q), a), q / divisor) << "q " << q << ", outA " << a;
      }
    }
  }
}

// The interpolation's sums are at most 255 x 10,002 + 5,000.
TEST(PixelArithmetic, DivideByWeightOneIsExactOverEverySum) {
  for (uint32_t y = 0; y < (1u << 22); ++y) ASSERT_EQ(render::DivideByWeightOne(y), y / 10000u) << "y " << y;
}

// Over an opaque destination, every source colour and alpha and every destination
// colour: the shortcut's one division by 255 against the rule's two divisions.
TEST(PixelArithmetic, SourceOverAnOpaqueDestinationMatchesTheRuleForEveryValue) {
  for (uint32_t sa = 0; sa < 256; ++sa) {
    for (uint32_t s = 0; s < 256; ++s) {
      for (uint32_t d = 0; d < 256; ++d) {
        const BgraPixel source{BYTE(s), BYTE(255 - s), BYTE(s ^ 0x5A), BYTE(sa)};
        BYTE general[4] = {BYTE(d), BYTE(255 - d), BYTE(d ^ 0xA5), 255};
        BYTE fast[4];
        std::memcpy(fast, general, 4);
        render::BlendSourceOverGeneral(source, general);
        render::BlendSourceOverWith(render::kShortcutOpaqueDestination, source, fast);
        ASSERT_EQ(std::memcmp(general, fast, 4), 0) << "sa " << sa << ", s " << s << ", d " << d;
      }
    }
  }
}

#if defined(__SSE2__)
// The vector blend: over an opaque destination, every source alpha, every source
// colour and every destination colour (the three colour lanes are worked alike,
// and each meets every pair); then every pair of alphas, which takes each of its
// branches and choices, with colours at both ends and between.
TEST(PixelArithmetic, TheVectorBlendMatchesTheRuleForEveryValue) {
  auto check = [](const BgraPixel& source, const BYTE (&dest)[4]) {
    BYTE general[4], fast[4];
    std::memcpy(general, dest, 4);
    std::memcpy(fast, dest, 4);
    render::BlendSourceOverGeneral(source, general);
    uint32_t packed;
    std::memcpy(&packed, &source, 4);
    render::BlendSourceOverSse2(packed, fast);
    return std::memcmp(general, fast, 4) == 0;
  };
  for (uint32_t sa = 0; sa < 256; ++sa)
    for (uint32_t s = 0; s < 256; ++s)
      for (uint32_t d = 0; d < 256; ++d) {
        const BgraPixel source{BYTE(s), BYTE(255 - s), BYTE(s ^ 0x5A), BYTE(sa)};
        const BYTE dest[4] = {BYTE(d), BYTE(255 - d), BYTE(d ^ 0xA5), 255};
        ASSERT_TRUE(check(source, dest)) << "sa " << sa << ", s " << s << ", d " << d;
      }
  const BYTE colours[] = {0, 1, 77, 128, 254, 255};
  for (uint32_t sa = 0; sa < 256; ++sa)
    for (uint32_t da = 0; da < 256; ++da)
      for (BYTE s : colours)
        for (BYTE d : colours) {
          const BgraPixel source{s, BYTE(255 - s), d, BYTE(sa)};
          const BYTE dest[4] = {d, s, BYTE(255 - d), BYTE(da)};
          ASSERT_TRUE(check(source, dest)) << "sa " << sa << ", dA " << da << ", s " << int(s) << ", d " << int(d);
        }
}
// The blends of four and of eight pixels at once, on the values of the one-pixel
// test above: each batch of cases is laid across the lanes, so every case meets
// every lane and lanes of every kind (copied, kept, over an opaque destination,
// division-free) stand side by side.
struct BlendCase {
  uint32_t source;
  uint32_t dest;
};

std::vector<BlendCase> VectorBlendCases() {
  std::vector<BlendCase> cases;
  auto pack = [](uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | (g << 8) | (r << 16) | (a << 24); };
  for (uint32_t sa = 0; sa < 256; ++sa)
    for (uint32_t s = 0; s < 256; ++s)
      for (uint32_t d = 0; d < 256; d += 3)
        cases.push_back({pack(s, 255 - s, s ^ 0x5A, sa), pack(d, 255 - d, d ^ 0xA5, 255)});
  const uint32_t colours[] = {0, 1, 77, 128, 254, 255};
  for (uint32_t sa = 0; sa < 256; ++sa)
    for (uint32_t da = 0; da < 256; ++da)
      for (uint32_t s : colours)
        for (uint32_t d : colours) cases.push_back({pack(s, 255 - s, d, sa), pack(d, s, 255 - d, da)});
  return cases;
}

// Runs `blend` over batches of `lanes` cases, each case in every lane in turn,
// and checks every lane against the rule as written.
template <typename Blend>
void ExpectLanesMatchTheRule(int lanes, Blend blend) {
  const std::vector<BlendCase> cases = VectorBlendCases();
  std::vector<uint32_t> sources(lanes), dests(lanes);
  for (size_t base = 0; base < cases.size(); base += static_cast<size_t>(lanes)) {
    for (int turn = 0; turn < lanes; ++turn) {
      for (int k = 0; k < lanes; ++k) {
        const BlendCase& c = cases[(base + static_cast<size_t>((k + turn) % lanes)) % cases.size()];
        sources[k] = c.source;
        dests[k] = c.dest;
      }
      std::vector<uint32_t> fast = dests;
      blend(sources.data(), reinterpret_cast<BYTE*>(fast.data()));
      for (int k = 0; k < lanes; ++k) {
        BgraPixel source;
        std::memcpy(&source, &sources[k], 4);
        BYTE general[4];
        std::memcpy(general, &dests[k], 4);
        render::BlendSourceOverGeneral(source, general);
        uint32_t expected;
        std::memcpy(&expected, general, 4);
        ASSERT_EQ(fast[k], expected) << std::hex << "lane " << k << " of " << lanes << ": source " << sources[k]
                                     << " over " << dests[k];
      }
    }
  }
}

TEST(PixelArithmetic, TheFourPixelBlendMatchesTheRuleForEveryValue) {
  ExpectLanesMatchTheRule(4, [](const uint32_t* source, BYTE* dest) {
    render::BlendSourceOverFourSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), dest);
  });
}

// The interpolation's rounded quotient, (x + 5,000) / 10,000, for every sum.
TEST(PixelArithmetic, TheFloatQuotientIsExactOverEverySum) {
  for (uint32_t x = 0; x + 5000 < (1u << 22); x += 4) {
    alignas(16) uint32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out),
                    render::RoundedWeightQuotientLanesSse2(_mm_setr_epi32(int(x), int(x + 1), int(x + 2), int(x + 3))));
    for (uint32_t k = 0; k < 4; ++k)
      if (x + k + 5000 < (1u << 22)) {
        ASSERT_EQ(out[k], (x + k + 5000) / 10000) << "x " << x + k;
      }
  }
}
#endif

#if defined(RENDER_AVX2_PATH)
RENDER_AVX2 void BlendEightForTest(const uint32_t* source, BYTE* dest) {
  render::BlendSourceOverEightAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source)), dest);
}

RENDER_AVX2 void QuotientsOfEightForTest(uint32_t x, uint32_t* out) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      render::RoundedWeightQuotientLanesAvx2(_mm256_add_epi32(
                          _mm256_set1_epi32(int(x)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))));
}

TEST(PixelArithmetic, TheEightPixelBlendMatchesTheRuleForEveryValue) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this processor has no AVX2";
  ExpectLanesMatchTheRule(8, BlendEightForTest);
}

TEST(PixelArithmetic, TheEightLaneFloatQuotientIsExactOverEverySum) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this processor has no AVX2";
  for (uint32_t x = 0; x + 5000 < (1u << 22); x += 8) {
    uint32_t out[8];
    QuotientsOfEightForTest(x, out);
    for (uint32_t k = 0; k < 8; ++k)
      if (x + k + 5000 < (1u << 22)) {
        ASSERT_EQ(out[k], (x + k + 5000) / 10000) << "x " << x + k;
      }
  }
}
#endif

// The division-free rule for every source alpha and destination alpha, with
// colours that reach both ends and the clamp (faint over faint).
TEST(PixelArithmetic, TheDivisionFreeRuleMatchesTheRuleForEveryAlphaPair) {
  const BYTE colours[] = {0, 1, 2, 77, 127, 128, 200, 254, 255};
  for (uint32_t sa = 0; sa < 256; ++sa) {
    for (uint32_t da = 0; da < 256; ++da) {
      for (BYTE s : colours) {
        for (BYTE d : colours) {
          const BgraPixel source{s, BYTE(255 - s), d, BYTE(sa)};
          BYTE general[4] = {d, s, BYTE(255 - d), BYTE(da)};
          BYTE fast[4];
          std::memcpy(fast, general, 4);
          render::BlendSourceOverGeneral(source, general);
          render::BlendSourceOverWith(render::kShortcutDivisionFree, source, fast);
          ASSERT_EQ(std::memcmp(general, fast, 4), 0)
              << "sa " << sa << ", dA " << da << ", s " << int(s) << ", d " << int(d);
        }
      }
    }
  }
}

// Premultiplying every colour with every alpha, by each path: the plain rule, the
// division-free one and the vector one (which handles four pixels at a time and
// the rest one by one, so the count is not a multiple of four).
TEST(PixelArithmetic, PremultiplyMatchesTheRuleForEveryColourAndAlpha) {
  std::vector<BYTE> pixels;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c) pixels.insert(pixels.end(), {BYTE(c), BYTE(255 - c), BYTE(c * 7), BYTE(a)});
  pixels.insert(pixels.end(), {200, 100, 50, 129, 1, 2, 3, 4, 255, 255, 255, 254});
  std::vector<BYTE> expected = pixels;
  for (size_t i = 0; i < expected.size(); i += 4)
    for (int c = 0; c < 3; ++c) expected[i + c] = static_cast<BYTE>(expected[i + c] * expected[i + 3] / 255);
  const ptrdiff_t count = static_cast<ptrdiff_t>(pixels.size() / 4);
  for (uint32_t mask : {0u, uint32_t{render::kShortcutDivisionFree}, uint32_t{render::kShortcutSse2},
                        render::kAllPixelShortcuts}) {
    std::vector<BYTE> converted = pixels;
    render::PremultiplyPixels(converted.data(), count, mask);
    for (size_t i = 0; i < converted.size(); ++i)
      ASSERT_EQ(converted[i], expected[i]) << "mask " << mask << ", byte " << i;
  }
}

}  // namespace

namespace {

// The fast index and offset of a sample against the plain ones: every position
// from -1,000,000 up to 3,000,000 (where every residue of both divisions and the
// change of form at 499,950 occur), then every thousandth position up to the
// largest a source can have, and the last ones below it.
TEST(PixelArithmetic, TheFastIndexAndOffsetMatchThePlainOnes) {
  auto check = [](int32_t u) {
    const int32_t ix = render::CentreIndexAtOrBefore(u);
    ASSERT_EQ(render::CentreIndexOfPassedSample(u), ix) << "u " << u;
    ASSERT_EQ(render::OffsetOfPassedSample(u, ix), render::OffsetFromCentreInWeightUnits(u, ix)) << "u " << u;
  };
  for (int32_t u = -1000000; u < 3000000; ++u) check(u);
  for (int64_t u = 3000000; u < 2147000000; u += 997) check(static_cast<int32_t>(u));
  for (int32_t u = 2147000000 - 3000000; u < 2147000000; ++u) check(u);
}

// Every second factor for one first factor in seven, and a spread of them for the
// others (every pair would be 10^8 cases).
TEST(PixelArithmetic, TheUnsignedWeightProductMatchesThePlainOne) {
  for (int32_t a = 0; a <= 10000; ++a)
    for (int32_t b = 0; b <= 10000; b += (a % 7 == 0 ? 1 : 13))
      ASSERT_EQ(render::MultiplyWeightsUnsigned(a, b), render::MultiplyWeights(a, b)) << a << " x " << b;
}

// For y = q x d + r the multiply-shift exceeds q only when r + y x e / 2^s reaches
// d, so the largest remainder of each quotient (and the largest value) is where it
// would fail first: checking those covers every 32-bit value.
template <typename Reciprocal>
void ExpectExactOverEveryValue(uint32_t divisor) {
  for (uint64_t q = 0; q <= UINT32_MAX / divisor; ++q) {
    const uint32_t y = static_cast<uint32_t>(std::min<uint64_t>(q * divisor + divisor - 1, UINT32_MAX));
    if (Reciprocal::Divide(y) != y / divisor) {
      ADD_FAILURE() << y << " / " << divisor << " gives " << Reciprocal::Divide(y);
      return;
    }
  }
  EXPECT_EQ(Reciprocal::Divide(divisor - 1), 0u);
  EXPECT_EQ(Reciprocal::Divide(divisor), 1u);
}

TEST(PixelArithmetic, TheGroupedSamplesReciprocalsAreExactOverEveryValue) {
  ExpectExactOverEveryValue<render::MillionReciprocal>(1000000u);
  ExpectExactOverEveryValue<render::HundredReciprocal>(100u);
  ExpectExactOverEveryValue<render::WeightProductReciprocal>(10000u);
}

}  // namespace
