// The composer with its shortcuts against the rules as written: random clocks
// rendered through long random sequences of times, with loads, reloads and the
// second hand switched on and off in between, each frame compared byte for byte
// with a render from scratch by the general path. Run once with every shortcut
// and once with each shortcut alone, so that a failure names the one that broke.
// A failure names its seed; rerun it alone with
//   ZENTICK_RENDER_SEED=<seed> ZENTICK_RENDER_CASES=1 render_tests --gtest_filter='RetainedFrame*'
#include <ceemu.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "item/item.h"
#include "render/composer.h"
#include "render/pixel_paths.h"
#include "render/render_test_util.h"
#include "render/rotated_blit.h"
#include "render/rotated_blit_paths.h"

namespace {

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// One layer of a random clock, kept so that the clock can be loaded again.
struct TestLayer {
  SHORT kind;
  float x, y, pivotX, pivotY;
  INT width, height;
  std::vector<BYTE> pixels;
};

struct TestClock {
  INT width, height;
  std::vector<TestLayer> layers;
};

// Pixels with transparent margins (as hand and dial images have), plenty of alpha
// 0 and 255 inside, and faint ones.
std::vector<BYTE> RandomImage(std::mt19937_64& random, INT width, INT height) {
  std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4, 0);
  const INT left = static_cast<INT>(random() % (width / 3 + 1)), right = static_cast<INT>(random() % (width / 3 + 1));
  const INT bottom = static_cast<INT>(random() % (height / 3 + 1)), top = static_cast<INT>(random() % (height / 3 + 1));
  for (INT r = bottom; r < height - top; ++r) {
    for (INT c = left; c < width - right; ++c) {
      const uint64_t bits = random();
      BYTE alpha = static_cast<BYTE>(bits >> 24);
      if ((bits & 7) < 3) alpha = 255;
      if ((bits & 7) == 3) alpha = 0;
      if ((bits & 7) == 4) alpha = static_cast<BYTE>(1 + (bits >> 40) % 4);
      BYTE* p = pixels.data() + (static_cast<size_t>(r) * width + c) * 4;
      p[0] = BYTE(bits >> 32);
      p[1] = BYTE(bits >> 40);
      p[2] = BYTE(bits >> 48);
      p[3] = alpha;
    }
  }
  return pixels;
}

// Most hands as the samples draw them: a narrow shaft with a wider part (a ring, a
// counterweight) somewhere along it, so that their rows' spans differ.
void ShapeAsHand(std::vector<BYTE>& pixels, INT width, INT height, uint64_t seed) {
  std::mt19937_64 random(seed);
  if (random() % 3 == 0 || width < 3) return;
  const INT shaftFirst = static_cast<INT>(random() % (width / 2 + 1));
  const INT shaftLast = shaftFirst + static_cast<INT>(random() % 3);
  const INT ringFirst = static_cast<INT>(random() % height), ringRows = static_cast<INT>(1 + random() % 5);
  for (INT r = 0; r < height; ++r) {
    if (r >= ringFirst && r < ringFirst + ringRows) continue;
    for (INT c = 0; c < width; ++c)
      if (c < shaftFirst || c > shaftLast) pixels[(static_cast<size_t>(r) * width + c) * 4 + 3] = 0;
  }
}

TestClock RandomClock(std::mt19937_64& random) {
  TestClock clock;
  clock.width = static_cast<INT>(8 + random() % 57);
  clock.height = static_cast<INT>(8 + random() % 57);
  // Some clocks crowd many hands side by side, so that a row meets more of them
  // than the composer keeps runs for.
  const bool crowded = random() % 4 == 0;
  const int count = static_cast<int>(crowded ? 8 + random() % 9 : 1 + random() % 8);
  for (int i = 0; i < count; ++i) {
    TestLayer layer;
    const unsigned pick = static_cast<unsigned>(random() % 10);
    layer.kind = pick < 3 ? Image : pick < 5 ? HourHand : pick < 7 ? MinuteHand : pick < 9 ? SecondHand : 7;
    if (layer.kind == Image) {
      layer.width = static_cast<INT>(1 + random() % clock.width);
      layer.height = static_cast<INT>(1 + random() % clock.height);
      // Mostly placed where it fits, sometimes one pixel beyond or at -0.5.
      layer.x = static_cast<float>(random() % (clock.width - layer.width + 2));
      layer.y = static_cast<float>(random() % (clock.height - layer.height + 1));
      if (random() % 8 == 0) layer.x = -0.5f;
      layer.pivotX = layer.pivotY = 0;
    } else {
      layer.width = static_cast<INT>(1 + random() % 9);
      layer.height = static_cast<INT>(2 + random() % (clock.height / 2 + 4));
      layer.pivotX = static_cast<float>(layer.width) / 2.0f + static_cast<float>(random() % 3) * 0.25f;
      layer.pivotY = static_cast<float>(layer.height) - 1.0f - static_cast<float>(random() % 3) * 0.5f;
      layer.x = static_cast<float>(clock.width) / 2.0f + static_cast<float>(random() % 9) * 0.125f - 0.5f;
      layer.y = static_cast<float>(clock.height) / 2.0f + static_cast<float>(random() % 9) * 0.125f - 0.5f;
      if (random() % 10 == 0) layer.x += static_cast<float>(clock.width);  // mostly off the buffer
      if (crowded) layer.x = static_cast<float>(random() % clock.width) + 0.25f;
    }
    layer.pixels = RandomImage(random, layer.width, layer.height);
    if (layer.kind != Image) ShapeAsHand(layer.pixels, layer.width, layer.height, random());
    clock.layers.push_back(layer);
  }
  return clock;
}

SYSTEMTIME At(WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t = {};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 19;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

std::vector<BYTE> Bytes(const DibSurface& s) {
  return std::vector<BYTE>(s.pixels, s.pixels + static_cast<size_t>(s.width) * s.height * 4);
}

class RetainedFrameTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    std::memset(g_item.layers, 0, sizeof(g_item.layers));
    g_item.layerCount = 0;
    g_item.secondsStart = 0;
    std::memset(&g_item.baseBuffer, 0, sizeof(g_item.baseBuffer));
    std::memset(&g_item.secondsBuffer, 0, sizeof(g_item.secondsBuffer));
    g_item.renderLock = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  }
  void TearDown() override {
    Unload();
    CloseHandle(g_item.renderLock);
    g_item.renderLock = nullptr;
    CeClockUseReal();
    render::SetPixelShortcuts(true);
    render::SetRotatedBlitPath(render::RotatedBlitPath::ColumnRuns);
  }

  // As the loader leaves the item: the layer table, secondsStart, the buffers.
  static void Load(const TestClock& clock, bool showSecondHand) {
    for (size_t i = 0; i < clock.layers.size(); ++i) {
      const TestLayer& wanted = clock.layers[i];
      ClockLayer& layer = g_item.layers[i];
      layer.kind = wanted.kind;
      layer.x = wanted.x;
      layer.y = wanted.y;
      layer.pivotX = wanted.pivotX;
      layer.pivotY = wanted.pivotY;
      CreateSurface(wanted.width, wanted.height, 32, &layer.image);
      std::memcpy(layer.image.pixels, wanted.pixels.data(), wanted.pixels.size());
      NoteSecondsStart(static_cast<INT>(i), wanted.kind, &g_item.secondsStart);
    }
    g_item.layerCount = static_cast<INT>(clock.layers.size());
    if (!showSecondHand) g_item.secondsStart = 0;
    CreateSurface(clock.width, clock.height, 32, &g_item.baseBuffer);
    if (g_item.secondsStart != 0) CreateSurface(clock.width, clock.height, 32, &g_item.secondsBuffer);
  }
  static void Unload() {
    for (ClockLayer& layer : g_item.layers) DestroySurface(&layer.image);
    DestroySurface(&g_item.baseBuffer);
    DestroySurface(&g_item.secondsBuffer);
    std::memset(g_item.layers, 0, sizeof(g_item.layers));
    std::memset(&g_item.baseBuffer, 0, sizeof(g_item.baseBuffer));
    std::memset(&g_item.secondsBuffer, 0, sizeof(g_item.secondsBuffer));
    g_item.layerCount = 0;
    g_item.secondsStart = 0;
  }

  // One pass from scratch by the general path: every shortcut off, every pixel
  // bounds-tested, the whole buffer cleared, drawn and premultiplied. It draws into
  // plain memory, not a surface: making a surface would make the composer drop what
  // it keeps, and the next frame would start afresh instead of from the last one.
  static std::vector<BYTE> FromScratch(const SYSTEMTIME& time, bool seconds) {
    const uint32_t mask = render::PixelShortcutMask();
    const uint32_t generation = render::SurfaceGeneration();
    render::SetPixelShortcuts(false);
    render::SetRotatedBlitPath(render::RotatedBlitPath::EveryPixel);
    const HandAngles angles = ComputeHandAngles(time);
    std::vector<BYTE> pixels(static_cast<size_t>(g_item.baseBuffer.width) * g_item.baseBuffer.height * 4, 0);
    DibSurface out{};
    out.width = g_item.baseBuffer.width;
    out.height = g_item.baseBuffer.height;
    out.pixels = pixels.data();
    const INT first = seconds ? g_item.secondsStart : 0;
    const INT end = seconds ? g_item.layerCount : (g_item.secondsStart != 0 ? g_item.secondsStart : g_item.layerCount);
    for (INT i = first; i < end; ++i) {
      const ClockLayer& layer = g_item.layers[i];
      if (layer.kind == Image)
        DrawPlacedLayer(out, layer.image, static_cast<INT>(layer.x), static_cast<INT>(layer.y));
      else if (layer.kind == HourHand || layer.kind == MinuteHand || (layer.kind == SecondHand && seconds))
        DrawRotatedLayer(out, layer.image,
                         layer.kind == HourHand ? angles.hour : layer.kind == MinuteHand ? angles.minute : angles.second,
                         layer.pivotX, layer.pivotY, layer.x, layer.y);
    }
    PremultiplyAlpha(&out);
    render::SetPixelShortcutMask(mask);
    render::SetRotatedBlitPath(render::RotatedBlitPath::ColumnRuns);
    EXPECT_EQ(render::SurfaceGeneration(), generation) << "the render from scratch made or destroyed a surface";
    return pixels;
  }
};

std::string ShortcutsName(uint32_t mask) {
  if (mask == render::kAllPixelShortcuts) return "Every";
  std::string name;
  for (const auto& entry : render::kPixelShortcutNames)
    if (mask & entry.shortcut) name += (name.empty() ? "" : "And") + std::string(entry.name);
  return name.empty() ? "None" : name;
}

// The row loop's own shortcuts, on the kept, narrow rows they work in.
constexpr uint32_t kRowLoopBase =
    render::kShortcutRetainedFrame | render::kShortcutTrimmedRuns | render::kShortcutCopyFirstLayer;
bool IsRowLoopCase(uint32_t mask) {
  return (mask & kRowLoopBase) == kRowLoopBase && mask != render::kAllPixelShortcuts;
}

std::vector<uint32_t> ShortcutCases() {
  std::vector<uint32_t> cases = {render::kAllPixelShortcuts};
  for (const auto& entry : render::kPixelShortcutNames) cases.push_back(entry.shortcut);
  // The retained frame with the trimmed runs that make its spans narrow.
  const uint32_t rows = render::kShortcutRetainedFrame | render::kShortcutTrimmedRuns;
  cases.push_back(rows);
  // The row loop's own shortcuts, each on the rows they work in: kept from one
  // render to the next, narrow, and with a placed image copied first.
  for (uint32_t shortcut : {render::kShortcutSteppedRuns, render::kShortcutDrawnPremultiply,
                            render::kShortcutReachedRows, render::kShortcutBandedRuns})
    cases.push_back(kRowLoopBase | shortcut);
  // The banded runs stepped from row to row, as the renderer ships them.
  cases.push_back(kRowLoopBase | render::kShortcutBandedRuns | render::kShortcutSteppedRuns);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, RetainedFrameTest, ::testing::ValuesIn(ShortcutCases()),
                         [](const auto& info) { return ShortcutsName(info.param); });

TEST_P(RetainedFrameTest, EveryFrameOfARandomSequenceIsTheGeneralRender) {
  const uint64_t base = EnvNumber("ZENTICK_RENDER_SEED", 20261219);
  const uint64_t count = EnvNumber("ZENTICK_RENDER_CASES", GetParam() == render::kAllPixelShortcuts ? 60
                                                           : IsRowLoopCase(GetParam())          ? 40
                                                                                                : 12);
  const std::string shortcuts = ShortcutsName(GetParam());
  for (uint64_t c = 0; c < count; ++c) {
    const uint64_t seed = base + c;
    std::mt19937_64 random(seed);
    render::SetPixelShortcutMask(GetParam());
    TestClock clock = RandomClock(random);
    bool showSecondHand = true;
    Load(clock, showSecondHand);
    SYSTEMTIME now = At(static_cast<WORD>(random() % 24), static_cast<WORD>(random() % 60),
                        static_cast<WORD>(random() % 60));
    SYSTEMTIME baseTime = now, secondsTime = now;
    ASSERT_TRUE(CeClockUseFixed(&now));
    RenderFrame(1, g_item.secondsStart);  // the first render of a load
    const int steps = 40;
    for (int step = 0; step < steps; ++step) {
      const unsigned event = static_cast<unsigned>(random() % 20);
      std::string what;
      if (event == 0) {
        what = "a new clock loaded";
        Unload();
        clock = RandomClock(random);
        Load(clock, showSecondHand);
      } else if (event == 1) {
        what = "the clock loaded again";
        Unload();
        Load(clock, showSecondHand);
      } else if (event == 2) {
        showSecondHand = !showSecondHand;
        what = showSecondHand ? "the second hand switched on" : "the second hand switched off";
        Unload();
        Load(clock, showSecondHand);
      }
      INT full = 1, seconds = 1;
      if (!what.empty()) {
        seconds = g_item.secondsStart;
      } else {
        // The next second mostly, sometimes a jump; the tick thread's calls.
        const unsigned jump = static_cast<unsigned>(random() % 10);
        const int add = jump < 7 ? 1 : jump < 9 ? static_cast<int>(random() % 300) : static_cast<int>(random() % 86400);
        const int total = (now.wHour * 3600 + now.wMinute * 60 + now.wSecond + add) % 86400;
        const SYSTEMTIME next = At(static_cast<WORD>(total / 3600), static_cast<WORD>(total / 60 % 60),
                                   static_cast<WORD>(total % 60));
        full = next.wMinute != now.wMinute || next.wHour != now.wHour ? 1 : 0;
        seconds = 1;
        what = full ? "a new minute" : "a new second";
        if (!full && g_item.secondsStart == 0) seconds = 0;
        now = next;
        ASSERT_TRUE(CeClockUseFixed(&now));
      }
      RenderFrame(full, seconds);
      if (full) baseTime = now;
      if (seconds && g_item.secondsStart != 0) secondsTime = now;
      const std::string where = shortcuts + ", seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                                " (" + what + ")";
      ASSERT_EQ(Bytes(g_item.baseBuffer), FromScratch(baseTime, false)) << "baseBuffer: " << where;
      if (g_item.secondsStart != 0) {
        ASSERT_EQ(Bytes(g_item.secondsBuffer), FromScratch(secondsTime, true)) << "secondsBuffer: " << where;
      }
    }
    Unload();
  }
}

}  // namespace

namespace {

// A load whose images and buffers land at the very addresses of the last one (as
// an allocator may hand them out) must still start afresh: here the new clock is
// decoded into the old memory in place, buffers cleared as new ones are, and a
// surface is made as every load makes its buffers.
TEST_P(RetainedFrameTest, ALoadIntoTheSameMemoryStartsAfresh) {
  render::SetPixelShortcutMask(GetParam());
  std::mt19937_64 random(77);
  TestClock clock = RandomClock(random);
  while (clock.layers.size() < 3) clock = RandomClock(random);
  clock.layers[0] = TestLayer{Image, 0, 0, 0, 0, clock.width, clock.height,
                              RandomImage(random, clock.width, clock.height)};
  clock.layers[1] = TestLayer{MinuteHand, static_cast<float>(clock.width) / 2, static_cast<float>(clock.height) / 2,
                              1.5f, 9.5f, 3, 10, RandomImage(random, 3, 10)};
  Load(clock, true);
  const SYSTEMTIME now = At(10, 8, 37);
  ASSERT_TRUE(CeClockUseFixed(&now));
  RenderFrame(1, 1);
  // The "new" clock: other pixels in every image, in place.
  for (size_t i = 0; i < clock.layers.size(); ++i) {
    TestLayer& wanted = clock.layers[i];
    wanted.pixels = RandomImage(random, wanted.width, wanted.height);
    std::memcpy(g_item.layers[i].image.pixels, wanted.pixels.data(), wanted.pixels.size());
  }
  std::memset(g_item.baseBuffer.pixels, 0, static_cast<size_t>(clock.width) * clock.height * 4);
  if (g_item.secondsBuffer.pixels)
    std::memset(g_item.secondsBuffer.pixels, 0, static_cast<size_t>(clock.width) * clock.height * 4);
  DibSurface scratch{};
  CreateSurface(1, 1, 32, &scratch);
  DestroySurface(&scratch);
  RenderFrame(1, 1);
  EXPECT_EQ(Bytes(g_item.baseBuffer), FromScratch(now, false));
  if (g_item.secondsStart != 0) {
    EXPECT_EQ(Bytes(g_item.secondsBuffer), FromScratch(now, true));
  }
}

}  // namespace

namespace {

// A long second hand that turns from 6 o'clock to 12 leaves the lower half of the
// buffer, rows its new position never reaches: they must still be cleared, as must
// every row it leaves as it sweeps through a quarter turn a second at a time.
TEST_P(RetainedFrameTest, RowsAHandLeavesAreRedrawn) {
  render::SetPixelShortcutMask(GetParam());
  std::mt19937_64 random(31);
  TestClock clock;
  clock.width = 41;
  clock.height = 37;
  clock.layers.push_back(TestLayer{Image, 0, 0, 0, 0, 41, 37, RandomImage(random, 41, 37)});
  clock.layers.push_back(TestLayer{SecondHand, 20.5f, 18.5f, 1.5f, 15.5f, 3, 17, RandomImage(random, 3, 17)});
  clock.layers[1].pixels.assign(clock.layers[1].pixels.size(), 0xFF);  // opaque white from end to end
  Load(clock, true);
  const WORD seconds[] = {30, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 45, 30};
  for (WORD second : seconds) {
    const SYSTEMTIME now = At(10, 8, second);
    ASSERT_TRUE(CeClockUseFixed(&now));
    RenderFrame(0, 1);
    ASSERT_EQ(Bytes(g_item.secondsBuffer), FromScratch(now, true)) << ShortcutsName(GetParam()) << ", second " << second;
  }
}

}  // namespace
