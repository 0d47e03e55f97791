// The frame composer: which layers land in which buffer, the angles each hand is
// drawn with, what a render leaves alone, and the render lock.
#include "render/composer.h"

#include <ceemu.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "item/item.h"
#include "render/render_test_util.h"
#include "render/rotated_blit.h"

using rendertest::Surface;

namespace {

SYSTEMTIME At(WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t = {};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 18;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

// The date and time of day, leaving out the day of the week that the clock works out.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

BgraPixel Premultiplied(BgraPixel p) {
  return BgraPixel{BYTE(p.blue * p.alpha / 255), BYTE(p.green * p.alpha / 255), BYTE(p.red * p.alpha / 255), p.alpha};
}

BgraPixel PixelOf(const DibSurface& s, INT x, INT pictureY) {
  BgraPixel p;
  std::memcpy(&p, s.pixels + (static_cast<size_t>(s.height - 1 - pictureY) * s.width + x) * 4, 4);
  return p;
}

std::vector<BYTE> Bytes(const DibSurface& s) {
  return std::vector<BYTE>(s.pixels, s.pixels + static_cast<size_t>(s.width) * s.height * 4);
}

// Drives the item's one state record directly: a clock of layers with images of
// one colour, the two layer buffers and the render lock.
class Composer : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    g_item.renderLock = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    ASSERT_NE(g_item.renderLock, nullptr);
    UseTime(At(0, 0, 0));
  }
  void TearDown() override {
    CeClockSetLocalTimeHook({});
    CeClockUseReal();
    for (ClockLayer& layer : g_item.layers) DestroySurface(&layer.image);
    DestroySurface(&g_item.baseBuffer);
    DestroySurface(&g_item.secondsBuffer);
    CloseHandle(g_item.renderLock);
    Reset();
  }
  static void Reset() {
    std::memset(g_item.layers, 0, sizeof(g_item.layers));
    g_item.layerCount = 0;
    g_item.secondsStart = 0;
    std::memset(&g_item.baseBuffer, 0, sizeof(g_item.baseBuffer));
    std::memset(&g_item.secondsBuffer, 0, sizeof(g_item.secondsBuffer));
    std::memset(&g_item.lastRenderTime, 0, sizeof(g_item.lastRenderTime));
    g_item.composeDirty = 0;
    g_item.renderLock = nullptr;
  }
  static void UseTime(const SYSTEMTIME& time) { ASSERT_TRUE(CeClockUseFixed(&time)); }

  // Layers are added in table order; secondsStart follows the clock file's rule.
  ClockLayer& AddLayer(SHORT kind, float x, float y, INT width, INT height, BgraPixel colour, float pivotX = 0.5f,
                       float pivotY = 0.5f) {
    const INT index = g_item.layerCount++;
    ClockLayer& layer = g_item.layers[index];
    layer.kind = kind;
    layer.x = x;
    layer.y = y;
    layer.pivotX = pivotX;
    layer.pivotY = pivotY;
    CreateSurface(width, height, 32, &layer.image);
    for (INT i = 0; i < width * height; ++i) std::memcpy(layer.image.pixels + i * 4, &colour, 4);
    NoteSecondsStart(index, kind, &g_item.secondsStart);
    return layer;
  }
  void MakeBuffers(INT width, INT height) {
    CreateSurface(width, height, 32, &g_item.baseBuffer);
    if (g_item.secondsStart != 0) CreateSurface(width, height, 32, &g_item.secondsBuffer);
  }
};

// ---- Which layers land in which buffer -----------------------------------------

// Dial, hour, minute, second hand and cap, each of its own colour in its own place
// of a 40 x 10 clock; at 00:00:00 the hands stand as stored.
struct Region {
  const char* name;
  INT x, width, height;
  BgraPixel colour;
};
const Region kDial{"dial", 0, 4, 4, {200, 100, 50, 128}};
const Region kHour{"hour hand", 10, 2, 2, {0, 0, 200, 255}};
const Region kMinute{"minute hand", 16, 2, 2, {0, 200, 0, 255}};
const Region kSecond{"second hand", 22, 2, 2, {200, 0, 0, 255}};
const Region kCap{"cap", 28, 2, 2, {50, 60, 70, 255}};

class FiveLayers : public Composer {
 protected:
  void Build(bool showSecondHand, INT width = 40, INT height = 10) {
    AddLayer(Image, kDial.x, 0, kDial.width, kDial.height, kDial.colour);
    AddLayer(HourHand, kHour.x, 0, kHour.width, kHour.height, kHour.colour);
    AddLayer(MinuteHand, kMinute.x, 0, kMinute.width, kMinute.height, kMinute.colour);
    AddLayer(SecondHand, kSecond.x, 0, kSecond.width, kSecond.height, kSecond.colour);
    AddLayer(Image, kCap.x, 0, kCap.width, kCap.height, kCap.colour);
    if (!showSecondHand) g_item.secondsStart = 0;  // as the loader does
    MakeBuffers(width, height);
  }
  // Every pixel of the buffer is its region's premultiplied colour where one of
  // `regions` lies, transparent black elsewhere.
  static void ExpectHolds(const DibSurface& buffer, std::initializer_list<Region> regions, const char* name) {
    SCOPED_TRACE(name);
    for (INT y = 0; y < buffer.height; ++y) {
      for (INT x = 0; x < buffer.width; ++x) {
        BgraPixel expected{0, 0, 0, 0};
        const char* owner = "nothing";
        for (const Region& r : regions) {
          if (x >= r.x && x < r.x + r.width && y < r.height) {
            expected = Premultiplied(r.colour);
            owner = r.name;
          }
        }
        ASSERT_EQ(PixelOf(buffer, x, y), expected) << "picture (" << x << ", " << y << "), expected " << owner;
      }
    }
  }
};

TEST_F(FiveLayers, SecondHandOnSplitsTheLayersAtTheFirstSecondHand) {
  Build(true);
  ASSERT_EQ(g_item.secondsStart, 3);
  RenderFrame(1, 1);
  ExpectHolds(g_item.baseBuffer, {kDial, kHour, kMinute}, "baseBuffer");
  ExpectHolds(g_item.secondsBuffer, {kSecond, kCap}, "secondsBuffer");
}

TEST_F(FiveLayers, SecondHandOffDrawsEverythingButTheSecondHandIntoTheBase) {
  Build(false);
  RenderFrame(1, g_item.secondsStart);  // the first render of a load
  ExpectHolds(g_item.baseBuffer, {kDial, kHour, kMinute, kCap}, "baseBuffer");
  EXPECT_EQ(g_item.secondsBuffer.pixels, nullptr);
  RenderFrame(1, 1);  // the tick thread's full render
  ExpectHolds(g_item.baseBuffer, {kDial, kHour, kMinute, kCap}, "baseBuffer again");
  EXPECT_EQ(g_item.secondsBuffer.bitmap, nullptr);
}

// ---- The angles each hand is drawn with --------------------------------------------

// At 14:45:30 each hand is drawn as the rotated blit draws it at its own angle
// (hour 1.439896632895322, minute 4.71238898038469, second pi), in either pass,
// and the buffer is then premultiplied.
TEST_F(Composer, EachHandIsDrawnWithItsOwnAngle) {
  const struct {
    const char* what;
    std::vector<SHORT> kinds;  // after a blank layer 0
  } cases[] = {
      {"hour hand in the base", {HourHand}},
      {"minute hand in the base", {MinuteHand}},
      {"second hand", {SecondHand}},
      {"hands after the second hand", {SecondHand, HourHand, MinuteHand}},
  };
  const double hourAngle = 1.439896632895322, minuteAngle = 4.71238898038469, secondAngle = 3.141592653589793;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    UseTime(At(14, 45, 30));
    AddLayer(Image, 0, 0, 1, 1, BgraPixel{0, 0, 0, 0});
    BYTE shade = 90;
    for (SHORT kind : c.kinds) {
      AddLayer(kind, 32.0f, 32.0f, 3, 21, BgraPixel{shade, BYTE(255 - shade), 128, 200}, 1.5f, 20.5f);
      shade = BYTE(shade + 60);
    }
    MakeBuffers(64, 64);
    RenderFrame(1, 1);

    Surface expected(64, 64);
    for (INT i = 1; i < g_item.layerCount; ++i) {
      const ClockLayer& layer = g_item.layers[i];
      const double angle = layer.kind == HourHand ? hourAngle : layer.kind == MinuteHand ? minuteAngle : secondAngle;
      DrawRotatedLayer(expected.copy(), layer.image, angle, layer.pivotX, layer.pivotY, layer.x, layer.y);
    }
    PremultiplyAlpha(&expected.get());
    const DibSurface& drawnInto = g_item.secondsStart != 0 ? g_item.secondsBuffer : g_item.baseBuffer;
    EXPECT_EQ(Bytes(drawnInto), expected.snapshot());
    if (g_item.secondsStart != 0) {
      EXPECT_EQ(std::count(g_item.baseBuffer.pixels, g_item.baseBuffer.pixels + 64 * 64 * 4, 0), 64 * 64 * 4);
    }
  }
}

// ---- Kinds and placement ---------------------------------------------------------

// A second hand at index 0 is drawn by neither pass, nor is a layer of an unknown
// kind; an Image layer's position is truncated toward zero, so x = -0.5 is
// column 0 and x = -1 is not drawn at all.
TEST_F(Composer, LayersThatAreNeverDrawnAndTruncatedPositions) {
  AddLayer(SecondHand, 0, 0, 2, 2, BgraPixel{255, 255, 255, 255});  // index 0: never drawn
  AddLayer(7, 4, 0, 2, 2, BgraPixel{255, 0, 255, 255});             // unknown kind
  AddLayer(Image, -0.5f, -0.5f, 2, 2, BgraPixel{10, 20, 30, 255});  // drawn at (0, 0)
  AddLayer(Image, -1.0f, 4.0f, 2, 2, BgraPixel{40, 50, 60, 255});   // not drawn
  AddLayer(SecondHand, 8, 0, 2, 2, BgraPixel{70, 80, 90, 255}, 0.5f, 0.5f);
  AddLayer(7, 12, 0, 2, 2, BgraPixel{255, 0, 255, 255});  // unknown kind, seconds pass
  ASSERT_EQ(g_item.secondsStart, 4);
  MakeBuffers(16, 8);
  RenderFrame(1, 1);
  for (INT y = 0; y < 8; ++y) {
    for (INT x = 0; x < 16; ++x) {
      const bool image = x < 2 && y < 2;
      const bool second = x >= 8 && x < 10 && y < 2;
      const BgraPixel inBase = image ? BgraPixel{10, 20, 30, 255} : BgraPixel{0, 0, 0, 0};
      const BgraPixel inSeconds = second ? BgraPixel{70, 80, 90, 255} : BgraPixel{0, 0, 0, 0};
      ASSERT_EQ(PixelOf(g_item.baseBuffer, x, y), inBase) << "base (" << x << ", " << y << ")";
      ASSERT_EQ(PixelOf(g_item.secondsBuffer, x, y), inSeconds) << "seconds (" << x << ", " << y << ")";
    }
  }
}

// A layer count beyond the table draws the table's layers and reads nothing past it.
TEST_F(Composer, ALayerCountBeyondTheTableStopsAtTheTable) {
  for (int i = 0; i < kMaxLayers - 1; ++i) AddLayer(0, 0, 0, 1, 1, BgraPixel{255, 255, 255, 255});
  AddLayer(Image, 3, 0, 1, 1, BgraPixel{1, 2, 3, 255});
  g_item.layerCount = 255;
  MakeBuffers(4, 1);
  RenderFrame(1, 1);
  EXPECT_EQ(PixelOf(g_item.baseBuffer, 3, 0), (BgraPixel{1, 2, 3, 255}));
  EXPECT_EQ(PixelOf(g_item.baseBuffer, 0, 0), (BgraPixel{0, 0, 0, 0}));
}

// ---- What a render leaves alone ----------------------------------------------------

// A clock without layers renders a fully transparent base (whatever it held) and
// still marks the frame for composing.
TEST_F(Composer, NoLayersClearTheBaseAndStillMarkTheFrame) {
  MakeBuffers(9, 9);
  std::memset(g_item.baseBuffer.pixels, 0xAB, 9 * 9 * 4);
  RenderFrame(1, 1);
  EXPECT_EQ(std::count(g_item.baseBuffer.pixels, g_item.baseBuffer.pixels + 9 * 9 * 4, 0), 9 * 9 * 4);
  EXPECT_EQ(g_item.composeDirty.load(), 1);
}

// A render for a new second redraws the seconds pass alone: every byte of the base
// stays as it was (even bytes that no render would leave there), and the seconds
// buffer holds the second hand at its new angle, as a render from scratch draws it.
TEST_F(FiveLayers, ARenderWithoutFullLeavesTheBaseAlone) {
  Build(true);
  RenderFrame(1, 1);
  const std::vector<BYTE> secondsBefore = Bytes(g_item.secondsBuffer);
  for (size_t i = 0; i < 40 * 10 * 4; ++i) g_item.baseBuffer.pixels[i] = static_cast<BYTE>(i * 7 + 1);
  const std::vector<BYTE> base = Bytes(g_item.baseBuffer);
  UseTime(At(0, 0, 15));  // the second hand turns a quarter
  RenderFrame(0, 1);
  EXPECT_EQ(Bytes(g_item.baseBuffer), base);
  Surface expected(40, 10);
  DrawRotatedLayer(expected.copy(), g_item.layers[3].image, 1.5707963267948966, 0.5f, 0.5f, kSecond.x, 0);
  DrawPlacedLayer(expected.copy(), g_item.layers[4].image, kCap.x, 0);
  PremultiplyAlpha(&expected.get());
  EXPECT_EQ(Bytes(g_item.secondsBuffer), expected.snapshot());
  EXPECT_NE(Bytes(g_item.secondsBuffer), secondsBefore);  // the hand has moved
}

// Every render records its time and marks the frame, also when neither pass runs
// (no full render, and no seconds pass or none asked for).
TEST_F(FiveLayers, EveryRenderRecordsItsTimeAndMarksTheFrame) {
  Build(true);
  RenderFrame(1, 1);
  const std::vector<BYTE> base = Bytes(g_item.baseBuffer);
  const std::vector<BYTE> seconds = Bytes(g_item.secondsBuffer);
  const struct { INT full, seconds, secondsStart; } cases[] = {{0, 0, 3}, {0, 1, 0}, {0, 0, 0}};
  WORD minute = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "full " << c.full << ", seconds " << c.seconds << ", secondsStart "
                                    << c.secondsStart);
    g_item.secondsStart = c.secondsStart;
    g_item.composeDirty = 0;
    const SYSTEMTIME now = At(9, ++minute, 41);
    UseTime(now);
    RenderFrame(c.full, c.seconds);
    EXPECT_EQ(g_item.composeDirty.load(), 1);
    EXPECT_TRUE(SameTime(g_item.lastRenderTime, now));
    EXPECT_EQ(Bytes(g_item.baseBuffer), base);
    EXPECT_EQ(Bytes(g_item.secondsBuffer), seconds);
  }
}

// ---- The render lock ---------------------------------------------------------------

// A render takes the lock and gives it back once: afterwards it can be taken
// exactly once.
TEST_F(FiveLayers, ARenderGivesTheLockBack) {
  Build(true);
  RenderFrame(1, 1);
  EXPECT_EQ(WaitForSingleObject(g_item.renderLock, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(g_item.renderLock, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ReleaseSemaphore(g_item.renderLock, 1, nullptr);
}

// A render that has to wait for the lock reads the time once, before it waits,
// and draws that time: every read of the clock happens while another holder
// still has the lock.
TEST_F(Composer, ARenderThatWaitsDrawsTheTimeItWasAskedAt) {
  AddLayer(Image, 0, 0, 1, 1, BgraPixel{0, 0, 0, 0});
  AddLayer(MinuteHand, 32.0f, 32.0f, 3, 21, BgraPixel{255, 255, 255, 255}, 1.5f, 20.5f);
  MakeBuffers(64, 64);
  const SYSTEMTIME asked = At(10, 15, 0);  // the minute hand points to 3 o'clock
  ASSERT_TRUE(CeClockUseManual(&asked, 0));

  std::atomic<bool> lockHeldByTest{true};
  std::atomic<int> reads{0};
  std::atomic<int> readsWhileHeld{0};
  CeClockSetLocalTimeHook([&] {
    if (lockHeldByTest.load()) ++readsWhileHeld;
    ++reads;
  });

  ASSERT_EQ(WaitForSingleObject(g_item.renderLock, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  std::thread render([] { RenderFrame(1, 1); });
  // Give the render every chance to read the clock while it cannot have the lock;
  // one that reads only after the wait never does, and fails below.
  for (int i = 0; i < 5000 && reads.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  lockHeldByTest = false;
  ReleaseSemaphore(g_item.renderLock, 1, nullptr);
  render.join();
  CeClockSetLocalTimeHook({});

  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(readsWhileHeld.load(), 1);
  EXPECT_TRUE(SameTime(g_item.lastRenderTime, asked));
  Surface expected(64, 64);
  DrawRotatedLayer(expected.copy(), g_item.layers[1].image, 1.5707963267948966, 1.5f, 20.5f, 32.0f, 32.0f);
  PremultiplyAlpha(&expected.get());
  EXPECT_EQ(Bytes(g_item.baseBuffer), expected.snapshot());
}

// The lock is held from the first clear to the end of the render: whoever gets
// it between renders finds both buffers whole, never half cleared or drawn. The
// renders alternate between two times, so that each one redraws what the hands
// cover; the checker looks at most once per render and then lets the renderer
// have its turn, so that neither starves the other on a small machine or under a
// sanitizer. The renders go on until the checker has looked often enough, within
// a bound.
TEST_F(FiveLayers, ALockHolderNeverSeesAHalfDrawnBuffer) {
  Build(true, 480, 240);  // large enough that a redraw takes a while
  const SYSTEMTIME times[2] = {At(10, 10, 30), At(4, 40, 50)};
  std::vector<BYTE> base[2], seconds[2];
  for (int t = 0; t < 2; ++t) {
    ASSERT_TRUE(CeClockUseFixed(&times[t]));
    RenderFrame(1, 1);
    base[t] = Bytes(g_item.baseBuffer);
    seconds[t] = Bytes(g_item.secondsBuffer);
  }
  ASSERT_NE(base[0], base[1]) << "the two times must draw different frames";
  constexpr int kWantedLooks = 20;
  constexpr int kMaxRenders = 400;
  std::atomic<int> rendersDone{0};
  std::atomic<int> looks{0};
  std::atomic<bool> rendering{true};
  std::thread renders([&] {
    for (int i = 0; i < kMaxRenders && looks.load() < kWantedLooks; ++i) {
      CeClockUseFixed(&times[i % 2]);
      const int looksBefore = looks.load();
      RenderFrame(1, 1);
      ++rendersDone;
      // After every other render the renderer waits (a little) for the checker's
      // look, so that a quick renderer cannot keep the lock from it; after the
      // others it goes straight on, so the checker also tries while a render runs.
      if (i % 2 == 1) continue;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      while (looks.load() == looksBefore && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    }
    rendering = false;
  });
  int firstBrokenLook = 0;
  int lookedAfter = -1;
  while (rendering.load()) {
    const int before = rendersDone.load();
    if (before == lookedAfter || WaitForSingleObject(g_item.renderLock, 0) != WAIT_OBJECT_0) {
      std::this_thread::yield();
      continue;
    }
    const std::vector<BYTE> nowBase = Bytes(g_item.baseBuffer), nowSeconds = Bytes(g_item.secondsBuffer);
    ReleaseSemaphore(g_item.renderLock, 1, nullptr);
    const int look = ++looks;
    const bool whole = (nowBase == base[0] && nowSeconds == seconds[0]) ||
                       (nowBase == base[1] && nowSeconds == seconds[1]);
    if (!whole && firstBrokenLook == 0) firstBrokenLook = look;
    lookedAfter = before;
  }
  renders.join();
  CeClockUseReal();
  EXPECT_GT(looks.load(), 0) << "the checker never got the lock between " << rendersDone.load() << " renders";
  EXPECT_EQ(firstBrokenLook, 0) << "look " << firstBrokenLook << " of " << looks.load()
                                << " found a buffer half drawn";
}

}  // namespace
