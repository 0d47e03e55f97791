// The clock's frame composed with pixman, as the figure to beat: the same layers
// and passes as RenderFrame, each image composited OVER, each hand turned about its
// pivot by a pixman transform with the bilinear filter, into premultiplied buffers
// of the clock's size.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "item/item.h"

enum class PixmanArea {
  WholeBuffer,  // every hand over the whole buffer, as RenderFrame visits it
  HandBounds,   // every hand over the rectangle its turned image can reach
};

class PixmanScene {
 public:
  // Takes the layers of the clock now loaded in the item (g_item): copies of their
  // images, premultiplied and top row first, as pixman holds pictures.
  explicit PixmanScene(PixmanArea area);
  ~PixmanScene();
  PixmanScene(const PixmanScene&) = delete;
  PixmanScene& operator=(const PixmanScene&) = delete;

  bool ok() const { return ok_; }
  bool hasSecondsPass() const { return secondsStart_ != 0; }
  // RenderFrame(full, seconds) with pixman: the local time, the angles, and the
  // passes that the flags ask for.
  void Render(bool full, bool seconds);

  // The buffers, top row first, premultiplied blue, green, red, alpha.
  const std::vector<uint32_t>& base() const { return base_; }
  const std::vector<uint32_t>& seconds() const { return seconds_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Layer {
    SHORT kind;
    float x, y, pivotX, pivotY;
    int width, height;
    std::vector<uint32_t> pixels;
    pixman_image_t* image;
  };
  void DrawPass(pixman_image_t* target, int first, int end, bool secondsPass, double hour, double minute,
                double second);
  void DrawHand(pixman_image_t* target, Layer& layer, double angle);

  PixmanArea area_;
  bool ok_ = false;
  int width_ = 0;
  int height_ = 0;
  int layerCount_ = 0;
  int secondsStart_ = 0;
  std::vector<Layer> layers_;
  std::vector<uint32_t> base_;
  std::vector<uint32_t> seconds_;
  pixman_image_t* baseImage_ = nullptr;
  pixman_image_t* secondsImage_ = nullptr;
};

// How far a pixman frame is from the item's own: renders both in full at the same
// time (RenderFrame(1, 1) and Render(true, true)) and gives the mean and the
// largest absolute difference of a channel over both buffers.
struct FrameDifference {
  double mean = 0;
  int largest = 0;
};
FrameDifference CompareWithItem(PixmanScene& scene);
