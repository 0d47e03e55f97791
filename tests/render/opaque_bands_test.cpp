// The bands of a hand image's rows with alpha, and the bounds the banded runs cut
// to: a sample outside every band's bounds must have four transparent neighbours,
// or the cut would change the pixels it leaves alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "render/render_test_util.h"
#include "render/rotated_blit_paths.h"

using rendertest::Surface;

namespace {

// Memory row r of `s` has alpha over columns first ... last (none when last < first).
void SetRow(Surface& s, INT r, INT first, INT last, BYTE alpha = 255) {
  for (INT c = 0; c < s.width(); ++c)
    s.set(c, r, BgraPixel{9, 8, 7, static_cast<BYTE>(c >= first && c <= last ? alpha : 0)});
}

std::string Describe(const render::OpaqueBands& bands) {
  std::ostringstream out;
  for (int b = 0; b < bands.count; ++b) {
    const render::OpaqueBox& box = bands.band[b];
    out << " [columns " << box.left << "..." << box.right << ", rows " << box.bottom << "..." << box.top << "]";
  }
  return out.str();
}

// A shaft with a ring: a narrow box for each part of the shaft and a wide one for
// the ring alone, lowest rows first.
TEST(OpaqueBands, AShaftWithARingGetsABandForEachPart) {
  Surface hand(11, 34);
  for (INT r = 0; r < 34; ++r) SetRow(hand, r, 1, 0);
  for (INT r = 2; r < 20; ++r) SetRow(hand, r, 4, 6);
  for (INT r = 20; r < 25; ++r) SetRow(hand, r, 1, 9);
  for (INT r = 25; r < 31; ++r) SetRow(hand, r, 4, 5);
  const render::OpaqueBands bands = render::OpaqueBandsOf(hand.get());
  ASSERT_EQ(bands.count, 3) << Describe(bands);
  const render::OpaqueBox expected[] = {{4, 6, 2, 19}, {1, 9, 20, 24}, {4, 5, 25, 30}};
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(bands.band[b].left, expected[b].left) << "band " << b << ":" << Describe(bands);
    EXPECT_EQ(bands.band[b].right, expected[b].right) << "band " << b << ":" << Describe(bands);
    EXPECT_EQ(bands.band[b].bottom, expected[b].bottom) << "band " << b << ":" << Describe(bands);
    EXPECT_EQ(bands.band[b].top, expected[b].top) << "band " << b << ":" << Describe(bands);
  }
}

// A plain bar is its own box, one band; a transparent image has none, and rows
// without alpha between two parts belong to no band's rows at their ends.
TEST(OpaqueBands, PlainShapesKeepTheirBox) {
  Surface bar(5, 12);
  for (INT r = 0; r < 12; ++r) SetRow(bar, r, r < 3 || r > 9 ? 1 : 2, r < 3 || r > 9 ? 0 : 3);
  render::OpaqueBands bands = render::OpaqueBandsOf(bar.get());
  ASSERT_EQ(bands.count, 1) << Describe(bands);
  EXPECT_EQ(bands.band[0].left, 2);
  EXPECT_EQ(bands.band[0].right, 3);
  EXPECT_EQ(bands.band[0].bottom, 3);
  EXPECT_EQ(bands.band[0].top, 9);

  Surface clear(4, 4);
  for (INT r = 0; r < 4; ++r) SetRow(clear, r, 1, 0);
  EXPECT_EQ(render::OpaqueBandsOf(clear.get()).count, 0);

  // A faint alpha counts as much as an opaque one.
  Surface faint(6, 3);
  SetRow(faint, 0, 1, 0);
  SetRow(faint, 1, 5, 5, 1);
  SetRow(faint, 2, 1, 0);
  bands = render::OpaqueBandsOf(faint.get());
  ASSERT_EQ(bands.count, 1);
  EXPECT_EQ(bands.band[0].left, 5);
  EXPECT_EQ(bands.band[0].bottom, 1);
  EXPECT_EQ(bands.band[0].top, 1);
}

// Random shapes (rows of any span, rows without alpha, holes): every pixel with
// alpha lies in some band, the bands follow one another upward without sharing a
// row, and every sample position whose four neighbours include a pixel with alpha
// passes the bounds of some band (so that a sample outside all of them leaves its
// pixel alone), which all lie within the image's bounds.
TEST(OpaqueBands, EverySampleThatCanBeSeenPassesSomeBand) {
  std::mt19937_64 random(20261219);
  int split = 0;
  for (int c = 0; c < 600; ++c) {
    const INT width = static_cast<INT>(1 + random() % 24), height = static_cast<INT>(1 + random() % 60);
    Surface image(width, height);
    const unsigned shape = static_cast<unsigned>(random() % 3);
    for (INT r = 0; r < height; ++r) {
      INT first = static_cast<INT>(random() % width), last = static_cast<INT>(random() % width);
      if (shape == 1) {  // a shaft of fixed columns with a wider part somewhere
        first = width / 3;
        last = width / 2;
        if (r > height / 2 && r < height / 2 + 4) first = 0, last = width - 1;
      }
      if (random() % 6 == 0) last = first - 1;
      SetRow(image, r, first, last, static_cast<BYTE>(1 + random() % 255));
      if (shape == 2 && random() % 3 == 0) image.set(static_cast<INT>(random() % width), r, BgraPixel{0, 0, 0, 0});
    }
    const render::OpaqueBands bands = render::OpaqueBandsOf(image.get());
    const render::OpaqueBox box = render::OpaqueBoxOf(image.get());
    const std::string where = "case " + std::to_string(c) + ":" + Describe(bands);
    ASSERT_EQ(bands.count == 0, box.empty()) << where;
    ASSERT_LE(bands.count, render::kMaxOpaqueBands) << where;
    if (bands.count > 1) ++split;
    for (int b = 0; b + 1 < bands.count; ++b) ASSERT_LT(bands.band[b].top, bands.band[b + 1].bottom) << where;
    auto alphaAt = [&](INT col, INT row) {
      return col >= 0 && row >= 0 && col < width && row < height && image.at(col, row).alpha != 0;
    };
    for (INT r = 0; r < height; ++r) {
      for (INT col = 0; col < width; ++col) {
        if (!alphaAt(col, r)) continue;
        bool inside = false;
        for (int b = 0; b < bands.count; ++b) {
          const render::OpaqueBox& band = bands.band[b];
          inside = inside || (col >= band.left && col <= band.right && r >= band.bottom && r <= band.top);
        }
        ASSERT_TRUE(inside) << where << " leaves out pixel (" << col << ", " << r << ")";
      }
    }
    render::SampleBounds bandBounds[render::kMaxOpaqueBands];
    const render::SampleBounds whole = render::BoundsOf(image.get());
    for (int b = 0; b < bands.count; ++b) {
      bandBounds[b] = render::TrimmedBounds(image.get(), bands.band[b]);
      ASSERT_GE(bandBounds[b].uLow, whole.uLow) << where;
      ASSERT_GE(bandBounds[b].vLow, whole.vLow) << where;
      ASSERT_LE(bandBounds[b].uLimit, whole.uLimit) << where;
      ASSERT_LE(bandBounds[b].vLimit, whole.vLimit) << where;
    }
    // Positions on each half pixel, a millionth to each side of it and a quarter
    // pixel past it.
    std::vector<int64_t> us, vs;
    for (int64_t h = whole.uLow; h <= whole.uLimit; h += 500000)
      for (int64_t d : {-1, 0, 1, 250000}) us.push_back(h + d);
    for (int64_t h = whole.vLow; h <= whole.vLimit; h += 500000)
      for (int64_t d : {-1, 0, 1, 250000}) vs.push_back(h + d);
    for (int64_t u : us) {
      if (u < whole.uLow || u >= whole.uLimit) continue;
      for (int64_t v : vs) {
        if (v < whole.vLow || v >= whole.vLimit) continue;
        // The neighbours of the sample: (ix, iy) to (ix + 1, iy + 1), centres at +0.5.
        const INT ix = static_cast<INT>((u + 1500000) / 1000000 - 2), iy = static_cast<INT>((v + 1500000) / 1000000 - 2);
        const bool seen = alphaAt(ix, iy) || alphaAt(ix + 1, iy) || alphaAt(ix, iy + 1) || alphaAt(ix + 1, iy + 1);
        if (!seen) continue;
        bool passes = false;
        for (int b = 0; b < bands.count; ++b)
          passes = passes || (u >= bandBounds[b].uLow && u < bandBounds[b].uLimit && v >= bandBounds[b].vLow &&
                              v < bandBounds[b].vLimit);
        ASSERT_TRUE(passes) << where << ": the sample at (" << u << ", " << v << ") can be seen but passes no band";
      }
    }
  }
  EXPECT_GT(split, 200);  // most shapes are cut into more than one band
}

}  // namespace
