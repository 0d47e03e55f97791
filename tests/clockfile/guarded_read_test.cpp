// Everything after the format byte: a file cut or damaged there is yellow, with the
// ReadFailure number as the detail, and keeps what was read before the failure.
#include "loader_fixture.h"

namespace loader_test {
namespace {

using fixture::Bytes;
using fixture::BuildClockFile;
using fixture::ClockFile;

class GuardedReadTest : public LoaderTest {};

// Two layers, a hand at index 1, so that the table and the seconds rule are seen.
fixture::ClockContent TwoLayers() {
  fixture::LayerContent dial = Layer(Image, 3, 2);
  dial.x = 1.5f;
  dial.y = -2.0f;
  fixture::LayerContent hand = Layer(SecondHand, 1, 4);
  hand.x = 2.0f;
  hand.y = 1.0f;
  hand.pivotX = 0.5f;
  hand.pivotY = 3.25f;
  return Clock({dial, hand}, 5, 6);
}

// Cut points in the header and the table, and which fields they leave read.
struct TableCut {
  size_t size;
  bool countRead;
  bool widthRead;
  bool heightRead;
  int entriesRead;
};

TEST_F(GuardedReadTest, AHeaderOrTableCutShortIsShortReadAndKeepsWholeFieldsReadBeforeIt) {
  const fixture::ClockContent clock = TwoLayers();
  const Bytes file = BuildClockFile(clock).bytes;
  const TableCut cuts[] = {
      {5, false, false, false, 0},   // "VCLK", 0xFE and nothing more
      {6, true, false, false, 0},    // the layer count alone
      {7, true, false, false, 0},    // half the width
      {8, true, true, false, 0},     // the width
      {9, true, true, false, 0},     // half the height
      {10, true, true, true, 0},     // the header, no table
      {11, true, true, true, 0},     // one byte of entry 0's kind
      {12, true, true, true, 0},     // entry 0's kind
      {27, true, true, true, 0},     // entry 0 but its last byte
      {28, true, true, true, 1},     // entry 0 whole
      {45, true, true, true, 1},     // entry 1 but its last byte
  };
  for (const TableCut& cut : cuts) {
    SCOPED_TRACE("file cut to " + std::to_string(cut.size) + " bytes");
    Fresh();
    Load(Cut(file, cut.size));
    ExpectError(kErrorReadFailure, ShortRead);
    EXPECT_EQ(g_item.layerCount, cut.countRead ? 2 : kEarlierLayerCount);
    EXPECT_EQ(g_item.clockWidth, cut.widthRead ? 5 : kEarlierWidth);
    EXPECT_EQ(g_item.clockHeight, cut.heightRead ? 6 : kEarlierHeight);
    if (cut.entriesRead >= 1) {
      EXPECT_EQ(g_item.layers[0].kind, Image);
      EXPECT_EQ(g_item.layers[0].x, 1.5f);
      EXPECT_EQ(g_item.layers[0].y, -2.0f);
    }
    EXPECT_TRUE(LayersAreEmpty(cut.entriesRead));
    EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
    EXPECT_EQ(g_item.secondsStart, 0);
    EXPECT_TRUE(FileIsFree());
  }
}

TEST_F(GuardedReadTest, TheSecondsRuleHoldsForTheEntriesReadBeforeAFailure) {
  fixture::ClockContent clock = TwoLayers();
  clock.layers[1].magic = {'B', 'A', 'D', '!'};  // table whole, second record refused
  Load(clock);
  ExpectError(kErrorReadFailure, RecordInvalid);
  EXPECT_EQ(g_item.secondsStart, 1);
  EXPECT_TRUE(ImageHolds(g_item.layers[0].image, fixture::LayerPixels(clock.layers[0])));
  EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[1].image));
  EXPECT_EQ(g_item.layers[1].kind, SecondHand);
  EXPECT_EQ(g_item.layers[1].pivotY, 3.25f);
  EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
  EXPECT_TRUE(SurfaceIsEmpty(g_item.secondsBuffer));
}

// A record's compressedSize lies 12 bytes into it: a file that ends before those 4
// bytes are whole gives RecordSizeUnreadable, one that ends after them but before
// the record's end gives RecordTruncated.
TEST_F(GuardedReadTest, AFileEndingInsideARecordIsSizeUnreadableOrTruncatedByWhereItEnds) {
  const fixture::ClockContent clock = TwoLayers();
  const ClockFile file = BuildClockFile(clock);
  const size_t second = file.recordOffsets[1];
  for (size_t into = 0; into < file.end - second; ++into) {
    SCOPED_TRACE("second record cut after " + std::to_string(into) + " bytes");
    Fresh();
    Load(Cut(file.bytes, second + into));
    ExpectError(kErrorReadFailure, into < 16 ? RecordSizeUnreadable : RecordTruncated);
    // The first record was read and decoded, the second left without an image.
    EXPECT_TRUE(ImageHolds(g_item.layers[0].image, fixture::LayerPixels(clock.layers[0])));
    EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[1].image));
    EXPECT_EQ(g_item.layerCount, 2);
    EXPECT_TRUE(FileIsFree());
  }
}

TEST_F(GuardedReadTest, ACompressedSizeBeyondTheFileIsTruncated) {
  fixture::ClockContent clock = Clock({Layer(Image)});
  const size_t dataSize = fixture::Compress(fixture::LayerPixels(clock.layers[0])).size();
  for (uint32_t extra : {1u, 2u, 1000u}) {
    SCOPED_TRACE("compressedSize " + std::to_string(extra) + " past the file");
    Fresh();
    clock.layers[0].compressedSize = static_cast<uint32_t>(dataSize) + extra;
    Load(clock);
    ExpectError(kErrorReadFailure, RecordTruncated);
    EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[0].image));
  }
}

// A record the decoder refuses is RecordInvalid; the layers before it keep their images.
struct RefusedRecord {
  const char* name;
  void (*damage)(fixture::LayerContent&);
};

class RefusedRecordTest : public LoaderTest, public ::testing::WithParamInterface<RefusedRecord> {};

TEST_P(RefusedRecordTest, IsRecordInvalidAndLeavesThatLayerWithoutAnImage) {
  fixture::ClockContent clock = Clock({Layer(Image, 2, 3), Layer(HourHand, 3, 2)});
  GetParam().damage(clock.layers[1]);
  Load(clock);
  ExpectError(kErrorReadFailure, RecordInvalid);
  EXPECT_EQ(g_item.layerCount, 2);
  EXPECT_EQ(g_item.clockWidth, 4);
  EXPECT_TRUE(ImageHolds(g_item.layers[0].image, fixture::LayerPixels(clock.layers[0])));
  EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[1].image));
  EXPECT_EQ(g_item.layers[1].flags, 0u);
  EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
  EXPECT_TRUE(FileIsFree());
}

Bytes DamagedStream(const fixture::LayerContent& layer, size_t at) {
  Bytes data = fixture::Compress(fixture::LayerPixels(layer));
  data[at < data.size() ? at : data.size() - 1] ^= 0x55;
  return data;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRecordTest,
    ::testing::Values(
        RefusedRecord{"MagicNotCETF", [](fixture::LayerContent& l) { l.magic = {'C', 'E', 'T', 'G'}; }},
        RefusedRecord{"MagicOfTheClock", [](fixture::LayerContent& l) { l.magic = {'V', 'C', 'L', 'K'}; }},
        RefusedRecord{"FormatMinusTwo", [](fixture::LayerContent& l) { l.format = -2; }},
        RefusedRecord{"FormatPlusThree", [](fixture::LayerContent& l) { l.format = 3; }},
        RefusedRecord{"FormatFD", [](fixture::LayerContent& l) { l.format = 0xFD; }},
        RefusedRecord{"AdlerTrailerDamaged", [](fixture::LayerContent& l) { l.data = DamagedStream(l, 1000); }},
        RefusedRecord{"ZlibHeaderDamaged", [](fixture::LayerContent& l) { l.data = DamagedStream(l, 0); }},
        RefusedRecord{"DeflateDataDamaged", [](fixture::LayerContent& l) { l.data = DamagedStream(l, 3); }},
        RefusedRecord{"StreamLongerThanTheImage",
                      [](fixture::LayerContent& l) { l.data = fixture::Compress(fixture::PatternPixels(l.width + 1, l.height)); }},
        RefusedRecord{"StreamCutShort",
                      [](fixture::LayerContent& l) {
                        Bytes data = fixture::Compress(fixture::LayerPixels(l));
                        data.resize(data.size() - 6);
                        l.data = data;
                      }},
        RefusedRecord{"NoDataAtAll", [](fixture::LayerContent& l) { l.data = Bytes{}; }},
        RefusedRecord{"RawPixelsNotAStream", [](fixture::LayerContent& l) { l.data = fixture::LayerPixels(l); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuardedReadTest, AStreamOfNoBytesIsRefusedButItsImageIsKeptAndFreedAtTheNextRelease) {
  fixture::ClockContent clock = Clock({Layer(Image), Layer(MinuteHand, 3, 3)});
  clock.layers[1].data = fixture::Compress({});
  clock.layers[1].flags = 1;
  Load(clock);
  ExpectError(kErrorReadFailure, RecordInvalid);
  const DibSurface image = g_item.layers[1].image;
  ASSERT_NE(image.pixels, nullptr);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 3);
  EXPECT_TRUE(ImageHolds(image, Bytes(36, 0)));  // nothing decoded: cleared
  EXPECT_EQ(g_item.layers[1].flags, 1u);

  ReleaseClockResources();
  // Both images are gone: their handles are refused from now on.
  EXPECT_EQ(GetObjectType(image.bitmap), 0u);
  EXPECT_EQ(GetObjectType(image.dc), 0u);
  EXPECT_EQ(GetObjectType(g_item.layers[0].image.bitmap), 0u);
  memset(g_item.layers, 0, sizeof(g_item.layers));  // as LoadSettings does next
}

}  // namespace
}  // namespace loader_test
