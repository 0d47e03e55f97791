// The blend memo (blend_memo.h). For each remembered blend it keeps copies of the
// source pixels it read, the destination pixels before and the destination pixels
// after; a blend of the same source onto the same destination over the same area
// is answered row by row: a row whose two inputs are byte for byte the copies'
// gets the copy of its result, any other row is worked and its copies made afresh.
// The comparisons and the copy of a row follow one another while its bytes are at
// hand; a blend answered in every row costs two comparisons and one copy instead
// of the pixel work, one that changed in a few rows the work of those rows.
#include "gdi/blend_memo.h"

#include <ceemu_display.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace ce::gdi {
namespace {

// Blends remembered at once: a clock's two layer buffers, and room for another.
constexpr size_t kEntries = 4;
// A place whose bytes changed at two blends in a row (a seconds hand's buffer, new
// each second) is not compared or copied at its next blends but at every eighth:
// its copies would cost more than they answer.
constexpr int kRestlessAfter = 2;
constexpr int kRestlessLookEvery = 8;
// Larger areas are not remembered: their copies would take more memory than the
// device's pictures need.
constexpr int64_t kMostPixels = 1 << 20;

struct Entry {
  uint64_t lastUse = 0;  // 0: empty
  const Bitmap* source = nullptr;
  const Bitmap* dest = nullptr;
  int32_t sourceX = 0, sourceY = 0;
  RECT area = {};
  PixelFormat destFormat = PixelFormat::Mono1;
  int missesInARow = 0;
  int passedBy = 0;  // blends not looked at since the last look
  std::vector<BYTE> sourceBytes, before, after;
};

struct Memo {
  std::mutex mutex;
  Entry entries[kEntries];
  uint64_t uses = 0;
};

Memo& TheMemo() {
  static Memo memo;
  return memo;
}

std::atomic<bool> g_memo{true};
std::atomic<uint64_t> g_answers{0};
std::atomic<uint64_t> g_rowsWorked{0};

bool SamePlace(const Entry& e, const BlendArea& a) {
  return e.lastUse != 0 && e.source == a.source && e.dest == a.dest && e.sourceX == a.sourceX &&
         e.sourceY == a.sourceY && e.area.left == a.area.left && e.area.top == a.area.top &&
         e.area.right == a.area.right && e.area.bottom == a.area.bottom && e.destFormat == a.dest->format;
}

int32_t DestPixelBytes(const Bitmap& dest) { return BitsPerPixel(dest.format) / 8; }

const BYTE* SourceRow(const BlendArea& a, int32_t n) {
  return a.source->PictureRow(a.sourceY + n) + 4 * static_cast<ptrdiff_t>(a.sourceX);
}
BYTE* DestRow(const BlendArea& a, int32_t n) {
  return a.dest->PictureRow(a.area.top + n) + DestPixelBytes(*a.dest) * static_cast<ptrdiff_t>(a.area.left);
}

template <typename RowOf>
void CopyRows(std::vector<BYTE>* copy, int32_t rows, size_t bytes, RowOf rowOf) {
  copy->resize(static_cast<size_t>(rows) * bytes);
  for (int32_t n = 0; n < rows; ++n) std::memcpy(copy->data() + static_cast<size_t>(n) * bytes, rowOf(n), bytes);
}

// A blend at a remembered place, row by row: a row whose source and destination
// bytes are the copies' gets the remembered result; any other row is worked and
// its copies made afresh. True when every row was answered.
bool AnswerRowByRow(Entry* e, const BlendArea& a, void (*blendRows)(const BlendArea&, const void*),
                    const void* context, size_t sourceBytes, size_t destBytes) {
  bool whole = true;
  const int32_t rows = a.area.bottom - a.area.top;
  for (int32_t n = 0; n < rows; ++n) {
    const BYTE* source = SourceRow(a, n);
    BYTE* dest = DestRow(a, n);
    BYTE* sourceCopy = e->sourceBytes.data() + static_cast<size_t>(n) * sourceBytes;
    BYTE* before = e->before.data() + static_cast<size_t>(n) * destBytes;
    BYTE* after = e->after.data() + static_cast<size_t>(n) * destBytes;
    if (std::memcmp(before, dest, destBytes) == 0 && std::memcmp(sourceCopy, source, sourceBytes) == 0) {
      std::memcpy(dest, after, destBytes);
      continue;
    }
    whole = false;
    g_rowsWorked.fetch_add(1, std::memory_order_relaxed);
    std::memcpy(sourceCopy, source, sourceBytes);
    std::memcpy(before, dest, destBytes);
    const BlendArea row = {a.source, a.sourceX, a.sourceY + n, a.dest,
                           RECT{a.area.left, a.area.top + n, a.area.right, a.area.top + n + 1}};
    blendRows(row, context);
    std::memcpy(after, dest, destBytes);
  }
  return whole;
}

}  // namespace

void BlendRemembered(const BlendArea& a, void (*blendRows)(const BlendArea&, const void*), const void* context) {
  const int32_t width = a.area.right - a.area.left, rows = a.area.bottom - a.area.top;
  if (!g_memo.load(std::memory_order_relaxed) || width <= 0 || rows <= 0 ||
      static_cast<int64_t>(width) * rows > kMostPixels || (a.dest->format != PixelFormat::Bgra32 &&
                                                             a.dest->format != PixelFormat::Rgb565)) {
    blendRows(a, context);
    return;
  }
  const size_t sourceBytes = 4 * static_cast<size_t>(width);
  const size_t destBytes = static_cast<size_t>(DestPixelBytes(*a.dest)) * static_cast<size_t>(width);
  auto source = [&](int32_t n) { return SourceRow(a, n); };
  auto dest = [&](int32_t n) { return DestRow(a, n); };

  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> lock(memo.mutex);
  Entry* entry = nullptr;
  for (Entry& e : memo.entries)
    if (SamePlace(e, a)) entry = &e;
  if (entry != nullptr && entry->missesInARow >= kRestlessAfter && ++entry->passedBy < kRestlessLookEvery) {
    blendRows(a, context);  // the copies stay as they were, for the next look
    entry->lastUse = ++memo.uses;
    return;
  }
  if (entry != nullptr) {
    entry->passedBy = 0;
    if (AnswerRowByRow(entry, a, blendRows, context, sourceBytes, destBytes)) {
      entry->missesInARow = 0;
      g_answers.fetch_add(1, std::memory_order_relaxed);
    } else {
      ++entry->missesInARow;
    }
    entry->lastUse = ++memo.uses;
    return;
  }
  // The place of the blend used longest ago, remembered afresh.
  entry = &memo.entries[0];
  for (Entry& e : memo.entries)
    if (e.lastUse < entry->lastUse) entry = &e;
  entry->lastUse = 0;  // empty until it is whole
  CopyRows(&entry->sourceBytes, rows, sourceBytes, source);
  CopyRows(&entry->before, rows, destBytes, dest);
  blendRows(a, context);
  CopyRows(&entry->after, rows, destBytes, dest);
  entry->source = a.source;
  entry->dest = a.dest;
  entry->sourceX = a.sourceX;
  entry->sourceY = a.sourceY;
  entry->area = a.area;
  entry->destFormat = a.dest->format;
  entry->missesInARow = 0;
  entry->passedBy = 0;
  entry->lastUse = ++memo.uses;
}

}  // namespace ce::gdi

void CeSetAlphaBlendMemo(BOOL enable) {
  ce::gdi::g_memo.store(enable != FALSE, std::memory_order_relaxed);
  if (enable == FALSE) {
    ce::gdi::Memo& memo = ce::gdi::TheMemo();
    std::lock_guard<std::mutex> lock(memo.mutex);
    for (ce::gdi::Entry& e : memo.entries) e = ce::gdi::Entry{};
  }
}

unsigned long long CeAlphaBlendMemoAnswers() { return ce::gdi::g_answers.load(std::memory_order_relaxed); }

unsigned long long CeAlphaBlendMemoRowsWorked() { return ce::gdi::g_rowsWorked.load(std::memory_order_relaxed); }
