// info and check tell of the same load: for every kept malformed clock file and
// every input of the loader's fuzz corpus, both name the same outcome, the same
// refused record (or none), the same place and reason where the load stopped, and
// info marks exactly the record check names as refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "clvtool/commands.h"
#include "clvtool_test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ClockFilesOf(const char* folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(ZENTICK_SOURCE_DIR) / folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Through the programs, as a user runs them; the comparison is the one the fuzz
// target makes in-process.
void ExpectAgreement(const fs::path& file) {
  SCOPED_TRACE(file.filename().string());
  const clvtest::ToolResult info = clvtest::RunClvtool({"info", file.string(), "--json"});
  const clvtest::ToolResult check = clvtest::RunClvtool({"check", file.string(), "--json"});
  EXPECT_EQ(info.status, check.status);
  const nlohmann::json i = nlohmann::json::parse(info.out);
  const nlohmann::json c = nlohmann::json::parse(check.out);
  EXPECT_EQ(ReportsDisagree(i, c), "");
  if (c.value("detailName", "") == "RecordInvalid" && c.value("refusedRecord", -1) >= 0) {
    // The reason in check's line is the problem it explains.
    const std::string line = c["stopReason"].get<std::string>();
    EXPECT_NE(c["problem"].get<std::string>().find(line.substr(line.find(": ") + 2)), std::string::npos) << line;
  }
}

// The comparison itself catches a report that marks another record, or none.
TEST(InfoAndCheck, TheComparisonSeesARecordMarkedWrongly) {
  nlohmann::json check = {{"code", 0xFFFF}, {"detailName", "RecordInvalid"}, {"refusedRecord", 1},
                          {"stopReason", "record 1 at byte 90: its format is 7, not -3"}, {"stopOffset", 90}};
  nlohmann::json info = {{"code", 0xFFFF}, {"refusedRecord", 1}, {"stopReason", check["stopReason"]},
                         {"stopOffset", 90},
                         {"layers", {{{"index", 0}, {"record", {{"refused", false}}}},
                                     {{"index", 1}, {"record", {{"refused", true}}}}}}};
  EXPECT_EQ(ReportsDisagree(info, check), "");
  info["layers"][0]["record"]["refused"] = true;
  EXPECT_NE(ReportsDisagree(info, check), "");
  info["layers"][0]["record"]["refused"] = false;
  info["layers"][1]["record"]["refused"] = false;
  EXPECT_NE(ReportsDisagree(info, check), "");
}

TEST(InfoAndCheck, AgreeOnEveryKeptMalformedFileAndEveryFuzzInput) {
  std::vector<fs::path> files = ClockFilesOf("tests/clockfile/malformed");
  const std::vector<fs::path> corpus = ClockFilesOf("fuzz/corpus");
  ASSERT_GE(files.size(), 10u);
  ASSERT_GE(corpus.size(), 10u);
  files.insert(files.end(), corpus.begin(), corpus.end());
  for (const fs::path& file : files) ExpectAgreement(file);
}

// A file that cannot be read still gets JSON from both: red, with the platform's
// error for why, and the same from each.
TEST(InfoAndCheck, PrintJsonForAFileThatCannotBeRead) {
  clvtest::TempFolder folder;
  fs::create_directory(folder / "a-folder.clv");
  const struct {
    std::string path;
    unsigned systemError;
  } cases[] = {{folder / "none.clv", 2u /* ERROR_FILE_NOT_FOUND */}, {folder / "a-folder.clv", 5u /* ERROR_ACCESS_DENIED */}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    for (const char* command : {"info", "check"}) {
      const clvtest::ToolResult result = clvtest::RunClvtool({command, k.path, "--json"});
      EXPECT_EQ(result.status, 1) << command;
      const nlohmann::json report = nlohmann::json::parse(result.out);
      EXPECT_EQ(report["colour"], "red") << command;
      EXPECT_EQ(report["code"].get<unsigned>(), 0x0000FFu) << command;
      EXPECT_EQ(report["systemError"].get<unsigned>(), k.systemError) << command;
      EXPECT_FALSE(report["systemMessage"].get<std::string>().empty()) << command;
      EXPECT_FALSE(report["readable"].get<bool>()) << command;
    }
  }
}

// check shows the panel text the item composes for the error, banner and all.
TEST(Check, ShowsThePanelTextTheItemPaints) {
  clvtest::TempFolder folder;
  clvtest::WriteBytes(folder / "short.clv", {'V', 'C', 'L', 'K'});
  const clvtest::ToolResult result = clvtest::RunClvtool({"check", folder / "short.clv", "--json"});
  const nlohmann::json report = nlohmann::json::parse(result.out);
  const std::string panel = report["panelText"].get<std::string>();
  EXPECT_EQ(panel.rfind("Velmora_HS_PPC v.1.06b\nerror: ", 0), 0u) << panel;
  char code[32];
  std::snprintf(code, sizeof code, "error: %08X(%d)\n>> \"", report["systemError"].get<unsigned>(),
                report["detail"].get<int>());
  EXPECT_NE(panel.find(code), std::string::npos) << panel;
  EXPECT_EQ(panel.back(), '"');
}

}  // namespace
