// info and check tell of the same load: for every kept malformed clock file and
// every input of the loader's fuzz corpus, both name the same outcome, the same
// refused record (or none), the same place and reason where the load stopped, and
// info marks exactly the record check names as refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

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

void ExpectAgreement(const fs::path& file) {
  SCOPED_TRACE(file.filename().string());
  const clvtest::ToolResult info = clvtest::RunClvtool({"info", file.string(), "--json"});
  const clvtest::ToolResult check = clvtest::RunClvtool({"check", file.string(), "--json"});
  const nlohmann::json i = nlohmann::json::parse(info.out);
  const nlohmann::json c = nlohmann::json::parse(check.out);
  EXPECT_EQ(info.status, check.status);
  EXPECT_EQ(i["code"], c["code"]);
  EXPECT_EQ(i["colour"], c["colour"]);
  EXPECT_EQ(i["systemError"], c["systemError"]);
  EXPECT_EQ(i["wouldLoad"].get<bool>(), c["ok"].get<bool>());
  EXPECT_EQ(i.value("stopReason", ""), c.value("stopReason", ""));
  EXPECT_EQ(i.value("stopOffset", -1), c.value("stopOffset", -1));
  const int refused = c.value("refusedRecord", -1);
  EXPECT_EQ(i.value("refusedRecord", -1), refused);
  // Exactly the record the loader refused is marked, and no other.
  int marked = -1, markedCount = 0;
  for (const nlohmann::json& layer : i["layers"]) {
    if (layer.contains("record") && layer["record"]["refused"].get<bool>()) {
      marked = layer["index"].get<int>();
      ++markedCount;
    }
  }
  const bool recordRefused = c["detailName"] == "RecordInvalid" && refused >= 0;
  EXPECT_EQ(markedCount, recordRefused ? 1 : 0);
  if (recordRefused) {
    EXPECT_EQ(marked, refused);
    // check names the record, its byte offset and the reason.
    const std::string line = c["stopReason"].get<std::string>();
    EXPECT_EQ(line.rfind("record " + std::to_string(refused) + " at byte ", 0), 0u) << line;
    EXPECT_NE(c["problem"].get<std::string>().find(line.substr(line.find(": ") + 2)), std::string::npos);
  }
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
