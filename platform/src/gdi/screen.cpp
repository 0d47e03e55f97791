// The device screen's framebuffer and the emulation controls of its size and
// orientation.
#include "gdi/screen.h"

#include <ceemu.h>
#include <ceemu_display.h>

#include <atomic>
#include <cstring>

namespace ce::gdi {
namespace {

std::shared_ptr<Bitmap> MakeFramebuffer(int width, int height) {
  DWORD error = 0;
  std::shared_ptr<Bitmap> bitmap = MakeBitmap(PixelFormat::Rgb565, width, height, RowOrder::TopDown, false, &error);
  // The framebuffer is never selected into a DC nor deleted by a caller.
  if (bitmap) bitmap->stock = true;
  return bitmap;
}

struct Screen {
  std::shared_ptr<Bitmap> framebuffer = MakeFramebuffer(kDefaultScreenWidth, kDefaultScreenHeight);
};

Screen& TheScreen() {
  static Screen* screen = new Screen();  // never destroyed: windows may paint during exit
  return *screen;
}

std::atomic<ScreenChangeListener> g_listener{nullptr};
// Moves under ScreenMutex() with the pixels it counts; read alone it is a hint.
std::atomic<uint64_t> g_screenWrites{0};

// Serialises changes of size, so that a look at the size and the change that
// follows it are one step.
std::mutex& ChangeMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

// Makes a fresh framebuffer of the given size; false when the size is refused or
// unchanged.
bool ReplaceFramebufferLocked(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxScreenSide || height > kMaxScreenSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(ScreenMutex());
    const auto& current = ScreenBitmapLocked();
    if (current->width == width && current->height == height) return false;
  }
  std::shared_ptr<Bitmap> fresh = MakeFramebuffer(width, height);
  if (!fresh) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(ScreenMutex());
    TheScreen().framebuffer = std::move(fresh);
    NoteScreenWrittenLocked();
  }
  return true;
}

// The listener runs after the change and outside every lock: it may send
// messages whose handlers draw or look at the screen.
void NotifyChange(int width, int height) {
  if (ScreenChangeListener listener = g_listener.load()) listener(width, height);
}

}  // namespace

std::mutex& ScreenMutex() {
  static std::mutex* mutex = new std::mutex();  // never destroyed: used during exit
  return *mutex;
}

const std::shared_ptr<Bitmap>& ScreenBitmapLocked() { return TheScreen().framebuffer; }

void NoteScreenWrittenLocked() { g_screenWrites.fetch_add(1, std::memory_order_relaxed); }

std::shared_ptr<Bitmap> ScreenBitmap() {
  std::lock_guard<std::mutex> lock(ScreenMutex());
  return TheScreen().framebuffer;
}

SIZE ScreenSize() {
  std::lock_guard<std::mutex> lock(ScreenMutex());
  const auto& framebuffer = ScreenBitmapLocked();
  return SIZE{framebuffer->width, framebuffer->height};
}

void SetScreenChangeListener(ScreenChangeListener listener) { g_listener.store(listener); }

}  // namespace ce::gdi

using namespace ce::gdi;

void CeSetScreenSize(int width, int height) {
  bool changed;
  {
    std::lock_guard<std::mutex> change(ChangeMutex());
    changed = ReplaceFramebufferLocked(width, height);
  }
  if (changed) NotifyChange(width, height);
}

// Landscape means wider than high; a square screen is never landscape.
BOOL CeScreenIsLandscape(void) {
  const SIZE size = ScreenSize();
  return size.cx > size.cy ? TRUE : FALSE;
}

void CeSetScreenLandscape(BOOL landscape) {
  SIZE size;
  bool changed = false;
  {
    std::lock_guard<std::mutex> change(ChangeMutex());
    size = ScreenSize();
    const bool wide = size.cx > size.cy;
    if ((landscape != FALSE) != wide && size.cx != size.cy) changed = ReplaceFramebufferLocked(size.cy, size.cx);
  }
  if (changed) NotifyChange(size.cy, size.cx);
}

CeScreenImage CeCaptureScreen() {
  CeScreenImage image;
  CeCaptureScreenInto(&image);
  return image;
}

uint64_t CeCaptureScreenInto(CeScreenImage* image) {
  std::lock_guard<std::mutex> lock(ScreenMutex());
  const Bitmap& framebuffer = *ScreenBitmapLocked();
  image->width = framebuffer.width;
  image->height = framebuffer.height;
  image->pixels.resize(static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
  for (int32_t y = 0; y < framebuffer.height; ++y)
    std::memcpy(image->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image->width),
                framebuffer.PictureRow(y), static_cast<size_t>(image->width) * sizeof(uint16_t));
  return g_screenWrites.load(std::memory_order_relaxed);
}

uint64_t CeScreenChangeCount(void) { return g_screenWrites.load(std::memory_order_relaxed); }
