// The rotated blit's column-runs path with the pixel shortcuts against its general
// path without them, byte for byte, on seeded random cases. A failure names its seed; rerun that case alone with
//   ZENTICK_RENDER_SEED=<seed> ZENTICK_RENDER_CASES=1 render_tests --gtest_filter='RotatedPaths.*'
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "render/pixel_paths.h"
#include "render/render_test_util.h"
#include "render/rotated_blit_paths.h"

using rendertest::Surface;

namespace {

constexpr uint64_t kDefaultSeed = 20261218;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Everything one case draws, from its seed alone.
struct BlitCase {
  INT destWidth, destHeight, srcWidth, srcHeight;
  double angle;
  float pivotX, pivotY, x, y;
  uint64_t pixelSeed;

  std::string Summary() const {
    std::ostringstream out;
    out.precision(17);
    out << "dest " << destWidth << " x " << destHeight << ", src " << srcWidth << " x " << srcHeight << ", angle "
        << angle << ", pivot (" << pivotX << ", " << pivotY << ") at (" << x << ", " << y << ")";
    return out.str();
  }
};

// Positions mostly near the pictures, sometimes on half and whole pixels (where
// the rounding rules bite), sometimes far off (where positions wrap).
float PickPosition(std::mt19937_64& random, float low, float high) {
  switch (random() % 8) {
    case 0:
      return std::round(std::uniform_real_distribution<float>(low, high)(random));
    case 1:
      return std::round(std::uniform_real_distribution<float>(low, high)(random) * 2.0f) / 2.0f;
    case 2:
      return std::uniform_real_distribution<float>(-3000.0f, 3000.0f)(random);
    default:
      return std::uniform_real_distribution<float>(low, high)(random);
  }
}

BlitCase MakeCase(uint64_t seed) {
  std::mt19937_64 random(seed);
  BlitCase c;
  const bool wide = random() % 4 == 0;
  c.destWidth = static_cast<INT>(1 + random() % (wide ? 240 : 48));
  c.destHeight = static_cast<INT>(1 + random() % 48);
  c.srcWidth = static_cast<INT>(1 + random() % 24);
  c.srcHeight = static_cast<INT>(1 + random() % 24);
  const double special[] = {0.0, M_PI / 2, M_PI, 3 * M_PI / 2, -M_PI / 4, 6.274458660919615};
  c.angle = random() % 3 == 0 ? special[random() % std::size(special)]
                              : std::uniform_real_distribution<double>(-7.0, 7.0)(random);
  c.pivotX = PickPosition(random, -2.0f, c.srcWidth + 2.0f);
  c.pivotY = PickPosition(random, -2.0f, c.srcHeight + 2.0f);
  c.x = PickPosition(random, -5.0f, c.destWidth + 5.0f);
  c.y = PickPosition(random, -5.0f, c.destHeight + 5.0f);
  c.pixelSeed = random();
  return c;
}

void FillRandom(Surface& s, std::mt19937_64& random) {
  for (INT r = 0; r < s.height(); ++r) {
    for (INT col = 0; col < s.width(); ++col) {
      const uint64_t bits = random();
      BYTE alpha = static_cast<BYTE>(bits >> 24);
      if ((bits & 3) == 0) alpha = 0;  // plenty of transparent pixels and of opaque ones
      if ((bits & 3) == 1) alpha = 255;
      s.set(col, r, BgraPixel{BYTE(bits >> 32), BYTE(bits >> 40), BYTE(bits >> 48), alpha});
    }
  }
}

// The first differing pixel, in words.
std::string FirstDifference(const Surface& a, const Surface& b) {
  for (INT r = 0; r < a.height(); ++r) {
    for (INT c = 0; c < a.width(); ++c) {
      if (!(a.at(c, r) == b.at(c, r))) {
        std::ostringstream out;
        out << "first difference at column " << c << ", memory row " << r << ": every pixel " << a.at(c, r)
            << ", column runs " << b.at(c, r);
        return out.str();
      }
    }
  }
  return "no difference";
}

// Every shortcut at once and each one alone, on both paths of the blit, against
// the general path with no shortcut; a failure names the shortcuts it ran with.
TEST(RotatedPaths, TheFastPathsGiveTheSameBytesAsTheGeneralOne) {
  const uint64_t base = EnvNumber("ZENTICK_RENDER_SEED", kDefaultSeed);
  // The compiled runs one sample at a time (every shortcut but the grouped samples)
  // stay a path of their own.
  std::vector<std::pair<uint32_t, std::string>> masks = {
      {render::kAllPixelShortcuts, "every shortcut"},
      {render::kAllPixelShortcuts & ~render::kShortcutGroupedSamples, "every shortcut but GroupedSamples"},
      // The groups of four interpolated and blended together, without AVX2.
      {render::kAllPixelShortcuts & ~render::kShortcutAvx2, "every shortcut but Avx2"},
      {render::kAllPixelShortcuts & ~render::kShortcutGroupedBlend, "every shortcut but GroupedBlend"}};
  for (const auto& entry : render::kPixelShortcutNames) masks.push_back({entry.shortcut, entry.name});
  for (const auto& [mask, name] : masks) {
    const uint64_t count = EnvNumber("ZENTICK_RENDER_CASES", mask == render::kAllPixelShortcuts ? 3000 : 400);
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t seed = base + i;
      const BlitCase c = MakeCase(seed);
      std::mt19937_64 pixels(c.pixelSeed);
      Surface src(c.srcWidth, c.srcHeight);
      FillRandom(src, pixels);
      Surface general(c.destWidth, c.destHeight);
      FillRandom(general, pixels);
      Surface runs(c.destWidth, c.destHeight);
      Surface every(c.destWidth, c.destHeight);
      Surface padded(c.destWidth, c.destHeight);
      std::memcpy(runs.get().pixels, general.get().pixels, general.bytes());
      std::memcpy(every.get().pixels, general.get().pixels, general.bytes());
      std::memcpy(padded.get().pixels, general.get().pixels, general.bytes());
      render::PaddedHand paddedSrc;
      render::MakePaddedHand(src.get(), &paddedSrc);

      const render::RotatedBlitSteps steps =
          render::SetUpRotatedBlit(c.destWidth, c.angle, c.pivotX, c.pivotY, c.x, c.y);
      render::SetPixelShortcuts(false);
      render::DrawRotatedEveryPixel(general.copy(), src.copy(), steps);
      render::SetPixelShortcutMask(mask);
      render::DrawRotatedColumnRuns(runs.copy(), src.copy(), steps);
      render::DrawRotatedEveryPixel(every.copy(), src.copy(), steps);
      render::DrawRotatedColumnRuns(padded.copy(), src.copy(), steps, &paddedSrc);
      render::SetPixelShortcuts(true);
      ASSERT_EQ(general.snapshot(), runs.snapshot())
          << name << ", column runs, seed " << seed << ": " << c.Summary() << "\n"
          << FirstDifference(general, runs) << "\nrerun alone: ZENTICK_RENDER_SEED=" << seed
          << " ZENTICK_RENDER_CASES=1";
      ASSERT_EQ(general.snapshot(), every.snapshot())
          << name << ", every pixel, seed " << seed << ": " << c.Summary() << "\n"
          << FirstDifference(general, every) << "\nrerun alone: ZENTICK_RENDER_SEED=" << seed
          << " ZENTICK_RENDER_CASES=1";
      ASSERT_EQ(general.snapshot(), padded.snapshot())
          << name << ", column runs from the padded copy, seed " << seed << ": " << c.Summary() << "\n"
          << FirstDifference(general, padded) << "\nrerun alone: ZENTICK_RENDER_SEED=" << seed
          << " ZENTICK_RENDER_CASES=1";
    }
  }
}

// The run that ColumnsInside works out is exactly the set of columns whose
// samples pass the bounds test one by one, including steps that are 0, negative
// or large, and positions near the 32-bit limits.
TEST(RotatedPaths, ColumnRunsAreExactlyTheColumnsThatPass) {
  const uint64_t base = EnvNumber("ZENTICK_RENDER_SEED", kDefaultSeed);
  const uint64_t count = EnvNumber("ZENTICK_RENDER_CASES", 20000);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t seed = base + i;
    std::mt19937_64 random(seed);
    auto position = [&]() -> int32_t {
      switch (random() % 4) {
        case 0:
          return static_cast<int32_t>(random());  // anywhere
        case 1:
          return static_cast<int32_t>(random() % 2) ? INT32_MAX - static_cast<int32_t>(random() % 5000000)
                                                    : INT32_MIN + static_cast<int32_t>(random() % 5000000);
        default:
          return static_cast<int32_t>(static_cast<int64_t>(random() % 60000000) - 30000000);
      }
    };
    auto step = [&]() -> int32_t {
      switch (random() % 5) {
        case 0:
          return 0;
        case 1:
          return static_cast<int32_t>(random());
        default:
          return static_cast<int32_t>(static_cast<int64_t>(random() % 2000001) - 1000000);
      }
    };
    const int32_t u = position(), v = position(), du = step(), dv = step();
    const int32_t width = static_cast<int32_t>(1 + random() % 300);
    const render::SampleBounds bounds{static_cast<int64_t>(1 + random() % 30) * 1000000,
                                      static_cast<int64_t>(1 + random() % 30) * 1000000};
    render::ColumnRun run;
    const bool linear = render::ColumnsInside(u, v, du, dv, width, bounds, &run);

    // One by one, in the arithmetic the positions really have.
    bool wraps = false;
    int32_t first = 1, last = 0;
    for (int32_t x = 0; x < width; ++x) {
      const int64_t pu = u + static_cast<int64_t>(x) * du;
      const int64_t pv = v + static_cast<int64_t>(x) * dv;
      if (pu < INT32_MIN || pu > INT32_MAX || pv < INT32_MIN || pv > INT32_MAX) wraps = true;
      const bool inside = pu >= -1000000 && pu < bounds.uLimit && pv >= -1000000 && pv < bounds.vLimit;
      if (inside) {
        if (first > last) first = x;
        ASSERT_TRUE(last == x - 1 || first == x) << "seed " << seed << ": the passing columns are not one run";
        last = x;
      }
    }
    const std::string where = "seed " + std::to_string(seed) + ": u " + std::to_string(u) + ", v " + std::to_string(v) +
                              ", du " + std::to_string(du) + ", dv " + std::to_string(dv) + ", width " +
                              std::to_string(width);
    ASSERT_EQ(linear, !wraps) << where;
    if (!linear) continue;
    if (first > last) {
      ASSERT_GT(run.first, run.last) << where;
    } else {
      ASSERT_EQ(run.first, first) << where;
      ASSERT_EQ(run.last, last) << where;
    }
  }
}

}  // namespace

namespace {

// No row outside the range RowsThatCanPass gives has a sample that passes, for
// the blits of the random cases and for trimmed bounds.
TEST(RotatedPaths, RowsBeyondTheReachHaveNoPassingSample) {
  const uint64_t base = EnvNumber("ZENTICK_RENDER_SEED", kDefaultSeed);
  const uint64_t count = EnvNumber("ZENTICK_RENDER_CASES", 3000);
  int limited = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t seed = base + i;
    const BlitCase c = MakeCase(seed);
    const render::RotatedBlitSteps steps = render::SetUpRotatedBlit(c.destWidth, c.angle, c.pivotX, c.pivotY, c.x, c.y);
    render::SampleBounds bounds{static_cast<int64_t>(c.srcWidth) * 1000000, static_cast<int64_t>(c.srcHeight) * 1000000};
    if (seed % 2 == 0) {  // a box inside the image
      bounds.uLow = static_cast<int64_t>(seed % c.srcWidth) * 1000000 - 500000;
      bounds.vLow = static_cast<int64_t>(seed / 7 % c.srcHeight) * 1000000 - 500000;
    }
    INT first, last;
    if (!render::RowsThatCanPass(steps, bounds, c.destWidth, c.destHeight, &first, &last)) continue;
    ++limited;
    for (INT y = 0; y < c.destHeight; ++y) {
      if (y >= first && y <= last) continue;
      int32_t u, v;
      render::RowStart(steps, y, &u, &v);
      for (INT x = 0; x < c.destWidth; ++x) {
        const bool inside = u >= bounds.uLow && u < bounds.uLimit && v >= bounds.vLow && v < bounds.vLimit;
        ASSERT_FALSE(inside) << "seed " << seed << ": row " << y << " column " << x << " passes, outside rows "
                             << first << " ... " << last << "; " << c.Summary();
        u = static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(steps.du));
        v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(steps.dv));
      }
    }
  }
  EXPECT_GT(limited, static_cast<int>(count / 2));  // most cases have a range to check
}

}  // namespace
