// The subcommands of clvtool. Each returns the process's exit status.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "clvtool/tool_output.h"

struct BuildCommand {
  std::string manifest;
  std::string output;
  bool bleed = false;
  int scale = 1;
  bool verbose = false;
  bool quiet = false;
};
int RunBuild(const BuildCommand& command);

struct InfoCommand {
  std::string file;
  bool json = false;
};
int RunInfo(const InfoCommand& command);

struct CheckCommand {
  std::string file;
  bool noSeconds = false;
  bool json = false;
};
int RunCheck(const CheckCommand& command);
// What info --json and check --json print, for those who compare the two.
nlohmann::json InfoReportJson(const std::string& file);
nlohmann::json CheckReportJson(const CheckCommand& command);
// Where info's and check's reports of one file disagree, in words; empty when they
// tell of the same load: outcome, stop, refused record, and only that one marked.
std::string ReportsDisagree(const nlohmann::json& info, const nlohmann::json& check);

struct ExtractCommand {
  std::string file;
  std::string outputFolder;
  bool quiet = false;
};
int RunExtract(const ExtractCommand& command);

struct RenderCommand {
  std::string file;
  std::string time = "10:10:30";
  bool noSeconds = false;
  std::string output;
  std::string buffersPrefix;
  int zoom = 1;
  bool pivots = false;
};
int RunRender(const RenderCommand& command);

struct SheetCommand {
  std::string file;
  std::string output;
  std::vector<std::string> times;
  bool noSeconds = false;
  int columns = 3;
  int zoom = 1;
  bool pivots = false;
  bool quiet = false;
};
int RunSheet(const SheetCommand& command);

struct ImportThemeCommand {
  std::string theme;
  int size = 0;
  std::string outputFolder;
  bool quiet = false;
};
int RunImportTheme(const ImportThemeCommand& command);

struct PreviewCommand {
  std::string manifest;
  std::string time;  // empty: the device's own time
  bool frozen = false;
  bool noSeconds = false;
  int zoom = 2;
  int scale = 1;
  std::string wallpaper;
  // For checks of the window itself: close after this many milliseconds (0: stay
  // open), then write what the window shows to a PNG.
  unsigned closeAfterMs = 0;
  std::string capturePath;
};
int RunPreview(const PreviewCommand& command);
