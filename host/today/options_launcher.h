// Opens an item's options in the settings applet, a process of its own, and tells
// when it has closed and how.
#pragma once

#include <sys/types.h>

#include <string>

class OptionsLauncher {
 public:
  OptionsLauncher() = default;
  OptionsLauncher(const OptionsLauncher&) = delete;
  OptionsLauncher& operator=(const OptionsLauncher&) = delete;
  enum class Ended { Running, Done, Cancelled, Failed };

  // Starts `todayoptions --item NAME --window` beside this program, on the same
  // device. False (with the reason) when it cannot be started or one runs already.
  bool Start(const std::string& itemName, std::string* error);
  // Without waiting: whether the applet is still open, or how it ended.
  Ended Poll();
  bool running() const { return child_ > 0; }
  // Ends an applet still open and waits for it, so that none outlives the host.
  void Stop();
  ~OptionsLauncher() { Stop(); }

 private:
  pid_t child_ = -1;
};
