#include "clvtool/pivot_marks.h"

#include <algorithm>
#include <cmath>

#include "item/item.h"

namespace {

void Plot(RgbaImage* picture, int x, int y, const uint8_t* colour) {
  if (x < 0 || y < 0 || x >= picture->width || y >= picture->height) return;
  uint8_t* p = picture->At(x, y);
  p[0] = colour[0], p[1] = colour[1], p[2] = colour[2], p[3] = 255;
}

}  // namespace

PivotMarks MarksOfLoadedClock() {
  PivotMarks marks;
  marks.clockWidth = g_item.clockWidth;
  marks.clockHeight = g_item.clockHeight;
  const int count = std::min<int>(g_item.layerCount, kMaxLayers);
  for (int i = 0; i < count; ++i) {
    const ClockLayer& layer = g_item.layers[i];
    if (layer.kind == HourHand || layer.kind == MinuteHand || layer.kind == SecondHand)
      // The rotated blit lands the pivot on the centre of clock pixel (x, y).
      marks.handPivots.push_back({layer.x + 0.5, layer.y + 0.5});
  }
  return marks;
}

void DrawPivotMarks(RgbaImage* picture, const PivotMarks& marks, int left, int top, int scale) {
  const int arm = std::max(3, 2 * scale);
  for (const PivotMarks::Point& pivot : marks.handPivots) {
    const int cx = left + static_cast<int>(std::floor(pivot.x * scale));
    const int cy = top + static_cast<int>(std::floor(pivot.y * scale));
    for (int d = -arm; d <= arm; ++d) {
      Plot(picture, cx + d, cy, kPivotMarkColour);
      Plot(picture, cx, cy + d, kPivotMarkColour);
    }
  }
  // A ring leaves the crosses on the centre visible inside it.
  const double cx = left + marks.clockWidth * scale / 2.0, cy = top + marks.clockHeight * scale / 2.0;
  const double radius = arm + 2.5;
  const int steps = static_cast<int>(radius * 8);
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * M_PI * i / steps;
    Plot(picture, static_cast<int>(std::floor(cx + radius * std::cos(a))),
         static_cast<int>(std::floor(cy + radius * std::sin(a))), kCentreMarkColour);
  }
}
