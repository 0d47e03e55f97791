// clvtool: make, inspect, check, unpack and preview clock files.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "clvtool/commands.h"
#include "common/command_line.h"

int main(int argc, char** argv) {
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
  buildApp->add_flag("-v,--verbose", build.verbose, "Say what was written");
  buildApp->add_flag("-q,--quiet", build.quiet, "No progress display");

  InfoCommand info;
  CLI::App* infoApp = app.add_subcommand("info", "Show a clock file's header and layers, read from its bytes");
  infoApp->add_option("file", info.file, "The clock file")->required();
  infoApp->add_flag("--json", info.json, "Write the result as JSON");

  CheckCommand check;
  CLI::App* checkApp = app.add_subcommand("check", "Load a clock file with the item's loader and report the outcome");
  checkApp->add_option("file", check.file, "The clock file")->required();
  checkApp->add_flag("--no-seconds", check.noSeconds, "Load as with the second hand hidden");
  checkApp->add_flag("--json", check.json, "Write the result as JSON");

  ExtractCommand extract;
  CLI::App* extractApp = app.add_subcommand("extract", "Write a clock's layers as PNGs with a manifest for build");
  extractApp->add_option("file", extract.file, "The clock file")->required();
  extractApp->add_option("-o,--output", extract.outputFolder, "The folder to write into (made if missing)")->required();
  extractApp->add_flag("-q,--quiet", extract.quiet, "No progress display");

  RenderCommand render;
  CLI::App* renderApp = app.add_subcommand("render", "Draw the clock as the item shows it at a time of day");
  renderApp->add_option("file", render.file, "The clock file")->required();
  renderApp->add_option("-t,--time", render.time, "The device time, HH:MM:SS")->capture_default_str();
  renderApp->add_flag("--no-seconds", render.noSeconds, "Draw with the second hand hidden");
  renderApp->add_option("-o,--output", render.output, "The PNG to write")->required();
  renderApp->add_option("--buffers", render.buffersPrefix,
                        "Also write the raw layer buffers to PREFIX.base.bgra and PREFIX.seconds.bgra");
  renderApp->add_option("--zoom", render.zoom, "Enlarge the PNG N times, each pixel a square, to look at details")
      ->capture_default_str();

  SheetCommand sheet;
  CLI::App* sheetApp = app.add_subcommand("sheet", "Draw the clock at several times on one labelled picture");
  sheetApp->add_option("file", sheet.file, "The clock file")->required();
  sheetApp->add_option("-o,--output", sheet.output, "The PNG to write")->required();
  sheetApp->add_option("--times", sheet.times, "The times to show, HH:MM:SS (default: nine times)")->delimiter(',');
  sheetApp->add_option("--columns", sheet.columns, "Pictures per row")->capture_default_str();
  sheetApp->add_option("--zoom", sheet.zoom, "Enlarge the sheet N times, each pixel a square")->capture_default_str();
  sheetApp->add_flag("--no-seconds", sheet.noSeconds, "Draw with the second hand hidden");
  sheetApp->add_flag("-q,--quiet", sheet.quiet, "No progress display");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-') {
      std::fprintf(stderr, "clvtool: \"%s\" is not a command; the commands are build, info, check, extract, "
                   "render and sheet (see clvtool --help)\n", argv[1]);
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
  return kExitUsage;
}
