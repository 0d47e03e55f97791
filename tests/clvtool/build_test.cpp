// clvtool build from the command line: row orders as the item draws them, the
// errors it reports, its exit statuses and its deterministic output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::RunClvtool;
using clvtest::TempFolder;

// A picture whose top row is black, the rest in distinct colours.
RgbaImage BlackTopRow(int width, int height) {
  RgbaImage picture = clvtest::RowPattern(width, height);
  for (int x = 0; x < width; ++x) {
    uint8_t* p = picture.At(x, 0);
    p[0] = p[1] = p[2] = 0;
  }
  return picture;
}

RgbaImage RenderPicture(const std::string& clock, const std::string& time, const TempFolder& folder) {
  clvtest::ToolResult result = RunClvtool({"render", clock, "--time", time, "-o", folder / "out.png"});
  EXPECT_EQ(result.status, 0) << result.err;
  PngReadResult png = ReadPngFile(folder / "out.png", 4000);
  EXPECT_TRUE(png.ok) << png.error;
  return png.image;
}

struct RowOrderCase {
  const char* name;
  const char* layer;  // the manifest's one layer, picture "p.png"
};

class RowOrder : public ::testing::TestWithParam<RowOrderCase> {};

// Authors draw upright: after the item's loader and composer, a picture's top row is
// at the top of the clock, whether it is an image layer or a hand at angle 0 (with
// its pivot on a pixel's centre the hand is copied pixel for pixel).
TEST_P(RowOrder, TopRowOfThePictureIsDrawnAtTheTop) {
  const RowOrderCase& c = GetParam();
  TempFolder folder;
  const RgbaImage picture = BlackTopRow(5, 4);
  ASSERT_EQ(WritePngFile(folder / "p.png", picture), "");
  clvtest::WriteText(folder / "m.json", std::string(R"({"width": 5, "height": 4, "layers": [)") + c.layer + "]}");
  clvtest::ToolResult built = RunClvtool({"build", folder / "m.json", "-o", folder / "c.clv"});
  ASSERT_EQ(built.status, 0) << built.err;

  clvtest::ToolResult rendered =
      RunClvtool({"render", folder / "c.clv", "--time", "00:00:00", "-o", folder / "out.png", "--buffers", folder / "raw"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  PngReadResult png = ReadPngFile(folder / "out.png", 100);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.image, picture) << c.name;

  // In the buffer the top row of the clock is the last memory row.
  std::vector<uint8_t> base = clvtest::ReadBytes(folder / "raw.base.bgra");
  ASSERT_EQ(base.size(), 5u * 4 * 4);
  for (int x = 0; x < 5; ++x) {
    const uint8_t* top = &base[(3 * 5 + x) * 4];
    EXPECT_EQ(top[0] + top[1] + top[2], 0) << c.name << " column " << x;
    EXPECT_EQ(top[3], 255) << c.name << " column " << x;
    const uint8_t* bottom = &base[x * 4];
    EXPECT_NE(bottom[0] + bottom[1] + bottom[2], 0) << c.name << " column " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RowOrder,
                         ::testing::Values(RowOrderCase{"image", R"({"kind": "image", "png": "p.png"})"},
                                           RowOrderCase{"hour_hand", R"({"kind": "hour", "png": "p.png", "x": 2,
                                                        "y": 1, "pivotX": 2.5, "pivotY": 1.5})"},
                                           RowOrderCase{"minute_hand", R"({"kind": "minute", "png": "p.png", "x": 2,
                                                        "y": 1, "pivotX": 2.5, "pivotY": 1.5})"}),
                         [](const ::testing::TestParamInfo<RowOrderCase>& info) { return info.param.name; });

// A hand turned half round (the hour hand at 6 o'clock) shows its top row at the
// bottom: the hand points down.
TEST(Build, HandAtSixOClockPointsDown) {
  TempFolder folder;
  ASSERT_EQ(WritePngFile(folder / "p.png", BlackTopRow(5, 5)), "");
  clvtest::WriteText(folder / "m.json", R"({"width": 5, "height": 5, "layers": [{"kind": "hour", "png": "p.png",
      "x": 2, "y": 2, "pivotX": 2.5, "pivotY": 2.5}]})");
  ASSERT_EQ(RunClvtool({"build", folder / "m.json", "-o", folder / "c.clv"}).status, 0);
  RgbaImage shown = RenderPicture(folder / "c.clv", "06:00:00", folder);
  ASSERT_EQ(shown.width, 5);
  for (int x = 1; x < 4; ++x) {
    const uint8_t* bottom = shown.At(x, 4);
    EXPECT_LE(bottom[0] + bottom[1] + bottom[2], 6) << "column " << x;
    const uint8_t* top = shown.At(x, 0);
    EXPECT_GT(top[0] + top[1] + top[2], 100) << "column " << x;
  }
}

// The same manifest and pictures give the same bytes, every time.
TEST(Build, OutputIsDeterministic) {
  TempFolder folder;
  ASSERT_EQ(WritePngFile(folder / "dial.png", clvtest::RowPattern(30, 20)), "");
  ASSERT_EQ(WritePngFile(folder / "hand.png", BlackTopRow(3, 9)), "");
  clvtest::WriteText(folder / "m.json", R"({"width": 30, "height": 20, "layers": [
      {"kind": "image", "png": "dial.png"},
      {"kind": "minute", "png": "hand.png", "x": 15, "y": 10, "pivotX": 1.5, "pivotY": 7.5, "flags": 1}]})");
  ASSERT_EQ(RunClvtool({"build", folder / "m.json", "-o", folder / "a.clv"}).status, 0);
  ASSERT_EQ(RunClvtool({"build", folder / "m.json", "-o", folder / "b.clv"}).status, 0);
  std::vector<uint8_t> a = clvtest::ReadBytes(folder / "a.clv");
  EXPECT_EQ(a, clvtest::ReadBytes(folder / "b.clv"));
  ASSERT_GT(a.size(), 10u);
  EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "VCLK");
  EXPECT_EQ(a[4], 0xFE);
  EXPECT_EQ(a[5], 2);
}

// Every error is one line on stderr naming the manifest, the layer and its PNG; the
// exit status is 1 and no clock file is left behind.
TEST(Build, ErrorsAreOneLineEachAndNameTheLayer) {
  TempFolder folder;
  ASSERT_EQ(WritePngFile(folder / "dial.png", clvtest::RowPattern(10, 10)), "");
  clvtest::WriteText(folder / "m.json", R"({"width": 10, "height": 10, "layers": [
      {"kind": "image", "png": "dial.png"},
      {"kind": "hour", "png": "missing.png", "x": 5, "y": 5, "pivotX": 1, "pivotY": 1},
      {"kind": "image", "png": "dial.png", "typo": 1}]})");
  clvtest::ToolResult result = RunClvtool({"build", folder / "m.json", "-o", folder / "c.clv"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "clvtool: " + (folder / "m.json") +
                            ": warning: layer 2 (dial.png): unknown key \"typo\" is ignored\n" + "clvtool: " +
                            (folder / "m.json") +
                            ": layer 1 (missing.png): the picture cannot be read: No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "c.clv"));
}

struct ExitCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the test's folder
  int status;
  const char* stderrPart;
};

class ExitStatuses : public ::testing::TestWithParam<ExitCase> {};

// The exit status tells what went wrong: 0 done, 1 the input, 2 the command line,
// 3 the output.
TEST_P(ExitStatuses, MeanWhatTheyShould) {
  const ExitCase& c = GetParam();
  TempFolder folder;
  ASSERT_EQ(WritePngFile(folder / "dial.png", clvtest::RowPattern(4, 4)), "");
  clvtest::WriteText(folder / "m.json", R"({"width": 4, "height": 4, "layers": [{"kind": "image", "png": "dial.png"}]})");
  std::vector<std::string> arguments;
  for (std::string argument : c.arguments) {
    size_t at = argument.find('@');
    if (at != std::string::npos) argument.replace(at, 1, folder.path());
    arguments.push_back(argument);
  }
  clvtest::ToolResult result = RunClvtool(arguments);
  EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
  EXPECT_NE(result.err.find(c.stderrPart), std::string::npos) << c.name << ": " << result.err;
  if (c.status != 0) {
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name << ": " << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatuses,
    ::testing::Values(ExitCase{"built", {"build", "@/m.json", "-o", "@/c.clv"}, 0, ""},
                      ExitCase{"missing_manifest", {"build", "@/none.json", "-o", "@/c.clv"}, 1,
                               "none.json: cannot be read"},
                      ExitCase{"no_output_option", {"build", "@/m.json"}, 2, "--output is required"},
                      ExitCase{"unknown_option", {"build", "@/m.json", "-o", "@/c.clv", "--fast"}, 2, "--fast"},
                      ExitCase{"no_subcommand", {}, 2, "subcommand"},
                      ExitCase{"unknown_subcommand", {"make", "x"}, 2, "\"make\" is not a command"},
                      ExitCase{"output_folder_missing", {"build", "@/m.json", "-o", "@/no/such/c.clv"}, 1,
                               "cannot be written"},
                      ExitCase{"check_missing_file", {"check", "@/none.clv"}, 1, "none.clv: cannot be read"},
                      ExitCase{"render_bad_time", {"render", "@/none.clv", "--time", "24:00:00", "-o", "@/o.png"}, 2,
                               "24:00:00: is not a time of day"},
                      ExitCase{"sheet_bad_time", {"sheet", "@/none.clv", "--times", "10:10,9:75", "-o", "@/o.png"}, 2,
                               "9:75: is not a time of day"},
                      ExitCase{"render_bad_zoom", {"render", "@/none.clv", "--zoom", "9", "-o", "@/o.png"}, 2,
                               "is not a zoom"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// Every subcommand answers --help with its usage and exit status 0.
TEST(Build, EverySubcommandHasHelp) {
  for (const char* subcommand : {"build", "info", "check", "extract", "render", "sheet"}) {
    clvtest::ToolResult result = RunClvtool({subcommand, "--help"});
    EXPECT_EQ(result.status, 0) << subcommand;
    EXPECT_NE(result.out.find("Usage"), std::string::npos) << subcommand << ": " << result.out;
  }
}

}  // namespace
