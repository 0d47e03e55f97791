// clvtool render: the item's composer at a device time, the PNG it writes and the
// raw layer buffers.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "clockfile/clock_format.h"
#include "clvtool/item_session.h"
#include "clvtool/tool_output.h"
#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::RunClvtool;
using clvtest::TempFolder;

struct BufferCase {
  const char* name;
  bool secondHand;
  bool noSeconds;
  size_t secondsBytes;  // in units of the clock's pixels x 4
};

class RenderBuffers : public ::testing::TestWithParam<BufferCase> {};

// Both buffer files are written; the seconds file holds a whole buffer when there
// is a seconds pass and is empty otherwise.
TEST_P(RenderBuffers, HaveTheClocksSize) {
  const BufferCase& c = GetParam();
  TempFolder folder;
  const RgbaImage hand = clvtest::RowPattern(3, 7);
  std::vector<ClockLayerSpec> layers = {clvtest::LayerOf(Image, clvtest::RowPattern(11, 9), 0, 0),
                                        clvtest::LayerOf(MinuteHand, hand, 5, 4, 1.5, 5.5)};
  if (c.secondHand) layers.push_back(clvtest::LayerOf(SecondHand, hand, 5, 4, 1.5, 5.5));
  clvtest::WriteBytes(folder / "c.clv", clvtest::ClockBytes(11, 9, layers));
  std::vector<std::string> arguments = {"render", folder / "c.clv", "--time", "10:10:30", "-o", folder / "c.png",
                                        "--buffers", folder / "raw"};
  if (c.noSeconds) arguments.push_back("--no-seconds");
  clvtest::ToolResult result = RunClvtool(arguments);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(clvtest::ReadBytes(folder / "raw.base.bgra").size(), 11u * 9 * 4) << c.name;
  EXPECT_EQ(clvtest::ReadBytes(folder / "raw.seconds.bgra").size(), c.secondsBytes * 11 * 9 * 4) << c.name;
  PngReadResult png = ReadPngFile(folder / "c.png", 100);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.image.width, 11);
  EXPECT_EQ(png.image.height, 9);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderBuffers,
                         ::testing::Values(BufferCase{"with_second_hand", true, false, 1},
                                           BufferCase{"second_hand_hidden", true, true, 0},
                                           BufferCase{"no_second_hand", false, false, 0}),
                         [](const ::testing::TestParamInfo<BufferCase>& info) { return info.param.name; });

// The buffers hold what the item holds: premultiplied colour, bottom row first, the
// seconds pass in its own buffer; the PNG is the seconds buffer over the base one.
TEST(Render, PictureIsTheSecondsPassOverTheBasePass) {
  TempFolder folder;
  // A half-transparent red dial and, in the seconds pass, an opaque blue pixel
  // image at the top-left corner.
  const RgbaImage dial = clvtest::Solid(4, 3, 255, 0, 0, 128);
  const RgbaImage dot = clvtest::Solid(1, 1, 0, 0, 255, 255);
  const RgbaImage hand = clvtest::Solid(1, 1, 0, 255, 0, 0);  // invisible
  clvtest::WriteBytes(folder / "c.clv", clvtest::ClockBytes(4, 3, {clvtest::LayerOf(Image, dial, 0, 0),
                                                                   clvtest::LayerOf(SecondHand, hand, 1, 1, 0.5, 0.5),
                                                                   clvtest::LayerOf(Image, dot, 0, 0)}));
  ASSERT_EQ(RunClvtool({"render", folder / "c.clv", "-o", folder / "c.png", "--buffers", folder / "raw"}).status, 0);
  std::vector<uint8_t> base = clvtest::ReadBytes(folder / "raw.base.bgra");
  std::vector<uint8_t> seconds = clvtest::ReadBytes(folder / "raw.seconds.bgra");
  ASSERT_EQ(base.size(), 48u);
  ASSERT_EQ(seconds.size(), 48u);
  // Premultiplied red at half alpha: 255 * 128 / 255 = 128.
  for (size_t i = 0; i < 48; i += 4) {
    EXPECT_EQ(base[i + 2], 128) << i;
    EXPECT_EQ(base[i + 3], 128) << i;
  }
  // The dot lies in the top row, which is the last memory row.
  const size_t topLeft = (2 * 4 + 0) * 4;
  EXPECT_EQ(seconds[topLeft + 0], 255);
  EXPECT_EQ(seconds[topLeft + 3], 255);
  EXPECT_EQ(seconds[0 + 3], 0);
  PngReadResult png = ReadPngFile(folder / "c.png", 100);
  ASSERT_TRUE(png.ok);
  const uint8_t* corner = png.image.At(0, 0);
  EXPECT_EQ(corner[0], 0);
  EXPECT_EQ(corner[2], 255);
  EXPECT_EQ(corner[3], 255);
  const uint8_t* elsewhere = png.image.At(3, 2);
  EXPECT_EQ(elsewhere[0], 255);
  EXPECT_EQ(elsewhere[2], 0);
  EXPECT_EQ(elsewhere[3], 128);
}

struct ComposeCase {
  const char* name;
  uint8_t base[4];     // premultiplied BGRA
  uint8_t seconds[4];  // premultiplied BGRA
  uint8_t shown[4];    // straight RGBA
};

class Compose : public ::testing::TestWithParam<ComposeCase> {};

// Premultiplied source over, then back to straight colour, each rounded to nearest.
TEST_P(Compose, SecondsOverBase) {
  const ComposeCase& c = GetParam();
  RgbaImage shown = ComposeBuffers(c.base, c.seconds, 1, 1);
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(shown.At(0, 0)[ch], c.shown[ch]) << c.name << " channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Compose,
    ::testing::Values(ComposeCase{"clear_over_opaque", {10, 20, 30, 255}, {0, 0, 0, 0}, {30, 20, 10, 255}},
                      ComposeCase{"opaque_over_opaque", {10, 20, 30, 255}, {1, 2, 3, 255}, {3, 2, 1, 255}},
                      ComposeCase{"half_blue_over_red", {0, 0, 255, 255}, {128, 0, 0, 128}, {127, 0, 128, 255}},
                      ComposeCase{"half_over_nothing", {0, 0, 0, 0}, {64, 0, 0, 128}, {0, 0, 128, 128}},
                      ComposeCase{"nothing_at_all", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ComposeCase>& info) { return info.param.name; });

struct TimeCase {
  const char* text;
  bool ok;
  int hour, minute, second;
};

class Times : public ::testing::TestWithParam<TimeCase> {};

// HH:MM:SS or HH:MM, each field one or two digits, within a day.
TEST_P(Times, AreParsedWithinADay) {
  const TimeCase& c = GetParam();
  TimeOfDay time{99, 99, 99};
  EXPECT_EQ(ParseTimeOfDay(c.text, &time), c.ok) << c.text;
  if (c.ok) {
    EXPECT_EQ(time.hour, c.hour);
    EXPECT_EQ(time.minute, c.minute);
    EXPECT_EQ(time.second, c.second);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Times,
                         ::testing::Values(TimeCase{"10:10:30", true, 10, 10, 30}, TimeCase{"0:0:0", true, 0, 0, 0},
                                           TimeCase{"23:59:59", true, 23, 59, 59}, TimeCase{"7:05", true, 7, 5, 0},
                                           TimeCase{"24:00:00", false, 0, 0, 0}, TimeCase{"12:60", false, 0, 0, 0},
                                           TimeCase{"12:00:60", false, 0, 0, 0}, TimeCase{"12", false, 0, 0, 0},
                                           TimeCase{"12:", false, 0, 0, 0}, TimeCase{"1:2:3:4", false, 0, 0, 0},
                                           TimeCase{"123:00", false, 0, 0, 0}, TimeCase{"ab:cd", false, 0, 0, 0}, TimeCase{"", false, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<TimeCase>& info) {
                           std::string name = "t_";
                           for (char c : std::string(info.param.text)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name + "_" + std::to_string(info.index);
                         });

// A clock that does not load cannot be rendered: status 1 and a line naming it.
TEST(Render, RefusesAClockThatDoesNotLoad) {
  TempFolder folder;
  clvtest::WriteText(folder / "bad.clv", "VCLK");
  clvtest::ToolResult result = RunClvtool({"render", folder / "bad.clv", "-o", folder / "c.png"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "clvtool: " + (folder / "bad.clv") + ": does not load: orange error (clvtool check says why)\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "c.png"));
}

// --zoom repeats each pixel in a square.
TEST(Render, ZoomRepeatsPixels) {
  TempFolder folder;
  const RgbaImage dial = clvtest::RowPattern(3, 2);
  clvtest::WriteBytes(folder / "c.clv", clvtest::ClockBytes(3, 2, {clvtest::LayerOf(Image, dial, 0, 0)}));
  ASSERT_EQ(RunClvtool({"render", folder / "c.clv", "--zoom", "3", "-o", folder / "z.png"}).status, 0);
  PngReadResult png = ReadPngFile(folder / "z.png", 100);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.image.width, 9);
  ASSERT_EQ(png.image.height, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x)
      for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(png.image.At(x, y)[ch], dial.At(x / 3, y / 3)[ch]) << x << "," << y;
}

// The sheet shows the clock at each time asked for, on an opaque background.
TEST(Sheet, GrowsWithTheTimesAndColumns) {
  TempFolder folder;
  clvtest::WriteBytes(folder / "c.clv",
                      clvtest::ClockBytes(90, 10, {clvtest::LayerOf(Image, clvtest::RowPattern(90, 10), 0, 0)}));
  ASSERT_EQ(RunClvtool({"sheet", folder / "c.clv", "--times", "1:00,2:00,3:00,4:00", "--columns", "2", "-o",
                        folder / "a.png"}).status, 0);
  ASSERT_EQ(RunClvtool({"sheet", folder / "c.clv", "--times", "1:00,2:00,3:00,4:00", "--columns", "4", "-o",
                        folder / "b.png"}).status, 0);
  PngReadResult two = ReadPngFile(folder / "a.png", 4000), four = ReadPngFile(folder / "b.png", 4000);
  ASSERT_TRUE(two.ok && four.ok);
  EXPECT_GT(four.image.width, two.image.width);
  EXPECT_LT(four.image.height, two.image.height);
  for (size_t i = 3; i < two.image.rgba.size(); i += 4) ASSERT_EQ(two.image.rgba[i], 255);
}

}  // namespace
