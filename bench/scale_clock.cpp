#include "scale_clock.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "item/item.h"

namespace {

// A picture top row first, 32-bit pixels in the byte order blue, green, red, alpha.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

uint32_t Pack(int blue, int green, int red, int alpha) {
  return static_cast<uint32_t>(blue) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(red) << 16 |
         static_cast<uint32_t>(alpha) << 24;
}

// The layer's stored rows as the picture they show, premultiplied or straight.
Picture PictureOfLayer(const ClockLayer& layer, bool premultiply) {
  Picture picture;
  picture.width = layer.image.width;
  picture.height = layer.image.height;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  const bool topFirst = KindStoresTopRowFirst(layer.kind);
  for (int row = 0; row < picture.height; ++row) {
    const BYTE* from = layer.image.pixels + static_cast<size_t>(row) * picture.width * 4;
    const int pictureRow = topFirst ? row : picture.height - 1 - row;
    uint32_t* to = &picture.pixels[static_cast<size_t>(pictureRow) * picture.width];
    for (int x = 0; x < picture.width; ++x, from += 4) {
      const int a = from[3];
      if (premultiply)
        to[x] = Pack((from[0] * a + 127) / 255, (from[1] * a + 127) / 255, (from[2] * a + 127) / 255, a);
      else
        to[x] = Pack(from[0], from[1], from[2], a);
    }
  }
  return picture;
}

// Resamples source into a width x height picture whose pixel (j, i) is centred on
// source position ((j + 0.5) / scale + shiftX, (i + 0.5) / scale + shiftY).
bool Resample(const Picture& source, double scale, double shiftX, double shiftY, int width, int height,
              Picture* out) {
  out->width = width;
  out->height = height;
  out->pixels.assign(static_cast<size_t>(width) * height, 0);
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, source.width, source.height,
                                                  const_cast<uint32_t*>(source.pixels.data()), source.width * 4);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, out->pixels.data(), width * 4);
  bool ok = from != nullptr && to != nullptr;
  if (ok) {
    pixman_f_transform forward;
    pixman_f_transform_init_identity(&forward);
    forward.m[0][0] = 1.0 / scale;
    forward.m[1][1] = 1.0 / scale;
    forward.m[0][2] = shiftX;
    forward.m[1][2] = shiftY;
    pixman_transform transform;
    ok = pixman_transform_from_pixman_f_transform(&transform, &forward) &&
         pixman_image_set_transform(from, &transform);
  }
  if (ok) {
    // Enlarging reconstructs with the cubic alone; shrinking also averages over the
    // area each new pixel covers.
    const double footprint = std::max(1.0, 1.0 / scale);
    const pixman_kernel_t sample = scale < 1.0 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
    int count = 0;
    pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(footprint), pixman_double_to_fixed(footprint), PIXMAN_KERNEL_CUBIC,
        PIXMAN_KERNEL_CUBIC, sample, sample, 4, 4);
    ok = parameters != nullptr &&
         pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
    std::free(parameters);
  }
  if (ok) {
    pixman_image_set_repeat(from, PIXMAN_REPEAT_NONE);
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, width, height);
  }
  if (from != nullptr) pixman_image_unref(from);
  if (to != nullptr) pixman_image_unref(to);
  return ok;
}

// Back to the layer's stored rows in straight colour. A pixel left fully
// transparent takes its colour from the straight resampling, as the source's
// transparent pixels carry colour that the rotated blit mixes in.
std::vector<uint8_t> StoredRows(const Picture& premultiplied, const Picture& straight, int16_t kind) {
  const int width = premultiplied.width;
  const int height = premultiplied.height;
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  const bool topFirst = KindStoresTopRowFirst(kind);
  for (int row = 0; row < height; ++row) {
    const int pictureRow = topFirst ? row : height - 1 - row;
    const uint32_t* mixed = &premultiplied.pixels[static_cast<size_t>(pictureRow) * width];
    const uint32_t* plain = &straight.pixels[static_cast<size_t>(pictureRow) * width];
    uint8_t* to = &out[static_cast<size_t>(row) * width * 4];
    for (int x = 0; x < width; ++x, to += 4) {
      const uint32_t p = mixed[x];
      const int a = static_cast<int>(p >> 24);
      for (int channel = 0; channel < 3; ++channel) {
        if (a == 0) {
          to[channel] = static_cast<uint8_t>(plain[x] >> (8 * channel));
        } else {
          const int c = static_cast<int>((p >> (8 * channel)) & 0xFF);
          to[channel] = static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
        }
      }
      to[3] = static_cast<uint8_t>(a);
    }
  }
  return out;
}

}  // namespace

bool ScaleLoadedClock(int side, ClockSpec* clock, std::string* error) {
  const double scale = std::min(static_cast<double>(side) / g_item.clockWidth,
                                static_cast<double>(side) / g_item.clockHeight);
  const double offsetX = (side - g_item.clockWidth * scale) / 2;
  const double offsetY = (side - g_item.clockHeight * scale) / 2;
  clock->width = static_cast<int16_t>(side);
  clock->height = static_cast<int16_t>(side);
  clock->layers.clear();

  for (int i = 0; i < g_item.layerCount && i < kMaxLayers; ++i) {
    const ClockLayer& layer = g_item.layers[i];
    ClockLayerSpec scaled;
    scaled.kind = layer.kind;
    scaled.flags = layer.flags;
    double shiftX = 0, shiftY = 0;
    if (KindStoresTopRowFirst(layer.kind)) {
      // A hand turns about its pivot, which keeps its place in the image and on
      // the clock.
      scaled.x = static_cast<float>(offsetX + layer.x * scale);
      scaled.y = static_cast<float>(offsetY + layer.y * scale);
      scaled.pivotX = static_cast<float>(layer.pivotX * scale);
      scaled.pivotY = static_cast<float>(layer.pivotY * scale);
      scaled.width = static_cast<int>(std::ceil(layer.image.width * scale));
      scaled.height = static_cast<int>(std::ceil(layer.image.height * scale));
    } else {
      // An image is placed at whole pixels: its new corner is the pixel where the
      // old corner lands, and the picture is shifted by what that rounding left.
      const int left = static_cast<int>(layer.x);
      const int top = static_cast<int>(layer.y);
      const double edgeX = offsetX + left * scale;
      const double edgeY = offsetY + top * scale;
      const int newLeft = static_cast<int>(std::floor(edgeX));
      const int newTop = static_cast<int>(std::floor(edgeY));
      scaled.x = static_cast<float>(newLeft);
      scaled.y = static_cast<float>(newTop);
      scaled.width = static_cast<int>(std::ceil(edgeX - newLeft + layer.image.width * scale));
      scaled.height = static_cast<int>(std::ceil(edgeY - newTop + layer.image.height * scale));
      // Rounding up must not push a picture that fitted out of the clock.
      if (newLeft >= 0 && newLeft < side) scaled.width = std::min(scaled.width, side - newLeft);
      if (newTop >= 0 && newTop < side) scaled.height = std::min(scaled.height, side - newTop);
      shiftX = (newLeft - offsetX) / scale - left;
      shiftY = (newTop - offsetY) / scale - top;
    }
    scaled.width = std::max(scaled.width, 1);
    scaled.height = std::max(scaled.height, 1);

    Picture premultiplied, straight;
    if (!Resample(PictureOfLayer(layer, true), scale, shiftX, shiftY, scaled.width, scaled.height,
                  &premultiplied) ||
        !Resample(PictureOfLayer(layer, false), scale, shiftX, shiftY, scaled.width, scaled.height, &straight)) {
      *error = "pixman cannot resample layer " + std::to_string(i);
      return false;
    }
    scaled.storedBgra = StoredRows(premultiplied, straight, layer.kind);
    clock->layers.push_back(std::move(scaled));
  }
  return true;
}
