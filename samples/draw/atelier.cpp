// Atelier: a wide paper-white face for the Today band, in the spirit of a drawing
// office wall clock: geometric numerals, plain batons and a vermilion second hand
// with its own centre disc.
#include <cmath>

#include "sample.h"

namespace {

constexpr int kWidth = 221;
constexpr int kHeight = 131;
constexpr int kCentreX = 110, kCentreY = 65;
const Vec2 kCentre{kCentreX + 0.5, kCentreY + 0.5};

const Colour kCharcoal = Hex(0x262626);
const Colour kVermilion = Hex(0xE0502A);

// Where a ray from the centre at a clock angle meets the face inset by `inset`.
Vec2 OnInsetEdge(const Sdf& face, double inset, double angle) {
  double low = 0, high = kWidth;
  for (int i = 0; i < 50; ++i) {
    double middle = (low + high) / 2;
    (face(kCentre + ClockDirection(angle) * middle) < -inset ? low : high) = middle;
  }
  return kCentre + ClockDirection(angle) * low;
}

Canvas PaintFace() {
  Canvas face(kWidth, kHeight);
  const Vec2 half{kWidth / 2.0 - 0.6, kHeight / 2.0 - 0.6};
  const Vec2 middle{kWidth / 2.0, kHeight / 2.0};
  Sdf outline = RoundedRect(middle, half, 26);
  face.Fill(outline, kCharcoal);
  Sdf paper = RoundedRect(middle, {half.x - 2.6, half.y - 2.6}, 23.4);
  face.Fill(paper, [=](Vec2 p) {
    Colour c = Mix(Hex(0xFAF8F2), Hex(0xEAE5D8), SmoothStep(0, kHeight, p.y));
    // A soft shadow inside the rim.
    return Mix(c, Hex(0x807A6C), SmoothStep(-4.5, 0, paper(p)) * 0.35);
  });

  for (int minute = 0; minute < 60; ++minute) {
    double angle = minute * M_PI / 30;
    bool hour = minute % 5 == 0;
    if (hour && minute % 15 == 0) continue;  // numerals stand there
    Vec2 outer = OnInsetEdge(paper, 6.0, angle);
    // Ticks stand square to the rim, as on a drawn rectangular dial.
    const double e = 0.01;
    Vec2 gradient{paper(outer + Vec2{e, 0}) - paper(outer - Vec2{e, 0}),
                  paper(outer + Vec2{0, e}) - paper(outer - Vec2{0, e})};
    Vec2 inward = gradient * (-1.0 / Length(gradient));
    double length = hour ? 9.0 : 3.4;
    face.Fill(Bar(outer, outer + inward * length, hour ? 2.6 : 0.8), kCharcoal);
  }
  static const char* const kNumerals[] = {"12", "3", "6", "9"};
  const double numeralHeight = 16, stroke = 2.3;
  // Clear of the minute ticks' inner ends by two pixels, measured to the numeral's box.
  const double clear = 6.0 + 3.4 + 2.0;
  for (int quarter = 0; quarter < 4; ++quarter) {
    double angle = quarter * M_PI / 2;
    double halfExtent = quarter % 2 == 0 ? numeralHeight / 2 : DigitsWidth(kNumerals[quarter], numeralHeight) / 2;
    Vec2 at = OnInsetEdge(paper, clear + halfExtent, angle);
    face.Fill(Placed(GeometricDigits(kNumerals[quarter], numeralHeight, stroke), at, 0), kCharcoal);
  }
  return face;
}

HandDesign Baton(const std::string& kind, double tip, double baseWidth, double tipWidth, double tail) {
  HandDesign design;
  design.kind = kind;
  design.name = kind;
  design.tip = tip;
  design.tail = tail;
  design.halfWidth = baseWidth / 2;
  design.paint = [=](Canvas& canvas, Vec2 pivot) {
    Sdf bar = Polygon({{-baseWidth / 2, tail}, {-tipWidth / 2, -tip}, {tipWidth / 2, -tip}, {baseWidth / 2, tail}});
    canvas.Fill(Placed(bar, pivot, 0), kCharcoal);
  };
  design.shadowSigma = 1.2;
  design.shadowOpacity = 0.28;
  return design;
}

HandDesign SecondHandWithDisc() {
  HandDesign design;
  design.kind = "second";
  design.name = "second";
  design.tip = 57;
  design.tail = 17;
  design.halfWidth = 4.2;
  design.paint = [](Canvas& canvas, Vec2 pivot) {
    Sdf needle = Bar({0, 16}, {0, -57}, 1.25);
    Sdf disc = Circle({0, 0}, 4.1);
    canvas.Fill(Placed(Union(needle, disc), pivot, 0), kVermilion);
    canvas.Fill(Placed(Circle({0, 0}, 1.2), pivot, 0), kCharcoal);
  };
  design.shadowDx = 2;
  design.shadowDy = 3;
  design.shadowSigma = 1.0;
  design.shadowOpacity = 0.24;
  return design;
}

constexpr int kCapHalf = 5;

Canvas PaintCap() {
  Canvas cap(2 * kCapHalf + 1, 2 * kCapHalf + 1);
  const Vec2 middle{kCapHalf + 0.5, kCapHalf + 0.5};
  cap.Fill(Circle(middle, 3.9), kCharcoal);
  cap.Fill(Circle(middle, 1.3), Hex(0x8A857A));
  return cap;
}

}  // namespace

SampleClock MakeAtelier() {
  SampleClock clock;
  clock.name = "Atelier";
  clock.width = kWidth;
  clock.height = kHeight;
  // The paper's gradient spans only a few levels of the 16-bit screen: dithered,
  // it shows no bands there.
  AddImage(&clock, "face", PaintFace(), 0, 0, true);
  AddHand(&clock, Baton("hour", 34, 5.2, 3.8, 9), kCentreX, kCentreY);
  AddHand(&clock, Baton("minute", 53, 3.6, 2.4, 11), kCentreX, kCentreY);
  // A cap over the batons' feet, in the base pass, so that it shows when the
  // second hand (whose own disc covers it) is hidden.
  AddImage(&clock, "cap", PaintCap(), kCentreX - kCapHalf, kCentreY - kCapHalf);
  AddHand(&clock, SecondHandWithDisc(), kCentreX, kCentreY);
  return clock;
}
