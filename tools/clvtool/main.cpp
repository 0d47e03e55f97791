// clvtool: make, inspect, check, unpack and preview clock files.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "clvtool/commands.h"
#include "common/command_line.h"
#include "common/guarded_main.h"
#include "common/input_file.h"

namespace {
int RunClvtool(int argc, char** argv) {
  CLI::App app{std::string("clvtool: make, inspect, check, unpack and preview clock files for the Today clock item. ") +
               kExitStatusHelp};
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Help for every subcommand");

  BuildCommand build;
  CLI::App* buildApp = app.add_subcommand("build", "Make a clock file from a JSON manifest and PNG layers");
  buildApp->add_option("manifest", build.manifest, "The manifest (JSON)")->required();
  buildApp->add_option("-o,--output", build.output, "The clock file to write (.clv)")->required();
  buildApp->add_flag("--bleed", build.bleed,
                     "Give the transparent pixels of hand layers the colour of the nearest visible ones, so that "
                     "turned hands keep clean edges");
  buildApp->add_option("--scale", build.scale,
                       "Build the clock N times as large (2: for the 480-wide screen): sizes, places and pivots "
                       "times N, SVG layers drawn at the larger size")
      ->capture_default_str();
  buildApp->add_flag("-v,--verbose", build.verbose, "Say what was written");
  buildApp->add_flag("-q,--quiet", build.quiet, "No progress display");
  buildApp->footer(InputLimitsHelp({InputKind::Manifest, InputKind::PngPicture, InputKind::SvgPicture}));

  InfoCommand info;
  CLI::App* infoApp = app.add_subcommand("info", "Show a clock file's header and layers, read from its bytes");
  infoApp->add_option("file", info.file, "The clock file")->required();
  infoApp->footer(InputLimitsHelp({InputKind::ClockFile}));
  infoApp->add_flag("--json", info.json, "Write the result as JSON");

  CheckCommand check;
  CLI::App* checkApp = app.add_subcommand("check", "Load a clock file with the item's loader and report the outcome");
  checkApp->add_option("file", check.file, "The clock file")->required();
  checkApp->footer(InputLimitsHelp({InputKind::ClockFile}));
  checkApp->add_flag("--no-seconds", check.noSeconds, "Load as with the second hand hidden");
  checkApp->add_flag("--json", check.json, "Write the result as JSON");

  ExtractCommand extract;
  CLI::App* extractApp = app.add_subcommand("extract", "Write a clock's layers as PNGs with a manifest for build");
  extractApp->add_option("file", extract.file, "The clock file")->required();
  extractApp->footer(InputLimitsHelp({InputKind::ClockFile}));
  extractApp->add_option("-o,--output", extract.outputFolder, "The folder to write into (made if missing)")->required();
  extractApp->add_flag("-q,--quiet", extract.quiet, "No progress display");

  RenderCommand render;
  CLI::App* renderApp = app.add_subcommand("render", "Draw the clock as the item shows it at a time of day");
  renderApp->add_option("file", render.file, "The clock file")->required();
  renderApp->footer(InputLimitsHelp({InputKind::ClockFile}));
  renderApp->add_option("-t,--time", render.time, "The device time, HH:MM:SS")->capture_default_str();
  renderApp->add_flag("--no-seconds", render.noSeconds, "Draw with the second hand hidden");
  renderApp->add_option("-o,--output", render.output, "The PNG to write")->required();
  renderApp->add_option("--buffers", render.buffersPrefix,
                        "Also write the raw layer buffers to PREFIX.base.bgra and PREFIX.seconds.bgra");
  renderApp->add_option("--zoom", render.zoom, "Enlarge the PNG N times, each pixel a square, to look at details")
      ->capture_default_str();
  renderApp->add_flag("--pivots", render.pivots,
                      "Mark each hand's pivot (magenta cross) and the clock's centre (cyan ring)");

  SheetCommand sheet;
  CLI::App* sheetApp = app.add_subcommand("sheet", "Draw the clock at several times on one labelled picture");
  sheetApp->add_option("file", sheet.file, "The clock file")->required();
  sheetApp->footer(InputLimitsHelp({InputKind::ClockFile}));
  sheetApp->add_option("-o,--output", sheet.output, "The PNG to write")->required();
  sheetApp->add_option("--times", sheet.times, "The times to show, HH:MM:SS (default: nine times)")->delimiter(',');
  sheetApp->add_option("--columns", sheet.columns, "Pictures per row")->capture_default_str();
  sheetApp->add_option("--zoom", sheet.zoom, "Enlarge the sheet N times, each pixel a square")->capture_default_str();
  sheetApp->add_flag("--no-seconds", sheet.noSeconds, "Draw with the second hand hidden");
  sheetApp->add_flag("--pivots", sheet.pivots,
                     "Mark each hand's pivot (magenta cross) and the clock's centre (cyan ring)");
  sheetApp->add_flag("-q,--quiet", sheet.quiet, "No progress display");

  ImportThemeCommand importTheme;
  CLI::App* importApp = app.add_subcommand(
      "import-svg-theme", "Write PNG layers and a manifest from an analog-clock SVG theme (elements ClockFace, "
                          "HourHand, MinuteHand, SecondHand, their ...Shadow, HandCenterScrew, Glass)");
  importApp->add_option("theme", importTheme.theme, "The theme (SVG)")->required();
  importApp->add_option("--size", importTheme.size, "The clock's width in pixels; the dial fills it")->required();
  importApp->add_option("-o,--output", importTheme.outputFolder, "The folder to write into (made if missing)")
      ->required();
  importApp->add_flag("-q,--quiet", importTheme.quiet, "No progress display or summary");

  PreviewCommand preview;
  CLI::App* previewApp = app.add_subcommand(
      "preview", "Show the clock a manifest builds in a live window, rebuilt whenever a file of it changes. Keys: "
                 "Space freezes the time, H / Shift+H and M / Shift+M step hours and minutes, S hides the second "
                 "hand, + and - zoom, W shows it over the wallpaper, R rebuilds, Q or Escape closes");
  previewApp->add_option("manifest", preview.manifest, "The manifest (JSON)")->required();
  previewApp->add_option("-t,--time", preview.time, "Start at this time, HH:MM:SS (default: the device's time)");
  previewApp->add_flag("--frozen", preview.frozen, "Start with the time frozen");
  previewApp->add_flag("--no-seconds", preview.noSeconds, "Start with the second hand hidden");
  previewApp->add_option("--zoom", preview.zoom, "Each clock pixel this many window pixels")->capture_default_str();
  previewApp->add_option("--scale", preview.scale, "Build the clock this many times as large, as build --scale")
      ->capture_default_str();
  previewApp->add_option("--wallpaper", preview.wallpaper, "The Today wallpaper to show behind the clock with W (PNG; default: the device's "
                         "\\Windows\\wallpaper.png under CE_DEVICE_ROOT, else plain blue)");
  previewApp->add_option("--close-after", preview.closeAfterMs, "Close after this many milliseconds");
  previewApp->add_option("--capture", preview.capturePath, "When closing, write what the window shows to this PNG");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-') {
      std::fprintf(stderr, "clvtool: \"%s\" is not a command; the commands are build, info, check, extract, "
                   "render, sheet, import-svg-theme and preview (see clvtool --help)\n", argv[1]);
      return kExitUsage;
    }
    std::string where = "clvtool";
    for (const CLI::App* sub : app.get_subcommands()) where += " " + sub->get_name();
    std::fprintf(stderr, "%s: %s (see %s --help)\n", where.c_str(), e.what(), where.c_str());
    return kExitUsage;
  }

  if (buildApp->parsed()) return RunBuild(build);
  if (infoApp->parsed()) return RunInfo(info);
  if (checkApp->parsed()) return RunCheck(check);
  if (extractApp->parsed()) return RunExtract(extract);
  if (renderApp->parsed()) return RunRender(render);
  if (sheetApp->parsed()) return RunSheet(sheet);
  if (importApp->parsed()) return RunImportTheme(importTheme);
  if (previewApp->parsed()) return RunPreview(preview);
  return kExitUsage;
}
}  // namespace

int main(int argc, char** argv) {
  return GuardedMain("clvtool", [&] { return RunClvtool(argc, argv); });
}
