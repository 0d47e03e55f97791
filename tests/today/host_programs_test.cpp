// todayhost and todayoptions as their users run them: the programs built in the
// build's bin folder, on a device root of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/png_io.h"

namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int status;
  std::string output;
};

CommandRun Shell(const std::string& command) {
  CommandRun run{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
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
                       " set 'HKLM\\Software\\Microsoft\\Today\\Items\\Orvane Velmora Clock' Enabled REG_DWORD 0");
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
                    " query 'HKLM\\Software\\Microsoft\\Today\\Items\\Orvane Velmora Clock' ClockFileName");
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
