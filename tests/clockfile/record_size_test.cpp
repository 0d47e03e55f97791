// A record's size field and the length of its stream, against the image its sides
// make: zlib gets room for the smaller of the size field and the image, so data no
// longer than that loads (the rest of the image transparent) and longer data is
// refused, whatever the size field claims. Also the record check's reasons, hands
// the rotated blit cannot address, and images that cannot be made.
#include <cmath>
#include <limits>

#include "loader_fixture.h"

namespace loader_test {
namespace {

using fixture::Bytes;
using fixture::BuildClockFile;

constexpr int32_t kSide = 2;
constexpr uint32_t kImageBytes = kSide * kSide * 4;

class RecordSizeTest : public LoaderTest {};

// The size field smaller than, equal to and larger than the image, each with a
// stream shorter than, as long as and longer than the field and the image.
TEST_F(RecordSizeTest, ZlibGetsRoomForTheSmallerOfTheSizeFieldAndTheImage) {
  const uint32_t sizeFields[] = {kImageBytes / 2, kImageBytes, kImageBytes * 2};
  for (uint32_t field : sizeFields) {
    const uint32_t room = std::min(field, kImageBytes);
    const uint32_t lengths[] = {1,         field - 1, field,           field + 1,
                                kImageBytes - 1, kImageBytes, kImageBytes + 1, kImageBytes * 3};
    for (uint32_t length : lengths) {
      SCOPED_TRACE("size field " + std::to_string(field) + ", stream of " + std::to_string(length) + " bytes");
      Fresh();
      const Bytes data = fixture::PatternPixels(static_cast<int32_t>(length), 1);  // length x 4 bytes
      const Bytes stream(data.begin(), data.begin() + length);
      fixture::ClockContent clock = Clock({Layer(Image), Layer(Image, kSide, kSide)});
      clock.layers[1].uncompressedSize = field;
      clock.layers[1].data = fixture::Compress(stream);
      Load(clock);
      if (length <= room) {
        ExpectError(kErrorNone, kEarlierDetail);
        Bytes expected(kImageBytes, 0);  // what the stream does not reach is transparent
        std::copy(stream.begin(), stream.end(), expected.begin());
        EXPECT_TRUE(ImageHolds(g_item.layers[1].image, expected));
      } else {
        ExpectError(kErrorReadFailure, RecordInvalid);
        EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[1].image)) << "a refused image is not kept";
        EXPECT_NE(g_item.layers[0].image.pixels, nullptr);
      }
    }
  }
}

// The record check names why it refuses; DecodeImageRecord reports every reason
// alike, as 0 bytes produced.
struct FaultCase {
  const char* name;
  RecordFault fault;
  void (*shape)(fixture::LayerContent* layer);
};

const FaultCase kFaultCases[] = {
    {"Sound", RecordSound, [](fixture::LayerContent*) {}},
    {"BadMagic", RecordBadMagic, [](fixture::LayerContent* l) { l->magic = {'C', 'E', 'T', 'G'}; }},
    {"BadFormat", RecordBadFormat, [](fixture::LayerContent* l) { l->format = -2; }},
    {"SizeField", RecordSizeField, [](fixture::LayerContent* l) { l->compressedSize = 3; }},
    {"SidesBelowOne", RecordBadSides, [](fixture::LayerContent* l) { l->height = 0; }},
    {"TooLarge", RecordTooLarge, [](fixture::LayerContent* l) { l->width = 8192, l->height = 2049; }},
    {"HandImageTooWide", RecordBeyondBlit,
     [](fixture::LayerContent* l) { l->kind = MinuteHand, l->width = 2148, l->height = 1; }},
    {"HandPivotTooFar", RecordBeyondBlit, [](fixture::LayerContent* l) { l->kind = HourHand, l->pivotY = 2146.0f; }},
    {"HandAtNaN", RecordBeyondBlit,
     [](fixture::LayerContent* l) { l->kind = SecondHand, l->x = std::numeric_limits<float>::quiet_NaN(); }},
    {"HandAtInfinity", RecordBeyondBlit,
     [](fixture::LayerContent* l) { l->kind = SecondHand, l->y = std::numeric_limits<float>::infinity(); }},
    {"ImageFarAwayIsNoHand", RecordSound, [](fixture::LayerContent* l) { l->x = 1e9f; }},
    {"LongerThanSizeField", RecordLongerThanSizeField,
     [](fixture::LayerContent* l) { l->uncompressedSize = kImageBytes - 1; }},
    {"LongerThanImage", RecordLongerThanImage,
     [](fixture::LayerContent* l) {
       l->uncompressedSize = kImageBytes * 2;
       l->data = fixture::Compress(Bytes(kImageBytes + 1, 7));
     }},
    {"AdlerMismatch", RecordStreamChecksum,
     [](fixture::LayerContent* l) {
       Bytes stream = fixture::Compress(fixture::PatternPixels(kSide, kSide));
       stream.back() ^= 0x01;
       l->data = stream;
     }},
    {"DamagedInside", RecordStreamDamaged,
     [](fixture::LayerContent* l) {
       Bytes stream = fixture::Compress(fixture::PatternPixels(kSide, kSide));
       stream[1] ^= 0x20;  // the header's check bits no longer hold
       l->data = stream;
     }},
    {"EndsEarly", RecordStreamDamaged,
     [](fixture::LayerContent* l) {
       Bytes stream = fixture::Compress(fixture::PatternPixels(kSide, kSide));
       stream.resize(stream.size() / 2);
       l->data = stream;
     }},
    {"Empty", RecordStreamEmpty, [](fixture::LayerContent* l) { l->data = fixture::Compress(Bytes{}); }},
};

class RecordFaultTest : public LoaderTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RecordFaultTest, TheCheckNamesTheReasonAndTheItemSeesRecordInvalid) {
  const FaultCase& c = GetParam();
  fixture::LayerContent layer = Layer(Image, kSide, kSide);
  layer.x = 1, layer.y = 1, layer.pivotX = 1, layer.pivotY = 1;
  c.shape(&layer);
  const Bytes record = fixture::BuildImageRecord(layer);
  ClockLayer entry = {};
  entry.kind = layer.kind;
  entry.x = layer.x, entry.y = layer.y, entry.pivotX = layer.pivotX, entry.pivotY = layer.pivotY;
  const RecordSetting setting = {4, 3, &entry};
  DWORD produced = 99;
  EXPECT_EQ(CheckImageRecord(record.data(), static_cast<DWORD>(record.size()), setting, &entry, &produced), c.fault);
  const bool keepsImage = c.fault == RecordSound || c.fault == RecordStreamEmpty;
  EXPECT_EQ(entry.image.pixels != nullptr, keepsImage);
  if (c.fault != RecordSound) {
    EXPECT_EQ(produced, 0u);
  }
  DestroySurface(&entry.image);

  // The loader, over the same record in a 4 x 3 clock.
  fixture::ClockContent clock = Clock({Layer(Image), layer});
  Load(clock);
  if (c.fault == RecordSound) {
    ExpectError(kErrorNone, kEarlierDetail);
  } else {
    ExpectError(kErrorReadFailure, RecordInvalid);
  }
  EXPECT_EQ(g_item.layers[1].image.pixels != nullptr, keepsImage);
}

INSTANTIATE_TEST_SUITE_P(Reasons, RecordFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A hand's reach is measured over the clock it turns in: the same hand loads in a
// clock it can address and is refused in one whose far corner lies beyond the
// blit's positions. Clocks and image layers beyond 2147 pixels load.
TEST_F(RecordSizeTest, AHandIsRefusedOnlyWhereTheBlitCannotAddressItsReach) {
  const struct {
    int16_t clockWidth;
    float x;
    float pivotX;
    bool loads;
  } cases[] = {
      {2148, 1074, 1, true},    // a wide clock, the hand in its middle
      {4000, 2000, 1, true},    // 2000 pixels to either side
      {4000, 0, 1, false},      // 4000 pixels to the far corner
      {2147, 0, 0, false},      // 2147 to the far corner and the row below: just beyond
      {2146, 0, 0, true},       // sqrt(2146^2 + 1) is within 2147
      {100, 50, 2090, true},    // the pivot's offset counts too
      {100, 50, 2100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("clock " + std::to_string(c.clockWidth) + ", hand at " + std::to_string(c.x) + ", pivot " +
                 std::to_string(c.pivotX));
    Fresh();
    fixture::LayerContent hand = Layer(MinuteHand, 2, 2);
    hand.x = c.x;
    hand.y = 0;
    hand.pivotX = c.pivotX;
    Load(Clock({Layer(Image, 2200, 1), hand}, c.clockWidth, 1));
    if (c.loads) {
      ExpectError(kErrorNone, kEarlierDetail);
      EXPECT_EQ(g_item.baseBuffer.width, c.clockWidth);
    } else {
      ExpectError(kErrorReadFailure, RecordInvalid);
      EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_INVALID_DATA));
      EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[1].image));
    }
  }
}

// A layer image that cannot be made refuses its record with the platform's error;
// nothing is decompressed into it.
TEST_F(RecordSizeTest, AnImageThatCannotBeMadeIsRecordInvalidWithThePlatformsError) {
  for (CeFault fault : {CeFault::CreateDIBSection, CeFault::CreateCompatibleDC}) {
    Fresh();
    WriteClock(BuildClockFile(Clock({Layer(Image, 3000, 1)})).bytes);
    CeInjectFault(fault, 0, 1, kInjectedError);
    LoadClockFile();
    CeClearFaults();
    ExpectError(kErrorReadFailure, RecordInvalid);
    EXPECT_EQ(g_item.error.systemError, kInjectedError);
    EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[0].image));
  }
}

// The loader's notes say where it stopped: the offset of the refused record and the
// reason, for tools that explain a file.
TEST_F(RecordSizeTest, TheNotesNameTheRefusedRecordItsOffsetAndReason) {
  fixture::ClockContent clock = Clock({Layer(Image), Layer(Image), Layer(Image)});
  clock.layers[2].format = 7;
  const fixture::Bytes bytes = BuildClockFile(clock).bytes;
  WriteClock(bytes);
  LoadNotes notes;
  memset(&notes, 0xAB, sizeof(notes));
  LoadClockFileNoting(&notes);
  ExpectError(kErrorReadFailure, RecordInvalid);
  EXPECT_EQ(notes.stage, StageRecords);
  EXPECT_EQ(notes.headerFieldsRead, 3);
  EXPECT_EQ(notes.entriesRead, 3);
  ASSERT_EQ(notes.recordsSeen, 3);
  const DWORD first = kClockHeaderSize + 3 * kLayerEntrySize;
  EXPECT_EQ(notes.records[0].offset, first);
  EXPECT_EQ(notes.records[1].offset, first + kImageHeaderSize + notes.records[0].compressedSize);
  EXPECT_EQ(notes.stopOffset, notes.records[2].offset);
  EXPECT_EQ(notes.records[0].fault, RecordSound);
  EXPECT_EQ(notes.records[2].fault, RecordBadFormat);
  EXPECT_EQ(notes.records[2].format, 7);
  EXPECT_EQ(notes.records[1].produced, 16u);
}

}  // namespace
}  // namespace loader_test
