#include "today/options_launcher.h"

#include <ceemu.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

extern char** environ;

namespace {

// todayoptions lies beside todayhost in the build's program folder.
std::string AppletPath() {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return "todayoptions";
  self[length] = 0;
  return (std::filesystem::path(self).parent_path() / "todayoptions").string();
}

}  // namespace

bool OptionsLauncher::Start(const std::string& itemName, std::string* error) {
  if (running()) {
    *error = "the options are open already";
    return false;
  }
  std::string program = AppletPath();
  std::string root = CeDeviceRoot();
  std::vector<std::string> arguments = {program, "--device-root", root, "--item", itemName, "--window"};
  if (CeScreenIsLandscape()) arguments.push_back("--landscape");
  if (GetSystemMetrics(SM_CXSCREEN) + GetSystemMetrics(SM_CYSCREEN) > 1000) {
    arguments.push_back("--screen");
    arguments.push_back("480x640");
  }
  arguments.push_back("--dpi");
  arguments.push_back(std::to_string(CeScreenDpi()));
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failed != 0) {
    *error = "cannot start " + program + ": " + std::to_string(failed);
    return false;
  }
  child_ = child;
  return true;
}

OptionsLauncher::Ended OptionsLauncher::Poll() {
  if (!running()) return Ended::Failed;
  int status = 0;
  pid_t finished = waitpid(child_, &status, WNOHANG);
  if (finished == 0) return Ended::Running;
  child_ = -1;
  if (finished < 0 || !WIFEXITED(status)) return Ended::Failed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return Ended::Done;
    case 10:
      return Ended::Cancelled;
    default:
      return Ended::Failed;
  }
}

void OptionsLauncher::Stop() {
  if (!running()) return;
  // SIGTERM closes the applet's window as the user would (nothing is stored); one
  // that has not gone within two seconds is killed.
  kill(child_, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < 200; ++waited) {
    if (waitpid(child_, &status, WNOHANG) != 0) {
      child_ = -1;
      return;
    }
    usleep(10000);
  }
  kill(child_, SIGKILL);
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
}
