// Controls of the emulated device's screen and window system, for hosts, tools and
// tests. Included by ceemu.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

// The device screen: a 16-bit (5-6-5) framebuffer, 240 x 320 by default. Turning it
// to landscape swaps width and height; the framebuffer is cleared and every
// top-level window is told through WM_SIZE by its owner.
// A new size gives a fresh black framebuffer (the same size keeps the picture);
// a size that is not positive or above 4096 is refused with ERROR_INVALID_PARAMETER.
CEAPI void CeSetScreenSize(int width, int height);
CEAPI void CeSetScreenLandscape(BOOL landscape);
// The screen's dots per inch, which GetDeviceCaps(LOGPIXELSX/Y), the system
// metrics, fonts given in points and dialog units follow. 0 (the default): by the
// screen's size, 96 for 240 x 320 and 192 for 480 x 640 (VGA screens have twice the
// dots per inch). Values outside 48 ... 480 are refused with ERROR_INVALID_PARAMETER.
CEAPI void CeSetScreenDpi(int dotsPerInch);
CEAPI int CeScreenDpi(void);
// value x the screen's dots per inch / 96, rounded: a size at 96 dots per inch as
// the screen draws it.
CEAPI int CeScaleForDpi(int value);
CEAPI BOOL CeScreenIsLandscape(void);

// What the screen shows now: width x height pixels, rows top to bottom, 5-6-5.
struct CeScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;
};
CEEXPORT CeScreenImage CeCaptureScreen();
// The same into `image`, whose pixel storage is reused when it is large enough, so
// that a display copying every frame allocates nothing. Returns the change count
// (below) that the picture belongs to.
CEEXPORT uint64_t CeCaptureScreenInto(CeScreenImage* image);
// Counts writes to the screen: every drawing call that drew into the framebuffer
// (whether or not a pixel changed value) and every new framebuffer add one. A
// display that saw a count need not show the screen again until it moves.
CEAPI uint64_t CeScreenChangeCount(void);

// For a host that waits on events of its own (a display's) beside the device's
// messages: `listener` is called whenever something arrives for the calling
// thread's queue (a message sent or posted, input, an invalidation, a new timer),
// on the thread that brought it and with the window manager's lock held, so it may
// only signal (say, wake the host's own wait). Null clears it.
CEAPI void CeSetWakeListener(void (*listener)(void* context), void* context);
// How long the calling thread may wait before one of its timers comes due, in
// milliseconds (at most a second); INFINITE when it has none. On the manual clock,
// which moves without telling anyone, a short poll.
CEAPI DWORD CeTimerWait(void);

// AlphaBlend takes its common case (same size, per-pixel alpha, no constant alpha)
// by runs of transparent and opaque source pixels, with the bytes the general rule
// gives. On at start; off, every pixel takes the general rule (for comparing the two).
CEAPI void CeSetAlphaBlendRuns(BOOL enable);
// That common case is remembered: a blend whose source pixels and destination
// pixels are byte for byte those of a recent blend of the same source onto the same
// destination over the same area gets that blend's result copied. On at start; off
// also forgets what was remembered. A blend at a remembered place is answered row
// by row: the rows whose bytes changed are worked, the others copied. Counted, for
// tests: the blends answered in every row, and the rows worked at such places.
CEAPI void CeSetAlphaBlendMemo(BOOL enable);
CEAPI unsigned long long CeAlphaBlendMemoAnswers();
CEAPI unsigned long long CeAlphaBlendMemoRowsWorked();

// The text log: while it is on, every string DrawTextW is asked to draw (the
// characters it was given, in call order; not the measuring DT_CALCRECT calls),
// whether or not any of it shows. Off at start; turning it off keeps the entries.
CEAPI void CeEnableTextLog(BOOL enable);
CEEXPORT std::vector<std::u16string> CeTextLog();
CEAPI void CeClearTextLog(void);

// Graphics objects alive now, by kind (stock objects left out), and the DeleteDC
// and DeleteObject calls refused since the last reset because their handle named
// no live DC or object (stale, never made, or of another kind).
struct CeGdiStats {
  unsigned dcs = 0;  // memory DCs and window DCs
  unsigned memoryDcs = 0;
  unsigned windowDcs = 0;
  unsigned bitmaps = 0;
  unsigned brushes = 0;
  unsigned fonts = 0;
  unsigned pens = 0;
  unsigned refusedDeleteDC = 0;
  unsigned refusedDeleteObject = 0;
};
CEEXPORT CeGdiStats CeGdiStatistics();
// Sets the refused-call counts back to 0; live counts always tell what is alive.
CEAPI void CeResetGdiStatistics(void);

// The window that GetDesktopWindow answers: the Today screen claims it. Before any
// claim it is a built-in window covering the screen. NULL gives it back.
CEAPI void CeSetDesktopWindow(HWND window);

// Stylus and keys, delivered to the window under the point / the focus window as
// the device's input would be (posted to the window's thread).
// The stylus goes to the deepest visible, enabled window under the point (or the
// capture window): WM_LBUTTONDOWN/UP in its client area, WM_NCLBUTTONDOWN/UP on
// its frame. A key goes to the focus window of the foreground window's thread (or
// the foreground window) as WM_KEYDOWN, which TranslateMessage turns into WM_CHAR
// with `character` (none when it is 0), then WM_KEYUP; virtualKey 0 with a
// character gives WM_CHAR alone.
CEAPI void CeStylusDown(int x, int y);
CEAPI void CeStylusUp(int x, int y);
CEAPI void CeKeyPress(UINT virtualKey, WCHAR character);

// Counts of what the window manager did, for tests: messages of a kind sent or
// dispatched to a window since the last reset.
CEEXPORT unsigned CeMessageCount(HWND window, UINT message);
CEEXPORT void CeResetMessageCounts();
