// The runs of columns of one buffer row that the composer redraws.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render/rotated_blit_paths.h"

namespace render {

struct Span {
  int32_t first;  // columns first ... end - 1
  int32_t end;
  bool empty() const { return first >= end; }
};

// The runs of one row where hands lie, in order, apart from one another. Beyond
// kMaxRowSpans a run joins the nearest one: covering more columns than the hands
// do only redraws more, it never leaves a stale pixel.
inline constexpr int kMaxRowSpans = 6;
struct RowSpans {
  int count = 0;
  Span span[kMaxRowSpans];

  void Add(Span added) {
    if (added.empty()) return;
    // The common rows: no run yet, or one.
    if (count == 0) {
      span[0] = added;
      count = 1;
      return;
    }
    if (count == 1) {
      Span& only = span[0];
      if (only.end < added.first) {
        span[1] = added;
      } else if (only.first > added.end) {
        span[1] = only;
        span[0] = added;
      } else {
        only = Span{std::min(only.first, added.first), std::max(only.end, added.end)};
        return;
      }
      count = 2;
      return;
    }
    // Every run that touches the new one joins it.
    int kept = 0;
    Span merged = added;
    for (int i = 0; i < count; ++i) {
      if (span[i].end < merged.first || span[i].first > merged.end) {
        span[kept++] = span[i];
      } else {
        merged = Span{std::min(merged.first, span[i].first), std::max(merged.end, span[i].end)};
      }
    }
    count = kept;
    if (count == kMaxRowSpans) {
      int nearest = 0;
      int64_t best = INT64_MAX;
      for (int i = 0; i < count; ++i) {
        const int64_t gap = span[i].end < merged.first ? merged.first - span[i].end : span[i].first - merged.end;
        if (gap < best) {
          best = gap;
          nearest = i;
        }
      }
      // Nothing lies between the two, so the joined run meets no other.
      merged = Span{std::min(merged.first, span[nearest].first), std::max(merged.end, span[nearest].end)};
      for (int i = nearest; i + 1 < count; ++i) span[i] = span[i + 1];
      --count;
    }
    int at = count++;
    while (at > 0 && span[at - 1].first > merged.first) {
      span[at] = span[at - 1];
      --at;
    }
    span[at] = merged;
  }
};

// floor(n / divisor) for n = n0 + y * k, y = 0, 1, 2 ...: the quotient and the
// remainder carried from one y to the next, with no division after the start.
class SteppedQuotient {
 public:
  SteppedQuotient() = default;
  SteppedQuotient(int64_t n0, int64_t k, int64_t divisor) : divisor_(divisor) {
    Split(n0, &quotient_, &remainder_);
    Split(k, &stepQuotient_, &stepRemainder_);
  }
  int64_t quotient() const { return quotient_; }
  // The carry without a branch: it comes at no steady rhythm, so a branch on it
  // would be mispredicted often.
  void Next() {
    remainder_ += stepRemainder_;
    const int64_t carry = remainder_ >= divisor_ ? 1 : 0;
    quotient_ += stepQuotient_ + carry;
    remainder_ -= divisor_ & -carry;
  }

 private:
  // n = q * divisor + r with 0 <= r < divisor (divisor > 0).
  void Split(int64_t n, int64_t* q, int64_t* r) const {
    *q = n / divisor_;
    *r = n - *q * divisor_;
    if (*r < 0) {
      *r += divisor_;
      --*q;
    }
  }
  int64_t divisor_ = 1;
  int64_t quotient_ = 0, remainder_ = 0;
  int64_t stepQuotient_ = 0, stepRemainder_ = 0;
};

// The columns of one row of a rotated blit whose samples pass the bounds along one
// axis: low <= start + x * step < high, start moving by rowStep from one row to
// the next. With p = |step|: for step > 0, x runs from -floor((start - low) / p)
// to -floor((start - high) / p) - 1; for step < 0, from floor((start - high) / p)
// + 1 to floor((start - low) / p); for step 0, every column or none.
class SteppedAxis {
 public:
  SteppedAxis() = default;
  SteppedAxis(int64_t start, int64_t step, int64_t rowStep, int64_t low, int64_t high)
      : step_(step), rowStep_(rowStep), start_(start), low_(low), high_(high) {
    if (step != 0) {
      const int64_t p = step > 0 ? step : -step;
      aboveLow_ = SteppedQuotient(start - low, rowStep, p);
      aboveHigh_ = SteppedQuotient(start - high, rowStep, p);
    }
  }
  // Narrows [*first, *last] to this row's columns.
  void Narrow(int64_t* first, int64_t* last) const {
    if (step_ > 0) {
      *first = std::max(*first, -aboveLow_.quotient());
      *last = std::min(*last, -aboveHigh_.quotient() - 1);
    } else if (step_ < 0) {
      *first = std::max(*first, aboveHigh_.quotient() + 1);
      *last = std::min(*last, aboveLow_.quotient());
    } else if (start_ < low_ || start_ >= high_) {
      *first = 1;
      *last = 0;
    }
  }
  void Next() {
    if (step_ != 0) {
      aboveLow_.Next();
      aboveHigh_.Next();
    } else {
      start_ += rowStep_;
    }
  }

 private:
  int64_t step_ = 0, rowStep_ = 0, start_ = 0, low_ = 0, high_ = 0;
  SteppedQuotient aboveLow_, aboveHigh_;
};

// Each row's run of a rotated blit, the columns whose samples pass the bounds, from
// row `firstRow` on, one row after the other: the run ColumnsInside solves for the
// row, worked out by carrying quotients instead of dividing. Only for blits that
// RowsThatCanPass finds free of 32-bit wrap-around, where each row's positions are
// the plain sums the axes step.
class RowRunStepper {
 public:
  RowRunStepper(const RotatedBlitSteps& steps, const SampleBounds& bounds, int32_t width, int32_t firstRow)
      : lastColumn_(static_cast<int64_t>(width) - 1),
        u_(static_cast<int64_t>(steps.u0) - static_cast<int64_t>(firstRow) * steps.dv, steps.du, -int64_t{steps.dv},
           bounds.uLow, bounds.uLimit),
        v_(static_cast<int64_t>(steps.v0) + static_cast<int64_t>(firstRow) * steps.du, steps.dv, steps.du,
           bounds.vLow, bounds.vLimit) {}
  // This row's run (first > last when it is empty, as {1, 0}), then on to the next row.
  // Inline in the composer's loops, which call it for every row of every hand.
#if defined(__GNUC__)
  __attribute__((always_inline))
#endif
  ColumnRun Next() {
    int64_t first = 0, last = lastColumn_;
    u_.Narrow(&first, &last);
    v_.Narrow(&first, &last);
    u_.Next();
    v_.Next();
    if (first > last) return ColumnRun{1, 0};
    return ColumnRun{static_cast<int32_t>(first), static_cast<int32_t>(last)};
  }

 private:
  int64_t lastColumn_;
  SteppedAxis u_, v_;
};

// The hull of a row's runs through several bounds: from the first column of any
// of them to the last (first > last, as {1, 0}, when all are empty).
inline ColumnRun HullOf(ColumnRun hull, ColumnRun run) {
  if (run.first > run.last) return hull;
  if (hull.first > hull.last) return run;
  return ColumnRun{std::min(hull.first, run.first), std::max(hull.last, run.last)};
}

}  // namespace render
