// Files that load: the layout as read, the layer table and images, the seconds
// pass and its buffer, and the buffers the load creates.
#include <zlib.h>

#include "loader_fixture.h"

namespace loader_test {
namespace {

using fixture::Bytes;
using fixture::BuildClockFile;

class SuccessTest : public LoaderTest {
 protected:
  void ExpectLoaded() {
    ExpectError(kErrorNone, kEarlierDetail);
    EXPECT_TRUE(FileIsFree()) << "the file is closed after the load";
  }
  static void ExpectClearedBuffer(const DibSurface& buffer, int width, int height) {
    ASSERT_NE(buffer.bitmap, nullptr);
    ASSERT_NE(buffer.dc, nullptr);
    EXPECT_EQ(buffer.width, width);
    EXPECT_EQ(buffer.height, height);
    EXPECT_TRUE(IsZero(buffer.pixels, static_cast<size_t>(width) * height * 4)) << "fully transparent";
  }
};

// Written byte by byte, apart from the zlib stream, so that the layout is pinned
// independently of the fixture writer: entry 0's x at offset 12, the first record
// at offset 28, little-endian fields.
TEST_F(SuccessTest, AHandMadeOneLayerFileIsReadFieldByField) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  uLongf size = compressBound(pixels.size());
  Bytes stream(size);
  ASSERT_EQ(compress(stream.data(), &size, pixels.data(), pixels.size()), Z_OK);
  stream.resize(size);

  Bytes file = {'V', 'C', 'L', 'K', 0xFE, 0x01, 0x07, 0x01, 0x02, 0x00,  // 1 layer, 263 x 2
                0xFE, 0xFF,                                              // kind -2 at offset 10
                0x00, 0x00, 0xC0, 0x3F,                                  // x 1.5 at offset 12
                0x00, 0x00, 0x10, 0x40,                                  // y 2.25
                0x00, 0x00, 0x00, 0x3F,                                  // pivotX 0.5
                0x00, 0x00, 0x80, 0xBF};                                 // pivotY -1
  ASSERT_EQ(file.size(), 28u);
  const Bytes header = {'C', 'E', 'T', 'F', 0xFD, 0xFF, 0xFF, 0xFF,  // format -3
                        0x08, 0x00, 0x00, 0x00,                      // uncompressedSize 8
                        static_cast<uint8_t>(size), 0x00, 0x00, 0x00,  // compressedSize
                        0x01, 0x00, 0x00, 0x00,                      // flags
                        0xAA, 0xBB, 0xCC, 0xDD,                      // spare
                        0x02, 0x00, 0x00, 0x00,                      // width 2
                        0x01, 0x00, 0x00, 0x00};                     // height 1
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), stream.begin(), stream.end());

  Load(file);
  ExpectLoaded();
  EXPECT_EQ(g_item.layerCount, 1);
  EXPECT_EQ(g_item.clockWidth, 263);
  EXPECT_EQ(g_item.clockHeight, 2);
  const ClockLayer& layer = g_item.layers[0];
  EXPECT_EQ(layer.kind, MinuteHand);
  EXPECT_EQ(layer.x, 1.5f);
  EXPECT_EQ(layer.y, 2.25f);
  EXPECT_EQ(layer.pivotX, 0.5f);
  EXPECT_EQ(layer.pivotY, -1.0f);
  EXPECT_EQ(layer.flags, 1u);
  EXPECT_EQ(layer.image.width, 2);
  EXPECT_EQ(layer.image.height, 1);
  EXPECT_TRUE(ImageHolds(layer.image, pixels));
  ExpectClearedBuffer(g_item.baseBuffer, 263, 2);
}

TEST_F(SuccessTest, NoLayersGiveATransparentBaseBufferAndNoSecondsPass) {
  Load(Clock({}, 7, 5));
  ExpectLoaded();
  EXPECT_EQ(g_item.layerCount, 0);
  EXPECT_EQ(g_item.clockWidth, 7);
  EXPECT_EQ(g_item.clockHeight, 5);
  EXPECT_EQ(g_item.secondsStart, 0);
  ExpectClearedBuffer(g_item.baseBuffer, 7, 5);
  EXPECT_TRUE(SurfaceIsEmpty(g_item.secondsBuffer));
  EXPECT_TRUE(LayersAreEmpty());
}

// The seconds pass starts at the first second hand from index 1 on; a second hand
// at index 0 is not recorded, and ShowSecondHand 0 removes the pass.
struct SecondsCase {
  const char* name;
  std::vector<int16_t> kinds;
  DWORD showSecondHand;
  INT secondsStart;
};

class SecondsTest : public SuccessTest, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(SecondsTest, SecondsStartAndTheSecondsBufferFollowTheKindsAndTheSetting) {
  const SecondsCase& c = GetParam();
  std::vector<fixture::LayerContent> layers;
  for (int16_t kind : c.kinds) layers.push_back(Layer(kind));
  g_item.settings.ShowSecondHand = c.showSecondHand;
  Load(Clock(layers, 6, 4));
  ExpectLoaded();
  EXPECT_EQ(g_item.secondsStart, c.secondsStart);
  ExpectClearedBuffer(g_item.baseBuffer, 6, 4);
  if (c.secondsStart != 0) {
    ExpectClearedBuffer(g_item.secondsBuffer, 6, 4);
  } else {
    EXPECT_TRUE(SurfaceIsEmpty(g_item.secondsBuffer));
  }
  for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(g_item.layers[i].kind, c.kinds[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondsTest,
    ::testing::Values(SecondsCase{"HandsAtZeroAndThreeShown", {-4, -1, -1, -4}, 1, 3},
                      SecondsCase{"HandsAtZeroAndThreeHidden", {-4, -1, -1, -4}, 0, 0},
                      SecondsCase{"HandAtZeroAlone", {-4, -1, -2}, 1, 0},
                      SecondsCase{"HandsAtTwoAndFive", {-1, -3, -4, -2, -1, -4}, 1, 2},
                      SecondsCase{"AnyNonZeroSettingShows", {-1, -4}, 2, 1},
                      SecondsCase{"NoSecondHand", {-1, -2, -3}, 1, 0},
                      SecondsCase{"LayerAfterTheHandJoinsThePass", {-1, -4, -1}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SuccessTest, EveryLayerIsReadAndDecodedWhateverItsKind) {
  std::vector<fixture::LayerContent> layers;
  const int16_t kinds[] = {Image, MinuteHand, HourHand, SecondHand, 7, 0, -5, 32767};
  for (int i = 0; i < 8; ++i) {
    fixture::LayerContent layer = Layer(kinds[i], 1 + i, 9 - i);
    layer.pixels = fixture::PatternPixels(layer.width, layer.height, static_cast<uint8_t>(11 * i + 1));
    layer.x = 0.25f * static_cast<float>(i);
    layer.y = -1.0f * static_cast<float>(i);
    layer.pivotX = 100.0f + static_cast<float>(i);
    layer.pivotY = 0.125f;
    layers.push_back(layer);
  }
  Load(Clock(layers));
  ExpectLoaded();
  ASSERT_EQ(g_item.layerCount, 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("layer " + std::to_string(i));
    const ClockLayer& layer = g_item.layers[i];
    EXPECT_EQ(layer.kind, kinds[i]);
    EXPECT_EQ(layer.x, layers[i].x);
    EXPECT_EQ(layer.y, layers[i].y);
    EXPECT_EQ(layer.pivotX, layers[i].pivotX);
    EXPECT_EQ(layer.pivotY, layers[i].pivotY);
    EXPECT_EQ(layer.image.width, layers[i].width);
    EXPECT_EQ(layer.image.height, layers[i].height);
    EXPECT_TRUE(ImageHolds(layer.image, layers[i].pixels));
  }
  EXPECT_TRUE(LayersAreEmpty(8));
}

TEST_F(SuccessTest, OnlyBitZeroOfARecordsFlagsReachesItsLayer) {
  const uint32_t flags[] = {0, 1, 2, 3, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x80000001u};
  std::vector<fixture::LayerContent> layers;
  for (uint32_t value : flags) {
    fixture::LayerContent layer = Layer(Image, 1, 1);
    layer.flags = value;
    layer.spare = ~value;  // not read
    layers.push_back(layer);
  }
  Load(Clock(layers));
  ExpectLoaded();
  for (size_t i = 0; i < std::size(flags); ++i) {
    EXPECT_EQ(g_item.layers[i].flags, flags[i] & 1u) << "record flags " << std::hex << flags[i];
  }
}

TEST_F(SuccessTest, BytesAfterTheLastRecordAreIgnored) {
  const fixture::ClockContent plain = Clock({Layer(Image, 3, 2), Layer(SecondHand, 2, 5)});
  fixture::ClockContent padded = plain;
  padded.trailing = BuildClockFile(plain).bytes;  // even a whole second clock file
  padded.trailing.push_back(0xFF);
  Load(padded);
  ExpectLoaded();
  EXPECT_EQ(g_item.layerCount, 2);
  EXPECT_EQ(g_item.secondsStart, 1);
  EXPECT_TRUE(ImageHolds(g_item.layers[0].image, fixture::LayerPixels(plain.layers[0])));
  EXPECT_TRUE(ImageHolds(g_item.layers[1].image, fixture::LayerPixels(plain.layers[1])));
}

// Pixels that a short stream does not reach are cleared: transparent black.
TEST_F(SuccessTest, DataShorterThanTheImageLoadsAndLeavesTheRestTransparent) {
  // No bytes at all refuse the record instead (see the guarded read).
  for (size_t given : {1u, 4u, 8u, 15u}) {
    SCOPED_TRACE(std::to_string(given) + " of 16 bytes");
    Fresh();
    fixture::LayerContent layer = Layer(Image, 2, 2);
    Bytes data = fixture::PatternPixels(2, 2, 200);
    data.resize(given);
    layer.data = fixture::Compress(data);
    Load(Clock({layer}));
    ExpectLoaded();
    Bytes expected = data;
    expected.resize(16, 0);
    EXPECT_TRUE(ImageHolds(g_item.layers[0].image, expected));
  }
}

TEST_F(SuccessTest, ThirtyLayersFillTheTable) {
  std::vector<fixture::LayerContent> layers(kMaxLayers, Layer(Image, 1, 1));
  layers[29].kind = SecondHand;
  Load(Clock(layers));
  ExpectLoaded();
  EXPECT_EQ(g_item.layerCount, kMaxLayers);
  EXPECT_EQ(g_item.secondsStart, 29);
  EXPECT_NE(g_item.layers[29].image.pixels, nullptr);
  EXPECT_NE(g_item.secondsBuffer.bitmap, nullptr);
}

TEST_F(SuccessTest, ALoadLeavesDetailAndSystemErrorUnwritten) {
  g_item.error.systemError = kInjectedError;
  Load(Clock({Layer(Image)}));
  ExpectLoaded();
  EXPECT_EQ(g_item.error.systemError, kInjectedError);
}

}  // namespace
}  // namespace loader_test
