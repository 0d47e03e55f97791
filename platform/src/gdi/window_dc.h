// Window DCs: the DCs that GetDC and BeginPaint hand out. A window DC draws into the
// screen framebuffer at the window's client origin, clipped to what of the window
// is visible (the window manager says so at every drawing call) and to the paint
// clip it was made with. This header is the window manager's side of that
// agreement, with the screen's size; it needs nothing but the platform's types,
// so tests can use it with a geometry provider of their own.
#pragma once

#include <windows.h>

#include <vector>

namespace ce::gdi {

// The screen's size now (cx columns, cy rows), what GetSystemMetrics answers for
// SM_CXSCREEN and SM_CYSCREEN. Any thread; takes only the screen's own lock.
CEEXPORT SIZE ScreenSize();

// Answers, for a window, where its client area's top-left corner lies on the
// screen and which screen rectangles of it may be drawn on now (the client area
// within its ancestors, minus what covers it). False when the window is gone; the
// DC then draws nothing. Called without any graphics lock held, on whichever
// thread draws.
using WindowGeometryProvider = bool (*)(HWND window, POINT* clientOriginOnScreen,
                                        std::vector<RECT>* visibleOnScreen);
// The window manager registers its provider; null unregisters it. Without a
// provider window DCs draw nothing.
CEEXPORT void SetWindowGeometryProvider(WindowGeometryProvider provider);
CEEXPORT WindowGeometryProvider GetWindowGeometryProvider();

// A new window DC for `window`, clipped to `paintClip` (client coordinates) when it
// is given; null with the last error set when the handle table is full. The window
// is not checked here: the window manager hands out DCs for its own windows only.
CEEXPORT HDC CreateWindowDC(HWND window, const RECT* paintClip);
// Frees a window DC and lets go of what it held. False (and nothing done) when
// `dc` is not a live window DC.
CEEXPORT bool ReleaseWindowDC(HDC dc);
// The window a window DC belongs to, or null for any other handle.
CEEXPORT HWND WindowOfDc(HDC dc);

}  // namespace ce::gdi
