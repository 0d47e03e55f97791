// The build manifest: every error names its layer by index and PNG, every warning
// says what the item will do with the layer.
#include <gtest/gtest.h>

#include "clockfile/clock_format.h"
#include "clvtool/manifest.h"
#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::TempFolder;

struct ManifestCase {
  const char* name;
  const char* json;
  const char* error;  // a part of the one error expected
};

class ManifestErrors : public ::testing::TestWithParam<ManifestCase> {};

// Each malformed manifest is refused with one error that names what is wrong and,
// for a layer, the layer's index and PNG.
TEST_P(ManifestErrors, NamesTheProblemAndTheLayer) {
  const ManifestCase& c = GetParam();
  Manifest manifest;
  Diagnostics diagnostics;
  EXPECT_FALSE(ParseManifest(c.json, "/nowhere", &manifest, &diagnostics));
  ASSERT_EQ(diagnostics.errors.size(), 1u) << c.name;
  EXPECT_NE(diagnostics.errors[0].find(c.error), std::string::npos)
      << c.name << ": got \"" << diagnostics.errors[0] << "\"";
}

const char* const kDial = R"({"kind": "image", "png": "dial.png"})";

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestErrors,
    ::testing::Values(
        ManifestCase{"not_json", R"({"width": 10,)", "is not valid JSON"},
        ManifestCase{"not_an_object", R"([1, 2])", "must be a JSON object"},
        ManifestCase{"number_too_large", R"({"width": 1e400, "height": 5, "layers": []})", "is not valid JSON"},
        ManifestCase{"no_width", R"({"height": 5, "layers": []})", "needs \"width\""},
        ManifestCase{"width_zero", R"({"width": 0, "height": 5, "layers": []})",
                     "\"width\" must be a whole number from 1 to 32767"},
        ManifestCase{"height_fraction", R"({"width": 5, "height": 5.5, "layers": []})",
                     "\"height\" must be a whole number"},
        ManifestCase{"size_beyond_buffers", R"({"width": 4097, "height": 4096, "layers": []})",
                     "the item's layer buffers take at most 67108864 bytes of pixels"},
        ManifestCase{"layers_not_array", R"({"width": 5, "height": 5, "layers": {}})", "needs \"layers\""},
        ManifestCase{"layer_not_object", R"({"width": 5, "height": 5, "layers": [7]})",
                     "layer 0 (no png): must be an object"},
        ManifestCase{"no_png", R"({"width": 5, "height": 5, "layers": [{"kind": "image"}]})",
                     "layer 0 (no png): needs \"png\""},
        ManifestCase{"no_kind", R"({"width": 5, "height": 5, "layers": [{"png": "a.png"}]})",
                     "layer 0 (a.png): needs \"kind\""},
        ManifestCase{"unknown_kind_name",
                     R"({"width": 5, "height": 5, "layers": [{"kind": "hours", "png": "h.png"}]})",
                     "layer 0 (h.png): kind \"hours\" is not one of"},
        ManifestCase{"kind_out_of_range",
                     R"({"width": 5, "height": 5, "layers": [{"kind": 40000, "png": "k.png"}]})",
                     "layer 0 (k.png): kind must be a name or a whole number from -32768 to 32767"},
        ManifestCase{"hand_without_pivot_x",
                     R"({"width": 5, "height": 5, "layers": [{"kind": "image", "png": "dial.png"},
                        {"kind": "hour", "png": "hour.png", "x": 2, "y": 2, "pivotY": 1}]})",
                     "layer 1 (hour.png): a hand needs \"pivotX\""},
        ManifestCase{"hand_without_position",
                     R"({"width": 5, "height": 5, "layers": [{"kind": "minute", "png": "m.png", "y": 2,
                        "pivotX": 1, "pivotY": 1}]})",
                     "layer 0 (m.png): a hand needs \"x\""},
        ManifestCase{"x_not_number",
                     R"({"width": 5, "height": 5, "layers": [{"kind": "image", "png": "d.png", "x": "left"}]})",
                     "layer 0 (d.png): \"x\" must be a number"},
        ManifestCase{"flags_negative",
                     R"({"width": 5, "height": 5, "layers": [{"kind": "image", "png": "d.png", "flags": -1}]})",
                     "layer 0 (d.png): \"flags\" must be a whole number from 0 to 4294967295"}),
    [](const ::testing::TestParamInfo<ManifestCase>& info) { return info.param.name; });

// More than 30 layers is refused at once, whatever the layers hold.
TEST(Manifest, MoreThanThirtyLayersIsRefused) {
  std::string json = R"({"width": 5, "height": 5, "layers": [)";
  for (int i = 0; i < 31; ++i) json += std::string(i ? "," : "") + kDial;
  json += "]}";
  Manifest manifest;
  Diagnostics diagnostics;
  EXPECT_FALSE(ParseManifest(json, "/nowhere", &manifest, &diagnostics));
  ASSERT_FALSE(diagnostics.errors.empty());
  EXPECT_NE(diagnostics.errors[0].find("has 31 layers; the item holds at most 30"), std::string::npos);
}

// Thirty layers is the most the item holds, and is accepted.
TEST(Manifest, ThirtyLayersAreAccepted) {
  std::string json = R"({"width": 5, "height": 5, "layers": [)";
  for (int i = 0; i < 30; ++i) json += std::string(i ? "," : "") + kDial;
  json += "]}";
  Manifest manifest;
  Diagnostics diagnostics;
  EXPECT_TRUE(ParseManifest(json, "/nowhere", &manifest, &diagnostics));
  EXPECT_EQ(manifest.layers.size(), 30u);
}

// Every problem is reported, not only the first.
TEST(Manifest, AllErrorsAreListed) {
  Manifest manifest;
  Diagnostics diagnostics;
  EXPECT_FALSE(ParseManifest(R"({"width": 5, "height": 5, "layers": [{"kind": "x", "png": "a.png"},
                                 {"kind": "image"}]})",
                             "/nowhere", &manifest, &diagnostics));
  ASSERT_EQ(diagnostics.errors.size(), 2u);
  EXPECT_NE(diagnostics.errors[0].find("layer 0 (a.png)"), std::string::npos);
  EXPECT_NE(diagnostics.errors[1].find("layer 1 (no png)"), std::string::npos);
}

// Named kinds, numeric kinds (including the numbers of the named ones), positions,
// pivots, flags and PNG paths relative to the manifest's folder are read as written.
TEST(Manifest, ReadsEveryField) {
  Manifest manifest;
  Diagnostics diagnostics;
  ASSERT_TRUE(ParseManifest(R"({"width": 240, "height": 120, "layers": [
      {"kind": "image", "png": "dial.png", "x": 3, "y": 4},
      {"kind": "hour", "png": "hands/h.png", "x": 83.25, "y": -2, "pivotX": 5.5, "pivotY": 40.5, "flags": 1},
      {"kind": "minute", "png": "/abs/m.png", "x": 1, "y": 2, "pivotX": 3, "pivotY": 4},
      {"kind": "second", "png": "s.png", "x": 1, "y": 2, "pivotX": 3, "pivotY": 4},
      {"kind": 7, "png": "seven.png"},
      {"kind": -3, "png": "h2.png", "x": 1, "y": 2, "pivotX": 3, "pivotY": 4}]})",
                            "/base", &manifest, &diagnostics));
  EXPECT_TRUE(diagnostics.warnings.empty());
  EXPECT_EQ(manifest.width, 240);
  EXPECT_EQ(manifest.height, 120);
  ASSERT_EQ(manifest.layers.size(), 6u);
  const int16_t kinds[] = {Image, HourHand, MinuteHand, SecondHand, 7, HourHand};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(manifest.layers[i].kind, kinds[i]) << i;
  EXPECT_EQ(manifest.layers[0].pngPath, "/base/dial.png");
  EXPECT_EQ(manifest.layers[1].pngPath, "/base/hands/h.png");
  EXPECT_EQ(manifest.layers[2].pngPath, "/abs/m.png");
  EXPECT_EQ(manifest.layers[0].x, 3);
  EXPECT_EQ(manifest.layers[0].y, 4);
  EXPECT_EQ(manifest.layers[1].x, 83.25);
  EXPECT_EQ(manifest.layers[1].y, -2);
  EXPECT_EQ(manifest.layers[1].pivotX, 5.5);
  EXPECT_EQ(manifest.layers[1].pivotY, 40.5);
  EXPECT_EQ(manifest.layers[1].flags, 1u);
  EXPECT_EQ(manifest.layers[0].flags, 0u);
}

// Unknown keys are warned about with their layer, and otherwise ignored.
TEST(Manifest, UnknownKeysAreWarnedAbout) {
  Manifest manifest;
  Diagnostics diagnostics;
  EXPECT_TRUE(ParseManifest(R"({"width": 5, "height": 5, "colour": 1, "comment": "mine", "layers": [
      {"kind": "image", "png": "dial.png", "pivotx": 1, "comment": "ok"}]})",
                            "/base", &manifest, &diagnostics));
  ASSERT_EQ(diagnostics.warnings.size(), 2u);
  EXPECT_NE(diagnostics.warnings[0].find("unknown key \"colour\""), std::string::npos);
  EXPECT_NE(diagnostics.warnings[1].find("layer 0 (dial.png): unknown key \"pivotx\""), std::string::npos);
}

// Checks against the pictures: each refusal names the layer and its PNG.
struct PictureCase {
  const char* name;
  const char* layerJson;  // the one layer, with PNG "p.png"
  int pngWidth, pngHeight;  // 0: no file; -1: a text file; -2: a cut PNG
  const char* error;        // nullptr: accepted
  const char* warning;      // a part of the one warning expected, or nullptr
};

class PictureChecks : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureChecks, RefusesOrWarnsNamingTheLayer) {
  const PictureCase& c = GetParam();
  TempFolder folder;
  if (c.pngWidth > 0) {
    ASSERT_EQ(WritePngFile(folder / "p.png", clvtest::Solid(c.pngWidth, c.pngHeight, 1, 2, 3, 255)), "");
  } else if (c.pngWidth == -1) {
    clvtest::WriteText(folder / "p.png", "not a picture at all");
  } else if (c.pngWidth == -2) {
    std::vector<uint8_t> png = EncodePng(clvtest::RowPattern(20, 20));
    png.resize(png.size() / 2);
    clvtest::WriteBytes(folder / "p.png", png);
  }
  Manifest manifest;
  Diagnostics diagnostics;
  const std::string json = std::string(R"({"width": 100, "height": 60, "layers": [)") +
                           R"({"kind": "image", "png": "dial.png"},)" + c.layerJson + "]}";
  ASSERT_EQ(WritePngFile(folder / "dial.png", clvtest::Solid(100, 60, 9, 9, 9, 255)), "");
  ASSERT_TRUE(ParseManifest(json, folder.path(), &manifest, &diagnostics)) << c.name;
  ClockSpec clock;
  BuildOptions options;
  options.quiet = true;
  bool ok = AssembleClock(manifest, options, &clock, &diagnostics);
  if (c.error == nullptr) {
    EXPECT_TRUE(ok) << c.name;
    EXPECT_TRUE(diagnostics.errors.empty()) << c.name << ": " << diagnostics.errors[0];
  } else {
    EXPECT_FALSE(ok) << c.name;
    ASSERT_EQ(diagnostics.errors.size(), 1u) << c.name;
    EXPECT_EQ(diagnostics.errors[0].rfind("layer 1 (p.png): ", 0), 0u) << c.name << ": " << diagnostics.errors[0];
    EXPECT_NE(diagnostics.errors[0].find(c.error), std::string::npos)
        << c.name << ": got \"" << diagnostics.errors[0] << "\"";
  }
  if (c.warning == nullptr) {
    EXPECT_TRUE(diagnostics.warnings.empty()) << c.name << ": " << diagnostics.warnings[0];
  } else {
    ASSERT_EQ(diagnostics.warnings.size(), 1u) << c.name;
    EXPECT_EQ(diagnostics.warnings[0].rfind("layer 1 (p.png): ", 0), 0u) << c.name << ": " << diagnostics.warnings[0];
    EXPECT_NE(diagnostics.warnings[0].find(c.warning), std::string::npos)
        << c.name << ": got \"" << diagnostics.warnings[0] << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureChecks,
    ::testing::Values(
        PictureCase{"missing_file", R"({"kind": "image", "png": "p.png"})", 0, 0, "the picture cannot be read",
                    nullptr},
        PictureCase{"not_png", R"({"kind": "image", "png": "p.png"})", -1, 0, "the picture is not a PNG file",
                    nullptr},
        PictureCase{"cut_png", R"({"kind": "image", "png": "p.png"})", -2, 0, "the picture cannot be decoded",
                    nullptr},
        PictureCase{"hand_too_wide", R"({"kind": "hour", "png": "p.png", "x": 50, "y": 30, "pivotX": 1074,
                    "pivotY": 0.5})", 2148, 1, "the picture is 2148 x 1 pixels; each side must be 1 to 2147", nullptr},
        PictureCase{"image_wider_than_the_clock", R"({"kind": "image", "png": "p.png"})", 2148, 1, nullptr,
                    "does not fit inside the clock and is never drawn"},
        PictureCase{"widest_allowed", R"({"kind": "hour", "png": "p.png", "x": 50, "y": 30, "pivotX": 1073.5,
                    "pivotY": 0.5})", 2147, 1, nullptr, "part of it is cut off at every time of day"},
        PictureCase{"pivot_beyond_reach", R"({"kind": "hour", "png": "p.png", "x": 50, "y": 30,
                    "pivotX": 2100, "pivotY": 1})", 3, 3, "reach beyond the rotated blit's range", nullptr},
        PictureCase{"position_beyond_reach", R"({"kind": "minute", "png": "p.png", "x": -2200, "y": 30,
                    "pivotX": 1, "pivotY": 1})", 3, 3, "reach beyond the rotated blit's range", nullptr},
        PictureCase{"fits_exactly", R"({"kind": "image", "png": "p.png", "x": 90, "y": 50})", 10, 10, nullptr,
                    nullptr},
        PictureCase{"one_pixel_too_far", R"({"kind": "image", "png": "p.png", "x": 91, "y": 50})", 10, 10,
                    nullptr, "does not fit inside the clock and is never drawn"},
        PictureCase{"negative_position", R"({"kind": "image", "png": "p.png", "x": -1, "y": 0})", 10, 10, nullptr,
                    "does not fit inside the clock and is never drawn"},
        PictureCase{"half_pixel_left_is_column_zero", R"({"kind": "image", "png": "p.png", "x": -0.5})", 10, 10,
                    nullptr, nullptr},
        PictureCase{"other_kind", R"({"kind": 7, "png": "p.png"})", 4, 4, nullptr,
                    "kind 7 is stored but never drawn"},
        PictureCase{"pivot_far_outside", R"({"kind": "hour", "png": "p.png", "x": 50, "y": 30, "pivotX": 40,
                    "pivotY": 1})", 4, 4, nullptr, "lies far outside the 4 x 4 picture"}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

// A second hand at index 0 is never drawn, and build says so.
TEST(Manifest, SecondHandAtIndexZeroIsWarnedAbout) {
  TempFolder folder;
  ASSERT_EQ(WritePngFile(folder / "s.png", clvtest::Solid(3, 9, 200, 0, 0, 255)), "");
  Manifest manifest;
  Diagnostics diagnostics;
  ASSERT_TRUE(ParseManifest(R"({"width": 20, "height": 20, "layers": [
      {"kind": "second", "png": "s.png", "x": 10, "y": 10, "pivotX": 1.5, "pivotY": 7.5}]})",
                            folder.path(), &manifest, &diagnostics));
  ClockSpec clock;
  BuildOptions options;
  options.quiet = true;
  EXPECT_TRUE(AssembleClock(manifest, options, &clock, &diagnostics));
  ASSERT_EQ(diagnostics.warnings.size(), 1u);
  EXPECT_NE(diagnostics.warnings[0].find("layer 0 (s.png): a second hand at index 0 is never drawn"),
            std::string::npos);
}

// A picture with nothing visible in it is warned about; so is a clock wider than
// the item window.
TEST(Manifest, InvisibleLayersAndWideClocksAreWarnedAbout) {
  TempFolder folder;
  ASSERT_EQ(WritePngFile(folder / "clear.png", clvtest::Solid(5, 5, 255, 255, 255, 0)), "");
  Manifest manifest;
  Diagnostics diagnostics;
  ASSERT_TRUE(ParseManifest(R"({"width": 241, "height": 20, "layers": [{"kind": "image", "png": "clear.png"}]})",
                            folder.path(), &manifest, &diagnostics));
  ClockSpec clock;
  BuildOptions options;
  options.quiet = true;
  EXPECT_TRUE(AssembleClock(manifest, options, &clock, &diagnostics));
  ASSERT_EQ(diagnostics.warnings.size(), 2u);
  EXPECT_NE(diagnostics.warnings[0].find("241 pixels wide"), std::string::npos);
  EXPECT_NE(diagnostics.warnings[1].find("layer 0 (clear.png): the picture is fully transparent"),
            std::string::npos);
}

}  // namespace
