// PNG reading and writing for the tools, and the colour bleed for hand edges.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

// Writes a PNG of any colour type and depth with libpng directly; samples are given
// per row as the type stores them (16-bit samples big-endian).
std::vector<uint8_t> EncodeRaw(int width, int height, int colourType, int depth,
                               const std::vector<std::vector<uint8_t>>& rows,
                               const std::vector<png_color>& palette = {},
                               const std::vector<png_byte>& transparency = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!transparency.empty())
    png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
  png_write_info(png, info);
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct ColourTypeCase {
  const char* name;
  std::vector<uint8_t> png;
  std::vector<uint8_t> expected;  // RGBA of the two pixels of the one row
};

class ColourTypes : public ::testing::TestWithParam<ColourTypeCase> {};

// Every colour type and depth comes out as 8-bit straight RGBA with the stored values.
TEST_P(ColourTypes, ReadAsEightBitRgba) {
  const ColourTypeCase& c = GetParam();
  ASSERT_FALSE(c.png.empty());
  PngReadResult result = ReadPngMemory(c.png, 100);
  ASSERT_TRUE(result.ok) << c.name << ": " << result.error;
  EXPECT_EQ(result.image.width, 2);
  EXPECT_EQ(result.image.height, 1);
  EXPECT_EQ(result.image.rgba, c.expected) << c.name;
}

std::vector<ColourTypeCase> ColourTypeCases() {
  std::vector<ColourTypeCase> cases;
  cases.push_back({"rgba8", EncodeRaw(2, 1, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 4, 250, 251, 252, 253}}),
                   {1, 2, 3, 4, 250, 251, 252, 253}});
  cases.push_back({"rgb8", EncodeRaw(2, 1, PNG_COLOR_TYPE_RGB, 8, {{9, 8, 7, 6, 5, 4}}), {9, 8, 7, 255, 6, 5, 4, 255}});
  cases.push_back({"gray8", EncodeRaw(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 200}}), {0, 0, 0, 255, 200, 200, 200, 255}});
  cases.push_back({"gray_alpha8", EncodeRaw(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{50, 128, 60, 0}}),
                   {50, 50, 50, 128, 60, 60, 60, 0}});
  // Two 1-bit samples, 1 then 0, in the top bits of one byte.
  cases.push_back({"gray1", EncodeRaw(2, 1, PNG_COLOR_TYPE_GRAY, 1, {{0x80}}), {255, 255, 255, 255, 0, 0, 0, 255}});
  // 16-bit samples scaled to 8 bits: 0xFFFF -> 255, 0x8080 -> 128.
  cases.push_back({"rgba16",
                   EncodeRaw(2, 1, PNG_COLOR_TYPE_RGBA, 16,
                             {{0xFF, 0xFF, 0, 0, 0x80, 0x80, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0x80, 0x80, 0, 0}}),
                   {255, 0, 128, 255, 0, 255, 128, 0}});
  cases.push_back({"palette_with_transparency",
                   EncodeRaw(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, {{10, 20, 30}, {40, 50, 60}}, {77}),
                   {10, 20, 30, 77, 40, 50, 60, 255}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, ColourTypes, ::testing::ValuesIn(ColourTypeCases()),
                         [](const ::testing::TestParamInfo<ColourTypeCase>& info) { return info.param.name; });

// A picture written and read again is the same picture, and the same picture always
// encodes to the same bytes.
TEST(Png, WriteReadRoundTripIsExactAndDeterministic) {
  RgbaImage picture = clvtest::RowPattern(7, 5);
  picture.At(3, 2)[3] = 0;
  picture.At(4, 4)[3] = 17;
  std::vector<uint8_t> first = EncodePng(picture);
  std::vector<uint8_t> second = EncodePng(picture);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  PngReadResult back = ReadPngMemory(first, 100);
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(back.image, picture);
}

// A picture larger than the limit is refused from its header, before decoding.
TEST(Png, SizeLimitIsCheckedBeforeDecoding) {
  std::vector<uint8_t> png = EncodePng(clvtest::Solid(11, 3, 0, 0, 0, 255));
  PngReadResult result = ReadPngMemory(png, 10);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "is 11 x 3 pixels; each side must be 1 to 10");
  EXPECT_TRUE(ReadPngMemory(png, 11).ok);
}

// So is one whose pixels would take more bytes than the bound: 11 x 3 x 4 = 132.
TEST(Png, ByteLimitIsCheckedBeforeDecoding) {
  std::vector<uint8_t> png = EncodePng(clvtest::Solid(11, 3, 0, 0, 0, 255));
  PngReadResult result = ReadPngMemory(png, 100, 131);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "is 11 x 3 pixels, more than 131 bytes of pixels");
  EXPECT_TRUE(ReadPngMemory(png, 100, 132).ok);
}

// A damaged checksum is an error, not something to step over.
TEST(Png, DamagedDataIsRefused) {
  std::vector<uint8_t> png = EncodePng(clvtest::RowPattern(16, 16));
  png[png.size() / 2] ^= 0x55;
  PngReadResult result = ReadPngMemory(png, 100);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.rfind("cannot be decoded", 0), 0u) << result.error;
}

// Bleeding gives each transparent pixel the colour of its nearest visible
// neighbours and changes nothing else: alpha stays, visible pixels stay.
TEST(Bleed, TransparentPixelsTakeTheNearestVisibleColour) {
  RgbaImage picture = clvtest::Solid(5, 1, 0, 0, 0, 0);
  std::memcpy(picture.At(0, 0), (const uint8_t[]){200, 100, 50, 255}, 4);
  std::memcpy(picture.At(4, 0), (const uint8_t[]){0, 60, 250, 9}, 4);
  RgbaImage bled = picture;
  BleedTransparentColour(&bled);
  const uint8_t expected[5][4] = {
      {200, 100, 50, 255}, {200, 100, 50, 0}, {100, 80, 150, 0}, {0, 60, 250, 0}, {0, 60, 250, 9}};
  for (int x = 0; x < 5; ++x)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(bled.At(x, 0)[c], expected[x][c]) << "pixel " << x << " channel " << c;
}

// A picture with nothing visible keeps its bytes.
TEST(Bleed, FullyTransparentPictureIsLeftAlone) {
  RgbaImage picture = clvtest::Solid(3, 3, 9, 8, 7, 0);
  RgbaImage bled = picture;
  BleedTransparentColour(&bled);
  EXPECT_EQ(bled, picture);
}

}  // namespace
