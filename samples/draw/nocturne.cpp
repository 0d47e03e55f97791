// Nocturne: a midnight-blue dial in a steel bezel with luminous batons and faceted
// dauphine hands; no second hand, for a quiet Today screen.
#include <cmath>

#include "sample.h"

namespace {

constexpr int kSize = 139;
constexpr int kCentrePixel = 69;
const Vec2 kCentre{kCentrePixel + 0.5, kCentrePixel + 0.5};

const Colour kLume = Hex(0xE9F0DA);

Shader Steel(Vec2 centre, double radius) {
  return [=](Vec2 p) {
    Vec2 d = p - centre;
    double angle = std::atan2(d.y, d.x);
    // Brushed steel: two broad highlights around the ring.
    double t = 0.5 + 0.5 * std::cos(2 * (angle + 2.2));
    return Mix(Hex(0x5D6676), Hex(0xE3E8EF), t * 0.9 + 0.05);
  };
}

Canvas PaintDial() {
  Canvas dial(kSize, kSize);
  const Vec2 c = kCentre;
  const double outer = 68.6, faceRadius = 64.2;
  dial.Fill(Circle(c, outer), Steel(c, outer));
  dial.Fill(Ring(c, outer - 0.7, outer), Hex(0x2A303B, 0.6));
  dial.Fill(Circle(c, faceRadius), [=](Vec2 p) {
    double r = Length(p - c) / faceRadius;
    Vec2 d = p - (c + Vec2{-14, -18});
    double glow = std::exp(-Dot(d, d) / (2 * 38.0 * 38.0));
    Colour face = Mix(Hex(0x0A1224), Hex(0x1F3360), glow);
    return Mix(face, Hex(0x04070E), SmoothStep(0.86, 1.0, r) * 0.7);
  });
  dial.Fill(Ring(c, faceRadius - 0.4, faceRadius + 0.5), Hex(0x0B0F18, 0.8));

  // Minute dots, skipped where a baton stands.
  for (int minute = 0; minute < 60; ++minute) {
    if (minute % 5 == 0) continue;
    dial.Fill(Circle(c + ClockDirection(minute * M_PI / 30) * 59.2, 0.62), Hex(0x9AA8C4, 0.85));
  }
  // Batons, wider toward the rim, with a faint outline so they read on the dark face.
  for (int hour = 0; hour < 12; ++hour) {
    double angle = hour * M_PI / 6;
    auto baton = [](double offset) {
      return Polygon({{offset - 1.1, -46.5}, {offset - 1.7, -59.5}, {offset + 1.7, -59.5}, {offset + 1.1, -46.5}});
    };
    Sdf shape = hour == 0 ? Union(baton(-2.6), baton(2.6)) : baton(0);
    Sdf placed = Placed(shape, c, angle);
    dial.Fill([placed](Vec2 p) { return placed(p) - 0.6; }, Hex(0x6F7C95, 0.55));
    dial.Fill(placed, [=](Vec2 p) { return Mix(kLume, Hex(0xC9D6B8), SmoothStep(46, 60, Length(p - c))); });
  }
  return dial;
}

// Dauphine: a long kite, its two faces in light and shade.
HandDesign Dauphine(const std::string& kind, double tip, double halfWidth, double tail) {
  HandDesign design;
  design.kind = kind;
  design.name = kind;
  design.tip = tip;
  design.tail = tail;
  design.halfWidth = halfWidth + 0.5;
  design.paint = [=](Canvas& canvas, Vec2 pivot) {
    Sdf kite = Polygon({{0, -tip}, {halfWidth, -tip * 0.1}, {0, tail}, {-halfWidth, -tip * 0.1}});
    Sdf shape = Union(kite, Circle({0, 0}, halfWidth * 0.9));
    canvas.Fill(Placed(shape, pivot, 0), [=](Vec2 p) {
      double side = SmoothStep(-0.5, 0.5, p.x - pivot.x);
      return Mix(Hex(0xF2F5F9), Hex(0x8D99AC), side);
    });
    // A lume channel down the middle of the blade.
    Sdf channel = Polygon({{0, -tip * 0.86}, {halfWidth * 0.34, -tip * 0.22}, {0, -tip * 0.16}, {-halfWidth * 0.34, -tip * 0.22}});
    canvas.Fill(Placed(channel, pivot, 0), Hex(0xDDE8C8, 0.95));
  };
  design.shadowDx = 1;
  design.shadowDy = 2;
  design.shadowSigma = 1.3;
  design.shadowOpacity = 0.5;
  return design;
}

Canvas PaintCap() {
  Canvas cap(11, 11);
  const Vec2 c{5.5, 5.5};
  cap.Fill(Circle(c, 2.7), [=](Vec2 p) {
    return Mix(Hex(0xF4F7FA), Hex(0x6B7586), std::clamp(Length(p - (c + Vec2{-0.8, -0.8})) / 3.4, 0.0, 1.0));
  });
  cap.Fill(Circle(c, 0.9), Hex(0x2C3340));
  return cap;
}

}  // namespace

SampleClock MakeNocturne() {
  SampleClock clock;
  clock.name = "Nocturne";
  clock.width = kSize;
  clock.height = kSize;
  AddImage(&clock, "dial", PaintDial(), 0, 0);
  AddHand(&clock, Dauphine("hour", 36, 4.2, 6), kCentrePixel, kCentrePixel);
  AddHand(&clock, Dauphine("minute", 56, 3.4, 8), kCentrePixel, kCentrePixel);
  AddImage(&clock, "cap", PaintCap(), kCentrePixel - 5, kCentrePixel - 5);
  return clock;
}
