#include "sample.h"

#include <algorithm>
#include <cmath>

void AddHand(SampleClock* clock, const HandDesign& design, int pivotX, int pivotY) {
  // The pivot sits at the centre of pixel (k, rp), so that at every angle the blit
  // turns the hand about the centre of clock pixel (pivotX, pivotY).
  const int k = static_cast<int>(std::ceil(design.halfWidth + 1.5));
  const int rp = static_cast<int>(std::ceil(design.tip + 1.5));
  const int width = 2 * k + 1;
  const int height = rp + static_cast<int>(std::ceil(design.tail + 1.5)) + 1;
  Canvas hand(width, height);
  design.paint(hand, {k + 0.5, rp + 0.5});

  const int pad = static_cast<int>(std::ceil(design.shadowSigma * 3)) + 1;
  Canvas shadow(width + 2 * pad, height + 2 * pad);
  shadow.Draw(hand.Silhouette(Hex(0x000000, design.shadowOpacity)), pad, pad);
  shadow.Blur(design.shadowSigma);

  SampleLayer shadowLayer;
  shadowLayer.kind = design.kind;
  shadowLayer.png = design.name + "-shadow.png";
  shadowLayer.image = shadow.ToImage();
  BleedTransparentColour(&shadowLayer.image);
  shadowLayer.x = pivotX + design.shadowDx;
  shadowLayer.y = pivotY + design.shadowDy;
  shadowLayer.pivotX = k + pad + 0.5;
  shadowLayer.pivotY = rp + pad + 0.5;
  clock->layers.push_back(std::move(shadowLayer));

  SampleLayer handLayer;
  handLayer.kind = design.kind;
  handLayer.png = design.name + ".png";
  handLayer.image = hand.ToImage();
  BleedTransparentColour(&handLayer.image);
  handLayer.x = pivotX;
  handLayer.y = pivotY;
  handLayer.pivotX = k + 0.5;
  handLayer.pivotY = rp + 0.5;
  clock->layers.push_back(std::move(handLayer));
}

void AddImage(SampleClock* clock, const std::string& name, const Canvas& canvas, int x, int y, bool dither) {
  SampleLayer layer;
  layer.kind = "image";
  layer.png = name + ".png";
  layer.image = dither ? canvas.ToDitheredImage() : canvas.ToImage();
  layer.x = x;
  layer.y = y;
  clock->layers.push_back(std::move(layer));
}

Sdf RomanNumeral(const std::string& letters, double h, double thick, double thin, double rail) {
  const double widthI = 0.26 * h, widthV = 0.62 * h, gap = 0.1 * h;
  double total = 0;
  for (size_t i = 0; i < letters.size(); ++i) total += (letters[i] == 'I' ? widthI : widthV) + (i ? gap : 0);
  const double top = -h / 2, bottom = h / 2;
  std::vector<Sdf> strokes;
  double x = -total / 2;
  for (char letter : letters) {
    const double w = letter == 'I' ? widthI : widthV;
    if (letter == 'I') {
      strokes.push_back(Bar({x + w / 2, top}, {x + w / 2, bottom}, thick));
    } else if (letter == 'V') {
      strokes.push_back(Bar({x + thick / 2, top}, {x + w / 2, bottom}, thick));
      strokes.push_back(Bar({x + w - thin / 2, top}, {x + w / 2, bottom}, thin));
    } else if (letter == 'X') {
      strokes.push_back(Bar({x + thick / 2, top}, {x + w - thick / 2, bottom}, thick));
      strokes.push_back(Bar({x + w - thin / 2, top}, {x + thin / 2, bottom}, thin));
    }
    x += w + gap;
  }
  // Rails along the top and the bottom join the letters, as on engraved dials.
  strokes.push_back(Bar({-total / 2 - 0.5, top + rail / 2}, {total / 2 + 0.5, top + rail / 2}, rail));
  strokes.push_back(Bar({-total / 2 - 0.5, bottom - rail / 2}, {total / 2 + 0.5, bottom - rail / 2}, rail));
  return [strokes](Vec2 p) {
    double d = 1e30;
    for (const Sdf& s : strokes) d = std::min(d, s(p));
    return d;
  };
}

namespace {

// An elliptical arc as a polyline: centre, radii, from and to in degrees (0 right,
// 90 down), in the digit's unit box.
void AppendArc(std::vector<Vec2>* points, Vec2 centre, double rx, double ry, double from, double to) {
  const int steps = 32;
  for (int i = 0; i <= steps; ++i) {
    double a = (from + (to - from) * i / steps) * M_PI / 180;
    points->push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
  }
}

// Digit strokes in a unit box (0..1 across, 0..1 down), drawn from circles and lines.
std::vector<std::vector<Vec2>> DigitStrokes(char digit) {
  std::vector<std::vector<Vec2>> strokes;
  switch (digit) {
    case '1':
      strokes.push_back({{0.2, 0.22}, {0.62, 0.0}, {0.62, 1.0}});
      break;
    case '2': {
      std::vector<Vec2> s;
      AppendArc(&s, {0.5, 0.29}, 0.5, 0.29, -170, 20);
      s.push_back({0.0, 1.0});
      s.push_back({1.0, 1.0});
      strokes.push_back(s);
      break;
    }
    case '3': {
      std::vector<Vec2> s;
      AppendArc(&s, {0.48, 0.245}, 0.48, 0.245, -165, 90);
      AppendArc(&s, {0.48, 0.735}, 0.52, 0.265, -90, 165);
      strokes.push_back(s);
      break;
    }
    case '6':
    case '9': {
      std::vector<Vec2> loop;
      AppendArc(&loop, {0.5, 0.69}, 0.5, 0.31, 0, 360);
      std::vector<Vec2> stem;
      AppendArc(&stem, {1.0, 0.69}, 1.0, 0.69, 180, 255);
      if (digit == '9') {
        for (Vec2& p : loop) p = {1 - p.x, 1 - p.y};
        for (Vec2& p : stem) p = {1 - p.x, 1 - p.y};
      }
      strokes.push_back(loop);
      strokes.push_back(stem);
      break;
    }
    default:
      break;
  }
  return strokes;
}

}  // namespace

constexpr double kDigitWidth = 0.6, kDigitGap = 0.14;

double DigitsWidth(const std::string& digits, double h) {
  return digits.size() * kDigitWidth * h + (digits.size() - 1) * kDigitGap * h;
}

Sdf GeometricDigits(const std::string& digits, double h, double stroke) {
  const double w = kDigitWidth * h, gap = kDigitGap * h;
  const double total = DigitsWidth(digits, h);
  std::vector<Sdf> parts;
  double x = -total / 2;
  for (char digit : digits) {
    for (auto& strokePoints : DigitStrokes(digit)) {
      std::vector<Vec2> placed;
      const double inset = stroke / 2;
      for (Vec2 p : strokePoints)
        placed.push_back({x + inset + p.x * (w - stroke), -h / 2 + inset + p.y * (h - stroke)});
      parts.push_back(Stroke(placed, stroke));
    }
    x += w + gap;
  }
  return [parts](Vec2 p) {
    double d = 1e30;
    for (const Sdf& s : parts) d = std::min(d, s(p));
    return d;
  };
}
