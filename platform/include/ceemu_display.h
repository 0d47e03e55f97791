// Controls of the emulated device's screen and window system, for hosts, tools and
// tests. Included by ceemu.h.
#pragma once

#include <cstdint>
#include <vector>

#include "windows.h"

// The device screen: a 16-bit (5-6-5) framebuffer, 240 x 320 by default. Turning it
// to landscape swaps width and height; the framebuffer is cleared and every
// top-level window is told through WM_SIZE by its owner.
CEAPI void CeSetScreenSize(int width, int height);
CEAPI void CeSetScreenLandscape(BOOL landscape);
CEAPI BOOL CeScreenIsLandscape(void);

// What the screen shows now: width x height pixels, rows top to bottom, 5-6-5.
struct CeScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;
};
CEEXPORT CeScreenImage CeCaptureScreen();

// The window that GetDesktopWindow answers: the Today screen claims it. Before any
// claim it is a built-in window covering the screen. NULL gives it back.
CEAPI void CeSetDesktopWindow(HWND window);

// Stylus and keys, delivered to the window under the point / the focus window as
// the device's input would be (posted to the window's thread).
CEAPI void CeStylusDown(int x, int y);
CEAPI void CeStylusUp(int x, int y);
CEAPI void CeKeyPress(UINT virtualKey, WCHAR character);

// Counts of what the window manager did, for tests: messages of a kind sent or
// dispatched to a window since the last reset.
CEEXPORT unsigned CeMessageCount(HWND window, UINT message);
CEEXPORT void CeResetMessageCounts();
