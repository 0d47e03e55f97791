#include "load_baseline.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench_device.h"
#include "clockfile/loader.h"
#include "item/item.h"
#include "item/item_entry.h"

namespace {

struct HeldRecord {
  std::vector<uint8_t> data;    // the zlib stream
  std::vector<uint8_t> pixels;  // room for what the loader gives zlib, touched once
};

struct HeldClock {
  std::vector<HeldRecord> records;
  uint64_t pixelBytes = 0;
};

void BenchBareUncompress(benchmark::State& state, std::shared_ptr<HeldClock> clock) {
  for (auto _ : state) {
    for (HeldRecord& record : clock->records) {
      uLongf length = static_cast<uLongf>(record.pixels.size());
      if (uncompress(record.pixels.data(), &length, record.data.data(), static_cast<uLong>(record.data.size())) !=
          Z_OK) {
        state.SkipWithError("a record does not decompress");
        return;
      }
      benchmark::DoNotOptimize(record.pixels.data());
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pixel_bytes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(clock->pixelBytes), benchmark::Counter::kIsRate);
}

}  // namespace

bool RegisterBareUncompress(const std::string& name, const std::string& hostPath, std::string* error) {
  std::ifstream in(hostPath, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PrepareItemForLoad(name);
  LoadNotes notes;
  LoadClockFileNoting(&notes);
  const bool loaded = g_item.error.code == kErrorNone;
  ReleaseClockResources();
  if (!loaded) {
    *error = name + ": does not load";
    return false;
  }
  auto clock = std::make_shared<HeldClock>();
  for (int i = 0; i < notes.recordsSeen; ++i) {
    const RecordNote& note = notes.records[i];
    const size_t start = note.offset + kImageHeaderSize;
    if (start + note.compressedSize > bytes.size()) {
      *error = name + ": the file changed under the bench";
      return false;
    }
    HeldRecord record;
    record.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       bytes.begin() + static_cast<std::ptrdiff_t>(start + note.compressedSize));
    record.pixels.assign(note.produced, 0);
    clock->pixelBytes += note.produced;
    clock->records.push_back(std::move(record));
  }
  benchmark::RegisterBenchmark(("BareUncompress/" + name).c_str(), BenchBareUncompress, clock)
      ->Unit(benchmark::kMicrosecond);
  return true;
}
