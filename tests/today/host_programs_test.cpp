// todayhost and todayoptions as their users run them: the programs built in the
// build's bin folder, on a device root of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/png_io.h"
#include "support/registry_bytes.h"
#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int status;
  std::string output;
};

// The command inside single quotes for sh -c.
std::string Quoted(const std::string& command) {
  std::string quoted;
  for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted;
}

// Every command is bounded: one that hangs ends with status 124 (timeout's). The
// output is stdout and stderr, or stderr alone.
CommandRun Shell(const std::string& command, bool errorsOnly = false) {
  CommandRun run{-1, ""};
  std::string bounded = "timeout -k 5 120 sh -c '" + Quoted(command) + "'";
  FILE* pipe = popen((bounded + (errorsOnly ? " 2>&1 >/dev/null" : " 2>&1")).c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t read;
  while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, read);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class HostProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zentick-programs-" + std::to_string(getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    CommandRun seeded = Shell(Program("todayhost") + " --device-root " + root_.string() + " --reset-device");
    ASSERT_EQ(seeded.status, 0) << seeded.output;
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string Program(const std::string& name) { return std::string(ZENTICK_BIN_DIR) + "/" + name; }
  std::string Host(const std::string& arguments) {
    return Program("todayhost") + " --device-root " + root_.string() + " " + arguments;
  }
  std::string Options(const std::string& arguments) {
    return Program("todayoptions") + " --device-root " + root_.string() + " " + arguments;
  }
  RgbaImage Picture(const fs::path& path) {
    PngReadResult read = ReadPngFile(path.string(), 4096);
    EXPECT_TRUE(read.ok) << path << ": " << read.error;
    return read.image;
  }

  fs::path root_;
};

// Columns of a screen row whose colour differs between two pictures.
std::pair<int, int> DifferingColumns(const RgbaImage& a, const RgbaImage& b, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < a.width; ++x) {
    if (std::memcmp(a.At(x, y), b.At(x, y), 3) != 0) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

TEST_F(HostProgramsTest, OptionsChosenByScriptShowOnTheNextSnapshot) {
  CommandRun chosen = Shell(Options("--pick Nocturne --click right --click margin --margin 12 --done"));
  ASSERT_EQ(chosen.status, 0) << chosen.output;
  EXPECT_NE(chosen.output.find("dialog result: 1 (Done)"), std::string::npos) << chosen.output;

  fs::path withClock = root_ / "with.png", without = root_ / "without.png";
  ASSERT_EQ(Shell(Host("--time 10:10:30 --snapshot " + withClock.string())).status, 0);
  // The same screen without the item, to find where the clock lies.
  CommandRun disabled = Shell(Program("cereg") + " --device-root " + root_.string() +
                       " set 'HKLM\\" + Ascii(kSettingsKeyPath) + "' Enabled REG_DWORD 0");
  ASSERT_EQ(disabled.status, 0) << disabled.output;
  ASSERT_EQ(Shell(Host("--time 10:10:30 --snapshot " + without.string())).status, 0);

  RgbaImage a = Picture(withClock), b = Picture(without);
  // Nocturne is 139 wide; right-aligned with a gap of 12 in a 240-wide band it spans
  // 89 ... 227, widest at its middle row (24 + 69).
  EXPECT_EQ(DifferingColumns(a, b, 24 + 69), std::make_pair(89, 227));
}

TEST_F(HostProgramsTest, AScriptActionOnADisabledControlStoresNothing) {
  CommandRun failed = Shell(Options("--pick Nocturne --margin 7 --done"));  // centred: the margin field is disabled
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.output.find("--margin 7: control 1015 is disabled"), std::string::npos) << failed.output;
  CommandRun query = Shell(Program("cereg") + " --device-root " + root_.string() +
                    " query 'HKLM\\" + Ascii(kSettingsKeyPath) + "' " + Ascii(kClockFileNameValue));
  EXPECT_NE(query.output.find("Meridian"), std::string::npos) << query.output;
}

TEST_F(HostProgramsTest, TheLiveWindowShowsWhatTheSnapshotShows) {
  ASSERT_EQ(Shell("command -v xvfb-run").status, 0) << "xvfb-run is needed for the live window (package xvfb)";
  fs::path live = root_ / "live.png", snapshot = root_ / "snapshot.png";
  // The window's desktop libraries (X11, D-Bus through SDL) keep memory to the end;
  // under AddressSanitizer those leaks are not the program's to report.
  CommandRun window = Shell("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a " + Host("--time 10:09:36 --window --close-after 1500 --window-capture " +
                                          live.string()));
  ASSERT_EQ(window.status, 0) << window.output;
  ASSERT_EQ(Shell(Host("--time 10:09:36 --snapshot " + snapshot.string())).status, 0);
  RgbaImage a = Picture(live), b = Picture(snapshot);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // The window shows the 5-6-5 screen through SDL, whose widening to 8 bits may round
  // differently from ours by a step of the narrow channel.
  int worst = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
  EXPECT_LE(worst, 8);
}

TEST_F(HostProgramsTest, WithoutADisplayTheHostSaysHowToGetAPicture) {
  CommandRun run = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + Host(""));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("--snapshot"), std::string::npos) << run.output;
}

// Each failure ends the program with one line that names the program, the path and
// the cause, and the status of a failed work (1) or of a bad command line (2).
TEST_F(HostProgramsTest, EachFailureEndsWithItsMessageAndStatus) {
  fs::path folder = root_ / "a folder";
  fs::create_directories(folder);
  fs::path missingRoot = root_ / "no-device";
  std::string clock = (root_ / "Windows" / "Meridian.clv").string();
  struct Case {
    std::string command;
    int status;
    std::string message;
  } cases[] = {
      {Host("--snapshot /no/such/folder/x.png"), 1,
       "todayhost: /no/such/folder/x.png: cannot be written: No such file or directory"},
      {Host("--snapshot '" + folder.string() + "'"), 1,
       "todayhost: " + folder.string() + ": cannot be written: is a folder, not a file"},
      {Host("--json --snapshot /no/such/folder/x.png"), 1, "todayhost: /no/such/folder/x.png: cannot be written"},
      {Host("--after 3 --snapshot /no/such/folder/x.png"), 1, "todayhost: /no/such/folder/x.png: cannot be written"},
      {Program("todayhost") + " --device-root " + missingRoot.string() + " --snapshot " + (root_ / "x.png").string(),
       1, "todayhost: the device root " + missingRoot.string() + " does not exist"},
      {Host("--wallpaper /no/such/wallpaper.png --snapshot " + (root_ / "x.png").string()), 1,
       "todayhost: /no/such/wallpaper.png: cannot be read: "},
      {Host("--wallpaper '" + folder.string() + "' --snapshot " + (root_ / "x.png").string()), 1,
       "todayhost: " + folder.string() + ": cannot be read: is a folder, not a file"},
      {Options("--snapshot /no/such/folder/x.png"), 1,
       "todayoptions: /no/such/folder/x.png: cannot be written: No such file or directory"},
      {Program("todayoptions") + " --device-root " + missingRoot.string() + " --show", 1,
       "todayoptions: the device root " + missingRoot.string() + " does not exist"},
      {Program("cereg") + " --device-root " + missingRoot.string() + " query", 1,
       "cereg: the device root " + missingRoot.string() + " is not a folder"},
      {Program("clvtool") + " render " + clock + " -o '" + folder.string() + "'", 1,
       "clvtool: " + folder.string() + ": cannot be written: is a folder, not a file"},
      {"env DISPLAY=:4321 " + Host("--window --close-after 500"), 2, "todayhost: no display to open a window on"},
      {"env DISPLAY=:4321 " + Options("--window"), 2, "todayoptions: no display to open a window on"},
      {"env -u DISPLAY " + Host("--window"), 2, "todayhost: no display to open a window on"},
      {"SDL_VIDEODRIVER=offscreen xvfb-run -a " + Host("--window --close-after 500"), 2,
       "todayhost: no display to open a window on"},
      {Host("--bogus"), 2, "todayhost: "},
      {Host("--time 25:00:00 --snapshot x.png"), 2, "todayhost: --time wants HH:MM:SS"},
      {Host("--after 2"), 2, "todayhost: --after goes with --snapshot"},
      {Options("--click up"), 2, "todayoptions: --click: up not in"},
      {Options("--bogus"), 2, "todayoptions: "},
      {Program("cereg") + " --bogus", 2, "cereg: "},
      {Program("cereg") + " --device-root " + root_.string(), 2, "cereg: a command is needed"},
      {Program("clvtool") + " bogus", 2, "clvtool: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CommandRun run = Shell(c.command, true);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << "one line: " << run.output;
  }
  EXPECT_FALSE(fs::exists(missingRoot)) << "a device root is made only when asked";
}

// What only reads succeeds, and says where its pictures went; every --help tells
// the exit statuses.
TEST_F(HostProgramsTest, ReadingAndHelpSucceed) {
  fs::path picture = root_ / "dialog.png";
  CommandRun shown = Shell(Options("--show --snapshot " + picture.string()));
  EXPECT_EQ(shown.status, 0) << shown.output;
  EXPECT_NE(shown.output.find("snapshot: " + picture.string()), std::string::npos) << shown.output;
  EXPECT_TRUE(fs::exists(picture));
  CommandRun cancelled = Shell(Options("--cancel"));
  EXPECT_EQ(cancelled.status, 10) << cancelled.output;
  EXPECT_NE(cancelled.output.find("dialog result: 1008 (Cancel)"), std::string::npos) << cancelled.output;
  for (const char* program : {"todayhost", "todayoptions", "cereg", "clvtool"}) {
    SCOPED_TRACE(program);
    CommandRun help = Shell(Program(program) + " --help");
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_NE(help.output.find("Exit status: 0 success, 1 the work failed, 2 a bad command line"), std::string::npos)
        << help.output;
  }
}

// A new device is laid out only when asked, and then holds what the screen needs.
TEST_F(HostProgramsTest, SeedingMakesTheDeviceRootThatReadingRefuses) {
  fs::path fresh = root_ / "fresh";
  std::string snapshot = (root_ / "fresh.png").string();
  std::string host = Program("todayhost") + " --device-root " + fresh.string();
  EXPECT_EQ(Shell(host + " --snapshot " + snapshot).status, 1);
  EXPECT_FALSE(fs::exists(fresh));
  CommandRun seeded = Shell(host + " --seed-device --snapshot " + snapshot);
  EXPECT_EQ(seeded.status, 0) << seeded.output;
  EXPECT_TRUE(fs::exists(fresh / "Windows" / "wallpaper.png"));
  EXPECT_EQ(Shell(host + " --snapshot " + snapshot).status, 0);
}

// The applet the Today screen started for an item's options ends with it.
TEST_F(HostProgramsTest, TheHostEndsTheAppletItStartedWhenItQuits) {
  ASSERT_EQ(Shell("command -v xvfb-run").status, 0) << "xvfb-run is needed for the live window (package xvfb)";
  std::string applet = "pgrep -f \"[t]odayoptions --device-root " + root_.string() + " \"";
  // All inside one virtual display, so that the display's end cannot end the applet.
  // The applet is looked for as long as the host runs (at most a minute): a slow
  // machine may take seconds to open the window that presses the key.
  std::string script = Host("--window --press s --close-after 4000") +
                       " & host=$!; seen=no; for i in $(seq 1200); do if " + applet +
                       " >/dev/null; then seen=yes; break; fi; kill -0 $host 2>/dev/null || break; sleep 0.05; done;" +
                       " wait; echo applet seen: $seen; " + applet +
                       " >/dev/null && echo applet left behind || echo applet gone";
  CommandRun run = Shell("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a sh -c '" + Quoted(script) + "'");
  EXPECT_NE(run.output.find("applet seen: yes"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("applet gone"), std::string::npos) << run.output;
}

// A registry that cannot be read is reported by every program, with the
// database's path and the reason, and fails the work (exit 1): never an empty
// Today screen or an options dialog that finds no item.
TEST_F(HostProgramsTest, EveryProgramReportsARegistryItCannotRead) {
  const fs::path database = root_ / "registry.db";
  struct Damage {
    const char* what;
    const char* reason;
  } damages[] = {{"not a database", "file is not a database"}, {"missing", "no registry"}};
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    fs::remove(database);
    fs::remove(root_ / "registry.db-wal");
    fs::remove(root_ / "registry.db-shm");
    if (std::string(damage.what) == "not a database") {
      FILE* file = std::fopen(database.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      for (int i = 0; i < 4096; ++i) std::fputc('x', file);
      std::fclose(file);
    }
    const std::string cereg = Program("cereg") + " --device-root " + root_.string() + " query";
    struct Run {
      std::string program;
      std::string command;
    } runs[] = {{"todayhost", Host("--snapshot " + (root_ / "out.png").string())},
                {"todayoptions", Options("--show")},
                {"cereg", cereg}};
    for (const Run& run : runs) {
      if (run.program == "cereg" && std::string(damage.what) == "missing") continue;  // a write makes it
      SCOPED_TRACE(run.program);
      CommandRun result = Shell(run.command);
      EXPECT_EQ(result.status, 1) << result.output;
      EXPECT_EQ(result.output.rfind(run.program + ": " + database.string() + ": ", 0), 0u) << result.output;
      EXPECT_NE(result.output.find(damage.reason), std::string::npos) << result.output;
      EXPECT_FALSE(fs::exists(root_ / "out.png"));
    }
  }
}

}  // namespace
