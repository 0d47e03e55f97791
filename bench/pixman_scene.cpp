#include "pixman_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/composer.h"

namespace {

// Premultiplied, rounded to the nearest level: what pixman's a8r8g8b8 holds.
uint32_t Premultiplied(const BYTE* bgra) {
  const uint32_t a = bgra[3];
  const uint32_t blue = (bgra[0] * a + 127) / 255;
  const uint32_t green = (bgra[1] * a + 127) / 255;
  const uint32_t red = (bgra[2] * a + 127) / 255;
  return blue | green << 8 | red << 16 | a << 24;
}

}  // namespace

PixmanScene::PixmanScene(PixmanArea area) : area_(area) {
  width_ = g_item.clockWidth;
  height_ = g_item.clockHeight;
  layerCount_ = std::min<int>(g_item.layerCount, kMaxLayers);
  secondsStart_ = g_item.secondsStart;
  if (width_ < 1 || height_ < 1) return;

  layers_.resize(layerCount_);
  for (int i = 0; i < layerCount_; ++i) {
    const ClockLayer& from = g_item.layers[i];
    Layer& layer = layers_[i];
    layer.kind = from.kind;
    layer.x = from.x;
    layer.y = from.y;
    layer.pivotX = from.pivotX;
    layer.pivotY = from.pivotY;
    layer.width = from.image.width;
    layer.height = from.image.height;
    layer.image = nullptr;
    if (from.image.pixels == nullptr || layer.width < 1 || layer.height < 1) continue;
    layer.pixels.resize(static_cast<size_t>(layer.width) * layer.height);
    // Hands are stored top row first, as pixman holds them; image layers bottom row
    // first, so they are turned over once here.
    const bool hand = from.kind == HourHand || from.kind == MinuteHand || from.kind == SecondHand;
    for (int row = 0; row < layer.height; ++row) {
      const BYTE* source = from.image.pixels + static_cast<size_t>(row) * layer.width * 4;
      const int pictureRow = hand ? row : layer.height - 1 - row;
      uint32_t* dest = &layer.pixels[static_cast<size_t>(pictureRow) * layer.width];
      for (int x = 0; x < layer.width; ++x) dest[x] = Premultiplied(source + x * 4);
    }
    layer.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, layer.width, layer.height, layer.pixels.data(),
                                           layer.width * 4);
    if (layer.image == nullptr) return;
    if (hand) {
      pixman_image_set_filter(layer.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
      pixman_image_set_repeat(layer.image, PIXMAN_REPEAT_NONE);
    }
  }

  base_.assign(static_cast<size_t>(width_) * height_, 0);
  baseImage_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, base_.data(), width_ * 4);
  if (secondsStart_ != 0) {
    seconds_.assign(base_.size(), 0);
    secondsImage_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, seconds_.data(), width_ * 4);
  }
  ok_ = baseImage_ != nullptr && (secondsStart_ == 0 || secondsImage_ != nullptr);
}

PixmanScene::~PixmanScene() {
  for (Layer& layer : layers_)
    if (layer.image != nullptr) pixman_image_unref(layer.image);
  if (baseImage_ != nullptr) pixman_image_unref(baseImage_);
  if (secondsImage_ != nullptr) pixman_image_unref(secondsImage_);
}

void PixmanScene::Render(bool full, bool seconds) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const HandAngles angles = ComputeHandAngles(now);
  if (full) {
    std::memset(base_.data(), 0, base_.size() * sizeof(uint32_t));
    const int end = secondsStart_ != 0 ? secondsStart_ : layerCount_;
    DrawPass(baseImage_, 0, end, false, angles.hour, angles.minute, angles.second);
  }
  if (seconds && secondsStart_ != 0) {
    std::memset(seconds_.data(), 0, seconds_.size() * sizeof(uint32_t));
    DrawPass(secondsImage_, secondsStart_, layerCount_, true, angles.hour, angles.minute, angles.second);
  }
}

void PixmanScene::DrawPass(pixman_image_t* target, int first, int end, bool secondsPass, double hour,
                           double minute, double second) {
  for (int i = std::max(first, 0); i < end && i < layerCount_; ++i) {
    Layer& layer = layers_[i];
    if (layer.image == nullptr) continue;
    switch (layer.kind) {
      case HourHand:
        DrawHand(target, layer, hour);
        break;
      case MinuteHand:
        DrawHand(target, layer, minute);
        break;
      case SecondHand:
        if (secondsPass) DrawHand(target, layer, second);
        break;
      case Image: {
        // Placed as the item places it: whole pixels, and only when it fits.
        const int x = static_cast<int>(layer.x);
        const int y = static_cast<int>(layer.y);
        if (x < 0 || y < 0 || x + layer.width > width_ || y + layer.height > height_) break;
        pixman_image_composite32(PIXMAN_OP_OVER, layer.image, nullptr, target, 0, 0, 0, 0, x, y, layer.width,
                                 layer.height);
        break;
      }
      default:
        break;
    }
  }
}

void PixmanScene::DrawHand(pixman_image_t* target, Layer& layer, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // pixman samples each destination pixel at its centre (X + 0.5, Y + 0.5) and the
  // item at (X, Y); both put source pixel values at their centres. The item's
  // source position u = pivotX + (X - x) c + (Y - y) s, v = pivotY - (X - x) s +
  // (Y - y) c is therefore this transform of pixman's point.
  const double cx = layer.x + 0.5;
  const double cy = layer.y + 0.5;
  pixman_f_transform forward;
  pixman_f_transform_init_identity(&forward);
  forward.m[0][0] = c;
  forward.m[0][1] = s;
  forward.m[0][2] = layer.pivotX - cx * c - cy * s;
  forward.m[1][0] = -s;
  forward.m[1][1] = c;
  forward.m[1][2] = layer.pivotY + cx * s - cy * c;
  pixman_transform transform;
  pixman_transform_from_pixman_f_transform(&transform, &forward);
  pixman_image_set_transform(layer.image, &transform);

  int left = 0, top = 0, right = width_, bottom = height_;
  if (area_ == PixmanArea::HandBounds) {
    // The source rectangle grown by a pixel, which the bilinear filter can still
    // reach, turned onto the buffer.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    const double us[2] = {-1.0, layer.width + 1.0};
    const double vs[2] = {-1.0, layer.height + 1.0};
    for (double u : us) {
      for (double v : vs) {
        const double du = u - layer.pivotX;
        const double dv = v - layer.pivotY;
        const double x = cx + du * c - dv * s;
        const double y = cy + du * s + dv * c;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    }
    left = std::max(left, static_cast<int>(std::floor(minX)));
    top = std::max(top, static_cast<int>(std::floor(minY)));
    right = std::min(right, static_cast<int>(std::ceil(maxX)));
    bottom = std::min(bottom, static_cast<int>(std::ceil(maxY)));
    if (left >= right || top >= bottom) return;
  }
  pixman_image_composite32(PIXMAN_OP_OVER, layer.image, nullptr, target, left, top, 0, 0, left, top,
                           right - left, bottom - top);
}

FrameDifference CompareWithItem(PixmanScene& scene) {
  RenderFrame(1, 1);
  scene.Render(true, true);
  FrameDifference difference;
  uint64_t total = 0;
  uint64_t count = 0;
  auto compare = [&](const DibSurface& ours, const std::vector<uint32_t>& theirs) {
    if (ours.pixels == nullptr || ours.width != scene.width() || ours.height != scene.height()) return;
    for (int y = 0; y < ours.height; ++y) {
      const BYTE* row = ours.pixels + static_cast<size_t>(ours.height - 1 - y) * ours.width * 4;
      const uint32_t* other = &theirs[static_cast<size_t>(y) * ours.width];
      for (int x = 0; x < ours.width; ++x) {
        for (int channel = 0; channel < 4; ++channel) {
          const int a = row[x * 4 + channel];
          const int b = static_cast<int>((other[x] >> (8 * channel)) & 0xFF);
          const int d = std::abs(a - b);
          total += static_cast<uint64_t>(d);
          difference.largest = std::max(difference.largest, d);
          ++count;
        }
      }
    }
  };
  compare(g_item.baseBuffer, scene.base());
  if (scene.hasSecondsPass()) compare(g_item.secondsBuffer, scene.seconds());
  if (count != 0) difference.mean = static_cast<double>(total) / static_cast<double>(count);
  return difference;
}
