// clvsamples OUTDIR: draws the sample clocks and writes, for each, OUTDIR/<Name>/
// (and OUTDIR/<Name>-480/ for the 480-wide screen) with its layer PNGs and
// manifest.json for clvtool build.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

#include "common/png_io.h"
#include "sample.h"

namespace {

constexpr int kTodayScreenWidth = 240;  // the usual portrait screen

nlohmann::json Number(double value) {
  if (std::floor(value) == value) return static_cast<long long>(value);
  return value;
}

// The clock at the canvas's drawing scale: for scale 2 the 480-wide screen's
// clock, named <Name>-480. A hand's pivot lands on the centre of clock pixel
// (x, y), the point x + 0.5; scaled, that point is scale * (x + 0.5).
bool WriteClock(const SampleClock& clock, const std::filesystem::path& root) {
  const int scale = Canvas::DrawingScale();
  const std::string name = scale == 1 ? clock.name : clock.name + "-" + std::to_string(kTodayScreenWidth * scale);
  const std::filesystem::path folder = root / name;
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
    const double shift = layer.kind == "image" ? 0.0 : (scale - 1) / 2.0;
    nlohmann::json entry = {{"kind", layer.kind}, {"png", layer.png}, {"x", Number(layer.x * scale + shift)},
                            {"y", Number(layer.y * scale + shift)}};
    if (layer.kind != "image") {
      entry["pivotX"] = Number(layer.pivotX * scale);
      entry["pivotY"] = Number(layer.pivotY * scale);
    }
    layers.push_back(entry);
  }
  nlohmann::json manifest = {{"width", clock.width * scale},
                              {"height", clock.height * scale},
                              {"screenWidth", kTodayScreenWidth * scale},
                              {"layers", layers}};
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
  // Each clock for the usual 240-wide screen and, drawn again at twice the size,
  // for the 480-wide one.
  for (int scale : {1, 2}) {
    Canvas::SetDrawingScale(scale);
    for (const SampleClock& clock : {MakeMeridian(), MakeNocturne(), MakeAtelier()})
      if (!WriteClock(clock, argv[1])) return 3;
  }
  return 0;
}
