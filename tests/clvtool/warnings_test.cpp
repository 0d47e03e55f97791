// Authoring mistakes that still make a loadable clock: build and check each warn of
// them in one line naming the layer, and exit 0.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "clockfile/clock_format.h"
#include "clvtool/layer_warnings.h"
#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::RunClvtool;
using clvtest::TempFolder;

constexpr int kHandWidth = 7, kHandHeight = 40;
constexpr double kPivotX = 3.5, kPivotY = 33.5;  // on the axis, above the short tail

// A baton drawn upright: a 3-pixel shaft from row 2 to row 37 (tip at the top, a
// short tail below the pivot) with a wider collar about the pivot.
RgbaImage UprightHand() {
  RgbaImage picture(kHandWidth, kHandHeight);
  for (int y = 2; y < 38; ++y)
    for (int x = 2; x < 5; ++x) {
      uint8_t* p = picture.At(x, y);
      p[0] = 40, p[1] = 40, p[2] = 40, p[3] = 255;
    }
  for (int y = 31; y < 36; ++y)
    for (int x = 1; x < 6; ++x) picture.At(x, y)[3] = 255;
  return picture;
}

RgbaImage UpsideDown(const RgbaImage& picture) {
  RgbaImage out(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 4; ++c) out.At(x, picture.height - 1 - y)[c] = picture.At(x, y)[c];
  return out;
}

// Turned a quarter clockwise: the tip points to 3 o'clock.
RgbaImage PointingRight(const RgbaImage& picture) {
  RgbaImage out(picture.height, picture.width);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 4; ++c) out.At(picture.height - 1 - y, x)[c] = picture.At(x, y)[c];
  return out;
}

struct MistakeCase {
  const char* name;
  RgbaImage (*picture)();
  int clockSide;
  double x, y, pivotX, pivotY;
  const char* warning;  // a part of the one warning, or nullptr for none
};

class Mistakes : public ::testing::TestWithParam<MistakeCase> {};

// The same line, less build's PNG name, comes from check on the built clock.
TEST_P(Mistakes, BuildAndCheckWarnNamingTheLayer) {
  const MistakeCase& c = GetParam();
  TempFolder folder;
  ASSERT_EQ(WritePngFile(folder / "dial.png", clvtest::Solid(c.clockSide, c.clockSide, 200, 200, 200, 255)), "");
  ASSERT_EQ(WritePngFile(folder / "hand.png", c.picture()), "");
  nlohmann::json manifest = {
      {"width", c.clockSide},
      {"height", c.clockSide},
      {"layers",
       {{{"kind", "image"}, {"png", "dial.png"}},
        {{"kind", "minute"}, {"png", "hand.png"}, {"x", c.x}, {"y", c.y}, {"pivotX", c.pivotX}, {"pivotY", c.pivotY}}}}};
  clvtest::WriteText(folder / "m.json", manifest.dump());

  clvtest::ToolResult built = RunClvtool({"build", folder / "m.json", "-o", folder / "c.clv"});
  ASSERT_EQ(built.status, 0) << built.err;
  clvtest::ToolResult checked = RunClvtool({"check", folder / "c.clv", "--json"});
  ASSERT_EQ(checked.status, 0) << checked.err;
  const auto notes = nlohmann::json::parse(checked.out)["notes"].get<std::vector<std::string>>();

  if (c.warning == nullptr) {
    EXPECT_EQ(built.err, "") << c.name;
    EXPECT_TRUE(notes.empty()) << c.name << ": " << notes[0];
    return;
  }
  const std::string prefix = "clvtool: " + (folder / "m.json") + ": warning: layer 1 (hand.png): ";
  EXPECT_EQ(built.err.rfind(prefix, 0), 0u) << c.name << ": " << built.err;
  EXPECT_EQ(std::count(built.err.begin(), built.err.end(), '\n'), 1) << c.name << ": " << built.err;
  EXPECT_NE(built.err.find(c.warning), std::string::npos) << c.name << ": " << built.err;
  ASSERT_EQ(notes.size(), 1u) << c.name;
  EXPECT_EQ(notes[0].rfind("layer 1: ", 0), 0u) << c.name << ": " << notes[0];
  EXPECT_NE(notes[0].find(c.warning), std::string::npos) << c.name << ": " << notes[0];
}

INSTANTIATE_TEST_SUITE_P(
    Table, Mistakes,
    ::testing::Values(
        MistakeCase{"upright", UprightHand, 100, 50, 50, kPivotX, kPivotY, nullptr},
        MistakeCase{"pivot_counted_from_the_bottom", UprightHand, 100, 50, 50, kPivotX, kHandHeight - kPivotY,
                    "pointing to about 6 o'clock: most of its opaque pixels lie below its pivot (3.5, 6.5); draw "
                    "hands pointing to 12 o'clock (if pivotY was counted from the bottom row, from the top it is "
                    "33.5)"},
        MistakeCase{"drawn_pointing_to_6", [] { return UpsideDown(UprightHand()); }, 100, 50, 50, kPivotX,
                    kHandHeight - kPivotY, "the hand is drawn pointing to about 6 o'clock"},
        MistakeCase{"drawn_pointing_to_3", [] { return PointingRight(UprightHand()); }, 100, 50, 50,
                    kHandHeight - kPivotY, kPivotX, "pointing to about 3 o'clock: most of its opaque pixels lie to "
                    "the right of its pivot"},
        MistakeCase{"top_left_corner_as_pivot", UprightHand, 100, 50, 50, 0, 0,
                    "the pivot (0, 0) lies on the picture's top-left corner"},
        MistakeCase{"pivot_below_the_picture", UprightHand, 100, 50, 50, kPivotX, 44,
                    "the pivot (3.5, 44) lies outside the 7 x 40 picture"},
        MistakeCase{"too_long_for_the_clock", UprightHand, 40, 20, 20, kPivotX, kPivotY,
                    "the hand reaches 32 pixels from its pivot, farther than any point of the 40 x 40 clock from "
                    "(20, 20) (28): part of it is cut off at every time of day"},
        MistakeCase{"long_but_reaches_a_corner", UprightHand, 46, 23, 23, kPivotX, kPivotY, nullptr},
        MistakeCase{"pivot_placed_off_the_clock", UprightHand, 100, 120, 50, kPivotX, kPivotY,
                    "the pivot's place (120, 50) lies outside the 100 x 100 clock"}),
    [](const ::testing::TestParamInfo<MistakeCase>& info) { return info.param.name; });

// A disc about its pivot, such as a centre cap drawn as a hand, points nowhere and
// is no mistake; a hand drawn a little off upright is still upright.
TEST(DrawnDirection, BalancedShapesPointNowhereAndSmallTiltsStayUpright) {
  RgbaImage disc(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      if ((x - 4) * (x - 4) + (y - 4) * (y - 4) <= 16) disc.At(x, y)[3] = 255;
  double degrees = 0;
  EXPECT_FALSE(DrawnDirection(disc, 4.5, 4.5, &degrees));
  EXPECT_FALSE(DrawnDirection(RgbaImage(5, 5), 2.5, 2.5, &degrees)) << "nothing opaque";

  ASSERT_TRUE(DrawnDirection(UprightHand(), kPivotX, kPivotY, &degrees));
  EXPECT_NEAR(degrees, 0, 0.5);
  ASSERT_TRUE(DrawnDirection(UpsideDown(UprightHand()), kPivotX, kHandHeight - kPivotY, &degrees));
  EXPECT_NEAR(std::fabs(degrees), 180, 0.5);
  ASSERT_TRUE(DrawnDirection(PointingRight(UprightHand()), kHandHeight - kPivotY, kPivotX, &degrees));
  EXPECT_NEAR(degrees, 90, 0.5);
  // The pivot a little to the side of the shaft leans the hand a few degrees only.
  ASSERT_TRUE(DrawnDirection(UprightHand(), kPivotX + 3, kPivotY, &degrees));
  EXPECT_LT(std::fabs(degrees), 45);
  const HandPlacement placement{MinuteHand, 50, 50, kPivotX + 3, kPivotY};
  EXPECT_TRUE(HandWarnings(UprightHand(), placement, 100, 100).empty());
}

}  // namespace
