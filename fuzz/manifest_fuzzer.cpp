// The manifest reader on any text: it accepts, or refuses with at least one error,
// and what it accepts holds only what the item can take (sizes, layer count, kinds,
// coordinates that a float holds or bits given as such).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "clockfile/clock_format.h"
#include "clvtool/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Manifest manifest;
  Diagnostics diagnostics;
  const bool ok = ParseManifest(text, "/nonexistent-fuzz-folder", &manifest, &diagnostics);
  if (ok != diagnostics.errors.empty()) abort();
  for (const std::string& message : diagnostics.errors)
    if (message.empty()) abort();
  if (!ok) return 0;
  // The item can make layer buffers of the clock's size.
  if (SurfaceBytes(manifest.width, manifest.height) == 0) abort();
  if (manifest.layers.size() > static_cast<size_t>(kMaxLayers)) abort();
  for (const ManifestLayer& layer : manifest.layers) {
    if (layer.png.empty() || layer.pngPath.empty()) abort();
    if (!layer.givenAsBits) {
      for (double value : {layer.x, layer.y, layer.pivotX, layer.pivotY})
        if (!std::isfinite(value) || std::fabs(value) > 1.0e6) abort();
    }
  }
  return 0;
}
