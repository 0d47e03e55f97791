// clvsamples OUTDIR: draws the sample clocks and writes, for each, OUTDIR/<Name>/
// with its layer PNGs and manifest.json for clvtool build.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

#include "common/png_io.h"
#include "sample.h"

namespace {

nlohmann::json Number(double value) {
  if (std::floor(value) == value) return static_cast<long long>(value);
  return value;
}

bool WriteClock(const SampleClock& clock, const std::filesystem::path& root) {
  const std::filesystem::path folder = root / clock.name;
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    std::fprintf(stderr, "clvsamples: %s: cannot be made: %s\n", folder.c_str(), code.message().c_str());
    return false;
  }
  nlohmann::json layers = nlohmann::json::array();
  for (const SampleLayer& layer : clock.layers) {
    const std::string path = (folder / layer.png).string();
    std::string error = WritePngFile(path, layer.image);
    if (!error.empty()) {
      std::fprintf(stderr, "clvsamples: %s: cannot be written: %s\n", path.c_str(), error.c_str());
      return false;
    }
    nlohmann::json entry = {{"kind", layer.kind}, {"png", layer.png}, {"x", Number(layer.x)}, {"y", Number(layer.y)}};
    if (layer.kind != "image") {
      entry["pivotX"] = Number(layer.pivotX);
      entry["pivotY"] = Number(layer.pivotY);
    }
    layers.push_back(entry);
  }
  nlohmann::json manifest = {{"width", clock.width}, {"height", clock.height}, {"layers", layers}};
  const std::string text = manifest.dump(2) + "\n";
  const std::string path = (folder / "manifest.json").string();
  std::string error = WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
  if (!error.empty()) {
    std::fprintf(stderr, "clvsamples: %s: cannot be written: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: clvsamples OUTDIR\n");
    return 2;
  }
  for (const SampleClock& clock : {MakeMeridian(), MakeNocturne(), MakeAtelier()})
    if (!WriteClock(clock, argv[1])) return 3;
  return 0;
}
