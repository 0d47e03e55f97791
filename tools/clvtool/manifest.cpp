#include "clvtool/manifest.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>

#include "clockfile/clock_format.h"
#include "clockfile/loader.h"
#include "clvtool/layer_picture.h"
#include "clvtool/layer_warnings.h"
#include "clvtool/tool_output.h"
#include "common/png_io.h"
#include "item/item_entry.h"

using nlohmann::json;

namespace {

// Empty when the item can make its layer buffers for a width x height clock: the
// header holds each side in 16 bits, and the loader's buffers take at most
// kMaxSurfaceBytes (a clock whose buffers cannot be made shows the green error).
// where: how the size came about (" at scale 2"), or empty.
std::string ClockBuffersProblem(long long width, long long height, const std::string& where) {
  if (width <= std::numeric_limits<SHORT>::max() && height <= std::numeric_limits<SHORT>::max() &&
      SurfaceBytes(static_cast<INT>(width), static_cast<INT>(height)) != 0)
    return "";
  return "the clock would be " + std::to_string(width) + " x " + std::to_string(height) + " pixels" + where +
         "; the item's layer buffers take at most " + std::to_string(kMaxSurfaceBytes) +
         " bytes of pixels, each side at most " + std::to_string(std::numeric_limits<SHORT>::max());
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

bool ParseFloatBits(const std::string& text, uint32_t* bits) {
  if (text.size() != 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  uint32_t value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  *bits = value;
  return true;
}

// An integer given as a JSON number (160 or 160.0).
bool ReadInteger(const json& value, double low, double high, long long* out) {
  if (!value.is_number()) return false;
  double number = value.get<double>();
  if (!std::isfinite(number) || std::floor(number) != number || number < low || number > high) return false;
  *out = static_cast<long long>(number);
  return true;
}

// A coordinate that a 32-bit float holds, or the float's bits as "0xHHHHHHHH".
bool ReadCoordinate(const json& value, double* out, float* stored, bool* asBits) {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    uint32_t bits = 0;
    if (!ParseFloatBits(text, &bits)) return false;
    std::memcpy(stored, &bits, sizeof bits);
    *out = static_cast<double>(*stored);
    *asBits = true;
    return true;
  }
  if (!value.is_number()) return false;
  double number = value.get<double>();
  if (!std::isfinite(number) || std::fabs(number) > 1.0e6) return false;
  *out = number;
  *stored = static_cast<float>(number);
  return true;
}

void WarnUnknownKeys(const json& object, const std::set<std::string>& known, const std::string& where,
                     Diagnostics* diagnostics) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (known.count(it.key()) == 0)
      diagnostics->warnings.push_back(where + "unknown key \"" + it.key() + "\" is ignored");
  }
}

void ParseLayer(const json& entry, size_t index, const std::string& folder, Manifest* manifest,
                Diagnostics* diagnostics) {
  ManifestLayer layer;
  std::string png = "no png";
  if (entry.is_object() && entry.contains("png") && entry["png"].is_string()) png = entry["png"].get<std::string>();
  if (entry.is_object() && !entry.contains("png") && entry.contains("svg") && entry["svg"].is_string()) {
    png = entry["svg"].get<std::string>();
    if (entry.contains("id") && entry["id"].is_string()) png += "#" + entry["id"].get<std::string>();
  }
  const std::string where = LayerLabel(index, png) + ": ";
  auto fail = [&](const std::string& message) { diagnostics->errors.push_back(where + message); };

  if (!entry.is_object()) {
    fail("must be an object such as {\"kind\": \"image\", \"png\": \"dial.png\"}");
    return;
  }
  WarnUnknownKeys(entry, {"kind", "png", "svg", "id", "width", "height", "x", "y", "pivotX", "pivotY", "flags", "comment"},
                  where, diagnostics);

  bool ok = true;
  const bool svg = !entry.contains("png") && entry.contains("svg");
  const char* source = svg ? "svg" : "png";
  if (entry.contains("png") && entry.contains("svg")) {
    fail("names both \"png\" and \"svg\"; a layer has one picture");
    ok = false;
  } else if (!entry.contains(source) || !entry[source].is_string() || entry[source].get<std::string>().empty()) {
    fail("needs \"png\": the path of its picture, relative to the manifest (or \"svg\" for an SVG picture)");
    ok = false;
  } else {
    std::filesystem::path path(entry[source].get<std::string>());
    layer.png = png;
    layer.svg = svg;
    layer.pngPath = path.is_absolute() ? path.string() : (std::filesystem::path(folder) / path).string();
  }
  if (svg && entry.contains("id")) {
    if (!entry["id"].is_string() || entry["id"].get<std::string>().empty()) {
      fail("\"id\" must name an element of the SVG picture");
      ok = false;
    } else {
      layer.svgId = entry["id"].get<std::string>();
    }
  }
  for (const char* name : {"width", "height"}) {
    if (!entry.contains(name)) continue;
    long long side = 0;
    if (!svg) {
      fail(std::string("\"") + name + "\" is the size an SVG picture is drawn at; a PNG has its own");
      ok = false;
    } else if (!ReadInteger(entry[name], 1, kLargestPictureSide, &side)) {
      fail(std::string("\"") + name + "\" must be a whole number of pixels from 1 to " +
           std::to_string(kLargestPictureSide));
      ok = false;
    } else {
      (name[0] == 'w' ? layer.pictureWidth : layer.pictureHeight) = static_cast<int>(side);
    }
  }

  if (!entry.contains("kind")) {
    fail("needs \"kind\": \"image\", \"hour\", \"minute\", \"second\" or a number");
    ok = false;
  } else if (entry["kind"].is_string()) {
    const std::string kind = entry["kind"].get<std::string>();
    if (kind == "image") layer.kind = Image;
    else if (kind == "hour") layer.kind = HourHand;
    else if (kind == "minute") layer.kind = MinuteHand;
    else if (kind == "second") layer.kind = SecondHand;
    else {
      fail("kind \"" + kind + "\" is not one of \"image\", \"hour\", \"minute\", \"second\" (or give a number)");
      ok = false;
    }
  } else {
    long long kind = 0;
    if (!ReadInteger(entry["kind"], -32768, 32767, &kind)) {
      fail("kind must be a name or a whole number from -32768 to 32767");
      ok = false;
    } else {
      layer.kind = static_cast<int16_t>(kind);
    }
  }

  const bool hand = IsHandKind(layer.kind);
  struct CoordinateField {
    const char* name;
    double* target;
    float* stored;
    bool requiredForHands;
  } fields[] = {{"x", &layer.x, &layer.stored[0], true},
                {"y", &layer.y, &layer.stored[1], true},
                {"pivotX", &layer.pivotX, &layer.stored[2], true},
                {"pivotY", &layer.pivotY, &layer.stored[3], true}};
  for (const CoordinateField& field : fields) {
    if (!entry.contains(field.name)) {
      if (hand && field.requiredForHands) {
        fail(std::string("a hand needs \"") + field.name + "\"" +
             (field.name[0] == 'p' ? " (the pivot in its PNG)" : " (the clock position of its pivot)"));
        ok = false;
      }
      continue;
    }
    if (!ReadCoordinate(entry[field.name], field.target, field.stored, &layer.givenAsBits)) {
      fail(std::string("\"") + field.name + "\" must be a number within +-1000000, or a float's bits as \"0xHHHHHHHH\"");
      ok = false;
    }
  }
  layer.hasPivot = entry.contains("pivotX") || entry.contains("pivotY");
  if (ok && !hand && layer.hasPivot && (layer.pivotX != 0 || layer.pivotY != 0) && layer.kind == Image)
    diagnostics->warnings.push_back(where + "pivotX and pivotY are stored but not used by image layers");

  if (entry.contains("flags")) {
    long long flags = 0;
    if (!ReadInteger(entry["flags"], 0, 4294967295.0, &flags)) {
      fail("\"flags\" must be a whole number from 0 to 4294967295");
      ok = false;
    } else {
      layer.flags = static_cast<uint32_t>(flags);
    }
  }
  if (ok) manifest->layers.push_back(layer);
}

}  // namespace

std::string LayerLabel(size_t index, const std::string& png) {
  return "layer " + std::to_string(index) + " (" + png + ")";
}

std::string KindName(int16_t kind) {
  switch (kind) {
    case Image: return "image";
    case HourHand: return "hour";
    case MinuteHand: return "minute";
    case SecondHand: return "second";
    default: return std::to_string(kind);
  }
}

bool ParseManifest(const std::string& text, const std::string& folder, Manifest* manifest,
                   Diagnostics* diagnostics) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    std::string what = e.what();
    // nlohmann's messages start with "[json.exception.parse_error.101] parse error at ..."
    size_t start = what.find("] ");
    diagnostics->errors.push_back("is not valid JSON: " + (start == std::string::npos ? what : what.substr(start + 2)));
    return false;
  }
  if (!root.is_object()) {
    diagnostics->errors.push_back("must be a JSON object with \"width\", \"height\" and \"layers\"");
    return false;
  }
  WarnUnknownKeys(root, {"width", "height", "screenWidth", "layers", "comment"}, "", diagnostics);
  if (root.contains("screenWidth")) {
    long long screen = 0;
    if (!ReadInteger(root["screenWidth"], 1, 32767, &screen))
      diagnostics->errors.push_back("\"screenWidth\" must be a whole number of pixels from 1 to 32767");
    else
      manifest->screenWidth = static_cast<int>(screen);
  }

  const size_t errorsBefore = diagnostics->errors.size();
  for (const char* name : {"width", "height"}) {
    long long value = 0;
    if (!root.contains(name)) {
      diagnostics->errors.push_back(std::string("needs \"") + name + "\": the clock's " + name + " in pixels");
    } else if (!ReadInteger(root[name], 1, 32767, &value)) {
      diagnostics->errors.push_back(std::string("\"") + name + "\" must be a whole number from 1 to 32767");
    } else {
      (name[0] == 'w' ? manifest->width : manifest->height) = static_cast<int>(value);
    }
  }
  if (diagnostics->errors.size() == errorsBefore) {
    const std::string buffers = ClockBuffersProblem(manifest->width, manifest->height, "");
    if (!buffers.empty()) diagnostics->errors.push_back(buffers);
  }

  if (!root.contains("layers") || !root["layers"].is_array()) {
    diagnostics->errors.push_back("needs \"layers\": an array of layers, bottom layer first");
  } else {
    const json& layers = root["layers"];
    if (layers.size() > static_cast<size_t>(kMaxLayers))
      diagnostics->errors.push_back("has " + std::to_string(layers.size()) + " layers; the item holds at most " +
                                    std::to_string(kMaxLayers));
    for (size_t i = 0; i < layers.size(); ++i) ParseLayer(layers[i], i, folder, manifest, diagnostics);
    if (layers.empty()) diagnostics->warnings.push_back("has no layers: the clock shows nothing");
  }
  return diagnostics->errors.size() == errorsBefore;
}

bool AssembleClock(const Manifest& manifest, const BuildOptions& options, ClockSpec* clock,
                   Diagnostics* diagnostics) {
  const size_t errorsBefore = diagnostics->errors.size();
  const int scale = options.scale;
  clock->layers.clear();
  // Whole numbers times a small whole scale stay exact in a float.
  const int clockWidth = manifest.width * scale, clockHeight = manifest.height * scale;
  const std::string buffers = ClockBuffersProblem(clockWidth, clockHeight, " at scale " + std::to_string(scale));
  if (!buffers.empty()) {
    diagnostics->errors.push_back(buffers);
    return false;
  }
  clock->width = static_cast<int16_t>(clockWidth);
  clock->height = static_cast<int16_t>(clockHeight);

  // The item window is as wide as the screen; the 480-wide screen's is twice the
  // usual one, and so on.
  const int window = (manifest.screenWidth > 0 ? manifest.screenWidth : kItemWindowWidth) * scale;
  if (clockWidth > window)
    diagnostics->warnings.push_back("the clock is " + std::to_string(clockWidth) +
                                    " pixels wide; the Today screen's item window is " + std::to_string(window) +
                                    " pixels wide on " +
                                    (window == kItemWindowWidth ? "the usual screen" : "the screen it is made for"));

  Progress progress("reading layer", static_cast<int>(manifest.layers.size()), options.quiet);
  for (size_t i = 0; i < manifest.layers.size(); ++i) {
    ManifestLayer layer = manifest.layers[i];
    // A placed image's corner scales as it is. A hand's pivot lands on the centre
    // of clock pixel (x, y), the point x + 0.5: scaled, that point is
    // scale * (x + 0.5), so x becomes scale * x + (scale - 1) / 2.
    const double handShift = IsHandKind(layer.kind) ? (scale - 1) / 2.0 : 0.0;
    layer.x = layer.x * scale + handShift;
    layer.y = layer.y * scale + handShift;
    layer.pivotX *= scale;
    layer.pivotY *= scale;
    // At scale 1 the file stores the coordinates exactly as given (bits included);
    // a larger clock stores the scaled ones.
    if (scale != 1) {
      const double scaled[4] = {layer.x, layer.y, layer.pivotX, layer.pivotY};
      for (int k = 0; k < 4; ++k) layer.stored[k] = static_cast<float>(scaled[k]);
    }
    const std::string where = LayerLabel(i, layer.png) + ": ";
    progress.Step(static_cast<int>(i + 1), layer.png);

    PngReadResult png = ReadLayerPicture(layer, scale);
    if (!png.ok) {
      diagnostics->errors.push_back(where + "the picture " + png.error);
      continue;
    }
    if (scale > 1 && !layer.svg)
      diagnostics->warnings.push_back(where + "the PNG is enlarged " + std::to_string(scale) +
                                      " times and loses its sharpness; draw the layer as SVG for a larger clock");
    const int w = png.image.width, h = png.image.height;
    bool anyVisible = false;
    for (size_t p = 3; p < png.image.rgba.size() && !anyVisible; p += 4) anyVisible = png.image.rgba[p] != 0;
    if (!anyVisible) diagnostics->warnings.push_back(where + "the picture is fully transparent");

    if (layer.kind == Image) {
      // The composer truncates the position toward zero and draws only an image
      // that fits wholly inside the clock.
      double left = std::trunc(layer.x), top = std::trunc(layer.y);
      if (left < 0 || top < 0 || left + w > clockWidth || top + h > clockHeight)
        diagnostics->warnings.push_back(where + "the " + std::to_string(w) + " x " + std::to_string(h) +
                                        " image at (" + Number(left) + ", " + Number(top) +
                                        ") does not fit inside the clock and is never drawn");
    } else if (IsHandKind(layer.kind)) {
      // The loader's own check, on the coordinates as the file stores them: the
      // picture's sides were checked as it was read, so a refusal here is the reach.
      ClockLayer entry{};
      entry.kind = layer.kind;
      entry.x = layer.stored[0];
      entry.y = layer.stored[1];
      entry.pivotX = layer.stored[2];
      entry.pivotY = layer.stored[3];
      const RecordSetting setting{static_cast<SHORT>(clockWidth), static_cast<SHORT>(clockHeight), &entry};
      if (CheckImageSides(w, h, setting) != RecordSound) {
        const std::string problem = "position (" + Number(layer.x) + ", " + Number(layer.y) + ") and pivot (" +
                                    Number(layer.pivotX) + ", " + Number(layer.pivotY) +
                                    ") reach beyond the rotated blit's range of +-" +
                                    std::to_string(kMaxHandImageSide) + " pixels";
        // Bits are what an existing clock holds (extract writes them so): kept as
        // they are, so that the rebuilt clock is that clock; the item draws no such hand.
        if (!layer.givenAsBits) {
          diagnostics->errors.push_back(where + problem);
          continue;
        }
        diagnostics->warnings.push_back(where + problem + "; stored as given");
      }
      if (layer.kind == SecondHand && i == 0)
        diagnostics->warnings.push_back(where + "a second hand at index 0 is never drawn; put a layer below it");
      const HandPlacement placement{layer.kind, layer.x, layer.y, layer.pivotX, layer.pivotY};
      for (const std::string& warning : HandWarnings(png.image, placement, clockWidth, clockHeight))
        diagnostics->warnings.push_back(where + warning);
    } else {
      diagnostics->warnings.push_back(where + "kind " + std::to_string(layer.kind) +
                                      " is stored but never drawn by the item");
    }

    if (options.bleedHandEdges && IsHandKind(layer.kind)) BleedTransparentColour(&png.image);

    ClockLayerSpec stored;
    stored.kind = layer.kind;
    stored.x = layer.stored[0];
    stored.y = layer.stored[1];
    stored.pivotX = layer.stored[2];
    stored.pivotY = layer.stored[3];
    stored.flags = layer.flags;
    stored.width = w;
    stored.height = h;
    stored.storedBgra = StoredRowsFromPicture(png.image, layer.kind);
    clock->layers.push_back(std::move(stored));
  }
  return diagnostics->errors.size() == errorsBefore;
}

bool WriteManifestFile(const std::string& folder, const nlohmann::json& manifest, std::string* path) {
  const std::string text = manifest.dump(2) + "\n";
  const std::string written = (std::filesystem::path(folder) / "manifest.json").string();
  if (path) *path = written;
  const std::string error = WriteWholeFile(written, std::vector<uint8_t>(text.begin(), text.end()));
  if (error.empty()) return true;
  ReportError(written, "cannot be written: " + error);
  return false;
}
