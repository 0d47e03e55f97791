// The device screen: a 16-bit 5-6-5 top-down framebuffer owned by GDI. Window DCs
// draw into it; the window manager reads its size; displays and captures copy it.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>

#include "gdi/gdi_objects.h"
#include "gdi/window_dc.h"

namespace ce::gdi {

inline constexpr int kDefaultScreenWidth = 240;
inline constexpr int kDefaultScreenHeight = 320;
// Larger than any screen the device family has; refuses sizes that would make a
// framebuffer of absurd size.
inline constexpr int kMaxScreenSide = 4096;

// ScreenSize() is declared with the window manager's side, in window_dc.h.

// The framebuffer now. Changing the screen's size or orientation replaces it with a
// fresh, black one; a caller that still holds the old one draws where nobody looks.
// Its pixels may only be touched while ScreenMutex() is held.
std::shared_ptr<Bitmap> ScreenBitmap();

// Guards the framebuffer's pixels and its replacement. Never held while the window
// manager is called, and taken after GdiMutex() when both are needed.
std::mutex& ScreenMutex();
// The framebuffer, for a caller that holds ScreenMutex().
const std::shared_ptr<Bitmap>& ScreenBitmapLocked();
// Notes that the framebuffer was drawn into, for a caller that holds ScreenMutex().
void NoteScreenWrittenLocked();

// Called after the screen's size changed (width, height now), on the thread that
// changed it and with no graphics lock held, so that the window manager can tell
// its top-level windows. Null to clear.
using ScreenChangeListener = void (*)(int width, int height);
void SetScreenChangeListener(ScreenChangeListener listener);

}  // namespace ce::gdi
