// Feeds arbitrary bytes to the clock loader as the clock file of an emulated
// device: the bytes are written through the platform's files and the loader reads
// them as on the device. Whatever the bytes, the load must end in one of its
// outcomes with the item's state whole, and the release must free what it made;
// and clvtool's info and check, which read the file through the same loader, must
// tell of the same load.
#include <ceemu.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "clockfile/loader.h"
#include "clvtool/commands.h"
#include "item/item.h"
#include "item/item_entry.h"
#include "settings/settings.h"
#include "support/item_reset.h"

namespace {

constexpr const WCHAR* kClockPath = u"\\Windows\\fuzz.clv";

std::string& DeviceRoot() {
  static std::string root;
  return root;
}

// info --json and check --json of the same bytes, as a host file; they run the
// loader in a device of their own, so the fuzzer's device is set again afterwards.
void CheckToolsAgree(const uint8_t* data, size_t size) {
  const std::string path = DeviceRoot() + "/tools.clv";
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, out) != size) abort();
  fclose(out);
  CheckCommand check;
  check.file = path;
  const nlohmann::json info = InfoReportJson(path);
  const nlohmann::json checked = CheckReportJson(check);
  CeSetDeviceRoot(DeviceRoot().c_str());
  const std::string problems = ReportsDisagree(info, checked);
  if (!problems.empty()) {
    fprintf(stderr, "info and check disagree: %s\n", problems.c_str());
    abort();
  }
}

bool IsKnownOutcome(DWORD code) {
  switch (code) {
    case kErrorNone:
    case kErrorSettingsOrOpen:
    case kErrorBadMagic:
    case kErrorBadFormat:
    case kErrorReadFailure:
    case kErrorNoBuffer:
      return true;
  }
  return false;
}

// A decoded image is whole and of a size the blits take.
bool IsImageWhole(const DibSurface& image) {
  if (image.pixels == nullptr) return image.dc == nullptr && image.bitmap == nullptr;
  return image.dc != nullptr && image.bitmap != nullptr && SurfaceBytes(image.width, image.height) != 0;
}

void CheckState() {
  if (!IsKnownOutcome(g_item.error.code)) abort();
  if (g_item.layerCount > kMaxLayers) abort();
  for (const ClockLayer& layer : g_item.layers) {
    if (!IsImageWhole(layer.image)) abort();
    // A hand image the rotated blit could not address is never kept.
    if (IsHandKind(layer.kind) && (layer.image.width > kMaxHandImageSide || layer.image.height > kMaxHandImageSide))
      abort();
    if (layer.flags & ~kLayerFlagMask) abort();
  }
  if (g_item.error.code == kErrorReadFailure && (g_item.error.detail < ShortRead || g_item.error.detail > SeekFailed))
    abort();
  // The seconds pass, when there is one, starts at a layer of the table from 1 on.
  if (g_item.secondsStart != 0 && (g_item.secondsStart < 1 || g_item.secondsStart >= g_item.layerCount)) abort();
  if (g_item.error.code == kErrorNone) {
    if (g_item.baseBuffer.pixels == nullptr) abort();
    if ((g_item.secondsStart != 0) != (g_item.secondsBuffer.pixels != nullptr)) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A device of its own, so that a run touches no other device's files.
  std::string root = (std::filesystem::temp_directory_path() / "zentick-fuzz-XXXXXX").string();
  if (mkdtemp(root.data()) == nullptr) abort();
  std::filesystem::create_directories(root + "/Windows");
  CeSetDeviceRoot(root.c_str());
  DeviceRoot() = root;
  static std::string removeAtExit = root;
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removeAtExit, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  HANDLE file = CreateFileW(kClockPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) abort();
  DWORD written = 0;
  if (size > 0 && (!WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) || written != size)) abort();
  CloseHandle(file);

  // As LoadSettings leaves the state for a load.
  ResetItemState();
  ResetLoadState();
  wcscpy(g_item.moduleFolder, u"\\Windows\\");
  wcscpy(g_item.settings.ClockFileName, u"fuzz");
  g_item.settings.ShowSecondHand = 1;

  LoadClockFile();
  CheckState();

  // The file is closed whatever the outcome.
  HANDLE again = CreateFileW(kClockPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (again == INVALID_HANDLE_VALUE) abort();
  CloseHandle(again);

  ReleaseClockResources();
  ResetItemState();

  CheckToolsAgree(data, size);
  ResetItemState();
  return 0;
}
