// Runs the item's own loader and composer on one clock file, in a device of its own:
// a temporary device root holding a copy of the file as \Windows\clock.clv, and the
// item's state set up as LoadSettings leaves it, without a registry.
//
// The item keeps one global state record, so only one session may live at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "clockfile/loader.h"
#include "clvtool/tool_output.h"
#include "common/rgba_image.h"

struct LoadOutcome {
  DWORD code = 0;
  LONG detail = 0;
  DWORD systemError = 0;
  int width = 0;
  int height = 0;
  int layerCount = 0;
  int secondsStart = 0;
  bool ok() const { return code == 0; }
};

struct RenderedFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> baseBytes;     // baseBuffer's pixels as they lie in memory
  std::vector<uint8_t> secondsBytes;  // secondsBuffer's, empty without a seconds pass
  RgbaImage picture;                  // seconds over base, straight RGBA, top row first
};

// A clock file as the session found it on the host.
struct SessionFile {
  bool readable = false;
  uint64_t size = 0;
  std::string error;      // why it cannot be read, in the host's words
  DWORD systemError = 0;  // the platform's error number for that
};

class ItemSession {
 public:
  ItemSession();
  ~ItemSession();
  ItemSession(const ItemSession&) = delete;
  ItemSession& operator=(const ItemSession&) = delete;

  // Copies the clock file into the session's device. False with *error when the
  // session's folder cannot be made or the file cannot be copied.
  bool Prepare(const std::string& clockPath, std::string* error);
  // The same, telling what it found; an unreadable file gets the platform's error
  // number for the host's reason.
  SessionFile Prepare(const std::string& clockPath);
  // The outcome the item records when its clock file cannot be opened (red), for a
  // file Prepare could not copy.
  LoadOutcome Unreadable(const SessionFile& file);
  // LoadClockFile as the item calls it after LoadSettings, with ShowSecondHand set
  // as asked. Frees any clock an earlier Load left.
  LoadOutcome Load(bool showSecondHand);
  // RenderFrame at the given device time; only after a Load that succeeded.
  RenderedFrame Render(const TimeOfDay& time);
  // Where the last Load stopped and what it read, as the loader noted it.
  const LoadNotes& notes() const { return notes_; }

 private:
  void ReleaseClock();

  std::string root_;
  LoadNotes notes_ = {};
  std::error_code copyError_;
  std::string rootProblem_;  // why there is no root_
  bool loaded_ = false;
};

// "red", "magenta", ... for an ItemError code.
std::string ErrorColourName(DWORD code);
// The platform's message text for an error number (FormatMessageW), in UTF-8; empty
// when it has none.
std::string SystemMessage(DWORD error, size_t maxCharacters = 511);

// Premultiplied over: seconds over base, both premultiplied BGRA in bottom-up
// memory rows; the result un-premultiplied, straight RGBA, top row first.
RgbaImage ComposeBuffers(const uint8_t* base, const uint8_t* seconds, int width, int height);
