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
