// The fixed-point helpers of the rotated blit, on positions where their
// rounding and flooring rules decide the answer.
#include "render/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// ix is the source pixel whose centre is at or before the position; fx the
// offset from that centre in ten-thousandths, rounded to the nearest unit for
// positive positions (50 millionths up) and truncated toward zero below 499,950.
TEST(FixedPoint, CentreIndexAndOffset) {
  const struct {
    int32_t micropixels;
    int32_t index, offset;
  } cases[] = {
      {500000, 0, 0},                                                // exactly on the centre of pixel 0
      {1000000, 0, 5000},                                            // the edge between pixels 0 and 1: half way
      {1003949, 0, 5039},                                            // 5,039.49 units past the centre round down ...
      {1003950, 0, 5040},                                            // ... and 5,039.5 round up
      {5500000, 5, 0},     {5000000, 4, 5000}, {499999, -1, 10000},  // just before centre 0: the lower neighbour is -1
      {0, -1, 5001},  // negative before the division: truncated toward zero
      {-250000, -1, 2501}, {-500000, -1, 1},   {-500001, -2, 10001}, {-1000000, -2, 5001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.micropixels);
    const int32_t index = render::CentreIndexAtOrBefore(c.micropixels);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(render::OffsetFromCentreInWeightUnits(c.micropixels, index), c.offset);
  }
}

TEST(FixedPoint, FloorDivideRoundsDown) {
  const struct {
    int32_t a, b, floor;
  } cases[] = {{7, 2, 3},
               {-7, 2, -4},
               {-8, 2, -4},
               {0, 5, 0},
               {-1, 1000000, -1},
               {-1000000, 1000000, -1},
               {-1000001, 1000000, -2},
               {INT32_MIN, 1000000, -2148},
               {INT32_MAX, 1000000, 2147}};
  for (const auto& c : cases) EXPECT_EQ(render::FloorDivide(c.a, c.b), c.floor) << c.a << " / " << c.b;
}

// (a x b + 5,000) / 10,000: a product of weights rounded to the nearest unit.
TEST(FixedPoint, MultiplyWeights) {
  EXPECT_EQ(render::MultiplyWeights(10000, 10000), 10000);
  EXPECT_EQ(render::MultiplyWeights(5000, 5000), 2500);
  EXPECT_EQ(render::MultiplyWeights(5001, 5000), 2501);
  EXPECT_EQ(render::MultiplyWeights(1, 5000), 1);
  EXPECT_EQ(render::MultiplyWeights(1, 4999), 0);
  EXPECT_EQ(render::MultiplyWeights(-1, 5000), 0);  // truncated toward zero
}

// Conversion to 32 bits truncates toward zero; what lies beyond the range
// saturates and NaN gives 0.
TEST(FixedPoint, TruncateToInt32) {
  const struct {
    double value;
    int32_t result;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {1.9999, 1},
      {-1.9999, -1},
      {-45000000.0, -45000000},
      {2147483647.0, INT32_MAX},
      {2147483647.9, INT32_MAX},
      {3e9, INT32_MAX},
      {-2147483648.0, INT32_MIN},
      {-2147483648.9, INT32_MIN},
      {-1e300, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
      {-std::numeric_limits<double>::infinity(), INT32_MIN},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(render::TruncateToInt32(c.value), c.result) << c.value;
  EXPECT_EQ(render::TruncateToInt32(-0.5f), 0);
  EXPECT_EQ(render::TruncateToInt32(-1.0f), -1);
}

// A position of p pixels is int(p x 1,000,000), each a separate double step.
TEST(FixedPoint, MicropixelsFromPixels) {
  EXPECT_EQ(render::MicropixelsFromPixels(5.5), 5500000);
  EXPECT_EQ(render::MicropixelsFromPixels(-53.0), -53000000);
  EXPECT_EQ(render::MicropixelsFromPixels(static_cast<double>(1.00396f)), 1003960);
  EXPECT_EQ(render::MicropixelsFromPixels(0.0000009), 0);
  EXPECT_EQ(render::MicropixelsFromPixels(-0.0000009), 0);
  EXPECT_EQ(render::MicropixelsFromPixels(1e10), INT32_MAX);
}

}  // namespace
