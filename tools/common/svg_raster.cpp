#include "common/svg_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

struct SvgDocument::Handle {
  RsvgHandle* rsvg = nullptr;
  ~Handle() {
    if (rsvg != nullptr) g_object_unref(rsvg);
  }
};

namespace {

std::string TakeMessage(GError* error) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return message;
}

// librsvg names elements by fragment: "#HourHand".
std::string Fragment(const std::string& id) { return "#" + id; }

// Cairo's premultiplied native-endian ARGB into straight RGBA.
RgbaImage FromCairo(cairo_surface_t* surface, int width, int height) {
  RgbaImage image(width, height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t argb = row[x];
      const unsigned a = argb >> 24;
      uint8_t* p = image.At(x, y);
      p[3] = static_cast<uint8_t>(a);
      if (a == 0) continue;
      const unsigned channels[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255u, (channels[c] * 255 + a / 2) / a));
    }
  }
  return image;
}

}  // namespace

SvgDocument::SvgDocument() : handle_(new Handle) {}
SvgDocument::~SvgDocument() = default;

bool SvgDocument::Open(const std::string& path, std::string* error) {
  GError* failure = nullptr;
  RsvgHandle* rsvg = rsvg_handle_new_from_file(path.c_str(), &failure);
  if (rsvg == nullptr) {
    *error = "cannot be read as SVG: " + TakeMessage(failure);
    return false;
  }
  handle_->rsvg = rsvg;
  gdouble width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(rsvg, &width, &height)) {
    // No width and height, only a viewBox: the viewBox's units are its pixels.
    gboolean hasWidth, hasHeight, hasViewBox;
    RsvgLength w, h;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(rsvg, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
    if (!hasViewBox) {
      *error = "has neither a size in absolute units nor a viewBox, so it has no size to draw at";
      return false;
    }
    width = viewBox.width;
    height = viewBox.height;
  }
  if (!(width > 0) || !(height > 0)) {
    *error = "has no area to draw";
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

bool SvgDocument::HasElement(const std::string& id) const {
  return handle_->rsvg != nullptr && rsvg_handle_has_sub(handle_->rsvg, Fragment(id).c_str());
}

RgbaImage SvgDocument::Render(int width, int height, const std::string& id, std::string* error) const {
  return Render(width, height, SvgRect{0, 0, static_cast<double>(width), static_cast<double>(height)}, id, error);
}

RgbaImage SvgDocument::Render(int width, int height, const SvgRect& place, const std::string& id,
                              std::string* error) const {
  if (!id.empty() && !HasElement(id)) {
    *error = "has no element with id \"" + id + "\"";
    return {};
  }
  if (width < 1 || height < 1 || width > kMaxSvgSide || height > kMaxSvgSide) {
    *error = "cannot be drawn at " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return {};
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{place.x, place.y, place.width, place.height};
  GError* failure = nullptr;
  const gboolean drawn = id.empty() ? rsvg_handle_render_document(handle_->rsvg, cr, &viewport, &failure)
                                    : rsvg_handle_render_layer(handle_->rsvg, cr, Fragment(id).c_str(), &viewport,
                                                               &failure);
  cairo_destroy(cr);
  RgbaImage image;
  if (!drawn) {
    *error = "cannot be drawn: " + TakeMessage(failure);
  } else {
    cairo_surface_flush(surface);
    image = FromCairo(surface, width, height);
  }
  cairo_surface_destroy(surface);
  return image;
}

bool SvgDocument::Bounds(const std::string& id, SvgRect* ink, SvgRect* logical) const {
  if (!HasElement(id)) return false;
  // librsvg measures in the viewport's offset but not its scale, so measure at
  // the document's own size and scale by hand.
  const RsvgRectangle viewport{0, 0, width_, height_};
  RsvgRectangle inkRect{}, logicalRect{};
  GError* failure = nullptr;
  if (!rsvg_handle_get_geometry_for_layer(handle_->rsvg, Fragment(id).c_str(), &viewport, &inkRect, &logicalRect,
                                          &failure)) {
    TakeMessage(failure);
    return false;
  }
  *ink = {inkRect.x, inkRect.y, inkRect.width, inkRect.height};
  *logical = {logicalRect.x, logicalRect.y, logicalRect.width, logicalRect.height};
  return true;
}
