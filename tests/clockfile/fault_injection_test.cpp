// Platform calls made to fail on purpose, one at a time: which outcome each failure
// gives, that systemError is the platform's error at that moment, and that the
// loader makes exactly the calls it should (the call after the last one has no
// effect).
#include "loader_fixture.h"

namespace loader_test {
namespace {

using fixture::BuildClockFile;

struct FaultCase {
  const char* name;
  CeFault fault;
  unsigned skip;  // calls that succeed before the one that fails
  DWORD code;
  LONG detail;
  DWORD systemError = 0;  // 0: the injected error; kUnchecked: calls that follow may set their own
};

// Successful platform calls after the failed one may set the last error themselves.
constexpr DWORD kUnchecked = 0xFFFFFFFF;

// One Image layer; its reads are: magic, format, layerCount, width, height, the
// five fields of the entry, the record's compressedSize and the whole record.
// Its moves: the record's start, 12 bytes on, back to the start.
fixture::ClockContent OneLayer() { return Clock({Layer(Image, 2, 3)}); }

class OneLayerFaultTest : public LoaderTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(OneLayerFaultTest, TheFailedCallDecidesTheOutcomeAndItsErrorIsShown) {
  const FaultCase& c = GetParam();
  WriteClock(BuildClockFile(OneLayer()).bytes);
  CeInjectFault(c.fault, c.skip, 1, kInjectedError);
  LoadClockFile();
  CeClearFaults();
  ExpectError(c.code, c.detail);
  if (c.code != kErrorNone) {
    if (c.systemError != kUnchecked) {
      EXPECT_EQ(g_item.error.systemError, c.systemError != 0 ? c.systemError : kInjectedError);
    }
    EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[0].image)) << "no image is kept from a failed record";
    EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
  } else {
    EXPECT_TRUE(ImageHolds(g_item.layers[0].image, fixture::LayerPixels(OneLayer().layers[0])));
  }
  EXPECT_TRUE(FileIsFree());
}

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    ReadFile, OneLayerFaultTest,
    ::testing::Values(FaultCase{"Magic", CeFault::ReadFile, 0, kErrorBadMagic, kEarlierDetail},
                      FaultCase{"FormatByte", CeFault::ReadFile, 1, kErrorBadFormat, kEarlierDetail},
                      FaultCase{"LayerCount", CeFault::ReadFile, 2, kErrorReadFailure, ShortRead},
                      FaultCase{"Width", CeFault::ReadFile, 3, kErrorReadFailure, ShortRead},
                      FaultCase{"Height", CeFault::ReadFile, 4, kErrorReadFailure, ShortRead},
                      FaultCase{"Kind", CeFault::ReadFile, 5, kErrorReadFailure, ShortRead},
                      FaultCase{"X", CeFault::ReadFile, 6, kErrorReadFailure, ShortRead},
                      FaultCase{"PivotY", CeFault::ReadFile, 9, kErrorReadFailure, ShortRead},
                      FaultCase{"CompressedSize", CeFault::ReadFile, 10, kErrorReadFailure, RecordSizeUnreadable},
                      FaultCase{"WholeRecord", CeFault::ReadFile, 11, kErrorReadFailure, RecordTruncated},
                      FaultCase{"NoThirteenthRead", CeFault::ReadFile, 12, kErrorNone, kEarlierDetail}),
    CaseName);

// A failed first move leaves the noted start at INVALID_SET_FILE_POINTER, and the
// return to it, as a negative position, fails; a failed second move reads the size
// from the record's magic, far more than the file holds.
INSTANTIATE_TEST_SUITE_P(
    SetFilePointer, OneLayerFaultTest,
    ::testing::Values(FaultCase{"NoteStart", CeFault::SetFilePointer, 0, kErrorReadFailure, SeekFailed,
                                static_cast<DWORD>(ERROR_NEGATIVE_SEEK)},
                      FaultCase{"SkipToSize", CeFault::SetFilePointer, 1, kErrorReadFailure, RecordTruncated,
                                kUnchecked},
                      FaultCase{"ReturnToStart", CeFault::SetFilePointer, 2, kErrorReadFailure, SeekFailed},
                      FaultCase{"NoFourthMove", CeFault::SetFilePointer, 3, kErrorNone, kEarlierDetail}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Allocation, OneLayerFaultTest,
    ::testing::Values(FaultCase{"NoPixelBufferBesideTheImage", CeFault::LocalAlloc, 0, kErrorNone, kEarlierDetail}),
    CaseName);

// The layer image is made first, then the base buffer: a layer image that cannot
// be made refuses its record; the base buffer's is the green error.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, OneLayerFaultTest,
    ::testing::Values(FaultCase{"LayerImageBitmap", CeFault::CreateDIBSection, 0, kErrorReadFailure, RecordInvalid},
                      FaultCase{"LayerImageContext", CeFault::CreateCompatibleDC, 0, kErrorReadFailure,
                                RecordInvalid},
                      FaultCase{"NoThirdBitmap", CeFault::CreateDIBSection, 2, kErrorNone, kEarlierDetail}),
    CaseName);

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
