// Every program over inputs that a careless or hostile user gives it: a device
// where a file should be, a pipe that never ends, a folder, a file far too large,
// a name that is not UTF-8, a picture that would be too large once zoomed. Each
// ends with exit status 1 or 2 (3 for an output that cannot be written) and one
// line "PROGRAM: ... CAUSE" on stderr; none aborts, none hangs, and none leaves
// anything in its temporary folder (each run has its own TMPDIR).
#include <fcntl.h>
#include <ceemu.h>
#include <ceemu_registry.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/clock_file_writer.h"
#include "support/process_run.h"
#include "support/registry_bytes.h"
#include "today/today_items.h"

namespace fs = std::filesystem;

namespace {

// Runs a built program with its own TMPDIR and HOME and no other environment than
// the sanitizers' settings, killing it after a bound.
ProcessRun RunBounded(const std::string& program, const std::vector<std::string>& arguments, const std::string& tmpdir,
                      int seconds = 20) {
  std::vector<std::string> environment = {"TMPDIR=" + tmpdir, "PATH=/usr/bin:/bin", "HOME=" + tmpdir};
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = getenv(keep)) environment.push_back(std::string(keep) + "=" + value);
  ProcessOptions options;
  options.environment = environment;
  options.seconds = seconds;
  return RunProcess(program, arguments, options);
}

std::string Program(const std::string& name) { return std::string(ZENTICK_BIN_DIR) + "/" + name; }

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small valid clock: a 4 x 3 dial.
std::vector<uint8_t> SmallClock() {
  fixture::ClockContent clock;
  fixture::LayerContent dial;
  dial.width = 4;
  dial.height = 3;
  clock.layers.push_back(dial);
  return fixture::BuildClockFile(clock).bytes;
}

// A large clock: 2147 x 2147 with a dial of that size, too large for a sheet zoomed 8 times.
std::vector<uint8_t> LargestClock() {
  fixture::ClockContent clock;
  clock.width = 2147;
  clock.height = 2147;
  fixture::LayerContent dial;
  dial.width = 2147;
  dial.height = 2147;
  dial.pixels.assign(static_cast<size_t>(2147) * 2147 * 4, 0x80);
  clock.layers.push_back(dial);
  return fixture::BuildClockFile(clock).bytes;
}

class HostileInputTest : public ::testing::Test {
 protected:
  // A registry with no items, so that the programs go on to the inputs under test.
  static void MakeRegistry(const fs::path& device) {
    const std::string previous = CeDeviceRoot();
    CeSetDeviceRoot(device.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    CeRegistryClose();
    CeSetDeviceRoot(previous.c_str());
  }

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("zentick-hostile-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "in");
    fs::create_directories(root_ / "device" / "Windows");
    MakeRegistry(root_ / "device");
    in_ = root_ / "in";
    ASSERT_EQ(mkfifo((in_ / "fifo").c_str(), 0600), 0);
    fs::create_directories(in_ / "folder.clv");
    // Sparse: far beyond every limit, without taking room on the disk.
    for (const char* name : {"huge.clv", "huge.reg"}) {
      int fd = open((in_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
      close(fd);
    }
    fs::create_symlink("/dev/zero", in_ / "zero.png");
    WriteBytes(in_ / "small.clv", SmallClock());
    WriteBytes(in_ / "small\xFF\xFE.clv", SmallClock());
    WriteText(in_ / "zero-layer.json",
              R"({"width": 4, "height": 3, "layers": [{"kind": "image", "png": "/dev/zero"}]})");
    WriteText(in_ / "fifo-layer.json",
              R"({"width": 4, "height": 3, "layers": [{"kind": "image", "png": "fifo"}]})");
    WriteText(in_ / "folder-layer.json",
              R"({"width": 4, "height": 3, "layers": [{"kind": "image", "png": "folder.clv"}]})");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A fresh temporary folder for one run.
  std::string FreshTmp(int index) {
    fs::path tmp = root_ / ("tmp" + std::to_string(index));
    fs::create_directories(tmp);
    return tmp.string();
  }

  fs::path root_;
  fs::path in_;
};

struct HostileCase {
  const char* what;
  const char* program;
  std::vector<std::string> arguments;  // "@" stands for the inputs' folder, "#" for the device root
  int status;
  const char* message;  // a part of the one line on stderr
};

std::vector<std::string> Expand(const std::vector<std::string>& arguments, const fs::path& in, const fs::path& device) {
  std::vector<std::string> out;
  for (std::string a : arguments) {
    size_t at;
    while ((at = a.find('@')) != std::string::npos) a.replace(at, 1, in.string());
    while ((at = a.find('#')) != std::string::npos) a.replace(at, 1, device.string());
    out.push_back(a);
  }
  return out;
}

// Every hostile input, every program: a bounded run, its exit status, one line
// that names the program and the cause, no abort, and an empty TMPDIR after.
TEST_F(HostileInputTest, EachEndsWithItsOneLineAndLeavesNothingBehind) {
  const HostileCase cases[] = {
      {"a manifest layer naming /dev/zero", "clvtool", {"build", "@/zero-layer.json", "-o", "@/out.clv"}, 1,
       "is a device, not a regular file"},
      {"a manifest layer that is a FIFO", "clvtool", {"build", "@/fifo-layer.json", "-o", "@/out.clv"}, 1,
       "is a pipe (FIFO), not a regular file"},
      {"a manifest layer that is a folder", "clvtool", {"build", "@/folder-layer.json", "-o", "@/out.clv"}, 1,
       "is a folder, not a file"},
      {"a manifest that is a FIFO", "clvtool", {"build", "@/fifo", "-o", "@/out.clv"}, 1, "is a pipe (FIFO)"},
      {"a manifest that is /dev/zero", "clvtool", {"build", "/dev/zero", "-o", "@/out.clv"}, 1, "is a device"},
      {"info of a FIFO", "clvtool", {"info", "@/fifo"}, 1, "is a pipe (FIFO)"},
      {"info of a folder", "clvtool", {"info", "@/folder.clv"}, 1, "is a folder"},
      {"info of a 5 GB file", "clvtool", {"info", "@/huge.clv"}, 1, "more than the"},
      {"check of a 5 GB file", "clvtool", {"check", "@/huge.clv"}, 1, "more than the"},
      {"check of /dev/zero", "clvtool", {"check", "/dev/zero"}, 1, "is a device"},
      {"render of a FIFO", "clvtool", {"render", "@/fifo", "-o", "@/out.png"}, 1, "is a pipe (FIFO)"},
      {"extract of a folder", "clvtool", {"extract", "@/folder.clv", "-o", "@/x"}, 1, "is a folder"},
      {"extract into a folder below a file", "clvtool", {"extract", "@/small.clv", "-o", "@/small.clv/x"}, 1,
       "cannot be made: Not a directory"},
      {"sheet of /dev/zero", "clvtool", {"sheet", "/dev/zero", "-o", "@/out.png"}, 1, "is a device"},
      {"a sheet too large once zoomed", "clvtool", {"sheet", "@/largest.clv", "--zoom", "8", "-o", "@/out.png"}, 2,
       "more than the 200000000 pixels"},
      {"a render too large once zoomed", "clvtool", {"render", "@/largest.clv", "--zoom", "8", "-o", "@/out.png"}, 2,
       "more than the 200000000 pixels"},
      {"buffers into a missing folder", "clvtool",
       {"render", "@/small.clv", "-o", "@/out.png", "--buffers", "@/missing/frame"}, 1, "cannot be written"},
      {"a wallpaper linked to /dev/zero", "todayhost",
       {"--device-root", "#", "--wallpaper", "@/zero.png", "--snapshot", "@/out.png"}, 1, "is a device"},
      {"a wallpaper that is a FIFO", "todayhost",
       {"--device-root", "#", "--wallpaper", "@/fifo", "--snapshot", "@/out.png"}, 1, "is a pipe (FIFO)"},
      {"a .reg file that is a FIFO", "cereg", {"--device-root", "#", "import", "@/fifo"}, 1, "is a pipe (FIFO)"},
      {"a .reg file that is /dev/zero", "cereg", {"--device-root", "#", "import", "/dev/zero"}, 1, "is a device"},
      {"a .reg file that is a folder", "cereg", {"--device-root", "#", "import", "@/folder.clv"}, 1, "is a folder"},
      {"a .reg file of 5 GB", "cereg", {"--device-root", "#", "import", "@/huge.reg"}, 1, "more than the"},
  };
  WriteBytes(in_ / "largest.clv", LargestClock());
  int index = 0;
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tmp = FreshTmp(index++);
    ProcessRun run = RunBounded(Program(c.program), Expand(c.arguments, in_, root_ / "device"), tmp);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, c.status) << run.err;
    // One line, the program's name first, the cause in it.
    EXPECT_EQ(run.err.rfind(std::string(c.program) + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(fs::is_empty(tmp)) << "left in TMPDIR: " << fs::directory_iterator(tmp)->path();
  }
  // A refused render writes none of its outputs.
  EXPECT_FALSE(fs::exists(in_ / "out.png"));
  EXPECT_FALSE(fs::exists(in_ / "out.clv"));
}

// A file name that is not UTF-8 is shown with its odd bytes escaped, in words and
// in JSON alike, and the JSON stays valid.
TEST_F(HostileInputTest, NamesThatAreNotUtf8AreShownEscaped) {
  const std::string odd = (in_ / "small\xFF\xFE.clv").string();
  const std::string shown = (in_ / "small\\xFF\\xFE.clv").string();
  int index = 0;
  for (const char* command : {"info", "check"}) {
    SCOPED_TRACE(command);
    const std::string tmp = FreshTmp(index++);
    ProcessRun json = RunBounded(Program("clvtool"), {command, "--json", odd}, tmp);
    EXPECT_EQ(json.status, 0) << json.err;
    nlohmann::json parsed = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << json.out;
    EXPECT_EQ(parsed["file"], shown);
    ProcessRun text = RunBounded(Program("clvtool"), {command, odd}, tmp);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(shown), std::string::npos) << text.out;
    EXPECT_TRUE(fs::is_empty(tmp));
  }
  // A refusal names the file the same way.
  const std::string tmp = FreshTmp(index++);
  fs::path oddFolder = in_ / "folder\xFF";
  fs::create_directories(oddFolder);
  ProcessRun refused = RunBounded(Program("clvtool"), {"info", oddFolder.string()}, tmp);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("folder\\xFF: cannot be read: is a folder"), std::string::npos) << refused.err;
}

// A Done whose choices cannot be stored (the item's settings key is gone, the
// applet reaching the item by another entry) prints the dialog's result and the
// item's message, and ends with exit status 1, not as a Done that stored.
TEST_F(HostileInputTest, TheOptionsAppletExitsOneWhenTheItemCouldNotSave) {
  const std::string device = (root_ / "device").string();
  const std::string tmp = FreshTmp(0);
  ProcessRun reset = RunBounded(Program("todayhost"), {"--device-root", device, "--reset-device"}, tmp);
  ASSERT_EQ(reset.status, 0) << reset.err;
  const std::string items = "HKLM\\" + Ascii(kTodayItemsKey);
  const std::string settings = "HKLM\\" + Ascii(kSettingsKeyPath);
  ProcessRun added = RunBounded(Program("cereg"),
                                {"--device-root", device, "set", items + "\\Elsewhere", "DLL", "REG_SZ",
                                 "\\Windows\\zentick.dll"},
                                tmp);
  ASSERT_EQ(added.status, 0) << added.err;
  ProcessRun removed = RunBounded(Program("cereg"), {"--device-root", device, "delete", settings}, tmp);
  ASSERT_EQ(removed.status, 0) << removed.err;

  ProcessRun done = RunBounded(Program("todayoptions"), {"--device-root", device, "--item", "Elsewhere", "--done"}, tmp);
  EXPECT_EQ(done.status, 1) << done.out << done.err;
  EXPECT_NE(done.out.find("dialog result: 1 (Done)"), std::string::npos) << done.out;
  EXPECT_EQ(done.err.rfind("todayoptions: the item reported an error: ", 0), 0u) << done.err;
  ProcessRun json =
      RunBounded(Program("todayoptions"), {"--device-root", device, "--item", "Elsewhere", "--json", "--done"}, tmp);
  EXPECT_EQ(json.status, 1) << json.err;
  nlohmann::json report = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << json.out;
  EXPECT_EQ(report["result"], 1);
  EXPECT_TRUE(report.contains("itemError")) << json.out;

  // Cancel stores nothing and so fails nothing.
  ProcessRun cancelled =
      RunBounded(Program("todayoptions"), {"--device-root", device, "--item", "Elsewhere", "--cancel"}, tmp);
  EXPECT_EQ(cancelled.status, 10) << cancelled.err;
}

// A temporary folder that does not exist is a failure of the work, told in one line.
TEST_F(HostileInputTest, AMissingTemporaryFolderIsOneLineAndExitStatusOne) {
  const std::string missing = (root_ / "no-such-tmp").string();
  ProcessRun run = RunBounded(Program("clvtool"), {"check", (in_ / "small.clv").string()}, missing);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err.rfind("clvtool: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("cannot make a temporary folder for the device"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Each program's help states the limits of the files it reads.
TEST_F(HostileInputTest, HelpStatesTheInputLimits) {
  struct HelpCase {
    const char* program;
    std::vector<std::string> arguments;
    const char* limit;
  } cases[] = {
      {"clvtool", {"build", "--help"}, "4 MiB for a manifest"},
      {"clvtool", {"build", "--help"}, "64 MiB for a PNG picture"},
      {"clvtool", {"info", "--help"}, "for a clock file"},
      {"cereg", {"import", "--help"}, "256 MiB for a .reg file"},
      {"todayhost", {"--help"}, "64 MiB for a PNG picture"},
  };
  const std::string tmp = FreshTmp(0);
  for (const HelpCase& c : cases) {
    ProcessRun run = RunBounded(Program(c.program), c.arguments, tmp);
    EXPECT_EQ(run.status, 0) << c.program;
    EXPECT_NE(run.out.find(c.limit), std::string::npos) << c.program << ": " << run.out;
    EXPECT_NE(run.out.find("regular files"), std::string::npos) << c.program;
  }
}

}  // namespace
