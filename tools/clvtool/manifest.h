// The build manifest: a JSON description of a clock made of PNG layers.
//
//   { "width": 167, "height": 167,
//     "layers": [ { "kind": "image",  "png": "dial.png", "x": 0, "y": 0 },
//                 { "kind": "hour",   "png": "hour.png", "x": 83, "y": 83,
//                   "pivotX": 6.5, "pivotY": 40.5, "flags": 0 } ] }
//
// A coordinate is a number, or a string "0xHHHHHHHH" holding the 32-bit float's bits.
// kind is "image", "hour", "minute", "second" or a number (other kinds are stored
// and never drawn). For an image (x, y) is its top-left corner in the clock; for a
// hand it is the clock position of the pivot, and (pivotX, pivotY) the same point
// in the PNG as drawn (from its left edge and its top row), the hand pointing to
// 12 o'clock.
//
// In place of "png" a layer may name an SVG picture: "svg": "clock.svg", drawn at
// the layer's "width" and "height" in pixels (the document's own size when they
// are left out), whole or, with "id": "HourHand", only that element where it lies
// in the document. The pivot and place are counted on the picture as drawn.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "common/clock_writer.h"

// What the item can show is the item's to say: build asks its loader's own checks
// and limits (clockfile/clock_format.h, clockfile/loader.h), so that it refuses
// exactly the clocks the item would refuse.

struct ManifestLayer {
  int16_t kind = -1;
  std::string png;      // as written in the manifest; for an SVG layer "clock.svg" or "clock.svg#id"
  std::string pngPath;  // resolved against the manifest's folder
  bool svg = false;     // pngPath names an SVG picture
  std::string svgId;    // the one element to draw, or empty for the whole document
  int pictureWidth = 0, pictureHeight = 0;  // an SVG's size as drawn; 0: the document's own
  double x = 0, y = 0, pivotX = 0, pivotY = 0;
  // The same four as the file stores them; a coordinate given as "0xHHHHHHHH" (the
  // float's bits, as extract writes a value no JSON number can carry: NaN, an
  // infinity, -0 or a magnitude beyond the numbers' range) is kept bit for bit.
  float stored[4] = {0, 0, 0, 0};
  bool givenAsBits = false;
  bool hasPivot = false;
  uint32_t flags = 0;
};

struct Manifest {
  int width = 0;
  int height = 0;
  // The width of the screen the clock is made for ("screenWidth"); 0: the usual
  // portrait screen's. build warns of a clock wider than the item window there.
  int screenWidth = 0;
  std::vector<ManifestLayer> layers;
};

struct Diagnostics {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Reads and checks the manifest's JSON. Every problem names its layer by index and
// PNG. Returns false when there is an error.
bool ParseManifest(const std::string& text, const std::string& manifestFolder, Manifest* manifest,
                   Diagnostics* diagnostics);

// "layer 3 (hands/hour.png)"
std::string LayerLabel(size_t index, const std::string& png);

// Reads each layer's PNG and checks it against its layer and the clock: sizes the
// blits can take, positions the rotated blit can address, images that would never
// be drawn. Fills the clock to be written. Returns false when there is an error.
struct BuildOptions {
  bool bleedHandEdges = false;
  bool quiet = false;
  // Every size, place and pivot times this; SVG layers are drawn at the larger
  // size, PNG layers enlarged (with a warning that they lose sharpness).
  int scale = 1;
};
inline constexpr int kMaxBuildScale = 4;
bool AssembleClock(const Manifest& manifest, const BuildOptions& options, ClockSpec* clock,
                   Diagnostics* diagnostics);

std::string KindName(int16_t kind);

// Writes `manifest` as manifest.json in `folder`, indented by two, and gives its
// path; false after reporting why it cannot be written.
bool WriteManifestFile(const std::string& folder, const nlohmann::json& manifest, std::string* path = nullptr);
