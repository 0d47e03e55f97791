// The rotated blit: its set-up, the worked example, orientation, edge rules and
// filtering, pinned on small pictures. Each test runs on both paths of the blit.
#include "render/rotated_blit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/render_test_util.h"
#include "render/rotated_blit_paths.h"

using render::RotatedBlitPath;
using rendertest::Surface;

namespace {

constexpr BgraPixel kSentinel{1, 2, 3, 0};
constexpr double kPi = 3.141592653589793;

class RotatedBlit : public ::testing::TestWithParam<RotatedBlitPath> {
 protected:
  void SetUp() override { render::SetRotatedBlitPath(GetParam()); }
  void TearDown() override { render::SetRotatedBlitPath(RotatedBlitPath::ColumnRuns); }
};

INSTANTIATE_TEST_SUITE_P(BothPaths, RotatedBlit,
                         ::testing::Values(RotatedBlitPath::EveryPixel, RotatedBlitPath::ColumnRuns),
                         [](const auto& info) {
                           return info.param == RotatedBlitPath::EveryPixel ? std::string("EveryPixel")
                                                                            : std::string("ColumnRuns");
                         });

// A source whose every pixel differs, opaque.
void FillDistinct(Surface& s) {
  for (INT r = 0; r < s.height(); ++r)
    for (INT c = 0; c < s.width(); ++c)
      s.set(c, r, BgraPixel{BYTE(c * 23 + 5), BYTE(r * 19 + 3), BYTE((c + r) * 7), 255});
}

// The alpha-weighted centre of what was drawn, in picture coordinates relative
// to (originX, originY).
struct Centroid {
  double x, y, mass;
};
Centroid AlphaCentroid(const Surface& s, double originX, double originY) {
  Centroid c{0, 0, 0};
  for (INT y = 0; y < s.height(); ++y) {
    for (INT x = 0; x < s.width(); ++x) {
      const double a = s.atPicture(x, y).alpha;
      c.x += a * (x - originX);
      c.y += a * (y - originY);
      c.mass += a;
    }
  }
  if (c.mass > 0) {
    c.x /= c.mass;
    c.y /= c.mass;
  }
  return c;
}

// ---- Set-up ---------------------------------------------------------------------

// Angle 0, a 100-wide destination, pivot (5, 7) on (50, 60): the top-left pixel
// samples (-45, -53) pixels, one column steps one pixel along u and none along v.
TEST(SetUpRotatedBlit, WorkedExample) {
  const render::RotatedBlitSteps steps = render::SetUpRotatedBlit(100, 0.0, 5.0f, 7.0f, 50.0f, 60.0f);
  EXPECT_EQ(steps.u0, -45000000);
  EXPECT_EQ(steps.v0, -53000000);
  EXPECT_EQ(steps.du, 1000000);
  EXPECT_EQ(steps.dv, 0);
}

// The column step has the length of one pixel whatever the destination's shape,
// and the row step is the same step turned a quarter (-dv, du): a wide
// destination turns hands without stretching them.
TEST(SetUpRotatedBlit, StepsKeepTheirLengthOnAWideDestination) {
  for (double angle : {0.3, 0.7, 1.9, 2.5, 4.0, 5.9}) {
    SCOPED_TRACE(angle);
    const render::RotatedBlitSteps square = render::SetUpRotatedBlit(50, angle, 1.5f, 20.5f, 25.0f, 25.0f);
    const render::RotatedBlitSteps wide = render::SetUpRotatedBlit(200, angle, 1.5f, 20.5f, 25.0f, 25.0f);
    EXPECT_NEAR(std::hypot(square.du, square.dv), 1e6, 3.0);
    EXPECT_NEAR(std::hypot(wide.du, wide.dv), 1e6, 3.0);
    EXPECT_NEAR(wide.du, square.du, 1.0);
    EXPECT_NEAR(wide.dv, square.dv, 1.0);
    EXPECT_EQ(wide.u0, square.u0);
    EXPECT_EQ(wide.v0, square.v0);
  }
}

// ---- The worked example -------------------------------------------------------------

// Whole-number offsets put each destination pixel halfway between four source
// centres: pixel (50, 60) is the even mix of source (4, 6), (4, 7), (5, 6), (5, 7).
TEST_P(RotatedBlit, WholeNumberOffsetsMixFourNeighboursEvenly) {
  Surface src(10, 10);
  FillDistinct(src);
  Surface dest(100, 100);
  DrawRotatedLayer(dest.copy(), src.copy(), 0.0, 5.0f, 7.0f, 50.0f, 60.0f);
  auto even = [&](BYTE BgraPixel::*channel) {
    return BYTE((src.at(4, 6).*channel * 2500 + src.at(4, 7).*channel * 2500 + src.at(5, 6).*channel * 2500 +
                 src.at(5, 7).*channel * 2500 + 5000) /
                10000);
  };
  const BgraPixel expected{even(&BgraPixel::blue), even(&BgraPixel::green), even(&BgraPixel::red), 255};
  EXPECT_EQ(dest.atPicture(50, 60), expected);
  EXPECT_EQ(dest.at(50, 39), expected);  // picture row 60 is memory row 39
}

// Offsets of one half copy the source exactly: with pivot (5.5, 7.5) on (50, 60)
// source pixel (i, j) lands on column 45 + i, picture row 53 + j, and nothing
// else is touched (the half pixel beyond column 0 and memory row 0 fades to
// nothing, the last column and row are cut at the edge).
TEST_P(RotatedBlit, HalfPixelOffsetsCopyTheSourceExactly) {
  Surface src(10, 10);
  FillDistinct(src);
  Surface dest(100, 100);
  dest.fill(kSentinel);
  DrawRotatedLayer(dest.copy(), src.copy(), 0.0, 5.5f, 7.5f, 50.0f, 60.0f);
  EXPECT_EQ(dest.atPicture(50, 60), src.at(5, 7));
  for (INT y = 0; y < 100; ++y) {
    for (INT x = 0; x < 100; ++x) {
      const bool inside = x >= 45 && x < 55 && y >= 53 && y < 63;
      ASSERT_EQ(dest.atPicture(x, y), inside ? src.at(x - 45, y - 53) : kSentinel)
          << "picture (" << x << ", " << y << ")";
    }
  }
}

// ---- Orientation ------------------------------------------------------------------

// At angle 0 the source's memory row 0 is drawn uppermost, the opposite of the
// placed blit, which puts it at the bottom.
TEST_P(RotatedBlit, MemoryRowZeroIsDrawnAtTheTopUnlikeThePlacedBlit) {
  Surface src(3, 3);
  for (INT r = 0; r < 3; ++r)
    for (INT c = 0; c < 3; ++c) src.set(c, r, r == 0 ? BgraPixel{0, 0, 255, 255} : BgraPixel{255, 0, 0, 255});
  Surface rotated(3, 3);
  DrawRotatedLayer(rotated.copy(), src.copy(), 0.0, 0.5f, 0.5f, 0.0f, 0.0f);
  Surface placed(3, 3);
  DrawPlacedLayer(placed.copy(), src.copy(), 0, 0);
  const BgraPixel red{0, 0, 255, 255}, blue{255, 0, 0, 255};
  for (INT x = 0; x < 3; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(rotated.atPicture(x, 0), red);
    EXPECT_EQ(rotated.atPicture(x, 1), blue);
    EXPECT_EQ(rotated.atPicture(x, 2), blue);
    EXPECT_EQ(placed.atPicture(x, 2), red);
    EXPECT_EQ(placed.atPicture(x, 0), blue);
  }
}

// A hand whose tip lies toward memory row 0 points to 12 o'clock at angle 0 and
// turns clockwise on the picture: 3 o'clock at pi/2, 6 at pi, 9 at 3 pi/2.
TEST_P(RotatedBlit, HandsTurnClockwiseFromTwelve) {
  Surface hand(3, 21);
  hand.fill(BgraPixel{255, 255, 255, 255});
  const struct {
    double angle;
    double dirX, dirY;  // picture direction of the tip
  } cases[] = {{0.0, 0, -1}, {kPi / 2, 1, 0}, {kPi, 0, 1}, {3 * kPi / 2, -1, 0}, {kPi / 4, M_SQRT1_2, -M_SQRT1_2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    Surface dest(64, 64);
    DrawRotatedLayer(dest.copy(), hand.copy(), c.angle, 1.5f, 20.5f, 32.0f, 32.0f);
    const Centroid centre = AlphaCentroid(dest, 32.0, 32.0);
    ASSERT_GT(centre.mass, 0);
    const double along = centre.x * c.dirX + centre.y * c.dirY;
    const double across = centre.x * c.dirY - centre.y * c.dirX;
    EXPECT_NEAR(along, 10.0, 1.0);
    EXPECT_NEAR(across, 0.0, 0.5);
  }
}

// A destination four times wider than tall draws the same hand, in the same
// place, as a square one.
TEST_P(RotatedBlit, AWideDestinationDoesNotDistortTheHand) {
  Surface hand(3, 21);
  hand.fill(BgraPixel{255, 255, 255, 255});
  for (double angle : {0.5, 2.2, 4.4}) {
    SCOPED_TRACE(angle);
    Surface square(50, 50);
    Surface wide(200, 50);
    DrawRotatedLayer(square.copy(), hand.copy(), angle, 1.5f, 20.5f, 25.0f, 25.0f);
    DrawRotatedLayer(wide.copy(), hand.copy(), angle, 1.5f, 20.5f, 25.0f, 25.0f);
    const Centroid a = AlphaCentroid(square, 25, 25);
    const Centroid b = AlphaCentroid(wide, 25, 25);
    EXPECT_NEAR(b.x, a.x, 0.05);
    EXPECT_NEAR(b.y, a.y, 0.05);
    EXPECT_NEAR(b.mass, a.mass, a.mass * 0.01);
    int far = 0;
    for (INT y = 0; y < 50; ++y)
      for (INT x = 0; x < 50; ++x)
        if (std::abs(int(wide.atPicture(x, y).alpha) - int(square.atPicture(x, y).alpha)) > 2) ++far;
    EXPECT_EQ(far, 0);
  }
}

// ---- Edge rules ----------------------------------------------------------------

// Samples at angle 0 with offset p: column X samples u = (p + X) pixels of a
// 4-wide opaque white source, the rows being fully covered. Column 0 fades out
// to nothing half a pixel before the edge; the last column is cut at the edge
// while it still carries half its weight. The same holds for memory rows.
struct EdgeCase {
  float offset;
  INT index;
  int alpha;  // -1: the pixel keeps its bytes
};
const EdgeCase kEdgeCases[] = {
    {0.5f, 0, 255},                     // column 0 at its centre
    {0.5f, 3, 255},                     // last column at its centre
    {0.5f, 4, -1},                      // u = 4.5: outside
    {0.0f, 0, 128},                     // u = 0: column 0 carries half
    {0.0f, 3, 255},                     // u = 3: columns 2 and 3
    {0.0f, 4, -1},                      // u = 4: the last column would carry half, but the sample is outside
    {-0.25f, 4, 191},                   // u = 3.75: three quarters of the last column
    {-0.25f, 5, -1},  {-0.25f, 0, 64},  // u = -0.25: a quarter of column 0
    {-0.5f, 0, -1},                     // u = -0.5: column 0's weight rounds to nothing
    {-0.75f, 0, -1},                    // u = -0.75: both neighbours lie outside
    {-0.75f, 1, 191},                   // u = 0.25: three quarters of column 0
};

TEST_P(RotatedBlit, ColumnEdges) {
  Surface src(4, 4);
  src.fill(BgraPixel{255, 255, 255, 255});
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", column " << c.index);
    Surface dest(8, 1);
    dest.fill(kSentinel);
    DrawRotatedLayer(dest.copy(), src.copy(), 0.0, c.offset, 2.0f, 0.0f, 0.0f);
    const BgraPixel got = dest.at(c.index, 0);
    if (c.alpha < 0) {
      EXPECT_EQ(got, kSentinel);
    } else {
      const BYTE a = static_cast<BYTE>(c.alpha);
      EXPECT_EQ(got, (BgraPixel{a, a, a, a}));  // transparent neighbours count as black
    }
  }
}

TEST_P(RotatedBlit, RowEdges) {
  Surface src(4, 4);
  src.fill(BgraPixel{255, 255, 255, 255});
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", picture row " << c.index);
    Surface dest(1, 8);
    dest.fill(kSentinel);
    DrawRotatedLayer(dest.copy(), src.copy(), 0.0, 2.0f, c.offset, 0.0f, 0.0f);
    const BgraPixel got = dest.atPicture(0, c.index);
    if (c.alpha < 0) {
      EXPECT_EQ(got, kSentinel);
    } else {
      const BYTE a = static_cast<BYTE>(c.alpha);
      EXPECT_EQ(got, (BgraPixel{a, a, a, a}));
    }
  }
}

// ---- Filtering and blending ------------------------------------------------------

// Colours are averaged as stored: halfway between opaque red and transparent
// green the green counts with its full weight.
TEST_P(RotatedBlit, TransparentNeighboursLendTheirColour) {
  Surface src(2, 2);
  for (INT r = 0; r < 2; ++r) {
    src.set(0, r, BgraPixel{0, 0, 255, 255});
    src.set(1, r, BgraPixel{0, 255, 0, 0});
  }
  Surface dest(1, 1);
  DrawRotatedLayer(dest.copy(), src.copy(), 0.0, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(dest.at(0, 0), (BgraPixel{0, 128, 128, 128}));
}

// Where the interpolated alpha is 0 the destination keeps all four bytes, also
// when the neighbours' colours are not black.
TEST_P(RotatedBlit, ZeroInterpolatedAlphaKeepsTheDestination) {
  const struct {
    const char* what;
    BgraPixel corner;  // source pixel (0, 0); the others are transparent white
  } cases[] = {{"all transparent", {200, 100, 50, 0}}, {"faint corner rounds to 0", {200, 100, 50, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface src(2, 2);
    src.fill(BgraPixel{255, 255, 255, 0});
    src.set(0, 0, c.corner);
    Surface dest(1, 1);
    dest.fill(BgraPixel{9, 8, 7, 6});
    DrawRotatedLayer(dest.copy(), src.copy(), 0.0, 1.0f, 1.0f, 0.0f, 0.0f);  // the even mix of all four
    EXPECT_EQ(dest.at(0, 0), (BgraPixel{9, 8, 7, 6}));
  }
}

TEST_P(RotatedBlit, AnOpaqueSampleAtItsCentreReplacesTheDestination) {
  Surface src(1, 1);
  src.set(0, 0, BgraPixel{10, 20, 30, 255});
  Surface dest(3, 3);
  dest.fill(BgraPixel{90, 90, 90, 255});
  DrawRotatedLayer(dest.copy(), src.copy(), 0.0, 0.5f, 0.5f, 1.0f, 1.0f);
  EXPECT_EQ(dest.atPicture(1, 1), (BgraPixel{10, 20, 30, 255}));
  EXPECT_EQ(dest.atPicture(0, 1), (BgraPixel{90, 90, 90, 255}));
  EXPECT_EQ(dest.atPicture(1, 0), (BgraPixel{90, 90, 90, 255}));
}

// The offset of a sample from its pixel centre is rounded to the nearest
// ten-thousandth: 1.00396 pixels lies 5,039.6 units past centre 0, counted as
// 5,040, which tips the mix of black and white from 128 to 129.
TEST_P(RotatedBlit, OffsetsRoundToTheNearestTenThousandth) {
  Surface src(2, 1);
  src.set(0, 0, BgraPixel{0, 0, 0, 255});
  src.set(1, 0, BgraPixel{255, 255, 255, 255});
  Surface dest(1, 1);
  DrawRotatedLayer(dest.copy(), src.copy(), 0.0, 1.00396f, 0.5f, 0.0f, 0.0f);
  EXPECT_EQ(dest.at(0, 0), (BgraPixel{129, 129, 129, 255}));
}

// A destination without rows, columns or pixels is left alone.
TEST_P(RotatedBlit, EmptyDestinationsAreLeftAlone) {
  Surface src(2, 2);
  src.fill(BgraPixel{255, 255, 255, 255});
  BYTE memory[16];
  std::memset(memory, 0x77, sizeof(memory));
  const struct {
    INT width, height;
    BYTE* pixels;
  } cases[] = {{2, 0, memory}, {0, 2, memory}, {-2, 2, memory}, {2, -2, memory}, {2, 2, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    DibSurface dest;
    std::memset(&dest, 0, sizeof(dest));
    dest.width = c.width;
    dest.height = c.height;
    dest.pixels = c.pixels;
    DrawRotatedLayer(dest, src.copy(), 0.0, 0.5f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(std::count(memory, memory + 16, 0x77), 16);
  }
}

}  // namespace
