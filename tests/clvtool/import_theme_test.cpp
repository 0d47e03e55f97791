// import-svg-theme: a theme of our own, drawn as desktop clock themes are (hands
// pointing down, each turning about (width / 2, width / 2) of its box), becomes a
// clock whose hands all point to 12 at 12:00.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::RunClvtool;
using clvtest::TempFolder;

const std::string kTheme = std::string(ZENTICK_SOURCE_DIR) + "/samples/themes/harbour.svg";

struct HandColour {
  const char* file;
  bool (*matches)(const uint8_t* rgba);
};

// The theme's hands: blue hour, green minute, red second.
const HandColour kHands[] = {
    {"hour.png", [](const uint8_t* p) { return p[2] > p[0] + 50 && p[2] > p[1] + 20 && p[3] == 255; }},
    {"minute.png", [](const uint8_t* p) { return p[1] > p[0] + 40 && p[1] > p[2] + 30 && p[3] == 255; }},
    {"second.png", [](const uint8_t* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60 && p[3] == 255; }},
};

// Pixels of the hand's colour above the centre and below it, a margin apart.
std::pair<int, int> AboveAndBelow(const RgbaImage& picture, const HandColour& hand) {
  int above = 0, below = 0;
  const int centre = picture.height / 2;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      if (!hand.matches(picture.At(x, y))) continue;
      if (y < centre - 6) ++above;
      if (y > centre + 6) ++below;
    }
  return {above, below};
}

class ImportTheme : public ::testing::Test {
 protected:
  void SetUp() override {
    clvtest::ToolResult imported =
        RunClvtool({"import-svg-theme", kTheme, "--size", "200", "-o", folder_ / "layers", "-q"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    manifest_ = nlohmann::json::parse(clvtest::ReadBytes(folder_ / "layers/manifest.json"));
  }

  RgbaImage BuildAndRender(const nlohmann::json& manifest, const std::string& time) {
    clvtest::WriteText(folder_ / "layers/one.json", manifest.dump());
    clvtest::ToolResult built = RunClvtool({"build", folder_ / "layers/one.json", "-o", folder_ / "one.clv"});
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "") << "the imported layers warn of nothing";
    EXPECT_EQ(RunClvtool({"render", folder_ / "one.clv", "-t", time, "-o", folder_ / "one.png"}).status, 0);
    return ReadPngFile(folder_ / "one.png", 1000).image;
  }

  TempFolder folder_;
  nlohmann::json manifest_;
};

// The theme's parts in their order: dial, each hand with the shadows the theme
// has, cap and glass; the dial's box is the clock.
TEST_F(ImportTheme, WritesEveryPartInDrawingOrder) {
  std::vector<std::string> files;
  for (const nlohmann::json& layer : manifest_["layers"]) files.push_back(layer["png"].get<std::string>());
  EXPECT_EQ(files, (std::vector<std::string>{"face.png", "hour-shadow.png", "hour.png", "minute-shadow.png",
                                             "minute.png", "second.png", "screw.png", "glass.png"}));
  EXPECT_EQ(manifest_["width"].get<int>(), 200);
  EXPECT_EQ(manifest_["height"].get<int>(), 200);
  for (const nlohmann::json& layer : manifest_["layers"]) {
    if (layer["kind"] == "image") continue;
    // Every hand's pivot lands on the dial's centre (100, 100): the blit adds half a pixel to x and y.
    EXPECT_EQ(layer["x"].get<double>(), 99.5) << layer["png"];
    EXPECT_EQ(layer["y"].get<double>(), 99.5) << layer["png"];
  }
}

// Each hand alone over the dial: at 12:00 it points up, at 6:00 down, at 3:00 right.
TEST_F(ImportTheme, EveryHandPointsUpAtTwelve) {
  for (const HandColour& hand : kHands) {
    nlohmann::json one = manifest_;
    one["layers"] = nlohmann::json::array({manifest_["layers"][0]});
    for (const nlohmann::json& layer : manifest_["layers"])
      if (layer["png"] == hand.file) one["layers"].push_back(layer);
    ASSERT_EQ(one["layers"].size(), 2u) << hand.file;

    const auto [above, below] = AboveAndBelow(BuildAndRender(one, "00:00:00"), hand);
    EXPECT_GT(above, 15) << hand.file;
    EXPECT_EQ(below, 0) << hand.file;
    const char* six = std::string(hand.file) == "hour.png" ? "06:00:00"
                      : std::string(hand.file) == "minute.png" ? "00:30:00" : "00:00:30";
    const auto [aboveAtSix, belowAtSix] = AboveAndBelow(BuildAndRender(one, six), hand);
    EXPECT_EQ(aboveAtSix, 0) << hand.file;
    EXPECT_GT(belowAtSix, 15) << hand.file;
  }
  // The whole clock: the second hand, above the others, shows upward at 12:00.
  const auto [above, below] = AboveAndBelow(BuildAndRender(manifest_, "00:00:00"), kHands[2]);
  EXPECT_GT(above, 15);
  EXPECT_EQ(below, 0);
}

struct ThemeErrorCase {
  const char* name;
  const char* svg;
  const char* message;
};

class ImportThemeErrors : public ::testing::TestWithParam<ThemeErrorCase> {};

TEST_P(ImportThemeErrors, SayWhatIsWrong) {
  const ThemeErrorCase& c = GetParam();
  TempFolder folder;
  clvtest::WriteText(folder / "t.svg", c.svg);
  clvtest::ToolResult result = RunClvtool({"import-svg-theme", folder / "t.svg", "--size", "100", "-o", folder / "o"});
  EXPECT_EQ(result.status, 1) << c.name;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
  EXPECT_FALSE(std::filesystem::exists(folder / "o/manifest.json")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImportThemeErrors,
    ::testing::Values(ThemeErrorCase{"no_face", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
                                     <rect id="HourHand" width="2" height="5"/></svg>)",
                                     "has no element \"ClockFace\""},
                      ThemeErrorCase{"not_svg", "a clock, honestly", "cannot be read as SVG"}),
    [](const ::testing::TestParamInfo<ThemeErrorCase>& info) { return info.param.name; });

TEST(ImportThemeUsage, SizeMustFitTheItem) {
  TempFolder folder;
  EXPECT_EQ(RunClvtool({"import-svg-theme", kTheme, "--size", "0", "-o", folder / "o"}).status, 2);
  EXPECT_EQ(RunClvtool({"import-svg-theme", kTheme, "--size", "2148", "-o", folder / "o"}).status, 2);
}

}  // namespace
