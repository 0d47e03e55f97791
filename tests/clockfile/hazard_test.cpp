// Files that ask for more than the item can hold or address: a path longer than
// its buffer, more than 30 layers, record sizes that overflow or exceed the file,
// image and clock sizes beyond what the blits take. Each is refused with one of the
// loader's own errors before anything is written past a buffer or allocated.
#include "loader_fixture.h"

namespace loader_test {
namespace {

using fixture::Bytes;
using fixture::BuildClockFile;

class HazardTest : public LoaderTest {};

// "\Windows\" is 9 characters; with ".clv" and the terminator a name of 246
// characters fills the 260-character path exactly.
TEST_F(HazardTest, APathLongerThanItsBufferIsAnOpenFailureWithFilenameExceedsRange) {
  struct {
    size_t folderLength;
    size_t nameLength;
    bool fits;
  } cases[] = {{9, 246, true}, {9, 247, false}, {9, 259, false}, {250, 5, true}, {250, 6, false}, {259, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("folder of " + std::to_string(c.folderLength) + ", name of " + std::to_string(c.nameLength));
    Fresh();
    std::u16string folder = u"\\Windows\\";
    if (c.folderLength > folder.size()) {
      folder += std::u16string(c.folderLength - folder.size() - 1, u'f') + u"\\";
    }
    std::u16string name(c.nameLength, u'n');
    ASSERT_EQ(folder.size(), c.folderLength);
    wcscpy(g_item.moduleFolder, folder.c_str());
    wcscpy(g_item.settings.ClockFileName, name.c_str());
    if (c.fits && c.folderLength == 9) WriteClock(BuildClockFile(Clock({})).bytes, std::string(c.nameLength, 'n'));
    g_item.layers[3].kind = 4;
    SetLastError(kInjectedError);
    LoadClockFile();
    if (c.fits) {
      // It is opened: found when it was written, otherwise simply not there.
      EXPECT_EQ(g_item.error.code, c.folderLength == 9 ? kErrorNone : static_cast<DWORD>(kErrorSettingsOrOpen));
      if (c.folderLength != 9) {
        EXPECT_NE(g_item.error.systemError, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
      }
    } else {
      ExpectError(kErrorSettingsOrOpen, kEarlierDetail);
      EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
      EXPECT_TRUE(LayersAreEmpty());
      EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
      EXPECT_EQ(g_item.clockWidth, kEarlierWidth);
    }
  }
}

// The table holds 30 layers. More is refused as an invalid file as soon as the
// count is read: no entry is stored and the count is not kept.
TEST_F(HazardTest, MoreThanThirtyLayersIsRecordInvalidAndStoresNoEntry) {
  for (int count : {31, 32, 100, 255}) {
    SCOPED_TRACE(std::to_string(count) + " layers");
    Fresh();
    std::vector<fixture::LayerContent> layers(static_cast<size_t>(count), Layer(Image, 1, 1));
    layers[1].kind = SecondHand;
    Load(Clock(layers));
    ExpectError(kErrorReadFailure, RecordInvalid);
    EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(g_item.layerCount, kEarlierLayerCount);
    EXPECT_EQ(g_item.clockWidth, kEarlierWidth);
    EXPECT_EQ(g_item.secondsStart, 0);
    EXPECT_TRUE(LayersAreEmpty());
    EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
    EXPECT_TRUE(FileIsFree());
  }
}

// 32 + compressedSize is worked out against what is left of the file, so a size
// that would wrap 32 bits (to a small or empty buffer) is a truncated record like
// any other size the file cannot fill.
TEST_F(HazardTest, ACompressedSizeThatWouldWrapThirtyTwoBitsIsTruncated) {
  for (uint32_t size : {0x7FFFFFFFu, 0xFFFFFFDFu, 0xFFFFFFE0u, 0xFFFFFFE1u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE("compressedSize " + std::to_string(size));
    Fresh();
    fixture::ClockContent clock = Clock({Layer(Image), Layer(Image)});
    clock.layers[0].compressedSize = size;
    Load(clock);
    ExpectError(kErrorReadFailure, RecordTruncated);
    EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[0].image));
  }
}

// A record must describe an image of at least 1 pixel a side whose pixels fit in a
// surface (kMaxSurfaceBytes). Anything else is refused before any allocation: a
// LocalAlloc made to fail would show its own error instead.
struct ImageSizeCase {
  const char* name;
  int32_t width;
  int32_t height;
  std::optional<uint32_t> uncompressedSize;
};

class ImageSizeTest : public LoaderTest, public ::testing::WithParamInterface<ImageSizeCase> {};

TEST_P(ImageSizeTest, IsRecordInvalidWithoutAnyAllocation) {
  const ImageSizeCase& c = GetParam();
  fixture::ClockContent clock = Clock({Layer(Image), Layer(Image)});
  clock.layers[1].width = c.width;
  clock.layers[1].height = c.height;
  clock.layers[1].uncompressedSize = c.uncompressedSize;
  clock.layers[1].data = fixture::Compress(fixture::PatternPixels(1, 1));
  WriteClock(BuildClockFile(clock).bytes);
  // Each record takes two blocks, the record as read and then its pixels: the fourth
  // is the second record's pixel buffer.
  CeInjectFault(CeFault::LocalAlloc, 3, 1, kInjectedError);
  LoadClockFile();
  CeClearFaults();
  ExpectError(kErrorReadFailure, RecordInvalid);
  EXPECT_EQ(g_item.error.systemError, static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_NE(g_item.layers[0].image.pixels, nullptr);
  EXPECT_TRUE(SurfaceIsEmpty(g_item.layers[1].image));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageSizeTest,
    ::testing::Values(ImageSizeCase{"WidthZero", 0, 1, std::nullopt}, ImageSizeCase{"HeightZero", 1, 0, std::nullopt},
                      ImageSizeCase{"BothZero", 0, 0, std::nullopt},
                      ImageSizeCase{"WidthNegative", -1, 1, 4u},
                      ImageSizeCase{"HeightNegative", 1, -1, 4u},
                      ImageSizeCase{"BothNegative", -2, -2, 16u},
                      ImageSizeCase{"ProductWrapsToZero", 65536, 16384, 0u},
                      ImageSizeCase{"WidthTimesFourWraps", 1073741825, 1, 4u},
                      ImageSizeCase{"OneByteBeyondTheSurfaceBound", 4096, 4097, std::nullopt},
                      ImageSizeCase{"WideBeyondTheSurfaceBound", 0x7FFFFFFF, 1, 4u}),
    [](const auto& info) { return std::string(info.param.name); });

// Image layers are drawn without the rotated blit's positions: they load at any
// size a surface holds, also beyond 2147 pixels a side.
TEST_F(HazardTest, ImageLayersOfAnySideASurfaceHoldsLoad) {
  const struct {
    int32_t width;
    int32_t height;
  } cases[] = {{2147, 1}, {1, 2147}, {2148, 1}, {1, 2148}, {16384, 1}, {1, 16384}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Fresh();
    fixture::ClockContent clock = Clock({Layer(Image, c.width, c.height)});
    Load(clock);
    ExpectError(kErrorNone, kEarlierDetail);
    EXPECT_TRUE(ImageHolds(g_item.layers[0].image, fixture::LayerPixels(clock.layers[0])));
  }
}

// A clock size below 1 gets no buffer at all, nor one whose pixels exceed what a
// surface may take: green, with the platform's error for a size it cannot make or
// hold, and no device context left behind. Larger sides load.
TEST_F(HazardTest, AClockSizeTheBuffersCannotTakeIsGreenAndMakesNoBuffer) {
  const DWORD kBadSize = ERROR_INVALID_PARAMETER, kTooLarge = ERROR_NOT_ENOUGH_MEMORY;
  const struct {
    int16_t width;
    int16_t height;
    DWORD error;  // 0: loads
  } cases[] = {{0, 3, kBadSize},      {3, 0, kBadSize},       {0, 0, kBadSize},       {-1, 3, kBadSize},
               {3, -1, kBadSize},     {-32768, 1, kBadSize},  {32767, 32767, kTooLarge}, {4097, 4096, kTooLarge},
               {2147, 1, 0},          {1, 2147, 0},           {2148, 1, 0},           {1, 2148, 0},
               {4000, 1, 0},          {1, 4000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("clock " + std::to_string(c.width) + " x " + std::to_string(c.height));
    Fresh();
    // The second hand turns about the clock's middle, within the rotated blit's reach.
    fixture::LayerContent hand = Layer(SecondHand);
    hand.x = c.width / 2.0f;
    hand.y = c.height / 2.0f;
    Load(Clock({Layer(Image), hand}, c.width, c.height));
    EXPECT_EQ(g_item.clockWidth, c.width);
    EXPECT_EQ(g_item.clockHeight, c.height);
    if (c.error == 0) {
      ExpectError(kErrorNone, kEarlierDetail);
      EXPECT_EQ(g_item.baseBuffer.width, c.width);
      EXPECT_NE(g_item.secondsBuffer.bitmap, nullptr);
      continue;
    }
    ExpectError(kErrorNoBuffer, kEarlierDetail);
    EXPECT_EQ(g_item.error.systemError, c.error);
    EXPECT_NE(g_item.layers[1].image.pixels, nullptr) << "the layers are read before the buffers";
    EXPECT_TRUE(SurfaceIsEmpty(g_item.baseBuffer));
    EXPECT_TRUE(SurfaceIsEmpty(g_item.secondsBuffer));
    EXPECT_TRUE(FileIsFree());
  }
}

// DecodeImageRecord is given the record's length and decodes no byte beyond it.
// The buffers below are exactly as long as stated, so a read past them is seen by
// the address sanitizer as well as by the result.
TEST_F(HazardTest, DecodeImageRecordRefusesARecordWhoseSizeFieldDisagreesWithItsLength) {
  fixture::LayerContent layer = Layer(Image, 2, 2);
  const Bytes record = fixture::BuildImageRecord(layer);
  const DWORD dataSize = static_cast<DWORD>(record.size() - 32);
  const struct {
    const char* name;
    DWORD field;
    DWORD length;
    DWORD produced;
  } cases[] = {
      {"Matching", dataSize, static_cast<DWORD>(record.size()), 16},
      {"FieldLonger", dataSize + 1, static_cast<DWORD>(record.size()), 0},
      {"FieldMuchLonger", 0x7FFFFFFF, static_cast<DWORD>(record.size()), 0},
      {"FieldShorter", dataSize - 1, static_cast<DWORD>(record.size()), 0},
      {"HeaderOnly", dataSize, 32, 0},
      {"LessThanAHeader", 0, 31, 0},
      {"Nothing", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes copy(record.begin(), record.begin() + c.length);
    if (copy.size() >= 16) memcpy(copy.data() + 12, &c.field, 4);
    Bytes exact(copy.begin(), copy.end());
    ClockLayer target = {};
    BYTE empty = 0;
    DWORD produced = DecodeImageRecord(exact.empty() ? &empty : exact.data(), c.length, &target);
    EXPECT_EQ(produced, c.produced);
    if (c.produced != 0) {
      EXPECT_TRUE(ImageHolds(target.image, fixture::LayerPixels(layer)));
      DestroySurface(&target.image);
    } else {
      EXPECT_TRUE(SurfaceIsEmpty(target.image));
    }
  }
}

}  // namespace
}  // namespace loader_test
