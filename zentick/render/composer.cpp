// The frame composer: the hands' angles for the local time, and the two passes
// that draw the layers into baseBuffer and secondsBuffer under renderLock.
#include "render/composer.h"

#include <cstring>

#include "item/item.h"
#include "render/fixed_point.h"
#include "render/rotated_blit.h"

namespace {

// The angle constants are these decimals exactly: the clock's hands must land on
// the same angles, to the last bit, as on the device.
constexpr double kRadiansPerMinuteMark = 0.10471975511965977;      // pi / 30: minutes and seconds
constexpr double kRadiansPerHourMark = 0.5235987755982989;         // pi / 6
constexpr double kHourHandRadiansPerMinute = 0.00872664625997165;  // pi / 360

enum class Pass { Base, Seconds };

void ClearPixels(DibSurface* surface) {
  const int64_t bytes = static_cast<int64_t>(surface->width) * surface->height * 4;
  if (bytes > 0 && surface->pixels != NULL) std::memset(surface->pixels, 0, static_cast<size_t>(bytes));
}

// Second hands belong to the seconds pass alone; kinds other than the four are
// never drawn.
void DrawLayer(DibSurface target, const ClockLayer& layer, const HandAngles& angles, Pass pass) {
  switch (layer.kind) {
    case HourHand:
      DrawRotatedLayer(target, layer.image, angles.hour, layer.pivotX, layer.pivotY, layer.x, layer.y);
      break;
    case MinuteHand:
      DrawRotatedLayer(target, layer.image, angles.minute, layer.pivotX, layer.pivotY, layer.x, layer.y);
      break;
    case SecondHand:
      if (pass == Pass::Seconds)
        DrawRotatedLayer(target, layer.image, angles.second, layer.pivotX, layer.pivotY, layer.x, layer.y);
      break;
    case Image:
      DrawPlacedLayer(target, layer.image, render::TruncateToInt32(layer.x), render::TruncateToInt32(layer.y));
      break;
    default:
      break;
  }
}

// Layers first ... end - 1, within the table.
void DrawLayers(DibSurface target, INT first, INT end, const HandAngles& angles, Pass pass) {
  if (first < 0) first = 0;
  if (end > kMaxLayers) end = kMaxLayers;
  for (INT i = first; i < end; ++i) DrawLayer(target, g_item.layers[i], angles, pass);
}

}  // namespace

HandAngles ComputeHandAngles(const SYSTEMTIME& time) {
  HandAngles angles;
  angles.minute = static_cast<double>(time.wMinute) * kRadiansPerMinuteMark;
  angles.hour = static_cast<double>(time.wHour % 12) * kRadiansPerHourMark +
                static_cast<double>(time.wMinute) * kHourHandRadiansPerMinute;
  angles.second = static_cast<double>(time.wSecond) * kRadiansPerMinuteMark;
  return angles;
}

void RenderFrame(INT full, INT seconds) {
  // The time is read and the angles worked out before the wait, so that a render
  // that had to wait draws the time at which it was asked for.
  GetLocalTime(&g_item.lastRenderTime);
  const HandAngles angles = ComputeHandAngles(g_item.lastRenderTime);

  WaitForSingleObject(g_item.renderLock, INFINITE);
  if (full != 0) {
    ClearPixels(&g_item.baseBuffer);
    const INT end = g_item.secondsStart != 0 ? g_item.secondsStart : g_item.layerCount;
    DrawLayers(g_item.baseBuffer, 0, end, angles, Pass::Base);
    PremultiplyAlpha(&g_item.baseBuffer);
  }
  if (seconds != 0 && g_item.secondsStart != 0) {
    ClearPixels(&g_item.secondsBuffer);
    DrawLayers(g_item.secondsBuffer, g_item.secondsStart, g_item.layerCount, angles, Pass::Seconds);
    PremultiplyAlpha(&g_item.secondsBuffer);
  }
  g_item.composeDirty.store(1, std::memory_order_relaxed);
  ReleaseSemaphore(g_item.renderLock, 1, NULL);
}
