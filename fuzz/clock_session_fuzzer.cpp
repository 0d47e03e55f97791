// The item's whole use of a clock file, driven by the input: the first bytes say
// whether the second hand shows, which platform call fails when (a fault schedule)
// and the time of day; the rest is the clock file. The load must end in one of its
// outcomes with the state whole; a clock that loaded is rendered at that time with
// the pixel shortcuts and the column-runs blit, and again with the general paths,
// and both renders must give the same bytes.
#include <ceemu.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "clock_fuzz_support.h"
#include "clockfile/loader.h"
#include "item/item.h"
#include "item/item_entry.h"
#include "render/composer.h"
#include "render/pixel_paths.h"
#include "render/rotated_blit_paths.h"

namespace {

// Header: flags, fault, skip, count, hour, minute, second; the clock file follows.
constexpr size_t kHeaderSize = 7;

const CeFault kFaults[] = {CeFault::SetFilePointer, CeFault::ReadFile, CeFault::LocalAlloc, CeFault::CreateDIBSection,
                           CeFault::CreateCompatibleDC};

void CheckState() {
  if (!IsKnownLoadOutcome(g_item.error.code)) abort();
  if (g_item.layerCount > kMaxLayers) abort();
  if (g_item.secondsStart != 0 && (g_item.secondsStart < 1 || g_item.secondsStart >= g_item.layerCount)) abort();
  if (g_item.error.code == kErrorNone && g_item.baseBuffer.pixels == nullptr) abort();
  // A green error keeps whichever layer buffer was made, for the release; any other
  // error comes before the buffers and leaves none.
  if (g_item.error.code != kErrorNone && g_item.error.code != kErrorNoBuffer && g_item.baseBuffer.pixels != nullptr)
    abort();
}

std::vector<uint8_t> BufferBytes(const DibSurface& surface) {
  if (surface.pixels == nullptr) return {};
  return std::vector<uint8_t>(surface.pixels, surface.pixels + static_cast<size_t>(surface.width) * surface.height * 4);
}

struct Frame {
  std::vector<uint8_t> base;
  std::vector<uint8_t> seconds;
};

Frame RenderWith(bool fastPaths) {
  render::SetPixelShortcuts(fastPaths);
  render::SetRotatedBlitPath(fastPaths ? render::RotatedBlitPath::ColumnRuns : render::RotatedBlitPath::EveryPixel);
  RenderFrame(1, 1);
  render::SetPixelShortcuts(true);
  render::SetRotatedBlitPath(render::RotatedBlitPath::ColumnRuns);
  return Frame{BufferBytes(g_item.baseBuffer), BufferBytes(g_item.secondsBuffer)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeFuzzDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize || size > 0xFFFFFFFFu) return 0;
  const uint8_t flags = data[0], fault = data[1], skip = data[2], count = data[3];
  SYSTEMTIME when{};
  when.wYear = 2000;
  when.wMonth = 1;
  when.wDay = 1;
  when.wHour = static_cast<WORD>(data[4] % 24);
  when.wMinute = static_cast<WORD>(data[5] % 60);
  when.wSecond = static_cast<WORD>(data[6] % 60);
  const uint8_t* clock = data + kHeaderSize;
  const size_t clockSize = size - kHeaderSize;

  WriteFuzzClockFile(clock, clockSize);
  PrepareFuzzClockLoad(flags & 1);

  // Fault 0 to 4: that call fails count times after skip successful ones; others: none.
  const size_t faultIndex = fault % 8;
  if (faultIndex < sizeof(kFaults) / sizeof(kFaults[0])) {
    CeInjectFault(kFaults[faultIndex], skip, count % 4 + 1, ERROR_NOT_ENOUGH_MEMORY + (flags >> 4));
  }
  LoadClockFile();
  CeClearFaults();
  CheckState();

  if (g_item.error.code == kErrorNone) {
    g_item.renderLock = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    if (g_item.renderLock == nullptr) abort();
    CeClockUseFixed(&when);
    const Frame fast = RenderWith(true);
    const Frame general = RenderWith(false);
    if (fast.base != general.base || fast.seconds != general.seconds) abort();
    if ((g_item.secondsStart != 0) != !fast.seconds.empty()) abort();
  }

  CheckFuzzClockFileClosed();

  ReleaseClockResources();
  if (g_item.renderLock != nullptr) {
    CloseHandle(g_item.renderLock);
    g_item.renderLock = nullptr;
  }
  return 0;
}
