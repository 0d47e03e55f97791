// The device screen in a live SDL2 window, scaled up, with the mouse as the stylus.
#pragma once

#include <functional>
#include <string>

struct LiveWindowKeys {
  std::function<void()> reload;        // R: re-initialise the items
  std::function<void()> rotate;        // L: turn the screen
  std::function<void()> otherProgram;  // O: another window to the front, and back
  std::function<void()> options;       // S: the options of the first item
  std::function<void(int x, int y)> tap;  // a tap (click) at a screen point
  std::function<void()> everyFrame;       // after the device's messages, before showing
};

struct LiveWindowOptions {
  int scale = 2;
  // For checks of the window itself: close after this many milliseconds (0: stay
  // open), and then write what the window shows, one pixel per device pixel, to a PNG.
  unsigned closeAfterMs = 0;
  std::string capturePath;
};

// True when a display can be opened.
bool DisplayAvailable();

// Runs until the window is closed or Escape/Q is pressed. Each round the device's
// user-interface thread runs, then the screen is shown if it changed, then the
// window sleeps until an event, a device message or a device timer. Returns an
// error or "".
std::string RunLiveWindow(const LiveWindowOptions& options, const LiveWindowKeys& keys);
