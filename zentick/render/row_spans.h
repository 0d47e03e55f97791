// The runs of columns of one buffer row that the composer redraws.
#pragma once

#include <algorithm>
#include <cstdint>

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

}  // namespace render
