#include "clvtool/layer_warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Point(double x, double y) { return "(" + Number(x) + ", " + Number(y) + ")"; }

// Within this many pixels of a corner the pivot counts as given on the corner (less
// on a tiny picture, whose centre is near every corner).
constexpr double kCornerSlack = 1.0;
// A hand more than this far off upright (in degrees) is drawn pointing elsewhere.
constexpr double kUprightTolerance = 45.0;
// A shape whose mean offset from the pivot is below this share of its reach is
// balanced about the pivot: a disc or a cap points nowhere.
constexpr double kBalancedShare = 0.15;

struct Shape {
  long count = 0;
  double sumX = 0, sumY = 0;  // offsets of the opaque pixels' centres from the pivot
  double reach = 0;           // the farthest opaque point from the pivot
};

Shape MeasureShape(const RgbaImage& picture, double pivotX, double pivotY) {
  Shape shape;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y)[3] < kOpaqueAlpha) continue;
      const double dx = x + 0.5 - pivotX, dy = y + 0.5 - pivotY;
      ++shape.count;
      shape.sumX += dx;
      shape.sumY += dy;
      // The pixel's far corner, not its centre.
      shape.reach = std::max(shape.reach, std::hypot(std::fabs(dx) + 0.5, std::fabs(dy) + 0.5));
    }
  return shape;
}

bool DirectionOf(const Shape& shape, double* degrees) {
  if (shape.count == 0) return false;
  const double mx = shape.sumX / shape.count, my = shape.sumY / shape.count;
  if (std::hypot(mx, my) < kBalancedShare * shape.reach) return false;
  *degrees = std::atan2(mx, -my) * 180.0 / M_PI;
  return true;
}

std::string OClock(double degrees) {
  int hour = static_cast<int>(std::lround(degrees / 30.0)) % 12;
  if (hour <= 0) hour += 12;
  return std::to_string(hour) + " o'clock";
}

// The corner the pivot was given on, or null.
const char* CornerName(double px, double py, int width, int height) {
  struct Corner {
    double x, y;
    const char* name;
  } corners[] = {{0, 0, "top-left"}, {double(width), 0, "top-right"}, {0, double(height), "bottom-left"},
                 {double(width), double(height), "bottom-right"}};
  const double slack = std::min(kCornerSlack, std::min(width, height) / 4.0);
  for (const Corner& corner : corners)
    if (std::fabs(px - corner.x) <= slack && std::fabs(py - corner.y) <= slack) return corner.name;
  return nullptr;
}

// A pivot outside the picture or on its corner is the mistake itself; the hand's
// direction measured from it would only repeat it. Empty when the pivot is sound.
std::string PivotWarning(const RgbaImage& picture, const HandPlacement& hand) {
  const int w = picture.width, h = picture.height;
  const std::string size = std::to_string(w) + " x " + std::to_string(h);
  if (hand.pivotX < 0 || hand.pivotX > w || hand.pivotY < 0 || hand.pivotY > h) {
    const bool far = hand.pivotX < -w || hand.pivotX > 2.0 * w || hand.pivotY < -h || hand.pivotY > 2.0 * h;
    return "the pivot " + Point(hand.pivotX, hand.pivotY) + (far ? " lies far outside the " : " lies outside the ") +
           size + " picture; pivotX and pivotY are the point the hand turns about, counted from the picture's "
           "left edge and top row";
  }
  if (const char* corner = CornerName(hand.pivotX, hand.pivotY, w, h))
    return "the pivot " + Point(hand.pivotX, hand.pivotY) + " lies on the picture's " + corner +
           " corner; pivotX and pivotY are the point the hand turns about, on its axis near the foot of the " +
           size + " picture";
  return "";
}

std::string DirectionWarning(const RgbaImage& picture, const HandPlacement& hand, const Shape& shape) {
  double degrees = 0;
  if (!DirectionOf(shape, &degrees) || std::fabs(degrees) <= kUprightTolerance) return "";
  std::string warning = "the hand is drawn pointing to about " + OClock(degrees) + ": most of its opaque pixels lie " +
                        (std::fabs(degrees) > 135 ? "below" : degrees > 0 ? "to the right of" : "to the left of") +
                        " its pivot " + Point(hand.pivotX, hand.pivotY) + "; draw hands pointing to 12 o'clock";
  // A pivot counted from the bottom row mirrors an upright hand's shape about the
  // pivot; say so when the mirrored pivot makes the hand upright.
  const double fromTop = picture.height - hand.pivotY;
  double mirrored = 0;
  if (DirectionOf(MeasureShape(picture, hand.pivotX, fromTop), &mirrored) && std::fabs(mirrored) <= kUprightTolerance)
    warning += " (if pivotY was counted from the bottom row, from the top it is " + Number(fromTop) + ")";
  return warning;
}

// Every clock point lies within the distance of the farthest clock corner from
// the pivot: an opaque point beyond that is outside the clock whatever the time.
std::string ReachWarning(const HandPlacement& hand, const Shape& shape, int clockWidth, int clockHeight) {
  double farthest = 0;
  for (double cx : {0.0, double(clockWidth)})
    for (double cy : {0.0, double(clockHeight)}) farthest = std::max(farthest, std::hypot(cx - hand.x, cy - hand.y));
  if (shape.count == 0 || shape.reach - 1.0 <= farthest) return "";
  return "the hand reaches " + Number(std::round(shape.reach)) + " pixels from its pivot, farther than any point of the " +
         std::to_string(clockWidth) + " x " + std::to_string(clockHeight) + " clock from " + Point(hand.x, hand.y) +
         " (" + Number(std::round(farthest)) + "): part of it is cut off at every time of day";
}

}  // namespace

bool DrawnDirection(const RgbaImage& picture, double pivotX, double pivotY, double* degrees) {
  return DirectionOf(MeasureShape(picture, pivotX, pivotY), degrees);
}

std::vector<std::string> HandWarnings(const RgbaImage& picture, const HandPlacement& hand, int clockWidth,
                                      int clockHeight) {
  std::vector<std::string> warnings;
  const Shape shape = MeasureShape(picture, hand.pivotX, hand.pivotY);
  std::string pivot = PivotWarning(picture, hand);
  if (!pivot.empty()) {
    warnings.push_back(pivot);
  } else {
    std::string direction = DirectionWarning(picture, hand, shape);
    if (!direction.empty()) warnings.push_back(direction);
  }
  if (hand.x < 0 || hand.x > clockWidth || hand.y < 0 || hand.y > clockHeight)
    warnings.push_back("the pivot's place " + Point(hand.x, hand.y) + " lies outside the " + std::to_string(clockWidth) +
                       " x " + std::to_string(clockHeight) + " clock");
  std::string reach = ReachWarning(hand, shape, clockWidth, clockHeight);
  if (!reach.empty()) warnings.push_back(reach);
  return warnings;
}
