// clvtool check: the item's own loader on small broken files; each failure is
// reported with the item's code, its colour, the detail and the problem in words.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "clockfile/clock_format.h"
#include "clvtool_test_support.h"
#include "common/clock_writer.h"

namespace {

using clvtest::RunClvtool;
using clvtest::TempFolder;
using Bytes = std::vector<uint8_t>;

uint32_t U32At(const Bytes& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// A valid two-layer clock: a 4 x 3 dial and a 3 x 5 hour hand.
Bytes TwoLayerClock() {
  return clvtest::ClockBytes(8, 6, {clvtest::LayerOf(Image, clvtest::RowPattern(4, 3), 0, 0),
                                    clvtest::LayerOf(HourHand, clvtest::RowPattern(3, 5), 4, 3, 1.5, 3.5)});
}

constexpr size_t kRecord0 = kClockHeaderSize + 2 * kLayerEntrySize;

size_t Record1(const Bytes& file) { return kRecord0 + kImageHeaderSize + U32At(file, kRecord0 + kImageCompressedSizeOffset); }

Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

struct CheckCase {
  const char* name;
  std::function<Bytes()> file;
  uint32_t code;
  const char* colour;
  int detail;
  const char* detailName;
  const char* problem;  // a part of the problem in words
};

class CheckFailures : public ::testing::TestWithParam<CheckCase> {};

// A file the item cannot load gives exit status 1 and the item's own record of the
// failure, in JSON and in words.
TEST_P(CheckFailures, NameTheProblem) {
  const CheckCase& c = GetParam();
  TempFolder folder;
  clvtest::WriteBytes(folder / "bad.clv", c.file());

  clvtest::ToolResult json = RunClvtool({"check", folder / "bad.clv", "--json"});
  EXPECT_EQ(json.status, 1) << c.name;
  nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_FALSE(report["ok"].get<bool>()) << c.name;
  EXPECT_EQ(report["code"].get<uint32_t>(), c.code) << c.name;
  EXPECT_EQ(report["colour"].get<std::string>(), c.colour) << c.name;
  EXPECT_EQ(report["detail"].get<int>(), c.detail) << c.name;
  EXPECT_EQ(report["detailName"].get<std::string>(), c.detailName) << c.name;
  EXPECT_NE(report["problem"].get<std::string>().find(c.problem), std::string::npos)
      << c.name << ": " << report["problem"];
  EXPECT_FALSE(report["hint"].get<std::string>().empty()) << c.name;
  EXPECT_TRUE(report.contains("systemError") && report.contains("width") && report.contains("height") &&
              report.contains("layerCount") && report.contains("secondsStart"));
  // One line on stderr names the file and the failure.
  EXPECT_EQ(json.err.rfind("clvtool: " + (folder / "bad.clv") + ": does not load: " + c.colour, 0), 0u) << json.err;

  clvtest::ToolResult text = RunClvtool({"check", folder / "bad.clv"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("does not load"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(c.problem), std::string::npos) << c.name << ": " << text.out;
  EXPECT_NE(text.out.find("hint:"), std::string::npos) << text.out;
  if (c.detailName[0] != 0) {
    EXPECT_NE(text.out.find(c.detailName), std::string::npos) << text.out;
  }
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

INSTANTIATE_TEST_SUITE_P(
    Table, CheckFailures,
    ::testing::Values(
        CheckCase{"empty", [] { return Bytes{}; }, 0xFF00FF, "magenta", 0, "", "not a clock file"},
        CheckCase{"three_bytes", [] { return Text("VCL"); }, 0xFF00FF, "magenta", 0, "", "not a clock file"},
        CheckCase{"a_png", [] { return Text("\x89PNG\r\n\x1a\n"); }, 0xFF00FF, "magenta", 0, "", "\"VCLK\""},
        CheckCase{"magic_only", [] { return Text("VCLK"); }, 0x007FFF, "orange", 0, "", "format byte"},
        CheckCase{"wrong_format", [] { Bytes b = TwoLayerClock(); b[4] = 0xFD; return b; }, 0x007FFF, "orange", 0, "",
                  "not 0xFE"},
        CheckCase{"header_missing", [] { return Cut(TwoLayerClock(), 5); }, 0x00FFFF, "yellow", 1, "ShortRead",
                  "ends inside the header or the layer table"},
        CheckCase{"table_short_of_one_entry", [] { return Cut(TwoLayerClock(), kClockHeaderSize + kLayerEntrySize); },
                  0x00FFFF, "yellow", 1, "ShortRead", "(layer 1)"},
        CheckCase{"record_size_missing", [] { return Cut(TwoLayerClock(), kRecord0 + 8); }, 0x00FFFF, "yellow", 2,
                  "RecordSizeUnreadable", "compressedSize field (layer 0)"},
        CheckCase{"record_data_cut", [] { Bytes b = TwoLayerClock(); return Cut(b, Record1(b) + 40); }, 0x00FFFF,
                  "yellow", 3, "RecordTruncated", "more compressed bytes than the file holds (layer 1)"},
        CheckCase{"record_magic_wrong", [] { Bytes b = TwoLayerClock(); b[kRecord0] = 'X'; return b; }, 0x00FFFF,
                  "yellow", 4, "RecordInvalid", "image record is refused (layer 0)"},
        CheckCase{"record_data_damaged",
                  [] {
                    Bytes b = TwoLayerClock();
                    size_t data = Record1(b) + kImageHeaderSize;
                    for (size_t i = data + 2; i < b.size(); ++i) b[i] ^= 0xA5;
                    return b;
                  },
                  0x00FFFF, "yellow", 4, "RecordInvalid", "image record is refused (layer 1)"},
        CheckCase{"too_many_layers",
                  [] {
                    std::vector<ClockLayerSpec> layers(31, clvtest::LayerOf(Image, clvtest::RowPattern(1, 1), 0, 0));
                    return clvtest::ClockBytes(4, 4, layers);
                  },
                  0x00FFFF, "yellow", 4, "RecordInvalid", "announces 31 layers; the item holds at most 30"},
        CheckCase{"zero_width", [] { return clvtest::ClockBytes(0, 4, {}); }, 0x00FF00, "green", 0, "",
                  "layer buffers for a 0 x 4 clock cannot be made"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

struct LoadCase {
  const char* name;
  bool noSeconds;
  int secondsStart;
};

class CheckLoads : public ::testing::TestWithParam<LoadCase> {};

// A clock that loads gives exit status 0 with its size, layer count and seconds
// pass; hiding the second hand leaves no seconds pass.
TEST_P(CheckLoads, ReportTheClock) {
  const LoadCase& c = GetParam();
  TempFolder folder;
  const RgbaImage hand = clvtest::RowPattern(3, 5);
  clvtest::WriteBytes(folder / "ok.clv",
                      clvtest::ClockBytes(9, 7, {clvtest::LayerOf(Image, clvtest::RowPattern(9, 7), 0, 0),
                                                 clvtest::LayerOf(HourHand, hand, 4, 3, 1.5, 3.5),
                                                 clvtest::LayerOf(SecondHand, hand, 4, 3, 1.5, 3.5),
                                                 clvtest::LayerOf(Image, clvtest::RowPattern(1, 1), 4, 3)}));
  std::vector<std::string> arguments = {"check", folder / "ok.clv", "--json"};
  if (c.noSeconds) arguments.push_back("--no-seconds");
  clvtest::ToolResult result = RunClvtool(arguments);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  nlohmann::json report = nlohmann::json::parse(result.out);
  EXPECT_TRUE(report["ok"].get<bool>());
  EXPECT_EQ(report["code"].get<uint32_t>(), 0u);
  EXPECT_EQ(report["width"].get<int>(), 9);
  EXPECT_EQ(report["height"].get<int>(), 7);
  EXPECT_EQ(report["layerCount"].get<int>(), 4);
  EXPECT_EQ(report["secondsStart"].get<int>(), c.secondsStart);

  arguments.erase(arguments.begin() + 2);
  clvtest::ToolResult text = RunClvtool(arguments);
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("loads: 9 x 7 pixels, 4 layers"), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckLoads,
                         ::testing::Values(LoadCase{"second_hand_shown", false, 2},
                                           LoadCase{"second_hand_hidden", true, 0}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// Layers that load but can never show are noted, without failing the check.
TEST(Check, NotesLayersThatAreNeverDrawn) {
  TempFolder folder;
  const RgbaImage pixel = clvtest::RowPattern(2, 2);
  clvtest::WriteBytes(folder / "odd.clv",
                      clvtest::ClockBytes(6, 6, {clvtest::LayerOf(SecondHand, pixel, 3, 3, 1, 1),
                                                 clvtest::LayerOf(Image, pixel, 5, 0),
                                                 clvtest::LayerOf(7, pixel, 0, 0)}));
  clvtest::ToolResult result = RunClvtool({"check", folder / "odd.clv", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  nlohmann::json report = nlohmann::json::parse(result.out);
  std::vector<std::string> notes = report["notes"].get<std::vector<std::string>>();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], "layer 0: a second hand at index 0 is never drawn");
  EXPECT_EQ(notes[1], "layer 1: the image does not fit inside the clock and is never drawn");
  EXPECT_EQ(notes[2], "layer 2: kind 7 is never drawn");
}

}  // namespace
