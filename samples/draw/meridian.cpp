// Meridian: a classic ivory dial in a brass bezel, engraved Roman numerals on a
// railway minute track, blued leaf hands, a crimson seconds needle and a brass cap
// that lies over it.
#include <cmath>

#include "sample.h"

namespace {

constexpr int kSize = 167;
constexpr int kCentrePixel = 83;
const Vec2 kCentre{kCentrePixel + 0.5, kCentrePixel + 0.5};

const Colour kInk = Hex(0x22201C);
const Colour kBrassLight = Hex(0xF1DFA8);
const Colour kBrassDark = Hex(0x8A6A30);

Shader Brass(Vec2 centre, double radius) {
  return [=](Vec2 p) {
    Vec2 d = p - centre;
    // Light from the upper left, with a second soft sheen lower right.
    double t = (-(d.x + d.y) / (radius * 1.4142) + 1) / 2;
    double sheen = std::exp(-std::pow((d.x - d.y) / radius, 2) * 3) * 0.25;
    return Mix(kBrassDark, kBrassLight, std::clamp(t * 0.85 + sheen, 0.0, 1.0));
  };
}

Canvas PaintDial() {
  Canvas dial(kSize, kSize);
  const Vec2 c = kCentre;
  const double outer = 82.6, faceRadius = 76.5;

  // Bezel: brass with a dark outer lip and a highlight line.
  dial.Fill(Circle(c, outer), Brass(c, outer));
  dial.Fill(Ring(c, outer - 0.9, outer), Hex(0x5C4520, 0.55));
  dial.Fill(Ring(c, 79.6, 80.4), Hex(0xFFF4CF, 0.45));

  // Face: ivory, a little warmer toward the rim, with a soft inner shadow below the bezel.
  dial.Fill(Circle(c, faceRadius), [=](Vec2 p) {
    double r = Length(p - c) / faceRadius;
    Colour face = Mix(Hex(0xFBF6EA), Hex(0xEEE3CB), SmoothStep(0.2, 1.0, r));
    double shade = SmoothStep(0.9, 1.0, r) * 0.35 + std::max(0.0, -(p.y - c.y) / faceRadius) * 0.05 * r;
    return Mix(face, Hex(0x6E5A36), shade);
  });
  dial.Fill(Ring(c, faceRadius - 0.5, faceRadius + 0.4), Hex(0x4A3A1C, 0.7));

  // Railway minute track.
  dial.Fill(Ring(c, 71.7, 72.4), kInk);
  dial.Fill(Ring(c, 66.6, 67.2), kInk);
  for (int minute = 0; minute < 60; ++minute) {
    double angle = minute * M_PI / 30;
    bool five = minute % 5 == 0;
    double width = five ? 1.5 : 0.65;
    double from = five ? 64.5 : 67.0;
    dial.Fill(Placed(Bar({0, -from}, {0, -72.0}, width), c, angle), kInk);
  }
  static const char* const kNumerals[] = {"XII", "I", "II", "III", "IIII", "V", "VI", "VII", "VIII", "IX", "X", "XI"};
  for (int hour = 0; hour < 12; ++hour) {
    double angle = hour * M_PI / 6;
    dial.Fill(Placed(RomanNumeral(kNumerals[hour], 11.5, 1.55, 0.75, 0.7), c + ClockDirection(angle) * 55.5, angle),
              kInk);
  }
  // A fine inner circle frames the numerals' feet.
  dial.Fill(Ring(c, 47.6, 48.1), Hex(0x22201C, 0.55));
  return dial;
}

// A leaf (two circular arcs meeting in points) from `from` to `to` along the hand.
Sdf Leaf(double from, double to, double width) {
  const double length = to - from;
  const double sum = length * length / (2 * width);  // R + d
  const double radius = (sum + width / 2) / 2, offset = (sum - width / 2) / 2;
  const double middle = -(from + to) / 2;
  return Intersect(Circle({-offset, middle}, radius), Circle({offset, middle}, radius));
}

// Blued steel: polished so that one side of the ridge catches the light.
Shader BluedSteel(Vec2 pivot, double halfWidth) {
  return [=](Vec2 p) {
    double t = std::clamp((p.x - pivot.x) / halfWidth, -1.0, 1.0);
    return t < 0 ? Mix(Hex(0x3B5079), Hex(0x22314F), t + 1) : Mix(Hex(0x1A2540), Hex(0x111828), t);
  };
}

HandDesign LeafHand(const std::string& kind, const std::string& name, double tip, double width, double tail,
                    double shaft, double boss) {
  HandDesign design;
  design.kind = kind;
  design.name = name;
  design.tip = tip;
  design.tail = tail + shaft;
  design.halfWidth = std::max(width / 2, boss);
  design.paint = [=](Canvas& canvas, Vec2 pivot) {
    Sdf shape = Union(Leaf(tip * 0.12, tip, width), Capsule({0, tail}, {0, -tip * 0.2}, shaft));
    shape = Union(shape, Circle({0, 0}, boss));
    canvas.Fill(Placed(shape, pivot, 0), BluedSteel(pivot, width / 2));
  };
  design.shadowSigma = 1.1;
  design.shadowOpacity = 0.32;
  return design;
}

HandDesign SecondsNeedle() {
  HandDesign design;
  design.kind = "second";
  design.name = "second";
  design.tip = 70;
  design.tail = 19;
  design.halfWidth = 2.8;
  design.paint = [](Canvas& canvas, Vec2 pivot) {
    const Colour crimson = Hex(0xA81E2A);
    Sdf needle = Polygon({{-0.8, 0}, {-0.3, -70}, {0.3, -70}, {0.8, 0}});
    Sdf tail = Bar({0, 0}, {0, 18}, 1.5);
    Sdf weight = Ring({0, 12}, 1.3, 2.7);
    canvas.Fill(Placed(Union(Union(needle, tail), Union(weight, Circle({0, 0}, 2.1))), pivot, 0), crimson);
  };
  design.shadowDx = 2;
  design.shadowDy = 3;
  design.shadowSigma = 0.9;
  design.shadowOpacity = 0.26;
  return design;
}

Canvas PaintCap() {
  // 13 x 13, centred on the dial's centre when placed at (77, 77).
  Canvas cap(13, 13);
  const Vec2 c{6.5, 6.5};
  Canvas shadow(13, 13);
  shadow.Fill(Circle(c + Vec2{0.7, 1.2}, 2.9), Hex(0x000000, 0.4));
  shadow.Blur(0.8);
  cap.Draw(shadow, 0, 0);
  cap.Fill(Circle(c, 2.9), [=](Vec2 p) {
    Vec2 d = p - (c + Vec2{-0.9, -0.9});
    return Mix(Hex(0xFFF1C4), Hex(0x8C6A2C), std::clamp(Length(d) / 3.6, 0.0, 1.0));
  });
  cap.Fill(Ring(c, 2.5, 2.95), Hex(0x5C4520, 0.5));
  return cap;
}

}  // namespace

SampleClock MakeMeridian() {
  SampleClock clock;
  clock.name = "Meridian";
  clock.width = kSize;
  clock.height = kSize;
  AddImage(&clock, "dial", PaintDial(), 0, 0);
  AddHand(&clock, LeafHand("hour", "hour", 43, 6.6, 9, 2.3, 3.7), kCentrePixel, kCentrePixel);
  AddHand(&clock, LeafHand("minute", "minute", 66, 4.9, 11, 1.8, 3.3), kCentrePixel, kCentrePixel);
  AddHand(&clock, SecondsNeedle(), kCentrePixel, kCentrePixel);
  AddImage(&clock, "cap", PaintCap(), kCentrePixel - 6, kCentrePixel - 6);
  return clock;
}
