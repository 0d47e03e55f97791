// SVG layers: drawn with librsvg at the size the manifest asks for, whole or one
// element by id; build --scale draws them larger and scales places and pivots
// exactly.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::RunClvtool;
using clvtest::TempFolder;

// A 60 x 60 design: a white face, and a red minute hand drawn upright from the
// centre (30, 30) to (30, 6), in document units that match the face's pixels.
const char* const kDesign = R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60" viewBox="0 0 60 60">
  <circle id="Face" cx="30" cy="30" r="29" fill="#ffffff"/>
  <rect id="Hand" x="28" y="6" width="4" height="26" fill="#ff0000"/>
</svg>
)";

const char* const kManifest = R"({"width": 60, "height": 60, "layers": [
  {"kind": "image", "svg": "design.svg", "id": "Face"},
  {"kind": "minute", "svg": "design.svg", "id": "Hand", "width": 60, "height": 60,
   "x": 29.5, "y": 29.5, "pivotX": 30, "pivotY": 30}]})";

const uint8_t* Pixel(const RgbaImage& picture, int x, int y) { return picture.At(x, y); }
bool IsRed(const uint8_t* p) { return p[0] > 230 && p[1] < 30 && p[2] < 30 && p[3] == 255; }
bool IsWhite(const uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240 && p[3] == 255; }

RgbaImage Render(const std::string& clock, const std::string& time, const TempFolder& folder) {
  clvtest::ToolResult result = RunClvtool({"render", clock, "-t", time, "-o", folder / "r.png"});
  EXPECT_EQ(result.status, 0) << result.err;
  return ReadPngFile(folder / "r.png", 1000).image;
}

class SvgLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    clvtest::WriteText(folder_ / "design.svg", kDesign);
    clvtest::WriteText(folder_ / "m.json", kManifest);
  }
  TempFolder folder_;
};

TEST_F(SvgLayers, BuildAndRenderAtEitherScale) {
  for (int scale : {1, 2}) {
    const std::string clock = folder_ / ("c" + std::to_string(scale) + ".clv");
    clvtest::ToolResult built =
        RunClvtool({"build", folder_ / "m.json", "--scale", std::to_string(scale), "-o", clock});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "") << "scale " << scale << ": an upright SVG hand warns of nothing";

    nlohmann::json info = nlohmann::json::parse(RunClvtool({"info", clock, "--json"}).out);
    EXPECT_EQ(info["width"].get<int>(), 60 * scale);
    const nlohmann::json& hand = info["layers"][1];
    // The pivot lands on the clock's centre at either scale: x + 0.5 is 30 * scale.
    EXPECT_EQ(hand["x"].get<double>(), 30.0 * scale - 0.5);
    EXPECT_EQ(hand["pivotY"].get<double>(), 30.0 * scale);
    EXPECT_EQ(hand["record"]["width"].get<int>(), 60 * scale);
    // The face element alone is drawn; where the hand lies in the document the
    // face's picture is white, not red.
    EXPECT_EQ(info["layers"][0]["record"]["width"].get<int>(), 60 * scale);

    const RgbaImage noon = Render(clock, "00:00:00", folder_);
    ASSERT_EQ(noon.width, 60 * scale);
    EXPECT_TRUE(IsRed(Pixel(noon, 30 * scale, 12 * scale))) << "scale " << scale;
    EXPECT_TRUE(IsWhite(Pixel(noon, 30 * scale, 48 * scale))) << "scale " << scale;
    EXPECT_EQ(Pixel(noon, 1, 1)[3], 0) << "outside the circle the clock is clear";
    const RgbaImage six = Render(clock, "00:30:00", folder_);
    EXPECT_TRUE(IsRed(Pixel(six, 30 * scale, 48 * scale))) << "scale " << scale;
    EXPECT_TRUE(IsWhite(Pixel(six, 30 * scale, 12 * scale))) << "scale " << scale;
    // At 3 o'clock the 4-unit-wide hand covers rows 28 to 31 of the design exactly,
    // whole pixels at either scale, with white rows beside it.
    const RgbaImage quarter = Render(clock, "00:15:00", folder_);
    EXPECT_TRUE(IsRed(Pixel(quarter, 48 * scale, 28 * scale))) << "scale " << scale;
    EXPECT_TRUE(IsRed(Pixel(quarter, 48 * scale, 32 * scale - 1))) << "scale " << scale;
    EXPECT_TRUE(IsWhite(Pixel(quarter, 48 * scale, 28 * scale - 1))) << "scale " << scale;
    EXPECT_TRUE(IsWhite(Pixel(quarter, 48 * scale, 32 * scale))) << "scale " << scale;
  }
}

// The whole document when no id is given, at its own size when none is asked for.
TEST_F(SvgLayers, WholeDocumentAtItsOwnSize) {
  clvtest::WriteText(folder_ / "whole.json",
                     R"({"width": 60, "height": 60, "layers": [{"kind": "image", "svg": "design.svg"}]})");
  ASSERT_EQ(RunClvtool({"build", folder_ / "whole.json", "-o", folder_ / "w.clv"}).status, 0);
  const RgbaImage picture = Render(folder_ / "w.clv", "00:00:00", folder_);
  EXPECT_TRUE(IsRed(Pixel(picture, 30, 12)));
  EXPECT_TRUE(IsWhite(Pixel(picture, 30, 48)));
}

struct SvgErrorCase {
  const char* name;
  const char* layer;
  const char* message;
};

class SvgErrors : public SvgLayers, public ::testing::WithParamInterface<SvgErrorCase> {};

TEST_P(SvgErrors, NameTheLayer) {
  const SvgErrorCase& c = GetParam();
  clvtest::WriteText(folder_ / "bad.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
  clvtest::WriteText(folder_ / "e.json", std::string(R"({"width": 60, "height": 60, "layers": [)") + c.layer + "]}");
  clvtest::ToolResult built = RunClvtool({"build", folder_ / "e.json", "-o", folder_ / "e.clv"});
  EXPECT_EQ(built.status, 1) << c.name;
  EXPECT_NE(built.err.find(c.message), std::string::npos) << c.name << ": " << built.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SvgErrors,
    ::testing::Values(
        SvgErrorCase{"missing_id", R"({"kind": "image", "svg": "design.svg", "id": "Glass"})",
                     "layer 0 (design.svg#Glass): the picture has no element with id \"Glass\""},
        SvgErrorCase{"not_svg", R"({"kind": "image", "svg": "bad.svg"})",
                     "layer 0 (bad.svg): the picture cannot be read as SVG"},
        SvgErrorCase{"missing_file", R"({"kind": "image", "svg": "none.svg"})",
                     "layer 0 (none.svg): the picture cannot be read as SVG"},
        SvgErrorCase{"both_pictures", R"({"kind": "image", "svg": "design.svg", "png": "a.png"})",
                     "names both \"png\" and \"svg\""},
        SvgErrorCase{"size_on_a_png", R"({"kind": "image", "png": "a.png", "width": 3})",
                     "\"width\" is the size an SVG picture is drawn at"}),
    [](const ::testing::TestParamInfo<SvgErrorCase>& info) { return info.param.name; });

// A PNG layer under --scale is enlarged, its place and pivot doubled exactly, and
// build says it loses sharpness.
TEST(BuildScale, EnlargesPngLayersWithAWarning) {
  TempFolder folder;
  ASSERT_EQ(WritePngFile(folder / "dial.png", clvtest::Solid(20, 20, 9, 9, 9, 255)), "");
  RgbaImage hand = clvtest::Solid(3, 9, 250, 0, 0, 255);
  ASSERT_EQ(WritePngFile(folder / "hand.png", hand), "");
  clvtest::WriteText(folder / "m.json", R"({"width": 20, "height": 20, "layers": [
      {"kind": "image", "png": "dial.png"},
      {"kind": "hour", "png": "hand.png", "x": 9.75, "y": 10, "pivotX": 1.5, "pivotY": 7.25}]})");
  clvtest::ToolResult built = RunClvtool({"build", folder / "m.json", "--scale", "2", "-o", folder / "c.clv"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.err.find("layer 1 (hand.png): the PNG is enlarged 2 times"), std::string::npos) << built.err;
  nlohmann::json info = nlohmann::json::parse(RunClvtool({"info", folder / "c.clv", "--json"}).out);
  EXPECT_EQ(info["width"].get<int>(), 40);
  EXPECT_EQ(info["layers"][1]["x"].get<double>(), 20);  // 2 * 9.75 + 0.5
  EXPECT_EQ(info["layers"][1]["y"].get<double>(), 20.5);
  EXPECT_EQ(info["layers"][1]["pivotY"].get<double>(), 14.5);
  EXPECT_EQ(info["layers"][1]["record"]["height"].get<int>(), 18);

  EXPECT_EQ(RunClvtool({"build", folder / "m.json", "--scale", "0", "-o", folder / "c.clv"}).status, 2);
  // Scaled, the clock's layer buffers would pass the item's bound on pixel memory.
  clvtest::WriteText(folder / "big.json", R"({"width": 2100, "height": 2100, "layers": []})");
  clvtest::ToolResult tooBig = RunClvtool({"build", folder / "big.json", "--scale", "2", "-o", folder / "b.clv"});
  EXPECT_EQ(tooBig.status, 1);
  EXPECT_NE(tooBig.err.find("the clock would be 4200 x 4200 pixels at scale 2"), std::string::npos) << tooBig.err;
}

}  // namespace
