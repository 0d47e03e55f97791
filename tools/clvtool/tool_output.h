// How clvtool talks to its user: one-line errors and warnings on stderr, progress
// on a terminal only, and exit statuses that mean something.
#pragma once

#include <string>

#include "common/rgba_image.h"

enum ExitStatus : int {
  kExitOk = 0,
  kExitBadInput = 1,  // the clock, manifest or picture is at fault, or cannot be read
  kExitUsage = 2,     // the command line is wrong
  kExitCannotWrite = 1,  // an output cannot be written: a failure of the work too
};

// "clvtool: FILE: MESSAGE"
void ReportError(const std::string& file, const std::string& message);
// "clvtool: FILE: warning: MESSAGE"
void ReportWarning(const std::string& file, const std::string& message);

// Makes the folder an output goes to, with its parents; false after reporting why
// it cannot be made.
bool MakeOutputFolder(const std::string& folder);

// Progress of long work, redrawn in place on stderr when it is a terminal and the
// user did not ask for quiet; silent otherwise.
class Progress {
 public:
  Progress(std::string what, int total, bool quiet);
  ~Progress();
  void Step(int done, const std::string& item = {});

 private:
  std::string what_;
  int total_;
  bool enabled_;
  bool shown_ = false;
};

// Shared parsing of a time of day "HH:MM:SS" or "HH:MM".
struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};
bool ParseTimeOfDay(const std::string& text, TimeOfDay* time);
std::string FormatTimeOfDay(const TimeOfDay& time);

// Each pixel repeated zoom x zoom times, for looking at details; zoom 1 is a copy.
RgbaImage Zoomed(const RgbaImage& picture, int zoom);
inline constexpr int kMaxZoom = 8;

// The largest picture a tool writes, in pixels, counted after any zoom (800 MB of
// RGBA while it is encoded).
inline constexpr long long kMaxOutputPixels = 200'000'000LL;
// Empty when a picture of width x height, enlarged zoom times, is within the limit;
// otherwise the reason, with the size it would have.
std::string OutputSizeProblem(long long width, long long height, int zoom);
