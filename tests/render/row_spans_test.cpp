// The runs a row keeps: every column of every run added stays covered, the runs
// stay apart and in order, and there are never more than the row holds.
#include "render/row_spans.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(RowSpans, EveryAddedColumnStaysCoveredByFewOrderedRuns) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 random(seed);
    render::RowSpans spans;
    std::vector<bool> added(200, false);
    const int count = static_cast<int>(1 + random() % 20);
    for (int i = 0; i < count; ++i) {
      const int first = static_cast<int>(random() % 190);
      const int end = first + static_cast<int>(random() % 10);  // sometimes empty
      spans.Add(render::Span{first, end});
      for (int c = first; c < end; ++c) added[static_cast<size_t>(c)] = true;
      ASSERT_LE(spans.count, render::kMaxRowSpans) << "seed " << seed;
      for (int k = 0; k < spans.count; ++k) {
        ASSERT_FALSE(spans.span[k].empty()) << "seed " << seed;
        if (k > 0) {
          ASSERT_LT(spans.span[k - 1].end, spans.span[k].first) << "seed " << seed << ": runs touch";
        }
      }
      for (int c = 0; c < 200; ++c) {
        if (!added[static_cast<size_t>(c)]) continue;
        bool covered = false;
        for (int k = 0; k < spans.count; ++k) covered = covered || (c >= spans.span[k].first && c < spans.span[k].end);
        ASSERT_TRUE(covered) << "seed " << seed << ": column " << c << " lost after " << i + 1 << " runs";
      }
    }
  }
}

}  // namespace

namespace {

int64_t FloorDivide(int64_t n, int64_t d) {
  int64_t q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

// The carried quotient is floor((n0 + y k) / divisor) at every y, whatever the signs
// of n0 and k, small divisors and large.
TEST(SteppedQuotient, IsTheFloorOfEveryStepsQuotient) {
  std::mt19937_64 random(11);
  for (int c = 0; c < 20000; ++c) {
    const int64_t scale = int64_t{1} << (random() % 34);
    const int64_t divisor = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(scale));
    const int64_t n0 = static_cast<int64_t>(random() % (uint64_t{1} << 33)) - (int64_t{1} << 32);
    const int64_t k = static_cast<int64_t>(random() % (2 * static_cast<uint64_t>(scale) + 1)) - scale;
    render::SteppedQuotient q(n0, k, divisor);
    for (int64_t y = 0; y < 64; ++y, q.Next())
      ASSERT_EQ(q.quotient(), FloorDivide(n0 + y * k, divisor))
          << "n0 " << n0 << " k " << k << " divisor " << divisor << " y " << y;
  }
}

// The stepped runs are the runs ColumnsInside solves per row, over many angles
// (the quarter turns, where a step is 0, and angles just off them among them), sizes, pivots, bounds cut to
// random boxes, and blits placed far off so that positions come near 32 bits.
TEST(RowRunStepper, GivesTheRunSolvedForEveryRow) {
  std::mt19937_64 random(5);
  int stepped = 0, runs = 0;
  for (int c = 0; c < 4000; ++c) {
    const int32_t width = static_cast<int32_t>(1 + random() % 600);
    const int32_t height = static_cast<int32_t>(1 + random() % 600);
    const unsigned pick = static_cast<unsigned>(random() % 8);
    // The quarter turns themselves, a hair off them (a step of a few hundred
    // millionths, whose carries come often), and any angle.
    const double quarter = static_cast<double>(random() % 4) * 1.5707963267948966;
    const double angle = pick == 0   ? quarter
                         : pick == 3 ? quarter + static_cast<double>(static_cast<int>(random() % 2001) - 1000) * 1e-7
                                     : static_cast<double>(random() % 100000) * 6.283185307179586 / 100000.0;
    const INT imageWidth = static_cast<INT>(1 + random() % 400), imageHeight = static_cast<INT>(1 + random() % 400);
    const float pivotX = static_cast<float>(random() % (imageWidth * 4)) * 0.25f;
    const float pivotY = static_cast<float>(random() % (imageHeight * 4)) * 0.25f;
    float x = static_cast<float>(random() % (width * 8)) * 0.125f - static_cast<float>(width) / 4;
    float y = static_cast<float>(random() % (height * 8)) * 0.125f - static_cast<float>(height) / 4;
    if (pick == 1) x += 2000.0f;  // far to the right: positions near the 32-bit limit
    if (pick == 2) y -= 2100.0f;
    const render::RotatedBlitSteps steps = render::SetUpRotatedBlit(width, angle, pivotX, pivotY, x, y);
    render::SampleBounds bounds{int64_t{imageWidth} * 1000000, int64_t{imageHeight} * 1000000};
    if (random() % 2) {
      // A box within the image, as trimming cuts it.
      bounds.uLow = static_cast<int64_t>(random() % static_cast<uint64_t>(imageWidth)) * 1000000 - 500000;
      bounds.vLow = static_cast<int64_t>(random() % static_cast<uint64_t>(imageHeight)) * 1000000 - 500000;
      bounds.uLimit = bounds.uLow + static_cast<int64_t>(random() % (uint64_t(imageWidth) * 1000000 + 1));
      bounds.vLimit = bounds.vLow + static_cast<int64_t>(random() % (uint64_t(imageHeight) * 1000000 + 1));
    }
    INT firstRow, lastRow;
    if (!render::RowsThatCanPass(steps, bounds, width, height, &firstRow, &lastRow)) continue;
    // From the first row the hand reaches, or from any row.
    const INT start = random() % 2 ? firstRow : static_cast<INT>(random() % static_cast<uint64_t>(height));
    if (start < 0 || start >= height) continue;
    ++stepped;
    render::RowRunStepper stepper(steps, bounds, width, start);
    for (INT row = start; row < height; ++row) {
      int32_t u, v;
      render::RowStart(steps, row, &u, &v);
      render::ColumnRun solved;
      ASSERT_TRUE(render::ColumnsInside(u, v, steps.du, steps.dv, width, bounds, &solved)) << "case " << c;
      if (solved.first > solved.last) solved = render::ColumnRun{1, 0};
      const render::ColumnRun run = stepper.Next();
      ASSERT_EQ(run.first, solved.first) << "case " << c << " row " << row << " angle " << angle;
      ASSERT_EQ(run.last, solved.last) << "case " << c << " row " << row << " angle " << angle;
      if (run.first <= run.last) ++runs;
    }
  }
  EXPECT_GT(stepped, 3000);
  EXPECT_GT(runs, 100000);  // most cases meet the hand in many rows
}

}  // namespace
