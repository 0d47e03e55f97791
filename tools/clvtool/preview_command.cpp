// clvtool preview: a live window showing the clock a manifest builds, drawn by the
// item's own loader and composer, rebuilt whenever the manifest or a layer file
// changes on disk. A build that fails shows its errors in the window and the
// preview goes on watching.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "clockfile/clock_format.h"
#include "clvtool/commands.h"
#include "common/input_file.h"
#include "clvtool/item_session.h"
#include "clvtool/label_font.h"
#include "clvtool/manifest.h"
#include "common/png_io.h"

namespace {

constexpr int kCheckerCell = 8;
constexpr int kPanelWidth = 360;   // the error panel's width, in window pixels
constexpr int kFontSize = 13;
constexpr Uint32 kWatchEveryMs = 200;

bool HaveDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

// The files a build reads, with their change times: a change to any rebuilds.
struct WatchedFiles {
  std::vector<std::pair<std::string, std::filesystem::file_time_type>> files;

  static std::filesystem::file_time_type Stamp(const std::string& path) {
    std::error_code code;
    auto time = std::filesystem::last_write_time(path, code);
    return code ? std::filesystem::file_time_type::min() : time;
  }
  void Watch(const std::string& path) { files.emplace_back(path, Stamp(path)); }
  bool Changed() const {
    for (const auto& [path, stamp] : files)
      if (Stamp(path) != stamp) return true;
    return false;
  }
};

// One build of the manifest into a clock file and a load of it by the item.
struct Build {
  bool ok = false;
  std::vector<std::string> messages;  // errors, then warnings
  int width = 0, height = 0;
};

Build BuildAndLoad(const PreviewCommand& command, const std::string& clockPath, bool showSeconds,
                   ItemSession* session, WatchedFiles* watched) {
  Build build;
  watched->files.clear();
  watched->Watch(command.manifest);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadInputFile(command.manifest, InputKind::Manifest, &bytes, &error)) {
    build.messages.push_back(command.manifest + " cannot be read: " + error);
    return build;
  }
  const std::string folder = std::filesystem::path(command.manifest).parent_path().string();
  Manifest manifest;
  Diagnostics diagnostics;
  ClockSpec clock;
  bool ok = ParseManifest(std::string(bytes.begin(), bytes.end()), folder.empty() ? "." : folder, &manifest,
                          &diagnostics);
  for (const ManifestLayer& layer : manifest.layers) watched->Watch(layer.pngPath);
  if (ok) {
    BuildOptions options;
    options.quiet = true;
    options.scale = command.scale;
    ok = AssembleClock(manifest, options, &clock, &diagnostics);
  }
  std::vector<uint8_t> file;
  if (ok) {
    file = EncodeClockFile(clock, &error);
    if (file.empty()) diagnostics.errors.push_back(error);
  }
  if (!file.empty()) {
    error = WriteWholeFile(clockPath, file);
    if (!error.empty()) diagnostics.errors.push_back(clockPath + " cannot be written: " + error);
  }
  if (diagnostics.errors.empty() && !session->Prepare(clockPath, &error)) diagnostics.errors.push_back(error);
  if (diagnostics.errors.empty()) {
    const LoadOutcome outcome = session->Load(showSeconds);
    if (!outcome.ok()) {
      diagnostics.errors.push_back("the item does not load the clock: " + ErrorColourName(outcome.code) +
                                   " error (clvtool check says why)");
    } else {
      build.ok = true;
      build.width = outcome.width;
      build.height = outcome.height;
    }
  }
  for (const std::string& message : diagnostics.errors) build.messages.push_back("error: " + message);
  for (const std::string& message : diagnostics.warnings) build.messages.push_back("warning: " + message);
  return build;
}

// Words wrapped to a width.
std::vector<std::string> Wrapped(const LabelFont& font, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && font.TextWidth(candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void Fill(RgbaImage* picture, uint8_t r, uint8_t g, uint8_t b) {
  for (size_t i = 0; i < picture->rgba.size(); i += 4) {
    picture->rgba[i] = r, picture->rgba[i + 1] = g, picture->rgba[i + 2] = b, picture->rgba[i + 3] = 255;
  }
}

void Checker(RgbaImage* picture) {
  for (int y = 0; y < picture->height; ++y)
    for (int x = 0; x < picture->width; ++x) {
      uint8_t* p = picture->At(x, y);
      p[0] = p[1] = p[2] = ((x / kCheckerCell + y / kCheckerCell) % 2) ? 204 : 230;
      p[3] = 255;
    }
}

// Straight-alpha picture over the opaque backdrop.
void Over(RgbaImage* backdrop, const RgbaImage& picture) {
  for (int y = 0; y < std::min(picture.height, backdrop->height); ++y)
    for (int x = 0; x < std::min(picture.width, backdrop->width); ++x) {
      const uint8_t* s = picture.At(x, y);
      uint8_t* d = backdrop->At(x, y);
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * s[3] + d[c] * (255 - s[3]) + 127) / 255);
    }
}

// The wallpaper behind the clock, as the Today screen shows it from its top-left.
RgbaImage Backdrop(int width, int height, bool wallpaper, const RgbaImage& wallpaperPicture) {
  RgbaImage backdrop(width, height);
  if (!wallpaper) {
    Checker(&backdrop);
  } else if (wallpaperPicture.width == 0) {
    Fill(&backdrop, 0x2B, 0x4F, 0x8C);
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        std::copy_n(wallpaperPicture.At(x % wallpaperPicture.width, y % wallpaperPicture.height), 4, backdrop.At(x, y));
  }
  return backdrop;
}

TimeOfDay Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

TimeOfDay Shifted(TimeOfDay time, long seconds) {
  long total = ((time.hour * 3600L + time.minute * 60L + time.second + seconds) % 86400 + 86400) % 86400;
  return {static_cast<int>(total / 3600), static_cast<int>(total / 60 % 60), static_cast<int>(total % 60)};
}

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  ~Window() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // The picture pixel for pixel from the window's top-left corner, whatever size
  // the window was given.
  void Draw() {
    const SDL_Rect whole{0, 0, textureWidth, textureHeight};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &whole);
  }

  void Show(const RgbaImage& picture) {
    if (picture.width != textureWidth || picture.height != textureHeight) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                  picture.height);
      textureWidth = picture.width;
      textureHeight = picture.height;
      SDL_SetWindowSize(window, picture.width, picture.height);
    }
    SDL_UpdateTexture(texture, nullptr, picture.rgba.data(), picture.width * 4);
    Draw();
    SDL_RenderPresent(renderer);
  }

  // What the window shows, read back from its renderer.
  // What the window shows, drawn again and read back from its renderer before it
  // is presented (after presenting, the back buffer's content is undefined).
  std::string Capture(const std::string& path) {
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    const int width = std::min(textureWidth, outputWidth), height = std::min(textureHeight, outputHeight);
    if (width < 1 || height < 1) return "the window shows nothing";
    Draw();
    RgbaImage shown(width, height);
    const SDL_Rect area{0, 0, width, height};
    if (SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ABGR8888, shown.rgba.data(), width * 4) != 0)
      return std::string("cannot read the window back: ") + SDL_GetError();
    for (size_t i = 3; i < shown.rgba.size(); i += 4) shown.rgba[i] = 255;
    return WritePngFile(path, shown);
  }
};

}  // namespace

int RunPreview(const PreviewCommand& command) {
  if (command.scale < 1 || command.scale > kMaxBuildScale) {
    ReportError(std::to_string(command.scale), "is not a scale; give 1 to " + std::to_string(kMaxBuildScale));
    return kExitUsage;
  }
  TimeOfDay start;
  if (!command.time.empty() && !ParseTimeOfDay(command.time, &start)) {
    ReportError(command.time, "is not a time of day; give HH:MM:SS or HH:MM, 00:00:00 to 23:59:59");
    return kExitUsage;
  }
  if (!HaveDisplay()) {
    ReportError(command.manifest, "cannot be previewed: there is no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                                  "run it on a desktop, or under xvfb-run");
    return kExitUsage;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    ReportError(command.manifest, std::string("cannot be previewed: the display cannot be opened: ") + SDL_GetError());
    return kExitUsage;
  }
  LabelFont font;
  std::string error;
  if (!font.Open(CLVTOOL_LABEL_FONT, kFontSize, &error)) {
    ReportError(command.manifest, error);
    SDL_Quit();
    return kExitBadInput;
  }
  // The Today wallpaper: the one given, else the device's own when a device root
  // is set and has one, else the Today screen's plain blue.
  std::string wallpaperPath = command.wallpaper;
  if (const char* root = std::getenv("CE_DEVICE_ROOT"); wallpaperPath.empty() && root != nullptr && *root != 0) {
    const std::string devices = std::string(root) + "/Windows/wallpaper.png";
    if (std::filesystem::exists(devices)) wallpaperPath = devices;
  }
  RgbaImage wallpaper;
  if (!wallpaperPath.empty()) {
    PngReadResult png = ReadPngFile(wallpaperPath, 4096);
    if (!png.ok) {
      ReportError(wallpaperPath, "the wallpaper " + png.error);
      SDL_Quit();
      return kExitBadInput;
    }
    wallpaper = std::move(png.image);
  }

  Window window;
  window.window = SDL_CreateWindow(("clvtool preview - " + command.manifest).c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, 240, 240, SDL_WINDOW_SHOWN);
  if (window.window != nullptr) window.renderer = SDL_CreateRenderer(window.window, -1, 0);
  if (window.renderer == nullptr) {
    ReportError(command.manifest, std::string("cannot be previewed: no window: ") + SDL_GetError());
    return kExitUsage;
  }

  // The clock file the preview builds lives beside nothing of the author's.
  char folderTemplate[] = "/tmp/clvtool-preview-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) {
    ReportError(command.manifest, "cannot be previewed: no temporary folder");
    return kExitCannotWrite;
  }
  const std::string clockPath = std::string(folderTemplate) + "/preview" CLOCK_FILE_EXTENSION;

  struct State {
    bool frozen = false;
    long offsetSeconds = 0;  // the shown time less the clock's
    bool showSeconds = true;
    int zoom = 2;
    bool overWallpaper = false;
  } state;
  state.frozen = command.frozen;
  state.showSeconds = !command.noSeconds;
  state.zoom = std::clamp(command.zoom, 1, kMaxZoom);
  const auto opened = std::chrono::steady_clock::now();
  // The clock runs from the given time, or is the device's own time.
  auto running = [&]() {
    if (command.time.empty()) return Now();
    const long elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - opened).count();
    return Shifted(start, elapsed);
  };
  TimeOfDay frozenAt = command.time.empty() ? Now() : start;
  auto shownTime = [&]() { return Shifted(state.frozen ? frozenAt : running(), state.offsetSeconds); };
  auto secondsOf = [](TimeOfDay t) { return t.hour * 3600L + t.minute * 60L + t.second; };

  ItemSession session;
  WatchedFiles watched;
  Build build = BuildAndLoad(command, clockPath, state.showSeconds, &session, &watched);
  for (const std::string& message : build.messages) std::fprintf(stderr, "clvtool preview: %s\n", message.c_str());
  // Said on stdout, so that a script driving the window knows what it shows.
  auto say = [&](const char* what) {
    if (build.ok)
      std::printf("clvtool preview: %s %s: %d x %d\n", what, command.manifest.c_str(), build.width, build.height);
    else
      std::printf("clvtool preview: %s %s: does not build\n", what, command.manifest.c_str());
    std::fflush(stdout);
  };
  bool rebuild = false, redraw = true, announced = false;
  Uint32 lastWatch = SDL_GetTicks();
  TimeOfDay lastShown{-1, -1, -1};
  int exitStatus = kExitOk;

  for (bool open = true; open;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) open = false;
      if (event.type != SDL_KEYDOWN) continue;
      const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      const TimeOfDay before = shownTime();
      switch (event.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_q: open = false; break;
        case SDLK_SPACE:
          // Freezing keeps the time shown; thawing goes on from it.
          state.frozen = !state.frozen;
          frozenAt = before;
          state.offsetSeconds = state.frozen ? 0 : secondsOf(before) - secondsOf(running());
          break;
        case SDLK_h: state.offsetSeconds += shift ? -3600 : 3600; break;
        case SDLK_m: state.offsetSeconds += shift ? -60 : 60; break;
        case SDLK_s:
          state.showSeconds = !state.showSeconds;
          rebuild = true;
          break;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS: state.zoom = std::min(state.zoom + 1, kMaxZoom); break;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: state.zoom = std::max(state.zoom - 1, 1); break;
        case SDLK_w: state.overWallpaper = !state.overWallpaper; break;
        case SDLK_r: rebuild = true; break;
        default: break;
      }
      redraw = true;
    }
    if (SDL_GetTicks() - lastWatch >= kWatchEveryMs) {
      lastWatch = SDL_GetTicks();
      if (watched.Changed()) rebuild = true;
    }
    if (rebuild) {
      build = BuildAndLoad(command, clockPath, state.showSeconds, &session, &watched);
      for (const std::string& message : build.messages) std::fprintf(stderr, "clvtool preview: %s\n", message.c_str());
      rebuild = false;
      redraw = true;
      say("rebuilt");
    }
    const TimeOfDay now = shownTime();
    if (now.hour != lastShown.hour || now.minute != lastShown.minute || now.second != lastShown.second) redraw = true;
    if (redraw) {
      lastShown = now;
      RgbaImage shown;
      if (build.ok) {
        RenderedFrame frame = session.Render(now);
        RgbaImage picture = Backdrop(frame.width, frame.height, state.overWallpaper, wallpaper);
        Over(&picture, frame.picture);
        shown = Zoomed(picture, state.zoom);
      } else {
        // The build's errors, wrapped, on a dark red panel.
        std::vector<std::string> lines;
        for (const std::string& message : build.messages)
          for (const std::string& line : Wrapped(font, message, kPanelWidth - 24)) lines.push_back(line);
        shown = RgbaImage(kPanelWidth, std::max(80, static_cast<int>(lines.size()) * font.LineHeight() + 24));
        Fill(&shown, 0x5A, 0x14, 0x14);
        for (size_t i = 0; i < lines.size(); ++i)
          font.Draw(&shown, 12, 12 + font.Ascent() + static_cast<int>(i) * font.LineHeight(), lines[i], 255, 235, 235);
      }
      window.Show(shown);
      redraw = false;
      if (!announced) say("showing");
      announced = true;
    }
    if (command.closeAfterMs > 0 &&
        std::chrono::steady_clock::now() - opened >= std::chrono::milliseconds(command.closeAfterMs)) {
      if (!command.capturePath.empty()) {
        error = window.Capture(command.capturePath);
        if (!error.empty()) {
          ReportError(command.capturePath, error);
          exitStatus = kExitCannotWrite;
        }
      }
      open = false;
    }
    SDL_Delay(20);
  }
  std::error_code code;
  std::filesystem::remove_all(folderTemplate, code);
  return exitStatus;
}
