#include "clvtool/item_session.h"

#include <ceemu.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "clockfile/clock_format.h"
#include "clockfile/loader.h"
#include "common/input_file.h"
#include "item/item.h"
#include "item/item_entry.h"
#include "settings/settings.h"
#include "render/composer.h"
#include "render/surface.h"

namespace {

constexpr const WCHAR* kSessionFolder = u"\\Windows\\";
// The session's clock file, as the host names it and as the item is told its name.
#define SESSION_CLOCK "clock"
constexpr const WCHAR* kSessionClockName = u"" SESSION_CLOCK;

// The session's folder for an interrupt (Ctrl-C, a kill): it holds only the
// \Windows folder and the clock's name in it, which the handler removes with
// calls that are safe in a signal handler before the signal ends the program.
char interruptedRoot[4096];
char interruptedFolder[4096 + 16];
char interruptedClock[4096 + 32];

void RemoveSessionAndStop(int signal) {
  unlink(interruptedClock);
  rmdir(interruptedFolder);
  rmdir(interruptedRoot);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void RemoveOnInterrupt(const std::string& root) {
  if (root.size() + 32 > sizeof interruptedRoot) return;
  std::snprintf(interruptedFolder, sizeof interruptedFolder, "%s/Windows", root.c_str());
  std::snprintf(interruptedClock, sizeof interruptedClock, "%s/Windows/" SESSION_CLOCK CLOCK_FILE_EXTENSION, root.c_str());
  std::snprintf(interruptedRoot, sizeof interruptedRoot, "%s", root.c_str());
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, RemoveSessionAndStop);
}

void KeepOnInterrupt() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
}

}  // namespace

ItemSession::ItemSession() {
  std::error_code code;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(code);
  if (code) {
    rootProblem_ = code.message() + " (TMPDIR names no folder)";
    return;
  }
  std::string pattern = (temporary / "clvtool-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    rootProblem_ = std::strerror(errno);
    return;
  }
  root_ = buffer.data();
  RemoveOnInterrupt(root_);
}

ItemSession::~ItemSession() {
  if (!root_.empty()) KeepOnInterrupt();
  ReleaseClock();
  if (!root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

namespace {

// The platform's number for why the host cannot read a file.
DWORD PlatformErrorFor(const std::error_code& code) {
  switch (static_cast<std::errc>(code.value())) {
    case std::errc::no_such_file_or_directory: return ERROR_FILE_NOT_FOUND;
    case std::errc::not_a_directory: return ERROR_PATH_NOT_FOUND;
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
    case std::errc::is_a_directory: return ERROR_ACCESS_DENIED;
    case std::errc::filename_too_long: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_READ_FAULT;
  }
}

}  // namespace

SessionFile ItemSession::Prepare(const std::string& clockPath) {
  SessionFile file;
  std::error_code code;
  if (!Prepare(clockPath, &file.error)) {
    file.systemError = PlatformErrorFor(copyError_);
    return file;
  }
  file.readable = true;
  file.size = std::filesystem::file_size(clockPath, code);
  return file;
}

LoadOutcome ItemSession::Unreadable(const SessionFile& file) {
  ReleaseClock();
  std::memset(&notes_, 0, sizeof notes_);
  LoadOutcome outcome;
  outcome.code = kErrorSettingsOrOpen;
  outcome.systemError = file.systemError;
  return outcome;
}

bool ItemSession::Prepare(const std::string& clockPath, std::string* error) {
  if (root_.empty()) {
    *error = "cannot make a temporary folder for the device: " + rootProblem_;
    return false;
  }
  uint64_t size = 0;
  if (!CheckInputFile(clockPath, InputKind::ClockFile, &size, error)) {
    *error = "cannot be read: " + *error;
    // What the device would say of it: a missing file is not found; one that is
    // there but no regular file of a fitting size, refused.
    std::error_code statError;
    static_cast<void>(std::filesystem::status(clockPath, statError));  // only its error is wanted
    copyError_ = statError ? statError : std::make_error_code(std::errc::permission_denied);
    return false;
  }
  std::error_code code;
  std::filesystem::create_directories(std::filesystem::path(root_) / "Windows", code);
  if (code) {
    *error = "cannot make the device's \\Windows folder: " + code.message();
    return false;
  }
  // The device sees the file itself through a second name where the host allows
  // one; a copy only where it does not (another file system, a file not ours).
  const std::filesystem::path inDevice = std::filesystem::path(root_) / "Windows" / (SESSION_CLOCK CLOCK_FILE_EXTENSION);
  std::filesystem::remove(inDevice, code);
  if (link(clockPath.c_str(), inDevice.c_str()) != 0) {
    std::filesystem::copy_file(clockPath, inDevice, std::filesystem::copy_options::overwrite_existing, code);
    if (code) {
      copyError_ = code;
      *error = "cannot be read: " + code.message();
      return false;
    }
  }
  CeSetDeviceRoot(root_.c_str());
  return true;
}

void ItemSession::ReleaseClock() {
  ReleaseClockResources();
  if (g_item.renderLock != nullptr) {
    CloseHandle(g_item.renderLock);
    g_item.renderLock = nullptr;
  }
  // What a clock left in the table that the release does not clear.
  g_item.layerCount = 0;
  g_item.clockWidth = 0;
  g_item.clockHeight = 0;
  loaded_ = false;
}

LoadOutcome ItemSession::Load(bool showSecondHand) {
  ReleaseClock();
  // The state LoadSettings leaves for the loader, then the session's settings.
  ResetLoadState();
  g_item.error.detail = 0;
  g_item.error.systemError = 0;
  std::memset(g_item.moduleFolder, 0, sizeof g_item.moduleFolder);
  std::memcpy(g_item.moduleFolder, kSessionFolder, std::char_traits<char16_t>::length(kSessionFolder) * 2);
  std::memcpy(g_item.settings.ClockFileName, kSessionClockName,
              std::char_traits<char16_t>::length(kSessionClockName) * 2);
  g_item.settings.ClockXPosition = 0;
  g_item.settings.ShowSecondHand = showSecondHand ? 1 : 0;

  LoadClockFileNoting(&notes_);

  LoadOutcome outcome;
  outcome.code = g_item.error.code;
  outcome.detail = g_item.error.detail;
  outcome.systemError = g_item.error.systemError;
  outcome.width = g_item.clockWidth;
  outcome.height = g_item.clockHeight;
  outcome.layerCount = g_item.layerCount;
  outcome.secondsStart = g_item.secondsStart;
  loaded_ = outcome.ok();
  return outcome;
}

RenderedFrame ItemSession::Render(const TimeOfDay& time) {
  RenderedFrame frame;
  if (!loaded_) throw std::logic_error("Render needs a clock that loaded");
  if (g_item.renderLock == nullptr) g_item.renderLock = CreateSemaphoreW(nullptr, 1, 1, nullptr);

  SYSTEMTIME when{};
  when.wYear = 2000;
  when.wMonth = 1;
  when.wDay = 1;
  when.wHour = static_cast<WORD>(time.hour);
  when.wMinute = static_cast<WORD>(time.minute);
  when.wSecond = static_cast<WORD>(time.second);
  CeClockUseFixed(&when);
  RenderFrame(1, 1);

  const DibSurface& base = g_item.baseBuffer;
  frame.width = base.width;
  frame.height = base.height;
  const size_t size = static_cast<size_t>(base.width) * static_cast<size_t>(base.height) * 4;
  frame.baseBytes.assign(base.pixels, base.pixels + size);
  if (g_item.secondsStart != 0 && g_item.secondsBuffer.pixels != nullptr)
    frame.secondsBytes.assign(g_item.secondsBuffer.pixels, g_item.secondsBuffer.pixels + size);
  frame.picture = ComposeBuffers(frame.baseBytes.data(), frame.secondsBytes.empty() ? nullptr : frame.secondsBytes.data(),
                                 frame.width, frame.height);
  return frame;
}

std::string ErrorColourName(DWORD code) { return ItemErrorColourName(code); }

std::string SystemMessage(DWORD error, size_t maxCharacters) {
  std::vector<WCHAR> buffer(maxCharacters + 1, 0);
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, buffer.data(),
                                static_cast<DWORD>(maxCharacters), nullptr);
  if (length == 0) return {};
  std::u16string text(buffer.data(), length < maxCharacters ? length : maxCharacters);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
  return CeUtf16ToUtf8(text);
}

RgbaImage ComposeBuffers(const uint8_t* base, const uint8_t* seconds, int width, int height) {
  RgbaImage picture(width, height);
  for (int row = 0; row < height; ++row) {
    // Memory row 0 is the bottom row of the picture.
    const size_t memoryRow = static_cast<size_t>(height - 1 - row);
    for (int x = 0; x < width; ++x) {
      const size_t at = (memoryRow * width + x) * 4;
      int b = base[at], g = base[at + 1], r = base[at + 2], a = base[at + 3];
      if (seconds != nullptr) {
        const int sa = seconds[at + 3];
        const int keep = 255 - sa;
        b = seconds[at] + (b * keep + 127) / 255;
        g = seconds[at + 1] + (g * keep + 127) / 255;
        r = seconds[at + 2] + (r * keep + 127) / 255;
        a = sa + (a * keep + 127) / 255;
      }
      uint8_t* out = picture.At(x, row);
      if (a == 0) continue;  // transparent: colour 0 as well
      auto straight = [a](int c) { return static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a)); };
      out[0] = straight(r);
      out[1] = straight(g);
      out[2] = straight(b);
      out[3] = static_cast<uint8_t>(std::min(255, a));
    }
  }
  return picture;
}
