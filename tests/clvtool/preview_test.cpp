// clvtool preview: without a display it says so and exits 2; under a virtual X
// server it shows the clock, rebuilds when a layer file changes, and shows a
// build's errors in the window instead of quitting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "clvtool_test_support.h"
#include "common/png_io.h"

namespace {

using clvtest::TempFolder;

constexpr const char* kXvfbRun = "/usr/bin/xvfb-run";

// The preview under xvfb-run with its stdout on a pipe. Mesa and SDL are not built
// with the sanitizers; a sanitized clvtool is told to leave them alone.
class PreviewProcess {
 public:
  explicit PreviewProcess(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {kXvfbRun, "-a", std::string(ZENTICK_BIN_DIR) + "/clvtool", "preview"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
      setpgid(0, 0);
      dup2(out[1], STDOUT_FILENO);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDERR_FILENO);
      close(out[0]);
      const char* tsan = std::getenv("TSAN_OPTIONS");
      const std::string threadOptions = std::string(tsan ? tsan : "") + " ignore_noninstrumented_modules=1";
      setenv("TSAN_OPTIONS", threadOptions.c_str(), 1);
      // The X and GL libraries keep allocations of their own to the end, as the
      // host's live-window test allows for too.
      const char* asan = std::getenv("ASAN_OPTIONS");
      const std::string addressOptions = std::string(asan ? asan : "") + " detect_leaks=0";
      setenv("ASAN_OPTIONS", addressOptions.c_str(), 1);
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(kXvfbRun, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~PreviewProcess() {
    if (child_ > 0 && !waited_) {
      kill(-child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(out_);
  }

  // Reads stdout until a line holds text; false when it does not come in time.
  bool WaitForOutput(const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[512];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  // The exit status, or -1 when it did not end within the limit (it is then killed).
  int Wait(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) return -1;
      usleep(50 * 1000);
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t child_ = -1;
  int out_ = -1;
  bool waited_ = false;
  std::string output_;
};

bool Near(const uint8_t* p, int r, int g, int b) {
  return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kXvfbRun)) GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_EQ(WritePngFile(folder_ / "dial.png", clvtest::Solid(40, 30, 220, 30, 30, 255)), "");
    clvtest::WriteText(folder_ / "m.json",
                       R"({"width": 40, "height": 30, "layers": [{"kind": "image", "png": "dial.png"}]})");
  }
  TempFolder folder_;
};

TEST_F(Preview, RebuildsWhenALayerFileChanges) {
  PreviewProcess preview({folder_ / "m.json", "--zoom", "1", "--time", "10:10:30", "--frozen", "--close-after",
                          "5000", "--capture", folder_ / "shown.png"});
  ASSERT_TRUE(preview.WaitForOutput("showing", std::chrono::seconds(60))) << preview.output();
  EXPECT_NE(preview.output().find(": 40 x 30"), std::string::npos) << preview.output();
  // The layer is drawn anew in blue while the window is open.
  ASSERT_EQ(WritePngFile(folder_ / "dial.png", clvtest::Solid(40, 30, 30, 60, 220, 255)), "");
  EXPECT_TRUE(preview.WaitForOutput("rebuilt", std::chrono::seconds(20))) << preview.output();
  ASSERT_EQ(preview.Wait(std::chrono::seconds(60)), 0) << preview.output();

  PngReadResult shown = ReadPngFile(folder_ / "shown.png", 4000);
  ASSERT_TRUE(shown.ok) << shown.error;
  ASSERT_EQ(shown.image.width, 40);
  ASSERT_EQ(shown.image.height, 30);
  EXPECT_TRUE(Near(shown.image.At(20, 15), 30, 60, 220)) << "the window shows the new layer";
}

TEST_F(Preview, ShowsBuildErrorsInTheWindow) {
  clvtest::WriteText(folder_ / "m.json", R"({"width": 40, "height": 30, "layers": [{"kind": "image"}]})");
  PreviewProcess preview(
      {folder_ / "m.json", "--close-after", "2500", "--capture", folder_ / "shown.png"});
  ASSERT_TRUE(preview.WaitForOutput("does not build", std::chrono::seconds(60))) << preview.output();
  ASSERT_EQ(preview.Wait(std::chrono::seconds(60)), 0) << "the preview stays open and closes as asked";
  PngReadResult shown = ReadPngFile(folder_ / "shown.png", 4000);
  ASSERT_TRUE(shown.ok) << shown.error;
  EXPECT_TRUE(Near(shown.image.At(2, 2), 0x5A, 0x14, 0x14)) << "the error panel";
  int light = 0;  // the error's words, drawn light on the panel
  for (int y = 0; y < shown.image.height; ++y)
    for (int x = 0; x < shown.image.width; ++x) light += shown.image.At(x, y)[0] > 200;
  EXPECT_GT(light, 50);
}

TEST(PreviewWithoutDisplay, SaysSoAndExitsTwo) {
  TempFolder folder;
  clvtest::WriteText(folder / "m.json", R"({"width": 4, "height": 4, "layers": []})");
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedWayland = wayland ? wayland : "";
  unsetenv("WAYLAND_DISPLAY");
  clvtest::ToolResult result = clvtest::RunClvtool({"preview", folder / "m.json"});
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  if (!savedWayland.empty()) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("there is no display"), std::string::npos) << result.err;
}

}  // namespace
