// clock_bench: how fast the item loads the sample clocks and renders them at the
// screen sizes of the device, and how fast pixman composes the same frames.
//
//   clock_bench [--clocks=DIR] [--save-scaled-clocks=DIR] [Google Benchmark flags]
//
// Load/<clock>                      LoadClockFile of a clock file, freed between loads
// BareUncompress/<clock>            uncompress of the same file's records, in memory,
//                                   into buffers already made: what a load is held to
// Render/<clock>/<side>/<pass>/...  RenderFrame(1, 1) ("full") or RenderFrame(0, 1)
//                                   ("seconds") of the clock scaled to side x side,
//                                   with the column-runs path on and off, and pixman's
//                                   frame of the same scene
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_device.h"
#include "load_baseline.h"
#include "clockfile/loader.h"
#include "common/clock_writer.h"
#include "item/item.h"
#include "item/item_entry.h"
#include "pixman_scene.h"
#include "render/composer.h"
#include "render/rotated_blit_paths.h"
#include "scale_clock.h"
#include "summary_reporter.h"

namespace {

constexpr int kSides[] = {240, 480};

struct Options {
  std::string clocks = ZENTICK_SAMPLE_CLOCKS;
  std::string saveScaled;
  std::string format = "console";
};

// Takes this program's own flags out of argv and notes the output format, which
// decides where the summary goes.
bool ParseOptions(int* argc, char** argv, Options* options) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--clocks=", 0) == 0) {
      options->clocks = argument.substr(9);
    } else if (argument.rfind("--save-scaled-clocks=", 0) == 0) {
      options->saveScaled = argument.substr(21);
    } else if (argument == "--help" || argument == "-h") {
      std::printf(
          "usage: clock_bench [--clocks=DIR] [--save-scaled-clocks=DIR] [benchmark flags]\n"
          "  --clocks=DIR              the sample clocks (*.clv) to measure (default %s)\n"
          "  --save-scaled-clocks=DIR  also write the clocks scaled to 240 and 480 there\n"
          "Google Benchmark flags follow, for example --benchmark_filter=Render/Meridian\n"
          "--benchmark_repetitions=5 --benchmark_report_aggregates_only=true\n\n",
          ZENTICK_SAMPLE_CLOCKS);
      argv[kept++] = argv[i];
    } else {
      if (argument.rfind("--benchmark_format=", 0) == 0) options->format = argument.substr(19);
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  argv[kept] = nullptr;
  if (options->format != "console" && options->format != "json") {
    std::fprintf(stderr, "clock_bench: --benchmark_format must be console or json\n");
    return false;
  }
  return true;
}

// The clock loaded in the item for rendering, kept from one benchmark to the next,
// and pixman's scenes of it.
std::string g_loadedClock;
std::map<PixmanArea, std::unique_ptr<PixmanScene>> g_scenes;

void ForgetLoadedClock() {
  g_scenes.clear();
  if (!g_loadedClock.empty()) UnloadClock();
  g_loadedClock.clear();
}

bool UseClock(const std::string& name, std::string* error) {
  if (g_loadedClock == name) return true;
  ForgetLoadedClock();
  if (!LoadClockForRendering(name, error)) return false;
  g_loadedClock = name;
  return true;
}

PixmanScene* SceneOf(PixmanArea area) {
  std::unique_ptr<PixmanScene>& scene = g_scenes[area];
  if (!scene) scene = std::make_unique<PixmanScene>(area);
  return scene->ok() ? scene.get() : nullptr;
}

// bytes_per_second counts the clock file's bytes; pixel_bytes_per_second the layer
// images' bytes that decompression produced.
void BenchLoad(benchmark::State& state, const std::string& name, uint64_t fileBytes, uint64_t pixelBytes,
               const std::string& label) {
  ForgetLoadedClock();
  for (auto _ : state) {
    PrepareItemForLoad(name);
    LoadClockFile();
    if (g_item.error.code != kErrorNone) {
      state.SkipWithError((name + ": " + DescribeItemError()).c_str());
      break;
    }
    // Freeing is not part of a load.
    state.PauseTiming();
    ReleaseClockResources();
    state.ResumeTiming();
  }
  ReleaseClockResources();
  state.SetLabel(label);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
  state.counters["pixel_bytes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(pixelBytes), benchmark::Counter::kIsRate);
}

enum class Variant { ColumnRuns, EveryPixel, PixmanWholeBuffer, PixmanHandBounds };

void BenchRender(benchmark::State& state, const std::string& clock, int side, bool full, Variant variant) {
  std::string error;
  if (!UseClock(clock, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (variant == Variant::ColumnRuns || variant == Variant::EveryPixel) {
    render::SetRotatedBlitPath(variant == Variant::ColumnRuns ? render::RotatedBlitPath::ColumnRuns
                                                              : render::RotatedBlitPath::EveryPixel);
    for (auto _ : state) {
      RenderFrame(full ? 1 : 0, 1);
      benchmark::ClobberMemory();
    }
    render::SetRotatedBlitPath(render::RotatedBlitPath::ColumnRuns);
  } else {
    PixmanScene* scene =
        SceneOf(variant == Variant::PixmanWholeBuffer ? PixmanArea::WholeBuffer : PixmanArea::HandBounds);
    if (scene == nullptr) {
      state.SkipWithError("pixman cannot hold the scene");
      return;
    }
    for (auto _ : state) {
      scene->Render(full, true);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pixels_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * side * side, benchmark::Counter::kIsRate);
}

struct SampleClockFile {
  std::string name;
  uint64_t bytes;
  uint64_t pixelBytes;
  std::string label;  // its size and layers
};

uint64_t LoadedPixelBytes() {
  uint64_t bytes = 0;
  for (int i = 0; i < g_item.layerCount && i < kMaxLayers; ++i)
    bytes += static_cast<uint64_t>(g_item.layers[i].image.width) * g_item.layers[i].image.height * 4;
  return bytes;
}

std::string DescribeLoadedClock() {
  return std::to_string(g_item.clockWidth) + "x" + std::to_string(g_item.clockHeight) + ", " +
         std::to_string(g_item.layerCount) + " layers";
}

uint64_t FileSize(const std::string& path) {
  std::error_code code;
  const auto size = std::filesystem::file_size(path, code);
  return code ? 0 : static_cast<uint64_t>(size);
}

// A sample scaled to side x side, written into the device's \Windows folder.
struct ScaledClock {
  std::string sample;
  std::string name;  // <sample>-<side>
  int side;
  uint64_t pixelBytes;
  std::string label;
};

// Loads each sample once to note it and to write its scaled copies beside it (and
// into saveFolder when one is given). False with a message on stderr.
bool PrepareClocks(const BenchDevice& device, const std::vector<std::string>& samples,
                   const std::string& saveFolder, std::vector<SampleClockFile>* loads,
                   std::vector<ScaledClock>* scaled) {
  std::string error;
  for (const std::string& sample : samples) {
    PrepareItemForLoad(sample);
    LoadClockFile();
    if (g_item.error.code != kErrorNone) {
      std::fprintf(stderr, "clock_bench: %s: %s\n", sample.c_str(), DescribeItemError().c_str());
      ReleaseClockResources();
      return false;
    }
    loads->push_back({sample, FileSize(device.ClockPath(sample)), LoadedPixelBytes(), DescribeLoadedClock()});
    for (int side : kSides) {
      const std::string name = sample + "-" + std::to_string(side);
      ClockSpec clock;
      std::vector<uint8_t> bytes;
      if (ScaleLoadedClock(side, &clock, &error)) bytes = EncodeClockFile(clock, &error);
      bool written = !bytes.empty() && device.WriteClock(name, bytes, &error);
      if (written && !saveFolder.empty())
        written = BenchDevice::WriteBytes((std::filesystem::path(saveFolder) / (name + ".clv")).string(), bytes,
                                          &error);
      if (!written) {
        std::fprintf(stderr, "clock_bench: %s: %s\n", name.c_str(), error.c_str());
        ReleaseClockResources();
        return false;
      }
      uint64_t pixelBytes = 0;
      for (const ClockLayerSpec& layer : clock.layers) pixelBytes += layer.storedBgra.size();
      const std::string label =
          std::to_string(side) + "x" + std::to_string(side) + ", " + std::to_string(clock.layers.size()) + " layers";
      scaled->push_back({sample, name, side, pixelBytes, label});
    }
    ReleaseClockResources();
  }
  for (const ScaledClock& s : *scaled)
    loads->push_back({s.name, FileSize(device.ClockPath(s.name)), s.pixelBytes, s.label});
  return true;
}

// Registers the four variants of each pass of each scaled clock, after checking
// that pixman's frame of it matches ours.
bool RegisterRenderCases(const std::vector<ScaledClock>& scaled, SummaryReporter* reporter) {
  std::string error;
  for (const ScaledClock& s : scaled) {
    if (!UseClock(s.name, &error)) {
      std::fprintf(stderr, "clock_bench: %s\n", error.c_str());
      return false;
    }
    PixmanScene* scene = SceneOf(PixmanArea::WholeBuffer);
    if (scene == nullptr) {
      std::fprintf(stderr, "clock_bench: %s: pixman cannot hold the scene\n", s.name.c_str());
      return false;
    }
    const FrameDifference difference = CompareWithItem(*scene);
    // Composing each hand over its reach alone must leave every byte as the whole
    // buffer does.
    PixmanScene* bounded = SceneOf(PixmanArea::HandBounds);
    if (bounded != nullptr) bounded->Render(true, true);
    if (bounded == nullptr || bounded->base() != scene->base() || bounded->seconds() != scene->seconds()) {
      std::fprintf(stderr, "clock_bench: %s: pixman's frame over the hands' reach differs from the whole one\n",
                   s.name.c_str());
      return false;
    }
    const bool hasSeconds = g_item.secondsStart != 0;
    for (bool full : {true, false}) {
      // Without a second hand there is no seconds pass to measure.
      if (!full && !hasSeconds) continue;
      const std::string prefix =
          "Render/" + s.sample + "/" + std::to_string(s.side) + "/" + (full ? "full" : "seconds");
      const struct {
        const char* name;
        Variant variant;
      } variants[] = {{kOursColumnRuns, Variant::ColumnRuns},
                      {kOursEveryPixel, Variant::EveryPixel},
                      {kPixmanWholeBuffer, Variant::PixmanWholeBuffer},
                      {kPixmanHandBounds, Variant::PixmanHandBounds}};
      for (const auto& v : variants) {
        benchmark::RegisterBenchmark((prefix + "/" + v.name).c_str(), BenchRender, s.name, s.side, full, v.variant)
            ->Unit(benchmark::kMicrosecond);
      }
      reporter->AddCase(prefix, difference.mean, difference.largest);
    }
  }
  ForgetLoadedClock();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(&argc, argv, &options)) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  BenchDevice device;
  if (device.path().empty()) {
    std::fprintf(stderr, "clock_bench: cannot make a temporary device root\n");
    return 3;
  }
  std::string error;
  const std::vector<std::string> samples = device.CopyClocks(options.clocks, &error);
  if (samples.empty()) {
    std::fprintf(stderr, "clock_bench: %s\n", error.c_str());
    return 3;
  }
  if (!options.saveScaled.empty()) {
    std::error_code ignored;  // a folder that cannot be made fails at the first write
    std::filesystem::create_directories(options.saveScaled, ignored);
  }
  std::vector<SampleClockFile> loads;
  std::vector<ScaledClock> scaled;
  if (!PrepareClocks(device, samples, options.saveScaled, &loads, &scaled)) return 3;

  for (const SampleClockFile& load : loads) {
    benchmark::RegisterBenchmark(("Load/" + load.name).c_str(), BenchLoad, load.name, load.bytes, load.pixelBytes,
                                 load.label)
        ->Unit(benchmark::kMicrosecond);
    if (!RegisterBareUncompress(load.name, device.ClockPath(load.name), &error)) {
      std::fprintf(stderr, "clock_bench: %s\n", error.c_str());
      return 3;
    }
  }

  const bool console = options.format == "console";
  std::unique_ptr<benchmark::BenchmarkReporter> inner;
  if (console) {
    auto consoleOptions = benchmark::ConsoleReporter::OO_Tabular;
    if (isatty(STDOUT_FILENO)) consoleOptions = benchmark::ConsoleReporter::OO_ColorTabular;
    inner = std::make_unique<benchmark::ConsoleReporter>(consoleOptions);
  } else {
    inner = std::make_unique<benchmark::JSONReporter>();
  }
  SummaryReporter reporter(std::move(inner), console);
  if (!RegisterRenderCases(scaled, &reporter)) return 3;

  benchmark::RunSpecifiedBenchmarks(&reporter);
  ForgetLoadedClock();
  benchmark::Shutdown();
  return 0;
}
