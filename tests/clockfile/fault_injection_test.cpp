// Platform calls made to fail on purpose, one at a time: which outcome each failure
// gives, that systemError is the platform's error at that moment, and that the
// loader makes exactly the calls it should (the call after the last one has no
// effect).
#include <ostream>

#include "loader_fixture.h"

namespace loader_test {
namespace {

using fixture::BuildClockFile;

// What a load that met one failed call gave.
struct Outcome {
  DWORD code;
  LONG detail;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << Describe(outcome.code) << "/" << outcome.detail;
}

// `count` calls in a row that give the same outcome.
std::vector<Outcome> Repeat(Outcome outcome, int count) { return std::vector<Outcome>(count, outcome); }

std::vector<Outcome> Then(std::vector<Outcome> first, const std::vector<Outcome>& next) {
  first.insert(first.end(), next.begin(), next.end());
  return first;
}

// Live platform objects, to see that a load and the release after it leave none.
struct LiveObjects {
  unsigned memoryDcs, bitmaps, localBlocks;
  bool operator==(const LiveObjects&) const = default;
};

LiveObjects CountLiveObjects() {
  CeGdiStats gdi = CeGdiStatistics();
  return {gdi.memoryDcs, gdi.bitmaps, CeLocalMemoryStatistics().blocks};
}

std::ostream& operator<<(std::ostream& out, const LiveObjects& live) {
  return out << live.memoryDcs << " DCs, " << live.bitmaps << " bitmaps, " << live.localBlocks << " local blocks";
}

// The surfaces the item's state holds after a load, each a DC and a bitmap.
unsigned HeldSurfaces() {
  unsigned held = 0;
  for (const ClockLayer& layer : g_item.layers) held += layer.image.dc != nullptr;
  held += g_item.baseBuffer.dc != nullptr;
  held += g_item.secondsBuffer.dc != nullptr;
  return held;
}

// Fails the Nth call of one kind, N = 0, 1, 2, ..., until the fault no longer fires,
// and checks at each step: the outcome, in call order, as `expected` lists them
// (the load with no failed call last); the platform's error at the failure shown;
// the images read before a failed record kept whole and none from it on; the file
// closed; no local memory left; exactly the held surfaces alive; and everything
// back to where it was once the load's objects are released.
class FaultSweepTest : public LoaderTest {
 protected:
  void Sweep(const fixture::ClockContent& clock, CeFault fault, const std::vector<Outcome>& expected,
             bool errorAlwaysInjected = true) {
    std::vector<Outcome> outcomes;
    for (unsigned n = 0; n < 200; ++n) {
      SCOPED_TRACE(testing::Message() << "call " << n << " fails");
      Fresh();
      WriteClock(fixture::BuildClockFile(clock).bytes);
      const LiveObjects before = CountLiveObjects();
      CeInjectFault(fault, n, 1, kInjectedError);
      LoadClockFile();
      const unsigned fired = CeFaultsFired(fault);
      CeClearFaults();
      outcomes.push_back({g_item.error.code, g_item.error.detail});
      if (fired == 0) {
        ExpectError(kErrorNone, kEarlierDetail);
        for (size_t i = 0; i < clock.layers.size(); ++i)
          EXPECT_TRUE(ImageHolds(g_item.layers[i].image, fixture::LayerPixels(clock.layers[i]))) << "layer " << i;
      } else {
        EXPECT_EQ(fired, 1u);
        EXPECT_NE(g_item.error.code, kErrorNone) << "a failed call must show";
        if (errorAlwaysInjected) {
          EXPECT_EQ(g_item.error.systemError, kInjectedError);
        }
        ExpectImagesUpToTheFailedRecord(clock);
      }
      EXPECT_TRUE(FileIsFree()) << "the file is closed";
      LiveObjects afterLoad = CountLiveObjects();
      EXPECT_EQ(afterLoad.localBlocks, before.localBlocks) << "no local memory outlives the load";
      EXPECT_EQ(afterLoad.memoryDcs, before.memoryDcs + HeldSurfaces()) << "only the held surfaces are alive";
      for (ClockLayer& layer : g_item.layers) DestroySurface(&layer.image);
      DestroySurface(&g_item.baseBuffer);
      DestroySurface(&g_item.secondsBuffer);
      EXPECT_EQ(CountLiveObjects(), before) << "released, everything is back";
      if (fired == 0) break;
    }
    EXPECT_EQ(outcomes, expected);
  }

  // The records are read in order: those before the failed one hold their pixels,
  // the failed one and those after it hold nothing.
  void ExpectImagesUpToTheFailedRecord(const fixture::ClockContent& clock) {
    size_t read = 0;
    while (read < clock.layers.size() && g_item.layers[read].image.pixels != nullptr) ++read;
    for (size_t i = 0; i < read; ++i)
      EXPECT_TRUE(ImageHolds(g_item.layers[i].image, fixture::LayerPixels(clock.layers[i]))) << "layer " << i;
    for (size_t i = read; i < static_cast<size_t>(kMaxLayers); ++i)
      EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[i].image)) << "layer " << i;
  }
};

constexpr Outcome kMagenta = {kErrorBadMagic, kEarlierDetail};
constexpr Outcome kOrange = {kErrorBadFormat, kEarlierDetail};
constexpr Outcome kShortRead = {kErrorReadFailure, ShortRead};
constexpr Outcome kSizeUnreadable = {kErrorReadFailure, RecordSizeUnreadable};
constexpr Outcome kTruncated = {kErrorReadFailure, RecordTruncated};
constexpr Outcome kInvalid = {kErrorReadFailure, RecordInvalid};
constexpr Outcome kSeekFailed = {kErrorReadFailure, SeekFailed};
constexpr Outcome kGreen = {kErrorNoBuffer, kEarlierDetail};
constexpr Outcome kLoaded = {kErrorNone, kEarlierDetail};

// Reads: magic, format, count, width, height, five fields per table entry, then per
// record its compressed size and the whole record.
std::vector<Outcome> ReadOutcomes(int layers) {
  std::vector<Outcome> outcomes = Then({kMagenta, kOrange}, Repeat(kShortRead, 3 + 5 * layers));
  for (int i = 0; i < layers; ++i) outcomes = Then(outcomes, {kSizeUnreadable, kTruncated});
  return Then(outcomes, {kLoaded});
}

const fixture::ClockContent kOneLayer = Clock({Layer(Image, 2, 3)});
const fixture::ClockContent kThreeLayers = Clock({Layer(Image, 2, 2), Layer(HourHand, 1, 3), Layer(SecondHand, 3, 1)});

TEST_F(FaultSweepTest, EachReadThatFailsEndsTheLoadWithItsFailure) {
  Sweep(kOneLayer, CeFault::ReadFile, ReadOutcomes(1));
  Sweep(kThreeLayers, CeFault::ReadFile, ReadOutcomes(3));
}

// Per record three moves: note the start, skip to the size, return to the start. A
// failed first move leaves the noted start at INVALID_SET_FILE_POINTER, and the
// return to it, as a negative position, fails with its own error; a failed second
// move reads the size from the record's magic, far more than the file holds.
TEST_F(FaultSweepTest, EachMoveThatFailsEndsTheLoadWithItsFailure) {
  std::vector<Outcome> expected;
  for (int i = 0; i < 3; ++i) expected = Then(expected, {kSeekFailed, kTruncated, kSeekFailed});
  Sweep(kThreeLayers, CeFault::SetFilePointer, Then(expected, {kLoaded}), false);
}

// Per record two blocks of local memory: the record as read, then its pixels.
// The record's buffer is the one allocation of a record: its pixels are
// decompressed straight into the layer's image.
TEST_F(FaultSweepTest, EachAllocationThatFailsRefusesItsRecord) {
  Sweep(kThreeLayers, CeFault::LocalAlloc, Then(Repeat(kTruncated, 3), {kLoaded}));
}

// A layer image per record, then the base buffer and the seconds buffer: a layer
// image that cannot be made refuses its record, a buffer is the green error.
TEST_F(FaultSweepTest, EachSurfaceThatCannotBeMadeEndsTheLoadWithItsFailure) {
  const std::vector<Outcome> expected = {kInvalid, kInvalid, kInvalid, kGreen, kGreen, kLoaded};
  // The seconds buffer's creation may come after a failed base buffer, and set an error of its own.
  Sweep(kThreeLayers, CeFault::CreateDIBSection, expected, false);
  Sweep(kThreeLayers, CeFault::CreateCompatibleDC, expected, false);
}

TEST_F(LoaderTest, AFailureInALaterRecordKeepsTheImagesBeforeIt) {
  const fixture::ClockContent clock = Clock({Layer(Image, 2, 2), Layer(HourHand, 1, 3), Layer(MinuteHand, 3, 1)});
  const struct {
    CeFault fault;
    unsigned skip;
    LONG detail;
  } cases[] = {
      {CeFault::ReadFile, 5 + 3 * 5 + 2 * 2, RecordSizeUnreadable},  // third record's size
      {CeFault::ReadFile, 5 + 3 * 5 + 2 * 2 + 1, RecordTruncated},   // third record
      {CeFault::SetFilePointer, 3 + 3 + 2, SeekFailed},          // third record's return
      {CeFault::LocalAlloc, 2, RecordTruncated},          // third record's buffer
      {CeFault::CreateDIBSection, 2, RecordInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("fault after " + std::to_string(c.skip) + " calls, detail " + std::to_string(c.detail));
    Fresh();
    WriteClock(BuildClockFile(clock).bytes);
    CeInjectFault(c.fault, c.skip, 1, kInjectedError);
    LoadClockFile();
    CeClearFaults();
    ExpectError(kErrorReadFailure, c.detail);
    EXPECT_EQ(g_item.error.systemError, kInjectedError);
    EXPECT_TRUE(ImageHolds(g_item.layers[0].image, fixture::LayerPixels(clock.layers[0])));
    EXPECT_TRUE(ImageHolds(g_item.layers[1].image, fixture::LayerPixels(clock.layers[1])));
    EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[2].image));
  }
}

// The buffers: the base buffer and the seconds buffer are both attempted; either
// one missing is green, and the one that was made stays for the release.
struct BufferCase {
  const char* name;
  unsigned skip;  // after the two layer images
  DWORD showSecondHand;
  DWORD code;
  bool baseMade;
  bool secondsMade;
  bool failedLast;  // the failed creation was the last platform call, so its error is shown
};

class BufferFaultTest : public LoaderTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BufferFaultTest, AMissingBufferIsGreenAndTheOtherIsStillMade) {
  const BufferCase& c = GetParam();
  g_item.settings.ShowSecondHand = c.showSecondHand;
  WriteClock(BuildClockFile(Clock({Layer(Image), Layer(SecondHand)}, 8, 2)).bytes);
  CeInjectFault(CeFault::CreateDIBSection, 2 + c.skip, 1, kInjectedError);
  LoadClockFile();
  CeClearFaults();
  ExpectError(c.code, kEarlierDetail);
  if (c.failedLast) {
    EXPECT_EQ(g_item.error.systemError, kInjectedError);
  }
  EXPECT_EQ(g_item.baseBuffer.bitmap != nullptr, c.baseMade);
  EXPECT_EQ(g_item.secondsBuffer.bitmap != nullptr, c.secondsMade);
  // The layers were read whole before the buffers.
  EXPECT_NE(g_item.layers[1].image.pixels, nullptr);
  EXPECT_EQ(g_item.secondsStart, c.showSecondHand ? 1 : 0);
  EXPECT_TRUE(FileIsFree());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferFaultTest,
    ::testing::Values(BufferCase{"BaseMissing", 0, 1, kErrorNoBuffer, false, true, false},
                      BufferCase{"SecondsMissing", 1, 1, kErrorNoBuffer, true, false, true},
                      BufferCase{"BaseMissingWithoutSecondsPass", 0, 0, kErrorNoBuffer, false, false, true},
                      BufferCase{"NoSecondsBufferAskedFor", 1, 0, kErrorNone, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace loader_test
