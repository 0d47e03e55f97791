#include "today/live_window.h"

#include <SDL.h>
#include <ceemu.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "common/png_io.h"
#include "today/message_pump.h"
#include "today/wallpaper.h"

namespace {

// SDL's stand-ins for a display, which open windows nobody can see.
bool IsInvisibleVideoDriver(const char* driver) {
  return driver == nullptr || SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
}

}  // namespace

int InitDisplayVideo() {
  // The display the environment names, rather than SDL's probing of the others
  // (which prints its own complaints about the ones that are not there); a
  // SDL_VIDEODRIVER of the user's still wins.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool onlyX11 = wayland == nullptr || *wayland == 0;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, onlyX11 ? "x11" : "wayland,x11", SDL_HINT_DEFAULT);
  return SDL_Init(SDL_INIT_VIDEO);
}

bool DisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == 0) && (wayland == nullptr || *wayland == 0)) return false;
  if (InitDisplayVideo() != 0) return false;
  bool visible = !IsInvisibleVideoDriver(SDL_GetCurrentVideoDriver());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return visible;
}

int LargestFittingScale(int screenWidth, int screenHeight, int usableWidth, int usableHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return 1;
  int scale = std::min(usableWidth / screenWidth, usableHeight / screenHeight);
  return std::clamp(scale, 1, kLargestWindowScale);
}

int WindowScaleForScreen(int screenWidth, int screenHeight) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return LargestFittingScale(screenWidth, screenHeight, usable.w, usable.h);
}

namespace {

struct SdlSession {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0;
  int textureHeight = 0;
  ~SdlSession() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// The device wakes the window's wait through one SDL event, pushed only while none
// is waiting to be taken, so a burst of device messages costs one wake.
struct DeviceWake {
  Uint32 eventType = 0;
  std::atomic<bool> pending{false};
};

void WakeWindow(void* context) {
  auto* wake = static_cast<DeviceWake*>(context);
  if (wake->pending.exchange(true)) return;
  SDL_Event event{};
  event.type = wake->eventType;
  SDL_PushEvent(&event);
}

// The screen as last copied and shown: the copy's storage is kept from frame to
// frame, and a frame is only shown when the screen's change count moved.
struct ShownScreen {
  CeScreenImage image;
  uint64_t changeCount = 0;
  bool shown = false;
};

void ShowTexture(SdlSession& session) {
  SDL_RenderClear(session.renderer);
  SDL_RenderCopy(session.renderer, session.texture, nullptr, nullptr);
  SDL_RenderPresent(session.renderer);
}

void PresentIfChanged(SdlSession& session, int scale, ShownScreen& shown) {
  if (shown.shown && CeScreenChangeCount() == shown.changeCount) return;
  shown.changeCount = CeCaptureScreenInto(&shown.image);
  shown.shown = true;
  const CeScreenImage& screen = shown.image;
  if (screen.width != session.textureWidth || screen.height != session.textureHeight) {
    if (session.texture) SDL_DestroyTexture(session.texture);
    session.texture = SDL_CreateTexture(session.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                        screen.width, screen.height);
    session.textureWidth = screen.width;
    session.textureHeight = screen.height;
    SDL_SetWindowSize(session.window, screen.width * scale, screen.height * scale);
  }
  SDL_UpdateTexture(session.texture, nullptr, screen.pixels.data(), screen.width * 2);
  ShowTexture(session);
}

// How long the window may wait for an event: until the device's next timer, the
// close time of a timed check, and at most kLongestWait, so that `everyFrame`
// (which watches other processes) still runs a few times a second.
Uint32 WaitBudget(const LiveWindowOptions& options, Uint32 opened) {
  constexpr Uint32 kLongestWait = 200;
  Uint32 wait = kLongestWait;
  const DWORD timer = CeTimerWait();
  if (timer != INFINITE && timer < wait) wait = timer;
  if (options.closeAfterMs > 0) {
    const Uint32 elapsed = SDL_GetTicks() - opened;
    const Uint32 left = elapsed >= options.closeAfterMs ? 0 : options.closeAfterMs - elapsed;
    if (left < wait) wait = left;
  }
  return wait;
}

// What the window shows, read back from its renderer and sampled at the middle of
// each device pixel.
std::string CaptureWindow(SdlSession& session, int scale, const std::string& path) {
  int width = session.textureWidth * scale, height = session.textureHeight * scale;
  // The frame on show drawn again: what the back buffer holds after a present is
  // undefined, and the last present may lie many rounds back.
  SDL_RenderClear(session.renderer);
  SDL_RenderCopy(session.renderer, session.texture, nullptr, nullptr);
  std::vector<uint8_t> shown(static_cast<size_t>(width) * height * 4);
  if (SDL_RenderReadPixels(session.renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, shown.data(), width * 4) != 0)
    return std::string("cannot read the window back: ") + SDL_GetError();
  RgbaImage picture(session.textureWidth, session.textureHeight);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* source = &shown[(static_cast<size_t>(y * scale + scale / 2) * width + x * scale + scale / 2) * 4];
      uint8_t* dest = picture.At(x, y);
      dest[0] = source[0];
      dest[1] = source[1];
      dest[2] = source[2];
      dest[3] = 255;
    }
  std::string cause = WritePngFile(path, picture);
  return cause.empty() ? cause : path + ": cannot be written: " + cause;
}

}  // namespace

std::string RunLiveWindow(const LiveWindowOptions& options, const LiveWindowKeys& keys) {
  Uint32 opened = SDL_GetTicks();
  if (InitDisplayVideo() != 0) return std::string("cannot open a display: ") + SDL_GetError();
  SdlSession session;
  if (IsInvisibleVideoDriver(SDL_GetCurrentVideoDriver())) return kNoDisplay;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const int scale = options.scale > 0 ? options.scale : WindowScaleForScreen(screenWidth, screenHeight);
  session.window = SDL_CreateWindow("Today - emulated device", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    screenWidth * scale, screenHeight * scale, SDL_WINDOW_SHOWN);
  if (session.window == nullptr) return std::string("cannot open a window: ") + SDL_GetError();
  session.renderer = SDL_CreateRenderer(session.window, -1, 0);
  if (session.renderer == nullptr) return std::string("cannot draw into the window: ") + SDL_GetError();
  for (char key : options.pressAtStart) {
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.sym = static_cast<SDL_Keycode>(key);
    SDL_PushEvent(&press);
  }

  DeviceWake wake;
  wake.eventType = SDL_RegisterEvents(1);
  if (wake.eventType == static_cast<Uint32>(-1)) return std::string("cannot wait on the device: ") + SDL_GetError();
  CeSetWakeListener(WakeWindow, &wake);
  // The device must not signal a wake that is gone once the window closes.
  struct ListenerReset {
    ~ListenerReset() { CeSetWakeListener(nullptr, nullptr); }
  } listenerReset;
  ShownScreen shown;

  // Each round runs the device's messages, shows the screen if it changed, and then
  // sleeps until an event of the window or of the device comes or a timer is due.
  for (;;) {
    if (!PumpUntilIdle()) return "";
    if (keys.everyFrame) keys.everyFrame();
    PresentIfChanged(session, scale, shown);
    if (options.closeAfterMs > 0 && SDL_GetTicks() - opened >= options.closeAfterMs)
      return options.capturePath.empty() ? "" : CaptureWindow(session, scale, options.capturePath);

    SDL_Event event;
    bool haveEvent = SDL_WaitEventTimeout(&event, static_cast<int>(WaitBudget(options, opened))) != 0;
    while (haveEvent) {
      if (event.type == wake.eventType) wake.pending.store(false);
      switch (event.type) {
        case SDL_WINDOWEVENT:
          // Shown again or uncovered: the texture still holds the last frame.
          if (session.texture && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                  event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            ShowTexture(session);
          break;
        case SDL_QUIT:
          return "";
        case SDL_KEYDOWN:
          switch (event.key.keysym.sym) {
            case SDLK_ESCAPE:
            case SDLK_q:
              return "";
            case SDLK_r:
              if (keys.reload) keys.reload();
              break;
            case SDLK_l:
              if (keys.rotate) keys.rotate();
              break;
            case SDLK_o:
              if (keys.otherProgram) keys.otherProgram();
              break;
            case SDLK_s:
              if (keys.options) keys.options();
              break;
            default:
              break;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          CeStylusDown(event.button.x / scale, event.button.y / scale);
          break;
        case SDL_MOUSEBUTTONUP:
          CeStylusUp(event.button.x / scale, event.button.y / scale);
          if (keys.tap) keys.tap(event.button.x / scale, event.button.y / scale);
          break;
        default:
          break;
      }
      haveEvent = SDL_PollEvent(&event) != 0;
    }
  }
}
