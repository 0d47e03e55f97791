// The sample clocks, from our own drawing code through build, check and render, and
// extract then build giving a clock that renders byte for byte the same.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "clockfile/clock_format.h"
#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::RunClvtool;
using clvtest::TempFolder;

const char* const kSamples[] = {"Meridian", "Nocturne", "Atelier"};
// The same clocks drawn again at twice the size for the 480-wide screen.
const char* const kLargeSamples[] = {"Meridian-480", "Nocturne-480", "Atelier-480"};

nlohmann::json Check(const std::string& clock) {
  clvtest::ToolResult result = RunClvtool({"check", clock, "--json"});
  EXPECT_EQ(result.status, 0) << clock << ": " << result.err;
  return nlohmann::json::parse(result.out);
}

class Samples : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    clvtest::ToolResult drawn = clvtest::RunProgram("clvsamples", {folder_->path()});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    std::vector<const char*> all(std::begin(kSamples), std::end(kSamples));
    all.insert(all.end(), std::begin(kLargeSamples), std::end(kLargeSamples));
    for (const char* name : all) {
      clvtest::ToolResult built = RunClvtool({"build", "--quiet", *folder_ / (std::string(name) + "/manifest.json"),
                                              "-o", *folder_ / (std::string(name) + ".clv")});
      ASSERT_EQ(built.status, 0) << name << ": " << built.err;
      // The samples are drawn to build without a single warning.
      EXPECT_EQ(built.err, "") << name;
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Clock(const char* name) { return *folder_ / (std::string(name) + ".clv"); }
  static TempFolder* folder_;
};

TempFolder* Samples::folder_ = nullptr;

// Each sample loads with the item's loader and renders at its size, with something
// opaque to see and, when it has a seconds pass, something in the seconds buffer.
TEST_F(Samples, LoadAndRender) {
  for (const char* name : kSamples) {
    nlohmann::json report = Check(Clock(name));
    ASSERT_TRUE(report["ok"].get<bool>()) << name;
    // Drawn as the item expects: check finds nothing to warn of either.
    EXPECT_TRUE(report["notes"].empty()) << name << ": " << report["notes"].dump();
    TempFolder out;
    clvtest::ToolResult rendered = RunClvtool(
        {"render", Clock(name), "--time", "10:10:30", "-o", out / "c.png", "--buffers", out / "raw"});
    ASSERT_EQ(rendered.status, 0) << name << ": " << rendered.err;
    PngReadResult png = ReadPngFile(out / "c.png", 4000);
    ASSERT_TRUE(png.ok) << name;
    EXPECT_EQ(png.image.width, report["width"].get<int>()) << name;
    EXPECT_EQ(png.image.height, report["height"].get<int>()) << name;
    size_t opaque = 0;
    for (size_t i = 3; i < png.image.rgba.size(); i += 4) opaque += png.image.rgba[i] == 255;
    EXPECT_GT(opaque, png.image.rgba.size() / 4 / 2) << name << ": a dial covers most of the clock";
    std::vector<uint8_t> seconds = clvtest::ReadBytes(out / "raw.seconds.bgra");
    if (report["secondsStart"].get<int>() > 0) {
      ASSERT_FALSE(seconds.empty()) << name;
      bool drawn = false;
      for (size_t i = 3; i < seconds.size() && !drawn; i += 4) drawn = seconds[i] != 0;
      EXPECT_TRUE(drawn) << name << ": the second hand shows in the seconds buffer";
    } else {
      EXPECT_TRUE(seconds.empty()) << name;
    }
  }
}

// Together the samples use every layer kind; one has a cap above its second hand
// (its seconds pass does not start at the last layer), one has no second hand, and
// they come in more than one size, each fitting the Today screen's 240-pixel band.
TEST_F(Samples, CoverWhatAuthorsNeedToSee) {
  std::set<int> kinds;
  std::set<std::pair<int, int>> sizes;
  bool capAboveSecondHand = false, withoutSecondHand = false;
  for (const char* name : kSamples) {
    clvtest::ToolResult info = RunClvtool({"info", Clock(name), "--json"});
    ASSERT_EQ(info.status, 0) << name << ": " << info.err;
    nlohmann::json report = nlohmann::json::parse(info.out);
    bool hasSecond = false;
    for (const nlohmann::json& layer : report["layers"]) {
      kinds.insert(layer["kind"].get<int>());
      hasSecond = hasSecond || layer["kind"].get<int>() == SecondHand;
    }
    const int start = report["secondsStart"].get<int>(), count = report["layerCount"].get<int>();
    if (start > 0 && start < count - 1 && report["layers"][count - 1]["kind"].get<int>() == Image)
      capAboveSecondHand = true;
    if (!hasSecond) withoutSecondHand = true;
    const int width = report["width"].get<int>(), height = report["height"].get<int>();
    sizes.insert({width, height});
    EXPECT_LE(width, 240) << name;
    EXPECT_GE(height, 120) << name;
    EXPECT_LE(height, 180) << name;
  }
  EXPECT_EQ(kinds, (std::set<int>{Image, MinuteHand, HourHand, SecondHand}));
  EXPECT_TRUE(capAboveSecondHand);
  EXPECT_TRUE(withoutSecondHand);
  EXPECT_GE(sizes.size(), 2u);
}

// The build step put the same clocks beside the item in the device's \Windows folder.
TEST_F(Samples, BuildStepInstallsThemInTheDevice) {
  for (const char* name : kSamples) {
    const std::string installed = std::string(ZENTICK_BINARY_DIR) + "/device/Windows/" + name + ".clv";
    ASSERT_TRUE(std::filesystem::exists(installed)) << installed;
    EXPECT_EQ(clvtest::ReadBytes(installed), clvtest::ReadBytes(Clock(name))) << name;
  }
}

void ExpectSameRenders(const std::string& original, const std::string& rebuilt, const std::string& what) {
  for (const char* time : {"10:10:30", "03:47:12", "23:59:59"}) {
    for (bool noSeconds : {false, true}) {
      TempFolder out;
      std::vector<std::string> a = {"render", original, "--time", time, "-o", out / "a.png", "--buffers", out / "a"};
      std::vector<std::string> b = {"render", rebuilt, "--time", time, "-o", out / "b.png", "--buffers", out / "b"};
      if (noSeconds) {
        a.push_back("--no-seconds");
        b.push_back("--no-seconds");
      }
      ASSERT_EQ(RunClvtool(a).status, 0) << what;
      ASSERT_EQ(RunClvtool(b).status, 0) << what;
      EXPECT_EQ(clvtest::ReadBytes(out / "a.png"), clvtest::ReadBytes(out / "b.png")) << what << " at " << time;
      EXPECT_EQ(clvtest::ReadBytes(out / "a.base.bgra"), clvtest::ReadBytes(out / "b.base.bgra")) << what << " at " << time;
      EXPECT_EQ(clvtest::ReadBytes(out / "a.seconds.bgra"), clvtest::ReadBytes(out / "b.seconds.bgra"))
          << what << " at " << time;
    }
  }
}

// extract writes PNGs and a manifest from which build makes a clock that renders
// exactly like the original.
TEST_F(Samples, ExtractThenBuildRendersTheSame) {
  for (const char* name : kSamples) {
    TempFolder out;
    clvtest::ToolResult extracted = RunClvtool({"extract", Clock(name), "-o", out / "layers"});
    ASSERT_EQ(extracted.status, 0) << name << ": " << extracted.err;
    clvtest::ToolResult built = RunClvtool({"build", out / "layers/manifest.json", "-o", out / "again.clv"});
    ASSERT_EQ(built.status, 0) << name << ": " << built.err;
    ExpectSameRenders(Clock(name), out / "again.clv", name);
  }
}

// The same holds for a clock with everything unusual a file can carry: fractional
// positions, a kind the item never draws, flags, pivots on an image layer, partly
// transparent pixels with colour under them; here even the file comes back byte
// for byte.
TEST(Extract, RoundTripKeepsEveryDetail) {
  TempFolder folder;
  RgbaImage dial = clvtest::RowPattern(13, 11);
  dial.At(4, 4)[3] = 0;
  dial.At(5, 4)[3] = 90;
  const RgbaImage hand = clvtest::RowPattern(3, 8);
  const std::vector<uint8_t> original = clvtest::ClockBytes(
      13, 11, {clvtest::LayerOf(Image, dial, 0.75f, 0, 2.5f, -1.25f, 1), clvtest::LayerOf(7, hand, 3, 4, 5, 6),
               clvtest::LayerOf(HourHand, hand, 6.25f, 5.1f, 1.5f, 6.5f),
               clvtest::LayerOf(MinuteHand, hand, 6, 5, -0.3f, 7.0f, 1),
               clvtest::LayerOf(SecondHand, hand, 6.5f, 5.5f, 1.5f, 6.5f)});
  clvtest::WriteBytes(folder / "odd.clv", original);
  ASSERT_EQ(RunClvtool({"extract", folder / "odd.clv", "-o", folder / "layers"}).status, 0);
  clvtest::ToolResult built = RunClvtool({"build", folder / "layers/manifest.json", "-o", folder / "again.clv"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(clvtest::ReadBytes(folder / "again.clv"), original);
  ExpectSameRenders(folder / "odd.clv", folder / "again.clv", "odd clock");
}

// Every sample also comes at twice the size, drawn again rather than enlarged:
// the same layers, each picture twice as wide and tall, every hand's pivot on the
// same point of the larger dial, and no edge softer than at the usual size.
TEST_F(Samples, ComeInBothSizes) {
  for (size_t i = 0; i < std::size(kSamples); ++i) {
    nlohmann::json small = nlohmann::json::parse(RunClvtool({"info", Clock(kSamples[i]), "--json"}).out);
    nlohmann::json large = nlohmann::json::parse(RunClvtool({"info", Clock(kLargeSamples[i]), "--json"}).out);
    const std::string name = kLargeSamples[i];
    EXPECT_EQ(large["width"].get<int>(), 2 * small["width"].get<int>()) << name;
    EXPECT_EQ(large["height"].get<int>(), 2 * small["height"].get<int>()) << name;
    EXPECT_LE(large["width"].get<int>(), 480) << name;
    ASSERT_EQ(large["layers"].size(), small["layers"].size()) << name;
    for (size_t k = 0; k < small["layers"].size(); ++k) {
      const nlohmann::json& a = small["layers"][k];
      const nlohmann::json& b = large["layers"][k];
      EXPECT_EQ(b["kind"], a["kind"]) << name << " layer " << k;
      EXPECT_EQ(b["record"]["width"].get<int>(), 2 * a["record"]["width"].get<int>()) << name << " layer " << k;
      EXPECT_EQ(b["record"]["height"].get<int>(), 2 * a["record"]["height"].get<int>()) << name << " layer " << k;
      // A hand's pivot lands at x + 0.5 on the clock: that point doubles.
      const double shift = a["kind"].get<int>() == Image ? 0.0 : 0.5;
      EXPECT_EQ(b["x"].get<double>() + shift, 2 * (a["x"].get<double>() + shift)) << name << " layer " << k;
      EXPECT_EQ(b["y"].get<double>() + shift, 2 * (a["y"].get<double>() + shift)) << name << " layer " << k;
      EXPECT_EQ(b["pivotX"].get<double>(), 2 * a["pivotX"].get<double>()) << name << " layer " << k;
    }
    // Drawn again, not enlarged: the large clock has edges as crisp as the small
    // one's, that is as many pixels per edge pixel of the small clock, not four.
    TempFolder out;
    ASSERT_EQ(RunClvtool({"render", Clock(kSamples[i]), "-t", "10:10:30", "-o", out / "s.png"}).status, 0);
    ASSERT_EQ(RunClvtool({"render", Clock(kLargeSamples[i]), "-t", "10:10:30", "-o", out / "l.png"}).status, 0);
    auto partlyCovered = [](const RgbaImage& picture) {
      int count = 0;
      for (size_t p = 3; p < picture.rgba.size(); p += 4) count += picture.rgba[p] > 0 && picture.rgba[p] < 255;
      return count;
    };
    const int smallEdge = partlyCovered(ReadPngFile(out / "s.png", 1000).image);
    const int largeEdge = partlyCovered(ReadPngFile(out / "l.png", 1000).image);
    EXPECT_LT(largeEdge, 3 * smallEdge) << name << ": an enlarged picture would have about 4 times the edge pixels";
  }
}

// Atelier's cap sits over the batons' feet in the base pass, so the hands meet
// under it with the second hand hidden too; its grey centre is at the dial's.
TEST_F(Samples, AtelierShowsItsCapWithoutTheSecondHand) {
  for (const char* name : {"Atelier", "Atelier-480"}) {
    TempFolder out;
    ASSERT_EQ(RunClvtool({"render", Clock(name), "-t", "10:10:00", "--no-seconds", "-o", out / "c.png"}).status, 0);
    const RgbaImage picture = ReadPngFile(out / "c.png", 1000).image;
    const uint8_t* centre = picture.At(picture.width / 2, picture.height / 2);
    EXPECT_NEAR(centre[0], 0x8A, 12) << name;
    EXPECT_NEAR(centre[1], 0x85, 12) << name;
  }
}

// Atelier's paper gradient is vertical and spans only two or three levels of the
// 16-bit screen's red. Undithered, every row of it is one level, in bands tens of
// rows tall; dithered, the rows where the gradient passes between two levels mix
// them, so that the eye sees the level between.
TEST_F(Samples, AtelierPaperDoesNotBandOnTheSixteenBitScreen) {
  TempFolder out;
  ASSERT_EQ(RunClvtool({"render", Clock("Atelier"), "-t", "00:00:00", "--no-seconds", "-o", out / "c.png"}).status, 0);
  const RgbaImage picture = ReadPngFile(out / "c.png", 1000).image;
  // Clear paper: right of the hands at 12, left of the 3, inside the ticks.
  int mixedRows = 0, rows = 0;
  for (int y = 22; y < 110; ++y, ++rows) {
    std::set<int> levels;
    for (int x = 150; x < 166; ++x) levels.insert((picture.At(x, y)[0] * 31 + 127) / 255);  // the screen's 5-bit red
    mixedRows += levels.size() > 1;
  }
  EXPECT_GE(mixedRows, rows / 4) << "of " << rows << " rows";
}

// Floats no JSON number carries (NaN with its payload, infinities, -0, magnitudes
// beyond the manifest's numbers) come back bit for bit, on hands and images alike.
TEST(Extract, FloatsThatNoNumberCarriesComeBackBitForBit) {
  auto bits = [](uint32_t value) {
    float out;
    std::memcpy(&out, &value, sizeof out);
    return out;
  };
  const float nan = bits(0x7FC00000), payload = bits(0xFFC12345), signalling = bits(0x7F800001);
  const float infinity = bits(0x7F800000), minusInfinity = bits(0xFF800000), minusZero = bits(0x80000000);
  TempFolder folder;
  const RgbaImage dial = clvtest::RowPattern(13, 11);
  const RgbaImage hand = clvtest::RowPattern(3, 8);
  const std::vector<uint8_t> original = clvtest::ClockBytes(
      // A hand's place and pivot must lie within the rotated blit's reach for the
      // clock to load, so the floats no number carries go on placed images.
      13, 11, {clvtest::LayerOf(Image, dial, minusZero, 3.0e7f, nan, signalling),
               clvtest::LayerOf(Image, hand, payload, minusInfinity, infinity, -1.0e30f),
               clvtest::LayerOf(HourHand, hand, 6.5f, 5.25f, 1.5f, 6.5f)});
  clvtest::WriteBytes(folder / "odd.clv", original);
  clvtest::ToolResult extracted = RunClvtool({"extract", folder / "odd.clv", "-o", folder / "layers"});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  const std::vector<uint8_t> manifest = clvtest::ReadBytes(folder / "layers/manifest.json");
  const std::string text(manifest.begin(), manifest.end());
  EXPECT_EQ(text.find("null"), std::string::npos) << text;
  EXPECT_NE(text.find("\"0xFFC12345\""), std::string::npos) << text;
  clvtest::ToolResult built = RunClvtool({"build", folder / "layers/manifest.json", "-o", folder / "again.clv"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(clvtest::ReadBytes(folder / "again.clv"), original);
}

// Bits are a coordinate only as ten characters "0x" and eight hex digits.
TEST(Extract, ManifestBitsMustBeEightHexDigits) {
  TempFolder folder;
  clvtest::WriteBytes(folder / "dial.png", EncodePng(clvtest::RowPattern(4, 3)));
  for (const char* value : {"\"0x7FC0000\"", "\"0x7FC000000\"", "\"7FC00000ab\"", "\"0x7FC0000G\"", "\"nan\""}) {
    clvtest::WriteText(folder / "manifest.json", std::string(R"({"width": 4, "height": 3, "layers": [)") +
                                                     R"({"kind": "image", "png": "dial.png", "x": )" + value + "}]}");
    clvtest::ToolResult built = RunClvtool({"build", folder / "manifest.json", "-o", folder / "out.clv"});
    EXPECT_EQ(built.status, 1) << value;
    EXPECT_NE(built.err.find("a float's bits as \"0xHHHHHHHH\""), std::string::npos) << value << ": " << built.err;
  }
}

}  // namespace
