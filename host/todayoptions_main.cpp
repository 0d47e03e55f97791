// todayoptions: the settings applet of the emulated device. Shows a Today item's
// options dialog in its own process: live, as a picture, or driven by a script.
#include <CLI/CLI.hpp>
#include <ceemu.h>
#include <ceemu_registry.h>

#include <cstdio>

#include "common/command_line.h"
#include "common/guarded_main.h"
#include "options/options_applet.h"
#include "today/device_setup.h"
#include "today/live_window.h"

namespace {
// Cancel, pressed in the window or asked for by --cancel, has a status of its own so
// that the Today screen can tell it from Done; everything else follows the
// project's convention.
constexpr int kExitCancelled = 10;

int RunTodayOptions(int argc, char** argv) {
  OptionsRequest request;
  std::string deviceRoot;
  std::string screenSize = "240x320";
  bool landscape = false;
  CLI::App app{std::string("The settings applet of the emulated device: shows a Today item's options dialog. "
                           "Actions run in the order given; the dialog's result is printed. ") +
                   kExitStatusHelp +
                   " After Cancel (--cancel or the window's Cancel) the status is 10; a script that ends without "
                   "Done or Cancel (--show or --snapshot alone) stores nothing and succeeds.",
               "todayoptions"};
  app.add_option("--device-root", deviceRoot, "Folder of the emulated device");
  app.add_option("--item", request.itemName, "The Today item whose options to show");
  app.add_option("--screen", screenSize, "Screen size")->check(CLI::IsMember({"240x320", "480x640"}));
  app.add_flag("--landscape", landscape, "Turn the screen to landscape");
  int dpi = 0;
  app.add_option("--dpi", dpi, "The screen's dots per inch (default: 96 for 240x320, 192 for 480x640)")
      ->check(CLI::Range(48, 480));
  app.add_option("--snapshot", request.snapshotPath, "Write the dialog as it opens to a PNG");
  app.add_flag("--show", request.show, "Describe every control after initialisation");
  app.add_flag("--json", request.json, "Print what is shown and done as JSON");
  auto* window = app.add_flag("--window", request.live, "Show the dialog live in a window (after any actions)");
  app.add_option("--scale", request.scale, "With --window: pixels per device pixel")->check(CLI::Range(1, 6));
  std::vector<std::string> picks, clicks, margins;
  auto* pick = app.add_option("--pick", picks, "Choose the clock file NAME in the list")->take_all();
  auto* click = app.add_option("--click", clicks, "Tap left, center, right, margin or seconds")
                    ->check(CLI::IsMember({"left", "center", "right", "margin", "seconds"}))
                    ->take_all();
  auto* margin = app.add_option("--margin", margins, "Type TEXT into the margin field (replacing what it holds)")
                     ->take_all();
  bool pressDone = false, pressCancel = false;
  auto* done = app.add_flag("--done", pressDone, "Press Done (stores the choices)");
  auto* cancel = app.add_flag("--cancel", pressCancel, "Press Cancel (stores nothing)");
  (void)window;
  int status = ParseCommandLine(app, argc, argv, "todayoptions");
  if (status >= 0) return status;

  // The actions in the order the command line gave them.
  size_t nextPick = 0, nextClick = 0, nextMargin = 0;
  for (CLI::Option* option : app.parse_order()) {
    if (option == pick) request.actions.push_back({OptionsAction::Kind::Pick, picks.at(nextPick++)});
    else if (option == click) request.actions.push_back({OptionsAction::Kind::Click, clicks.at(nextClick++)});
    else if (option == margin) request.actions.push_back({OptionsAction::Kind::Margin, margins.at(nextMargin++)});
    else if (option == done) request.actions.push_back({OptionsAction::Kind::Done, ""});
    else if (option == cancel) request.actions.push_back({OptionsAction::Kind::Cancel, ""});
  }
  if (request.live && !DisplayAvailable()) {
    std::fprintf(stderr, "todayoptions: %s; use --snapshot OUT.png for a picture\n", kNoDisplay);
    return kExitBadCommandLine;
  }

  if (!deviceRoot.empty()) CeSetDeviceRoot(deviceRoot.c_str());
  std::string rootProblem = DeviceRootProblem();
  if (!rootProblem.empty()) {
    std::fprintf(stderr, "todayoptions: %s\n", rootProblem.c_str());
    return kExitFailure;
  }
  CeSetProgramPath(u"\\Windows\\todayoptions.exe");
  std::string registryProblem;
  if (!CeRegistryCheck(true, &registryProblem)) {
    std::fprintf(stderr, "todayoptions: %s\n", registryProblem.c_str());
    return kExitFailure;
  }
  bool large = screenSize == "480x640";
  CeSetScreenSize(large ? 480 : 240, large ? 640 : 320);
  CeSetScreenLandscape(landscape);
  CeSetScreenDpi(dpi);

  OptionsOutcome outcome = RunOptionsApplet(request);
  if (!outcome.ok) {
    std::fprintf(stderr, "todayoptions: %s\n", outcome.error.c_str());
    return kExitFailure;
  }
  // The dialog's result is printed already; an item that showed an error (a Done
  // whose choices could not be stored) has failed all the same.
  if (!outcome.itemError.empty()) {
    std::fprintf(stderr, "todayoptions: the item reported an error: %s\n", outcome.itemError.c_str());
    return kExitFailure;
  }
  return outcome.cancelled ? kExitCancelled : kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  return GuardedMain("todayoptions", [&] { return RunTodayOptions(argc, argv); });
}
