// Feeds arbitrary bytes to the clock loader as the clock file of an emulated
// device: the bytes are written through the platform's files and the loader reads
// them as on the device. Whatever the bytes, the load must end in one of its
// outcomes with the item's state whole, and the release must free what it made;
// and clvtool's info and check, which read the file through the same loader, must
// tell of the same load.
#include <ceemu.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clock_fuzz_support.h"
#include "clockfile/loader.h"
#include "clvtool/commands.h"
#include "item/item.h"
#include "item/item_entry.h"
#include "support/item_reset.h"

namespace {

// info --json and check --json of the same bytes, as a host file; they run the
// loader in a device of their own, so the fuzzer's device is set again afterwards.
void CheckToolsAgree(const uint8_t* data, size_t size) {
  const std::string path = FuzzDeviceRoot() + "/tools.clv";
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, out) != size) abort();
  fclose(out);
  CheckCommand check;
  check.file = path;
  const nlohmann::json info = InfoReportJson(path);
  const nlohmann::json checked = CheckReportJson(check);
  CeSetDeviceRoot(FuzzDeviceRoot().c_str());
  const std::string problems = ReportsDisagree(info, checked);
  if (!problems.empty()) {
    fprintf(stderr, "info and check disagree: %s\n", problems.c_str());
    abort();
  }
}

// A decoded image is whole and of a size the blits take.
bool IsImageWhole(const DibSurface& image) {
  if (image.pixels == nullptr) return image.dc == nullptr && image.bitmap == nullptr;
  return image.dc != nullptr && image.bitmap != nullptr && SurfaceBytes(image.width, image.height) != 0;
}

void CheckState() {
  if (!IsKnownLoadOutcome(g_item.error.code)) abort();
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
  MakeFuzzDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  WriteFuzzClockFile(data, size);
  PrepareFuzzClockLoad(TRUE);

  LoadClockFile();
  CheckState();

  CheckFuzzClockFileClosed();

  ReleaseClockResources();
  ResetItemState();

  CheckToolsAgree(data, size);
  ResetItemState();
  return 0;
}
