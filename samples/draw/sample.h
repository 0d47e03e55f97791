// The sample clocks: each is a set of layer pictures with their places, written as
// PNGs and a manifest for clvtool build.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "common/rgba_image.h"

struct SampleLayer {
  std::string kind;  // "image", "hour", "minute", "second"
  std::string png;   // file name
  RgbaImage image;
  double x = 0, y = 0, pivotX = 0, pivotY = 0;
};

// Sizes, places and pivots in design pixels; the pictures are drawn at the
// canvas's drawing scale.
struct SampleClock {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<SampleLayer> layers;
};

// A hand drawn upright (pointing to 12 o'clock) about its pivot. The painter gets
// the canvas and the pivot's position on it; shapes are laid out with "up" (-y)
// toward the tip.
struct HandDesign {
  std::string kind;
  std::string name;     // file names: <name>.png and <name>-shadow.png
  double tip = 0;       // reach from the pivot toward the tip, in pixels
  double tail = 0;      // reach behind the pivot
  double halfWidth = 0; // widest extent to either side
  std::function<void(Canvas&, Vec2 pivot)> paint;
  // Shadow: offset on the clock in whole pixels, softness and strength.
  int shadowDx = 1, shadowDy = 2;
  double shadowSigma = 1.0;
  double shadowOpacity = 0.3;
};

// Adds the hand's shadow layer and then the hand layer, both turning about the
// clock pixel (pivotX, pivotY), whose centre is the dial's centre.
void AddHand(SampleClock* clock, const HandDesign& design, int pivotX, int pivotY);

// A picture for an image layer with its shadow drawn in: paint on a canvas of the
// given size; the result is placed with its top-left corner at (x, y).
// dither: for gentle gradients, which would band on the 16-bit screen.
void AddImage(SampleClock* clock, const std::string& name, const Canvas& canvas, int x, int y, bool dither = false);

SampleClock MakeMeridian();
SampleClock MakeNocturne();
SampleClock MakeAtelier();

// Outlines of glyphs, in a box of the given height centred on the origin, reading
// along +x with up toward -y; stroke widths in pixels.
Sdf RomanNumeral(const std::string& letters, double height, double thick, double thin, double rail);
Sdf GeometricDigits(const std::string& digits, double height, double stroke);
double DigitsWidth(const std::string& digits, double height);
