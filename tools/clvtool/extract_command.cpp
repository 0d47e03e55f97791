// clvtool extract: the layers of a clock as PNGs, with a manifest that clvtool build
// turns back into a clock that renders the same. The images come from the item's
// own loader, so what is extracted is what the item shows.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "clvtool/commands.h"
#include "clvtool/item_session.h"
#include "clvtool/manifest.h"
#include "common/png_io.h"
#include "item/item.h"

namespace {

// Whole numbers as integers, others as the shortest decimal that reads back as the
// same float; what no manifest number can carry (NaN, an infinity, -0, a magnitude
// beyond the manifest's numbers) as the float's bits, "0xHHHHHHHH", which build
// stores bit for bit.
nlohmann::json Coordinate(float value) {
  const bool number = std::isfinite(value) && std::fabs(value) <= 1.0e6f && !(value == 0 && std::signbit(value));
  if (!number) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
  }
  if (std::floor(value) == value) return static_cast<long long>(value);
  return static_cast<double>(value);
}

std::string LayerFileName(int index, int16_t kind) {
  char name[64];
  std::snprintf(name, sizeof name, "layer%02d-%s.png", index, KindName(kind).c_str());
  return name;
}

}  // namespace

int RunExtract(const ExtractCommand& command) {
  ItemSession session;
  std::string error;
  if (!session.Prepare(command.file, &error)) {
    ReportError(command.file, error);
    return kExitBadInput;
  }
  LoadOutcome outcome = session.Load(true);
  if (!outcome.ok()) {
    ReportError(command.file, "does not load: " + ErrorColourName(outcome.code) + " error (clvtool check says why)");
    return kExitBadInput;
  }

  if (!MakeOutputFolder(command.outputFolder)) return kExitCannotWrite;

  nlohmann::json layers = nlohmann::json::array();
  const int count = outcome.layerCount < kMaxLayers ? outcome.layerCount : kMaxLayers;
  Progress progress("writing layer", count, command.quiet);
  for (int i = 0; i < count; ++i) {
    const ClockLayer& layer = g_item.layers[i];
    const std::string name = LayerFileName(i, layer.kind);
    progress.Step(i + 1, name);
    RgbaImage picture = PictureFromStoredRows(layer.image.pixels, layer.image.width, layer.image.height, layer.kind);
    const std::string path = (std::filesystem::path(command.outputFolder) / name).string();
    error = WritePngFile(path, picture);
    if (!error.empty()) {
      ReportError(path, "cannot be written: " + error);
      return kExitCannotWrite;
    }
    nlohmann::json entry;
    if (layer.kind == Image || layer.kind == HourHand || layer.kind == MinuteHand || layer.kind == SecondHand)
      entry["kind"] = KindName(layer.kind);
    else
      entry["kind"] = layer.kind;
    entry["png"] = name;
    entry["x"] = Coordinate(layer.x);
    entry["y"] = Coordinate(layer.y);
    // Image layers do not use their pivot; it is kept only when the file has one.
    if (layer.kind != Image || layer.pivotX != 0 || layer.pivotY != 0) {
      entry["pivotX"] = Coordinate(layer.pivotX);
      entry["pivotY"] = Coordinate(layer.pivotY);
    }
    if (layer.flags != 0) entry["flags"] = layer.flags;
    layers.push_back(entry);
  }
  nlohmann::json manifest = {{"width", outcome.width}, {"height", outcome.height}, {"layers", layers}};
  if (!WriteManifestFile(command.outputFolder, manifest)) return kExitCannotWrite;
  return kExitOk;
}
