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
  int scale = 0;  // pixels per device pixel; 0: the largest at which the window fits
  // For checks of the window itself: close after this many milliseconds (0: stay
  // open), and then write what the window shows, one pixel per device pixel, to a PNG.
  unsigned closeAfterMs = 0;
  std::string capturePath;
  // For checks: keys pressed as the window opens, one character each ("s": options).
  std::string pressAtStart;
};

// SDL_Init of the video for the display the environment names (DISPLAY or
// WAYLAND_DISPLAY); SDL_Init's result.
int InitDisplayVideo();

// True when a display can be opened that someone can see: SDL's offscreen and
// dummy drivers do not count.
bool DisplayAvailable();

// What RunLiveWindow answers when SDL found only an invisible display.
inline constexpr const char* kNoDisplay = "no display to open a window on";

// The largest scale a window may take, whatever the display.
inline constexpr int kLargestWindowScale = 6;
// The largest whole scale at which a screen of that size fits the usable area, at
// least 1 (a display smaller than the screen gets a window it cannot hold whole).
int LargestFittingScale(int screenWidth, int screenHeight, int usableWidth, int usableHeight);
// The same for the first display; call with SDL's video initialised.
int WindowScaleForScreen(int screenWidth, int screenHeight);

// Runs until the window is closed or Escape/Q is pressed. Each round the device's
// user-interface thread runs, then the screen is shown if it changed, then the
// window sleeps until an event, a device message or a device timer. Returns an
// error or "".
std::string RunLiveWindow(const LiveWindowOptions& options, const LiveWindowKeys& keys);
