// todayhost: the Today screen of the emulated device. Loads the Today items from the
// device registry and shows them over the wallpaper, live in a window or as a
// snapshot picture.
#include <CLI/CLI.hpp>
#include <ceemu.h>
#include <ceemu_registry.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <regex>
#include <string>

#include "common/command_line.h"
#include "common/guarded_main.h"
#include "common/input_file.h"
#include "today/device_setup.h"
#include "today/live_window.h"
#include "today/message_pump.h"
#include "today/options_launcher.h"
#include "today/snapshot.h"
#include "today/today_screen.h"

namespace {

struct HostOptions {
  std::string deviceRoot;
  std::string time;
  std::string start;
  std::string screen = "240x320";
  bool landscape = false;
  std::string wallpaper;
  std::string snapshot;
  unsigned after = 0;
  bool window = false;
  bool json = false;
  bool resetDevice = false;
  bool seedDevice = false;
  int scale = 0;  // 0: the largest that fits the display
  unsigned closeAfter = 0;
  std::string windowCapture;
  std::string press;
  int dpi = 0;  // 0: by the screen's size
  std::optional<SYSTEMTIME> fixed, startAt;  // --time and --start, parsed
};

std::optional<SYSTEMTIME> ParseClockTime(const std::string& text) {
  std::smatch match;
  static const std::regex pattern(R"((\d{1,2}):(\d{2}):(\d{2}))");
  if (!std::regex_match(text, match, pattern)) return std::nullopt;
  int hour = std::stoi(match[1]), minute = std::stoi(match[2]), second = std::stoi(match[3]);
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  SYSTEMTIME time;
  GetLocalTime(&time);  // today's date on the host; the time of day as asked
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  time.wMilliseconds = 0;
  return time;
}

void PrintItemsJson(const TodayScreen& screen) {
  nlohmann::json items = nlohmann::json::array();
  for (const HostedItem& item : screen.items()) {
    nlohmann::json entry = {{"name", CeUtf16ToUtf8(item.entry.name)},
                            {"dll", CeUtf16ToUtf8(item.entry.dllPath)},
                            {"cyp", item.listItem.cyp},
                            {"window", item.window != nullptr}};
    if (item.window != nullptr) {
      RECT frame;
      GetWindowRect(item.window, &frame);
      entry["rect"] = {{"left", frame.left}, {"top", frame.top}, {"right", frame.right}, {"bottom", frame.bottom}};
    }
    if (!item.problem.empty()) entry["problem"] = item.problem;
    items.push_back(entry);
  }
  std::cout << nlohmann::json{{"items", items}}.dump(2) << "\n";
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "todayhost: %s\n", message.c_str());
  return kExitFailure;
}

int FailCommandLine(const std::string& message) {
  std::fprintf(stderr, "todayhost: %s (see todayhost --help)\n", message.c_str());
  return kExitBadCommandLine;
}

// Fills options from the command line; -1 to go on, else the exit status.
int ParseHostOptions(int argc, char** argv, HostOptions* options) {
  CLI::App app{std::string("The Today screen of the emulated device: shows the Today items of the device registry "
                           "over the wallpaper, live in a window or as a snapshot. ") +
                   kExitStatusHelp,
               "todayhost"};
  app.add_option("--device-root", options->deviceRoot, "Folder of the emulated device (default: $CE_DEVICE_ROOT, "
                                                        "else the build's device); it must exist unless "
                                                        "--reset-device or --seed-device lays it out");
  auto* timeOption = app.add_option("--time", options->time, "Fixed device time HH:MM:SS");
  app.add_option("--start", options->start, "Device time starts at HH:MM:SS and runs")->excludes(timeOption);
  app.add_option("--screen", options->screen, "Screen size")->check(CLI::IsMember({"240x320", "480x640"}));
  app.add_flag("--landscape", options->landscape, "Turn the screen to landscape");
  app.add_option("--dpi", options->dpi, "The screen's dots per inch (default: 96 for 240x320, 192 for 480x640)")
      ->check(CLI::Range(48, 480));
  app.add_option("--wallpaper", options->wallpaper, "A PNG picture as the wallpaper");
  app.add_option("--snapshot", options->snapshot,
                 "Write what the screen shows, once the items have painted, to a PNG (its path is printed)");
  app.add_option("--after", options->after, "With --snapshot: let this many seconds of device time pass first");
  app.add_flag("--window", options->window, "Show the screen live in a window (keys: R reload, L rotate, "
                                            "O another program, S options, Q quit)");
  app.add_option("--scale", options->scale,
                 "With --window: pixels per device pixel (default: the largest at which the window fits the display)")
      ->check(CLI::Range(1, 6));
  app.add_option("--close-after", options->closeAfter, "With --window: close after this many milliseconds")
      ->group("Checks");
  app.add_option("--window-capture", options->windowCapture,
                 "With --close-after: write what the window showed at the end to a PNG")
      ->group("Checks");
  app.add_option("--press", options->press, "With --window: press these keys as the window opens (e.g. s)")
      ->group("Checks");
  app.add_flag("--json", options->json, "Print each item's name, window rectangle and height");
  app.add_flag("--reset-device", options->resetDevice, "Lay the device out afresh: registry entry, wallpaper, "
                                                        "module and sample clocks");
  app.add_flag("--seed-device", options->seedDevice, "Add what a new device lacks, changing nothing that is set");
  app.footer(InputLimitsHelp({InputKind::PngPicture}));
  int status = ParseCommandLine(app, argc, argv, "todayhost");
  if (status >= 0) return status;

  if (!options->time.empty() && !(options->fixed = ParseClockTime(options->time)))
    return FailCommandLine("--time wants HH:MM:SS, not '" + options->time + "'");
  if (!options->start.empty() && !(options->startAt = ParseClockTime(options->start)))
    return FailCommandLine("--start wants HH:MM:SS, not '" + options->start + "'");
  if (options->after > 0 && options->snapshot.empty()) return FailCommandLine("--after goes with --snapshot");
  return -1;
}

// The device root, laid out when asked, and the screen. -1 to go on, else the exit
// status (also 0 when laying out the device was all that was asked).
int PrepareDevice(const HostOptions& options) {
  if (!options.deviceRoot.empty()) CeSetDeviceRoot(options.deviceRoot.c_str());
  CeSetProgramPath(u"\\Windows\\todayhost.exe");

  if (options.resetDevice || options.seedDevice) {
    DeviceSetupReport report = SetUpDevice(options.resetDevice, CE_BUILD_DEVICE_ROOT);
    if (!report.error.empty()) return Fail(report.error);
    if (options.resetDevice)
      for (const std::string& line : report.written) std::printf("wrote %s\n", line.c_str());
    bool nothingElse = options.snapshot.empty() && !options.window && !options.json;
    if (nothingElse) return kExitSuccess;
  } else {
    // A mistyped root would show an empty Today screen as if all were well.
    std::string problem = DeviceRootProblem();
    if (!problem.empty()) return Fail(problem);
  }

  // A registry that cannot be read is reported, never shown as an empty Today screen.
  std::string registryProblem;
  if (!CeRegistryCheck(true, &registryProblem)) return Fail(registryProblem);

  bool large = options.screen == "480x640";
  CeSetScreenSize(large ? 480 : 240, large ? 640 : 320);
  CeSetScreenLandscape(options.landscape);
  CeSetScreenDpi(options.dpi);
  return -1;
}

// Snapshots run on a manual clock, so that "--after" seconds pass at once and the
// picture is the same every time; live windows follow the asked clock.
void ChooseDeviceClock(const HostOptions& options, bool live) {
  if (!live) {
    SYSTEMTIME begin;
    if (options.fixed) begin = *options.fixed;
    else if (options.startAt) begin = *options.startAt;
    else GetLocalTime(&begin);
    CeClockUseManual(&begin, 0x10000);
  } else if (options.fixed) {
    CeClockUseFixed(&*options.fixed);
  } else if (options.startAt) {
    CeClockUseRunningFrom(&*options.startAt);
  }
}

void ReportItemProblems(const TodayScreen& screen) {
  for (const HostedItem& item : screen.items())
    if (!item.problem.empty())
      std::fprintf(stderr, "todayhost: item %s: %s\n", CeUtf16ToUtf8(item.entry.name).c_str(), item.problem.c_str());
}

// Starts the manual clock's driver when it goes out of scope: the items' tick
// threads sleep on that clock, and closing an item window waits for its thread, so
// the clock must move on whichever way the run ends. Declared after the screen, it
// runs before the screen is taken down; the driver itself outlives the screen.
class DriveClockAtEnd {
 public:
  explicit DriveClockAtEnd(std::optional<ManualClockDriver>* driver) : driver_(driver) {}
  ~DriveClockAtEnd() {
    if (!driver_->has_value()) driver_->emplace();
  }
  DriveClockAtEnd(const DriveClockAtEnd&) = delete;
  DriveClockAtEnd& operator=(const DriveClockAtEnd&) = delete;

 private:
  std::optional<ManualClockDriver>* driver_;
};

// The screen on the manual clock: --after seconds pass, then the picture and the
// item list are written.
int RunSnapshot(const HostOptions& options) {
  std::optional<ManualClockDriver> clockDriver;
  TodayScreen screen;
  DriveClockAtEnd driveAtEnd(&clockDriver);
  std::string error;
  if (!screen.Create(options.wallpaper, &error)) return Fail(error);
  screen.LoadItems();
  PumpUntilIdle();
  ReportItemProblems(screen);

  unsigned tickThreads = 0;
  for (const HostedItem& item : screen.items())
    if (item.window != nullptr) ++tickThreads;
  AdvanceDeviceSeconds(options.after, tickThreads);
  PumpUntilIdle();
  if (!options.snapshot.empty()) {
    std::string problem = WriteScreenSnapshot(options.snapshot);
    if (!problem.empty()) return Fail(problem);
    if (!options.json) std::printf("%s\n", options.snapshot.c_str());
  }
  if (options.json) PrintItemsJson(screen);
  return kExitSuccess;
}

// The screen in a window until Q: the keys and taps of the window act on the screen,
// and an item's options open in the settings applet, which ends with the host.
int RunLive(const HostOptions& options) {
  TodayScreen screen;
  std::string error;
  if (!screen.Create(options.wallpaper, &error)) return Fail(error);
  screen.LoadItems();
  PumpUntilIdle();
  ReportItemProblems(screen);
  if (options.json) PrintItemsJson(screen);

  OtherProgram other;
  LiveWindowKeys keys;
  keys.reload = [&] { screen.ReinitializeAll(); };
  keys.rotate = [&] {
    CeSetScreenLandscape(!CeScreenIsLandscape());
    screen.ScreenChanged();
    if (other.inFront()) other.BringToFront();
  };
  keys.otherProgram = [&] {
    if (other.inFront()) other.SendBack(screen.window());
    else other.BringToFront();
  };
  // When the applet closes with Done the item is initialised again, so that the new
  // choices show at once.
  OptionsLauncher launcher;
  int optionsItem = -1;
  auto openOptions = [&](int index) {
    if (index < 0 || launcher.running()) return;
    const HostedItem& item = screen.items()[static_cast<size_t>(index)];
    if (!item.entry.hasOptions) return;
    std::string problem;
    if (launcher.Start(CeUtf16ToUtf8(item.entry.name), &problem)) optionsItem = index;
    else std::fprintf(stderr, "todayhost: %s\n", problem.c_str());
  };
  keys.options = [&] {
    for (size_t i = 0; i < screen.items().size(); ++i)
      if (screen.items()[i].entry.hasOptions) return openOptions(static_cast<int>(i));
  };
  keys.tap = [&](int x, int y) {
    if (!other.inFront()) openOptions(screen.ItemAt(x, y));
  };
  keys.everyFrame = [&] {
    if (!launcher.running()) return;
    OptionsLauncher::Ended ended = launcher.Poll();
    if (ended == OptionsLauncher::Ended::Done) screen.ReinitializeItem(static_cast<size_t>(optionsItem));
    if (ended == OptionsLauncher::Ended::Failed)
      std::fprintf(stderr, "todayhost: the options of %s failed\n",
                   CeUtf16ToUtf8(screen.items()[static_cast<size_t>(optionsItem)].entry.name).c_str());
  };
  LiveWindowOptions window;
  window.scale = options.scale;
  window.closeAfterMs = options.closeAfter;
  window.capturePath = options.windowCapture;
  window.pressAtStart = options.press;
  std::string problem = RunLiveWindow(window, keys);
  launcher.Stop();
  if (!problem.empty()) return Fail(problem);
  return kExitSuccess;
}

int RunTodayHost(int argc, char** argv) {
  HostOptions options;
  int status = ParseHostOptions(argc, argv, &options);
  if (status >= 0) return status;
  status = PrepareDevice(options);
  if (status >= 0) return status;

  bool snapshot = !options.snapshot.empty();
  bool live = options.window || (!snapshot && !options.json && DisplayAvailable());
  if (live && !DisplayAvailable()) {
    std::fprintf(stderr, "todayhost: no display to open a window on; use --snapshot OUT.png for a picture of the "
                         "screen\n");
    return kExitBadCommandLine;
  }
  if (!live && !snapshot && !options.json) {
    std::fprintf(stderr,
                 "todayhost: no display here. For a picture of the screen run\n"
                 "  todayhost --snapshot today.png\n"
                 "or run under a virtual display: xvfb-run todayhost --window\n");
    return kExitBadCommandLine;
  }
  ChooseDeviceClock(options, live);
  return live ? RunLive(options) : RunSnapshot(options);
}

}  // namespace

int main(int argc, char** argv) {
  return GuardedMain("todayhost", [&] { return RunTodayHost(argc, argv); });
}
