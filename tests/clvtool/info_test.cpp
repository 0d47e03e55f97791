// clvtool info reads a clock file's bytes itself and says how far it can read it,
// where it stops and why.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "clockfile/clock_format.h"
#include "clvtool_test_support.h"

namespace {

using clvtest::RunClvtool;
using clvtest::TempFolder;
using Bytes = std::vector<uint8_t>;

Bytes TwoLayerClock() {
  return clvtest::ClockBytes(8, 6, {clvtest::LayerOf(Image, clvtest::RowPattern(4, 3), 0, 0, 0, 0, 1),
                                    clvtest::LayerOf(MinuteHand, clvtest::RowPattern(3, 5), 4, 3, 1.5, 3.5)});
}

constexpr size_t kRecord0 = kClockHeaderSize + 2 * kLayerEntrySize;

size_t Record1(const Bytes& file) {
  size_t at = kRecord0 + kImageCompressedSizeOffset;
  uint32_t packed = file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
  return kRecord0 + kImageHeaderSize + packed;
}

struct CutCase {
  const char* name;
  std::function<size_t(const Bytes&)> size;  // where the file is cut
  const char* reason;                        // a part of the stop reason
  const char* failure;                       // the ReadFailure the item would raise, or ""
  size_t entries;                            // table entries read before the stop
};

class TruncatedFiles : public ::testing::TestWithParam<CutCase> {};

// A cut file is read up to the cut; info says at which byte and why it stopped,
// and which failure the item's loader raises there, and exits with status 1.
TEST_P(TruncatedFiles, SayWhereAndWhyReadingStops) {
  const CutCase& c = GetParam();
  TempFolder folder;
  Bytes file = TwoLayerClock();
  file.resize(c.size(file));
  clvtest::WriteBytes(folder / "cut.clv", file);

  clvtest::ToolResult result = RunClvtool({"info", folder / "cut.clv", "--json"});
  EXPECT_EQ(result.status, 1) << c.name;
  nlohmann::json report = nlohmann::json::parse(result.out);
  EXPECT_TRUE(report["stopped"].get<bool>()) << c.name;
  EXPECT_NE(report["stopReason"].get<std::string>().find(c.reason), std::string::npos)
      << c.name << ": " << report["stopReason"];
  EXPECT_EQ(report["readFailureName"].get<std::string>(), c.failure) << c.name;
  EXPECT_EQ(report["layers"].size(), c.entries) << c.name;
  EXPECT_FALSE(report["wouldLoad"].get<bool>());
  EXPECT_EQ(report["fileSize"].get<size_t>(), file.size());
  EXPECT_EQ(result.err.rfind("clvtool: " + (folder / "cut.clv") + ": stops at byte ", 0), 0u) << result.err;

  clvtest::ToolResult text = RunClvtool({"info", folder / "cut.clv"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("stopped     "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(std::string(c.reason)), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TruncatedFiles,
    ::testing::Values(
        CutCase{"inside_magic", [](const Bytes&) { return size_t{3}; }, "shorter than the 4-byte magic", "", 0},
        CutCase{"before_format", [](const Bytes&) { return size_t{4}; }, "format byte", "", 0},
        CutCase{"inside_header", [](const Bytes&) { return size_t{7}; }, "ends inside the header", "ShortRead", 0},
        CutCase{"inside_table", [](const Bytes&) { return kClockHeaderSize + 20; }, "ends inside entry 1 of 2",
                "ShortRead", 1},
        CutCase{"before_record_size", [](const Bytes&) { return kRecord0 + 14; },
                "record 0 at byte 46: the file ends before its compressedSize field", "RecordSizeUnreadable", 2},
        CutCase{"inside_record_header", [](const Bytes& f) { return Record1(f) + 20; }, "20 left: the file is cut short", "RecordTruncated", 2},
        CutCase{"inside_record_data", [](const Bytes& f) { return f.size() - 1; }, "record 1 at byte", "RecordTruncated", 2}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return info.param.name; });

// A whole file is read to its end: header, every layer with its record, and the
// bytes after the last record, which the item ignores.
TEST(Info, ReadsAWholeFile) {
  TempFolder folder;
  Bytes file = TwoLayerClock();
  file.insert(file.end(), {1, 2, 3, 4, 5});
  clvtest::WriteBytes(folder / "ok.clv", file);
  clvtest::ToolResult result = RunClvtool({"info", folder / "ok.clv", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  nlohmann::json report = nlohmann::json::parse(result.out);
  EXPECT_TRUE(report["wouldLoad"].get<bool>());
  EXPECT_FALSE(report["stopped"].get<bool>());
  EXPECT_EQ(report["trailingBytes"].get<int>(), 5);
  EXPECT_EQ(report["width"].get<int>(), 8);
  EXPECT_EQ(report["height"].get<int>(), 6);
  ASSERT_EQ(report["layers"].size(), 2u);
  const nlohmann::json& hand = report["layers"][1];
  EXPECT_EQ(hand["kindName"].get<std::string>(), "minute");
  EXPECT_EQ(hand["x"].get<float>(), 4.0f);
  EXPECT_EQ(hand["pivotY"].get<float>(), 3.5f);
  EXPECT_EQ(hand["record"]["width"].get<int>(), 3);
  EXPECT_EQ(hand["record"]["height"].get<int>(), 5);
  EXPECT_EQ(hand["record"]["uncompressedSize"].get<int>(), 60);
  EXPECT_EQ(hand["record"]["offset"].get<size_t>(), Record1(file));
  EXPECT_EQ(hand["record"]["data"].get<std::string>(), "ok");
  EXPECT_EQ(report["layers"][0]["record"]["flags"].get<int>(), 1);

  clvtest::ToolResult text = RunClvtool({"info", folder / "ok.clv"});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("size        8 x 6"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("5 bytes after the last record"), std::string::npos) << text.out;
}

struct RecordFaultCase {
  const char* name;
  std::function<void(Bytes*)> damage;
  const char* note;  // a part of the note on record 1
};

class RecordFaults : public ::testing::TestWithParam<RecordFaultCase> {};

// Records the item refuses are named with the reason, and reading goes on to the
// records after them.
TEST_P(RecordFaults, AreNamedWithTheirReason) {
  const RecordFaultCase& c = GetParam();
  TempFolder folder;
  Bytes file = TwoLayerClock();
  c.damage(&file);
  clvtest::WriteBytes(folder / "bad.clv", file);
  clvtest::ToolResult result = RunClvtool({"info", folder / "bad.clv", "--json"});
  EXPECT_EQ(result.status, 1) << c.name;
  nlohmann::json report = nlohmann::json::parse(result.out);
  EXPECT_FALSE(report["stopped"].get<bool>());
  EXPECT_EQ(report["readFailureName"].get<std::string>(), "RecordInvalid") << c.name;
  EXPECT_EQ(report["readFailureLayer"].get<int>(), 1) << c.name;
  std::string refusals = report["layers"][1]["record"]["refusals"].dump();
  EXPECT_NE(refusals.find(c.note), std::string::npos) << c.name << ": " << refusals;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordFaults,
    ::testing::Values(RecordFaultCase{"magic", [](Bytes* f) { (*f)[Record1(*f) + 1] = 'X'; }, "not \\\"CETF\\\""},
                      RecordFaultCase{"format", [](Bytes* f) { (*f)[Record1(*f) + 4] = 0xFE; }, "format is -2"},
                      RecordFaultCase{"stream_longer_than_stated",
                                      [](Bytes* f) { (*f)[Record1(*f) + 8] = 59; }, "holds more than the stated 59"},
                      RecordFaultCase{"stream_damaged", [](Bytes* f) { (*f)[f->size() - 2] ^= 0xFF; }, "damaged"}),
    [](const ::testing::TestParamInfo<RecordFaultCase>& info) { return info.param.name; });

}  // namespace
