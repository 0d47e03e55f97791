// clvtool import-svg-theme: PNG layers and a build manifest from an analog-clock
// SVG theme of the kind desktop clocks use. Such a theme names its parts by id:
//   ClockFace        the dial; its box is the clock, drawn --size pixels wide
//   HourHand, MinuteHand, SecondHand, and their ...Shadow elements
//                    hands drawn pointing down (to 6 o'clock), each turning about
//                    the point (width / 2, width / 2) from the top-left corner of
//                    its own box, placed on the dial's centre; a shadow lies under
//                    its hand with no offset
//   HandCenterScrew  the cap over the hands' centre, drawn where it lies
//   Glass            a cover over everything, drawn where it lies
// The item's hands point to 12 o'clock, so each hand's picture is turned half
// round about its pivot.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "clockfile/clock_format.h"
#include "clvtool/commands.h"
#include "clvtool/manifest.h"
#include "common/png_io.h"
#include "common/svg_raster.h"

namespace {

struct ThemePart {
  const char* id;
  const char* kind;  // manifest kind
  const char* file;
};

// Bottom to top, as the theme's clock draws them.
const ThemePart kParts[] = {
    {"ClockFace", "image", "face.png"},
    {"HourHandShadow", "hour", "hour-shadow.png"},
    {"HourHand", "hour", "hour.png"},
    {"MinuteHandShadow", "minute", "minute-shadow.png"},
    {"MinuteHand", "minute", "minute.png"},
    {"SecondHandShadow", "second", "second-shadow.png"},
    {"SecondHand", "second", "second.png"},
    {"HandCenterScrew", "image", "screw.png"},
    {"Glass", "image", "glass.png"},
};

// Hints some themes carry for other ways to turn or offset hands; the rules above
// are what an import follows, so a theme that relies on a hint is told.
const char* const kIgnoredHints[] = {
    "hint-hourhand-rotation-center-offset",   "hint-hourhandshadow-rotation-center-offset",
    "hint-minutehand-rotation-center-offset", "hint-minutehandshadow-rotation-center-offset",
    "hint-secondhand-rotation-center-offset", "hint-secondhandshadow-rotation-center-offset",
    "hint-hands-shadow-offset-to-west",       "hint-hands-shadow-offset-to-east",
    "hint-hands-shadow-offset-to-north",      "hint-hands-shadow-offset-to-south",
};

struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

PixelBox RoundedOut(const SvgRect& rect) {
  return {static_cast<int>(std::floor(rect.x)), static_cast<int>(std::floor(rect.y)),
          static_cast<int>(std::ceil(rect.x + rect.width)), static_cast<int>(std::ceil(rect.y + rect.height))};
}

// A rectangle in document pixels on the clock, the document drawn into place.
SvgRect OnClock(const SvgRect& rect, const SvgRect& place, double scale) {
  return {place.x + rect.x * scale, place.y + rect.y * scale, rect.width * scale, rect.height * scale};
}

RgbaImage TurnedHalfRound(const RgbaImage& picture) {
  RgbaImage out(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      std::copy_n(picture.At(x, y), 4, out.At(picture.width - 1 - x, picture.height - 1 - y));
  return out;
}

nlohmann::json Number(double value) {
  if (std::floor(value) == value && std::fabs(value) < 1e9) return static_cast<long long>(value);
  return value;
}

struct ImportedLayer {
  const ThemePart* part;
  RgbaImage picture;
  double x = 0, y = 0, pivotX = 0, pivotY = 0;
};

}  // namespace

int RunImportTheme(const ImportThemeCommand& command) {
  // A clock at most as large as the item's largest hand image, so that a hand as
  // large as the dial is still one the item takes.
  if (command.size < 1 || command.size > kMaxHandImageSide) {
    ReportError(std::to_string(command.size), "is not a clock size; give 1 to " + std::to_string(kMaxHandImageSide));
    return kExitUsage;
  }
  SvgDocument document;
  std::string error;
  if (!document.Open(command.theme, &error)) {
    ReportError(command.theme, error);
    return kExitBadInput;
  }
  SvgRect faceInk, face;
  if (!document.Bounds("ClockFace", &faceInk, &face) || !(face.width > 0) || !(face.height > 0)) {
    ReportError(command.theme, "has no element \"ClockFace\" with an area; a clock theme names its dial so");
    return kExitBadInput;
  }
  for (const char* hint : kIgnoredHints)
    if (document.HasElement(hint))
      ReportWarning(command.theme, std::string("the hint \"") + hint +
                                       "\" is not followed: hands turn about (width / 2, width / 2) of their box, "
                                       "shadows lie under their hands");

  // The dial's box becomes the clock.
  const double scale = command.size / face.width;
  const int clockWidth = command.size;
  const int clockHeight = std::max(1, static_cast<int>(std::lround(face.height * scale)));
  if (clockHeight > kMaxHandImageSide) {
    ReportError(command.theme, "the dial would be " + std::to_string(clockHeight) + " pixels tall at that width");
    return kExitBadInput;
  }
  const SvgRect place{-face.x * scale, -face.y * scale, document.Width() * scale, document.Height() * scale};
  // The rotated blit lands a hand's pivot on the centre of clock pixel (x, y).
  const double centreX = clockWidth / 2.0 - 0.5, centreY = clockHeight / 2.0 - 0.5;

  std::vector<ImportedLayer> layers;
  Progress progress("drawing", static_cast<int>(std::size(kParts)), command.quiet);
  int step = 0;
  for (const ThemePart& part : kParts) {
    progress.Step(++step, part.id);
    SvgRect ink, logical;
    if (!document.Bounds(part.id, &ink, &logical)) {
      if (std::string(part.id) == "HourHand" || std::string(part.id) == "MinuteHand")
        ReportWarning(command.theme, std::string("has no element \"") + part.id + "\": the clock has no such hand");
      continue;
    }
    ink = OnClock(ink, place, scale);
    logical = OnClock(logical, place, scale);
    const bool hand = std::string(part.kind) != "image";
    PixelBox box = RoundedOut(ink);
    if (!hand) {
      // Placed images must lie wholly inside the clock.
      box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, clockWidth),
             std::min(box.bottom, clockHeight)};
    }
    if (box.width() < 1 || box.height() < 1) {
      ReportWarning(command.theme, std::string("the element \"") + part.id + "\" draws nothing on the clock; left out");
      continue;
    }
    if (box.width() > kMaxHandImageSide || box.height() > kMaxHandImageSide) {
      ReportError(command.theme, std::string("the element \"") + part.id + "\" would be larger than " +
                                     std::to_string(kMaxHandImageSide) + " pixels a side");
      return kExitBadInput;
    }
    const SvgRect shifted{place.x - box.left, place.y - box.top, place.width, place.height};
    ImportedLayer layer;
    layer.part = &part;
    layer.picture = document.Render(box.width(), box.height(), shifted, part.id, &error);
    if (layer.picture.width == 0) {
      ReportError(command.theme, std::string("the element \"") + part.id + "\" " + error);
      return kExitBadInput;
    }
    if (hand) {
      const double pivotX = logical.x + logical.width / 2 - box.left;
      const double pivotY = logical.y + logical.width / 2 - box.top;
      layer.picture = TurnedHalfRound(layer.picture);
      BleedTransparentColour(&layer.picture);
      layer.pivotX = box.width() - pivotX;
      layer.pivotY = box.height() - pivotY;
      layer.x = centreX;
      layer.y = centreY;
    } else {
      layer.x = box.left;
      layer.y = box.top;
    }
    layers.push_back(std::move(layer));
  }

  if (!MakeOutputFolder(command.outputFolder)) return kExitCannotWrite;
  nlohmann::json entries = nlohmann::json::array();
  for (const ImportedLayer& layer : layers) {
    const std::string path = (std::filesystem::path(command.outputFolder) / layer.part->file).string();
    error = WritePngFile(path, layer.picture);
    if (!error.empty()) {
      ReportError(path, "cannot be written: " + error);
      return kExitCannotWrite;
    }
    nlohmann::json entry = {{"kind", layer.part->kind}, {"png", layer.part->file}, {"x", Number(layer.x)},
                            {"y", Number(layer.y)}, {"comment", std::string("the theme's ") + layer.part->id}};
    if (std::string(layer.part->kind) != "image") {
      entry["pivotX"] = Number(layer.pivotX);
      entry["pivotY"] = Number(layer.pivotY);
    }
    entries.push_back(entry);
  }
  const nlohmann::json manifest = {
      {"comment", "imported from " + std::filesystem::path(command.theme).filename().string() + " at " +
                      std::to_string(clockWidth) + " pixels wide"},
      {"width", clockWidth},
      {"height", clockHeight},
      {"layers", entries}};
  std::string manifestPath;
  if (!WriteManifestFile(command.outputFolder, manifest, &manifestPath)) return kExitCannotWrite;
  if (!command.quiet)
    std::printf("%s: %d x %d, %zu layers; build it with clvtool build %s -o CLOCK.clv\n", manifestPath.c_str(),
                clockWidth, clockHeight, layers.size(), manifestPath.c_str());
  return kExitOk;
}
