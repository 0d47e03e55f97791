// build refuses exactly the clocks the item refuses: each case on either side of one
// of the item's limits is built from a manifest, and the same clock, written straight
// into a file, is loaded by the item's own loader (clvtool check); the two verdicts
// must agree with each other and with the case.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "clockfile/clock_format.h"
#include "clvtool/commands.h"
#include "clvtool/manifest.h"
#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::TempFolder;

// One layer over a 100 x 60 dial on a 100 x 60 clock.
struct LimitCase {
  const char* name;
  int16_t kind;
  int pictureWidth, pictureHeight;
  float x, y, pivotX, pivotY;
  bool loads;
  const char* error;  // a part of build's one error when it refuses
};

std::string KindName(int16_t kind) {
  switch (kind) {
    case Image: return "image";
    case HourHand: return "hour";
    case MinuteHand: return "minute";
    default: return "second";
  }
}

std::string Json(double value) { return nlohmann::json(value).dump(); }

class BuildAgainstLoader : public ::testing::TestWithParam<LimitCase> {};

TEST_P(BuildAgainstLoader, BuildRefusesWhatTheLoaderRefusesAndNothingElse) {
  const LimitCase& c = GetParam();
  TempFolder folder;
  const RgbaImage dial = clvtest::Solid(100, 60, 9, 9, 9, 255);
  const RgbaImage picture = clvtest::Solid(c.pictureWidth, c.pictureHeight, 200, 10, 10, 255);
  ASSERT_EQ(WritePngFile(folder / "dial.png", dial), "");
  ASSERT_EQ(WritePngFile(folder / "p.png", picture), "");

  // build, from a manifest.
  const std::string json = R"({"width": 100, "height": 60, "layers": [{"kind": "image", "png": "dial.png"},)"
                           R"({"kind": ")" + KindName(c.kind) + R"(", "png": "p.png", "x": )" + Json(c.x) +
                           R"(, "y": )" + Json(c.y) + R"(, "pivotX": )" + Json(c.pivotX) + R"(, "pivotY": )" +
                           Json(c.pivotY) + "}]}";
  Manifest manifest;
  Diagnostics diagnostics;
  ASSERT_TRUE(ParseManifest(json, folder.path(), &manifest, &diagnostics)) << diagnostics.errors[0];
  ClockSpec built;
  BuildOptions options;
  options.quiet = true;
  const bool buildAccepts = AssembleClock(manifest, options, &built, &diagnostics);

  // The item's loader, on the same clock.
  const std::string file = folder / "same.clv";
  clvtest::WriteBytes(file, clvtest::ClockBytes(100, 60, {clvtest::LayerOf(Image, dial, 0, 0),
                                                          clvtest::LayerOf(c.kind, picture, c.x, c.y, c.pivotX,
                                                                           c.pivotY)}));
  CheckCommand check;
  check.file = file;
  const nlohmann::json loaded = CheckReportJson(check);
  const bool loaderAccepts = loaded.value("code", -1) == 0;

  EXPECT_EQ(loaderAccepts, c.loads) << loaded.dump();
  EXPECT_EQ(buildAccepts, loaderAccepts) << (diagnostics.errors.empty() ? "" : diagnostics.errors[0]);
  if (!c.loads) {
    ASSERT_EQ(diagnostics.errors.size(), 1u);
    EXPECT_NE(diagnostics.errors[0].find(c.error), std::string::npos) << diagnostics.errors[0];
  }
}

// The hand at (-2045, 30) on the 100 x 60 clock is 2145.21 pixels from the farthest
// corner; its pivot adds 1: a reach of 2146.21, within the blit's 2147. At -2047
// the reach is 2148.21.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildAgainstLoader,
    ::testing::Values(
        LimitCase{"hand_reach_within", HourHand, 3, 3, -2045, 30, 1, 0.5f, true, nullptr},
        LimitCase{"hand_reach_beyond", HourHand, 3, 3, -2047, 30, 1, 0.5f, false,
                  "reach beyond the rotated blit's range of +-2147 pixels"},
        LimitCase{"hand_pivot_reach_within", MinuteHand, 3, 3, 50, 30, 2088, 1, true, nullptr},
        LimitCase{"hand_pivot_reach_beyond", MinuteHand, 3, 3, 50, 30, 2089, 1, false, "reach beyond"},
        LimitCase{"hand_as_wide_as_it_may_be", HourHand, 2147, 1, 50, 30, 1073.5f, 0.5f, true, nullptr},
        LimitCase{"hand_one_pixel_wider", HourHand, 2148, 1, 50, 30, 1074, 0.5f, false,
                  "the picture is 2148 x 1 pixels; each side must be 1 to 2147"},
        LimitCase{"image_wider_than_a_hand_may_be", Image, 2148, 1, 0, 0, 0, 0, true, nullptr}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// The clock's own size: its layer buffers take at most the item's bound on pixel
// memory, whatever the shape; build takes what the loader's buffers take.
TEST(ClockSize, TheLayerBuffersBoundDecidesNotASide) {
  const struct {
    int width, height;
    bool accepted;
  } cases[] = {{2148, 5, true},     {4096, 4096, true}, {4097, 4096, false},
               {32767, 512, true},  {32767, 513, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(SurfaceBytes(c.width, c.height) != 0, c.accepted) << "the case is on the wrong side of the item's bound";
    Manifest manifest;
    Diagnostics diagnostics;
    const std::string json = R"({"width": )" + std::to_string(c.width) + R"(, "height": )" +
                             std::to_string(c.height) + R"(, "layers": []})";
    EXPECT_EQ(ParseManifest(json, "/nowhere", &manifest, &diagnostics), c.accepted);
    if (!c.accepted) {
      ASSERT_EQ(diagnostics.errors.size(), 1u);
      EXPECT_NE(diagnostics.errors[0].find("the item's layer buffers take at most 67108864 bytes"), std::string::npos)
          << diagnostics.errors[0];
    }
  }
}

// A larger scale makes a larger clock; the same bound holds for it.
TEST(ClockSize, TheBoundHoldsForTheScaledClock) {
  Manifest manifest;
  Diagnostics diagnostics;
  ASSERT_TRUE(ParseManifest(R"({"width": 2049, "height": 2048, "layers": []})", "/nowhere", &manifest, &diagnostics));
  ClockSpec clock;
  BuildOptions options;
  options.quiet = true;
  options.scale = 2;
  EXPECT_FALSE(AssembleClock(manifest, options, &clock, &diagnostics));
  ASSERT_EQ(diagnostics.errors.size(), 1u);
  EXPECT_NE(diagnostics.errors[0].find("the clock would be 4098 x 4096 pixels"), std::string::npos)
      << diagnostics.errors[0];
}

}  // namespace
