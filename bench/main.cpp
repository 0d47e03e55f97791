// clock_bench: how fast the item loads the sample clocks and renders them at the
// screen sizes of the device, and how fast pixman composes the same frames.
//
//   clock_bench [--clocks=DIR] [--save-scaled-clocks=DIR] [Google Benchmark flags]
//
// Load/<clock>                      LoadClockFile of a clock file, freed between loads
// BareUncompress/<clock>            uncompress of the same file's records, in memory,
//                                   into buffers already made: what a load is held to
// Render/<clock>/<side>/<pass>/...  RenderFrame(1, 1) ("full") or RenderFrame(0, 1)
//                                   ("seconds") of the clock scaled to side x side:
//                                   the renderer as it ships, the general path (every
//                                   rule as written, no shortcut), and pixman's frame
//                                   of the same scene over the whole buffer and over
//                                   each hand's reach
// Canvas/<clock>/<side>/seconds/... the hands of the 240 clock on a side x side canvas
//
//   clock_bench --levers      also the renderer with the levers added one by one
//   clock_bench --frames=N --case=NAME
//                             renders N frames of one case outside the benchmark
//                             loop, for callgrind (bench/instructions-per-pixel)
#include <benchmark/benchmark.h>
#include <ceemu.h>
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
#include "render/pixel_paths.h"
#include "render/rotated_blit_paths.h"
#include "scale_clock.h"
#include "summary_reporter.h"

namespace {

constexpr int kSides[] = {240, 480};
// The hands of the 240 clock on larger canvases: the seconds pass should cost what
// the hands cost, not what the buffer does.
constexpr int kCanvasHands = 240;
constexpr int kCanvasSides[] = {240, 480, 960};
constexpr const char* kCanvasClock = "Meridian";

struct Options {
  std::string clocks = ZENTICK_SAMPLE_CLOCKS;
  std::string saveScaled;
  std::string format = "console";
  bool levers = false;
  long frames = 0;
  std::string caseName;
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
    } else if (argument == "--levers") {
      options->levers = true;
    } else if (argument.rfind("--frames=", 0) == 0) {
      options->frames = std::strtol(argument.c_str() + 9, nullptr, 10);
    } else if (argument.rfind("--case=", 0) == 0) {
      options->caseName = argument.substr(7);
    } else if (argument == "--help" || argument == "-h") {
      std::printf(
          "usage: clock_bench [--clocks=DIR] [--save-scaled-clocks=DIR] [--levers] [benchmark flags]\n"
          "       clock_bench --frames=N --case=Render/<clock>/<side>/<pass>/<variant>\n"
          "  --clocks=DIR              the sample clocks (*.clv) to measure (default %s)\n"
          "  --save-scaled-clocks=DIR  also write the clocks scaled to 240 and 480 there\n"
          "  --levers                  also measure the renderer with its levers added one by one,\n"
          "                            and without the composer's row shortcuts (rows_before)\n"
          "  --frames=N --case=NAME    render N frames of one render case and stop (for callgrind);\n"
          "                            NAME as the benchmark names it\n"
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

enum class Variant {
  Ours,
  General,
  Lever0,
  Lever1,
  Lever2,
  Lever3,
  Lever4,
  Lever5,
  RowsBefore,
  PixmanWholeBuffer,
  PixmanHandBounds
};

// The renderer's shortcuts for each variant of ours. Lever0 is the renderer before
// the three levers (the per-pixel shortcuts it had); each lever adds to the last.
uint32_t ShortcutsOf(Variant variant) {
  constexpr uint32_t lever0 = render::kShortcutTransparentDestination | render::kShortcutOpaqueSource |
                              render::kShortcutPremultiplyOpaque | render::kShortcutPremultiplyTransparent |
                              render::kShortcutNeighboursInImage | render::kShortcutTransparentNeighbours;
  constexpr uint32_t lever1 =
      lever0 | render::kShortcutRetainedFrame | render::kShortcutTrimmedRuns | render::kShortcutCopyFirstLayer;
  constexpr uint32_t lever2 = lever1 | render::kShortcutDivisionFree | render::kShortcutOpaqueDestination;
  constexpr uint32_t lever3 = lever2 | render::kShortcutSse2;
  // The groups blended together (eight at a time with AVX2): the step from lever5 to rows_before.
  constexpr uint32_t kLever6Shortcuts = render::kShortcutGroupedBlend | render::kShortcutAvx2;
  // The composer's row shortcuts and the banded runs: the step from rows_before to ours.
  constexpr uint32_t kRowShortcuts =
      render::kShortcutSteppedRuns | render::kShortcutDrawnPremultiply | render::kShortcutReachedRows |
      render::kShortcutBandedRuns;
  switch (variant) {
    case Variant::General:
      return 0;
    case Variant::Lever0:
      return lever0;
    case Variant::Lever1:
      return lever1;
    case Variant::Lever2:
      return lever2;
    case Variant::Lever3:
      return lever3;
    case Variant::Lever4:
      return render::kAllPixelShortcuts & ~(render::kShortcutGroupedSamples | kLever6Shortcuts | kRowShortcuts);
    case Variant::Lever5:
      return render::kAllPixelShortcuts & ~(kLever6Shortcuts | kRowShortcuts);
    case Variant::RowsBefore:
      return render::kAllPixelShortcuts & ~kRowShortcuts;
    default:
      return render::kAllPixelShortcuts;
  }
}

// The bench's time of day, moved by whole minutes and seconds.
SYSTEMTIME BenchTime(int minutes, int seconds) {
  SYSTEMTIME time = {};
  time.wYear = 2026;
  time.wMonth = 1;
  time.wDay = 15;
  time.wHour = kRenderHour;
  time.wMinute = static_cast<WORD>(kRenderMinute + minutes);
  time.wSecond = static_cast<WORD>(kRenderSecond + seconds);
  return time;
}

bool IsOurs(Variant variant) { return variant != Variant::PixmanWholeBuffer && variant != Variant::PixmanHandBounds; }

// The renderer set up as the variant asks, for the life of the object.
class OurVariant {
 public:
  explicit OurVariant(Variant variant) {
    render::SetPixelShortcutMask(ShortcutsOf(variant));
    render::SetRotatedBlitPath(variant == Variant::General ? render::RotatedBlitPath::EveryPixel
                                                           : render::RotatedBlitPath::ColumnRuns);
  }
  ~OurVariant() {
    render::SetPixelShortcuts(true);
    render::SetRotatedBlitPath(render::RotatedBlitPath::ColumnRuns);
  }
};

// One frame of a variant; the full pass draws both buffers, as a new minute does.
void RenderOnce(Variant variant, bool full) {
  if (IsOurs(variant)) {
    RenderFrame(full ? 1 : 0, 1);
    return;
  }
  SceneOf(variant == Variant::PixmanWholeBuffer ? PixmanArea::WholeBuffer : PixmanArea::HandBounds)
      ->Render(full, true);
}

void BenchRender(benchmark::State& state, const std::string& clock, int side, bool full, Variant variant) {
  std::string error;
  if (!UseClock(clock, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!IsOurs(variant) &&
      SceneOf(variant == Variant::PixmanWholeBuffer ? PixmanArea::WholeBuffer : PixmanArea::HandBounds) == nullptr) {
    state.SkipWithError("pixman cannot hold the scene");
    return;
  }
  {
    OurVariant setUp(IsOurs(variant) ? variant : Variant::Ours);
    // The frame before the first timed one, so that a retained frame has drawn its
    // buffers once: every timed frame is then as a render for a new minute or
    // second is, redrawing what the hands cover.
    RenderOnce(variant, true);
    // Each frame at the next second (seconds) or minute and second (full) of the
    // one before, back and forth, so that the hands move as between two ticks.
    SYSTEMTIME times[2] = {BenchTime(0, 0), full ? BenchTime(1, 1) : BenchTime(0, 1)};
    int next = 1;
    for (auto _ : state) {
      CeClockUseFixed(&times[next]);
      next ^= 1;
      RenderOnce(variant, full);
      benchmark::ClobberMemory();
    }
    CeClockUseFixed(&times[0]);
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
  std::string name;  // <sample>-<side>, or <sample>-canvas-<side>
  int side;
  bool canvas;  // the hands of the 240 clock on a side x side canvas
  uint64_t pixelBytes;
  std::string label;
};

// The same layers, unscaled, centred on a larger canvas.
ClockSpec OnCanvas(const ClockSpec& clock, int side) {
  ClockSpec canvas = clock;
  const int shiftX = (side - clock.width) / 2, shiftY = (side - clock.height) / 2;
  canvas.width = static_cast<int16_t>(side);
  canvas.height = static_cast<int16_t>(side);
  for (ClockLayerSpec& layer : canvas.layers) {
    layer.x += static_cast<float>(shiftX);
    layer.y += static_cast<float>(shiftY);
  }
  return canvas;
}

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
      scaled->push_back({sample, name, side, false, pixelBytes, label});
      if (side != kCanvasHands || sample != kCanvasClock) continue;
      for (int canvasSide : kCanvasSides) {
        const std::string canvasName = sample + "-canvas-" + std::to_string(canvasSide);
        const std::vector<uint8_t> canvasBytes = EncodeClockFile(OnCanvas(clock, canvasSide), &error);
        if (canvasBytes.empty() || !device.WriteClock(canvasName, canvasBytes, &error)) {
          std::fprintf(stderr, "clock_bench: %s: %s\n", canvasName.c_str(), error.c_str());
          ReleaseClockResources();
          return false;
        }
        scaled->push_back({sample, canvasName, canvasSide, true, pixelBytes,
                           std::to_string(canvasSide) + "x" + std::to_string(canvasSide) + " canvas"});
      }
    }
    ReleaseClockResources();
  }
  for (const ScaledClock& s : *scaled)
    if (!s.canvas) loads->push_back({s.name, FileSize(device.ClockPath(s.name)), s.pixelBytes, s.label});
  return true;
}

// Our frames at a few times in a row (a new second, a jump, a new minute), each
// against the general path's frame of that time from scratch, byte for byte.
bool OursMatchesTheGeneralPath(const std::string& name) {
  const SYSTEMTIME times[] = {BenchTime(0, 0), BenchTime(0, 1), BenchTime(0, 17), BenchTime(1, 2), BenchTime(0, 0)};
  struct Frame {
    std::vector<BYTE> base, seconds;
  };
  auto capture = [](Frame* frame) {
    const size_t bytes = static_cast<size_t>(g_item.baseBuffer.width) * g_item.baseBuffer.height * 4;
    frame->base.assign(g_item.baseBuffer.pixels, g_item.baseBuffer.pixels + bytes);
    if (g_item.secondsBuffer.pixels != nullptr)
      frame->seconds.assign(g_item.secondsBuffer.pixels, g_item.secondsBuffer.pixels + bytes);
  };
  std::vector<Frame> ours(std::size(times)), general(std::size(times));
  for (Variant variant : {Variant::Ours, Variant::General}) {
    OurVariant setUp(variant);
    for (size_t i = 0; i < std::size(times); ++i) {
      CeClockUseFixed(&times[i]);
      // A new minute redraws both buffers, a new second the seconds pass.
      const bool full = i == 0 || times[i].wMinute != times[i - 1].wMinute;
      RenderFrame(full || variant == Variant::General ? 1 : 0, 1);
      capture(&(variant == Variant::Ours ? ours : general)[i]);
    }
  }
  CeClockUseFixed(&times[0]);
  for (size_t i = 0; i < std::size(times); ++i) {
    if (ours[i].base != general[i].base || ours[i].seconds != general[i].seconds) {
      std::fprintf(stderr, "clock_bench: %s: frame %zu differs from the general path's\n", name.c_str(), i);
      return false;
    }
  }
  return true;
}

struct VariantName {
  const char* name;
  Variant variant;
};
constexpr VariantName kVariants[] = {{kOurs, Variant::Ours},
                                     {kGeneral, Variant::General},
                                     {kLever0, Variant::Lever0},
                                     {kLever1, Variant::Lever1},
                                     {kLever2, Variant::Lever2},
                                     {kLever3, Variant::Lever3},
                                     {kLever4, Variant::Lever4},
                                     {kLever5, Variant::Lever5},
                                     {kRowsBefore, Variant::RowsBefore},
                                     {kPixmanWholeBuffer, Variant::PixmanWholeBuffer},
                                     {kPixmanHandBounds, Variant::PixmanHandBounds}};

std::string CasePrefix(const ScaledClock& s, bool full) {
  return std::string(s.canvas ? "Canvas/" : "Render/") + s.sample + "/" + std::to_string(s.side) + "/" +
         (full ? "full" : "seconds");
}

// Registers the variants of each pass of each scaled clock, after checking that
// ours gives the general path's bytes and that pixman's frame of it matches ours.
bool RegisterRenderCases(const std::vector<ScaledClock>& scaled, bool levers, SummaryReporter* reporter) {
  std::string error;
  for (const ScaledClock& s : scaled) {
    if (!UseClock(s.name, &error)) {
      std::fprintf(stderr, "clock_bench: %s\n", error.c_str());
      return false;
    }
    if (!OursMatchesTheGeneralPath(s.name)) return false;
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
      // Without a second hand there is no seconds pass to measure; on the canvases
      // only the seconds pass is.
      if (!full && !hasSeconds) continue;
      if (full && s.canvas) continue;
      const std::string prefix = CasePrefix(s, full);
      for (const VariantName& v : kVariants) {
        const bool lever = v.variant == Variant::Lever0 || v.variant == Variant::Lever1 ||
                           v.variant == Variant::Lever2 || v.variant == Variant::Lever3 ||
                           v.variant == Variant::Lever4 || v.variant == Variant::Lever5 ||
                           v.variant == Variant::RowsBefore;
        if (lever && !levers) continue;
        if (s.canvas && v.variant != Variant::Ours && v.variant != Variant::PixmanHandBounds) continue;
        benchmark::RegisterBenchmark((prefix + "/" + v.name).c_str(), BenchRender, s.name, s.side, full, v.variant)
            ->Unit(benchmark::kMicrosecond);
      }
      reporter->AddCase(prefix, difference.mean, difference.largest);
    }
  }
  ForgetLoadedClock();
  return true;
}

// The frames that callgrind counts (bench/instructions-per-pixel names this
// function), after the first frame that set the buffers up.
__attribute__((noinline)) void RenderTimedFrames(Variant variant, bool full, long frames) {
  SYSTEMTIME times[2] = {BenchTime(0, 0), full ? BenchTime(1, 1) : BenchTime(0, 1)};
  for (long i = 0; i < frames; ++i) {
    CeClockUseFixed(&times[(i + 1) % 2]);
    RenderOnce(variant, full);
  }
}

// --frames: N frames of one case, alternating times as the benchmark does.
int RenderFramesOfOneCase(const std::vector<ScaledClock>& scaled, const std::string& caseName, long frames) {
  for (const ScaledClock& s : scaled) {
    for (bool full : {true, false}) {
      for (const VariantName& v : kVariants) {
        if (CasePrefix(s, full) + "/" + v.name != caseName) continue;
        std::string error;
        if (!UseClock(s.name, &error)) {
          std::fprintf(stderr, "clock_bench: %s\n", error.c_str());
          return 3;
        }
        if (!IsOurs(v.variant) &&
            SceneOf(v.variant == Variant::PixmanWholeBuffer ? PixmanArea::WholeBuffer : PixmanArea::HandBounds) ==
                nullptr) {
          std::fprintf(stderr, "clock_bench: pixman cannot hold the scene\n");
          return 3;
        }
        {
          OurVariant setUp(IsOurs(v.variant) ? v.variant : Variant::Ours);
          RenderOnce(v.variant, true);
          RenderTimedFrames(v.variant, full, frames);
        }
        std::printf("%s: %ld frames of %d x %d pixels\n", caseName.c_str(), frames, s.side, s.side);
        ForgetLoadedClock();
        return 0;
      }
    }
  }
  std::fprintf(stderr, "clock_bench: no render case %s\n", caseName.c_str());
  return 2;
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
  std::vector<std::string> samples = device.CopyClocks(options.clocks, &error);
  if (samples.empty()) {
    std::fprintf(stderr, "clock_bench: %s\n", error.c_str());
    return 3;
  }
  // One case needs only its own sample scaled.
  if (options.frames > 0) {
    std::vector<std::string> named;
    for (const std::string& sample : samples)
      if (options.caseName.find("/" + sample + "/") != std::string::npos) named.push_back(sample);
    samples = named;
  }
  if (!options.saveScaled.empty()) {
    std::error_code ignored;  // a folder that cannot be made fails at the first write
    std::filesystem::create_directories(options.saveScaled, ignored);
  }
  std::vector<SampleClockFile> loads;
  std::vector<ScaledClock> scaled;
  if (!PrepareClocks(device, samples, options.saveScaled, &loads, &scaled)) return 3;

  if (options.frames > 0) {
    const int result = RenderFramesOfOneCase(scaled, options.caseName, options.frames);
    benchmark::Shutdown();
    return result;
  }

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
  if (!RegisterRenderCases(scaled, options.levers, &reporter)) return 3;

  benchmark::RunSpecifiedBenchmarks(&reporter);
  ForgetLoadedClock();
  benchmark::Shutdown();
  return 0;
}
