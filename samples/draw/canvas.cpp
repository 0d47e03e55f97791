#include "canvas.h"

#include <algorithm>

Colour Hex(unsigned rgb, double alpha) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

double SmoothStep(double edge0, double edge1, double x) {
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

namespace {

double SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a, ap = p - a;
  double length2 = Dot(ab, ab);
  double t = length2 > 0 ? std::clamp(Dot(ap, ab) / length2, 0.0, 1.0) : 0.0;
  return Length(ap - ab * t);
}

}  // namespace

Sdf Circle(Vec2 centre, double radius) {
  return [=](Vec2 p) { return Length(p - centre) - radius; };
}

Sdf Ring(Vec2 centre, double inner, double outer) {
  double middle = (inner + outer) / 2, half = (outer - inner) / 2;
  return [=](Vec2 p) { return std::fabs(Length(p - centre) - middle) - half; };
}

Sdf Capsule(Vec2 a, Vec2 b, double width) {
  return [=](Vec2 p) { return SegmentDistance(p, a, b) - width / 2; };
}

Sdf Bar(Vec2 a, Vec2 b, double width) {
  Vec2 axis = b - a;
  double length = Length(axis);
  Vec2 along = axis * (1.0 / length);
  Vec2 middle = (a + b) * 0.5;
  return [=](Vec2 p) {
    Vec2 d = p - middle;
    double u = std::fabs(Dot(d, along)) - length / 2;
    double v = std::fabs(d.x * -along.y + d.y * along.x) - width / 2;
    double outside = Length({std::max(u, 0.0), std::max(v, 0.0)});
    return outside + std::min(std::max(u, v), 0.0);
  };
}

Sdf Polygon(std::vector<Vec2> points) {
  return [points](Vec2 p) {
    double best = 1e30;
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      best = std::min(best, SegmentDistance(p, points[j], points[i]));
      const Vec2 a = points[i], b = points[j];
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside ? -best : best;
  };
}

Sdf RoundedRect(Vec2 centre, Vec2 half, double radius) {
  return [=](Vec2 p) {
    Vec2 d = p - centre;
    double qx = std::fabs(d.x) - half.x + radius, qy = std::fabs(d.y) - half.y + radius;
    return Length({std::max(qx, 0.0), std::max(qy, 0.0)}) + std::min(std::max(qx, qy), 0.0) - radius;
  };
}

Sdf Stroke(std::vector<Vec2> points, double width) {
  return [points, width](Vec2 p) {
    double best = 1e30;
    for (size_t i = 1; i < points.size(); ++i) best = std::min(best, SegmentDistance(p, points[i - 1], points[i]));
    if (points.size() == 1) best = Length(p - points[0]);
    return best - width / 2;
  };
}

Sdf Union(Sdf a, Sdf b) {
  return [=](Vec2 p) { return std::min(a(p), b(p)); };
}

Sdf Intersect(Sdf a, Sdf b) {
  return [=](Vec2 p) { return std::max(a(p), b(p)); };
}

Sdf Subtract(Sdf a, Sdf b) {
  return [=](Vec2 p) { return std::max(a(p), -b(p)); };
}

Sdf Placed(Sdf local, Vec2 origin, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return [=](Vec2 p) {
    Vec2 d = p - origin;
    // Undo a clockwise turn by the angle.
    return local({d.x * c + d.y * s, -d.x * s + d.y * c});
  };
}

namespace {
int drawingScale = 1;
}  // namespace

void Canvas::SetDrawingScale(int scale) { drawingScale = scale; }
int Canvas::DrawingScale() { return drawingScale; }

Canvas::Canvas(int width, int height)
    : scale_(drawingScale),
      width_(width * drawingScale),
      height_(height * drawingScale),
      pixels_(static_cast<size_t>(width_) * height_ * 4, 0.0) {}

void Canvas::Fill(const Sdf& shape, Colour colour) {
  Paint(shape, [colour](Vec2) { return colour; }, false);
}

void Canvas::Fill(const Sdf& shape, const Shader& shader) { Paint(shape, shader, false); }

void Canvas::FillAtop(const Sdf& shape, const Shader& shader) { Paint(shape, shader, true); }

void Canvas::Paint(const Sdf& shape, const Shader& shader, bool atop) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Vec2 p{(x + 0.5) / scale_, (y + 0.5) / scale_};
      double distance = shape(p) * scale_;
      if (distance >= 0.5) continue;
      double coverage = std::clamp(0.5 - distance, 0.0, 1.0);
      Colour c = shader(p);
      double* d = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
      double sa = c.a * coverage;
      if (atop) {
        // Colour changes, coverage of the canvas stays.
        double da = d[3];
        d[0] = c.r * sa * da + d[0] * (1 - sa);
        d[1] = c.g * sa * da + d[1] * (1 - sa);
        d[2] = c.b * sa * da + d[2] * (1 - sa);
        continue;
      }
      d[0] = c.r * sa + d[0] * (1 - sa);
      d[1] = c.g * sa + d[1] * (1 - sa);
      d[2] = c.b * sa + d[2] * (1 - sa);
      d[3] = sa + d[3] * (1 - sa);
    }
  }
}

void Canvas::Blur(double designSigma) {
  const double sigma = designSigma * scale_;
  const int radius = static_cast<int>(std::ceil(sigma * 3));
  std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[static_cast<size_t>(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
  for (double& k : kernel) k /= sum;
  std::vector<double> temporary(pixels_.size(), 0.0);
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<double>& from = pass == 0 ? pixels_ : temporary;
    std::vector<double> to(pixels_.size(), 0.0);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        for (int i = -radius; i <= radius; ++i) {
          int sx = pass == 0 ? x + i : x, sy = pass == 0 ? y : y + i;
          if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) continue;
          const double k = kernel[static_cast<size_t>(i + radius)];
          const double* s = &from[(static_cast<size_t>(sy) * width_ + sx) * 4];
          double* d = &to[(static_cast<size_t>(y) * width_ + x) * 4];
          for (int c = 0; c < 4; ++c) d[c] += s[c] * k;
        }
    if (pass == 0) temporary = std::move(to);
    else pixels_ = std::move(to);
  }
}

void Canvas::Draw(const Canvas& other, int dx, int dy, double opacity) {
  for (int y = 0; y < other.height_; ++y)
    for (int x = 0; x < other.width_; ++x) {
      int tx = x + dx * scale_, ty = y + dy * scale_;
      if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
      const double* s = &other.pixels_[(static_cast<size_t>(y) * other.width_ + x) * 4];
      double* d = &pixels_[(static_cast<size_t>(ty) * width_ + tx) * 4];
      const double keep = 1 - s[3] * opacity;
      for (int c = 0; c < 4; ++c) d[c] = s[c] * opacity + d[c] * keep;
    }
}

Canvas Canvas::Silhouette(Colour colour) const {
  Canvas out(*this);
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    double a = pixels_[i + 3] * colour.a;
    out.pixels_[i] = colour.r * a;
    out.pixels_[i + 1] = colour.g * a;
    out.pixels_[i + 2] = colour.b * a;
    out.pixels_[i + 3] = a;
  }
  return out;
}

RgbaImage Canvas::ToImage() const { return Image(false); }
RgbaImage Canvas::ToDitheredImage() const { return Image(true); }

RgbaImage Canvas::Image(bool dither) const {
  // A 4 x 4 Bayer matrix: thresholds spread evenly over a step.
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // One step of the screen's 5, 6 and 5 bits, in 8-bit values.
  const double steps[3] = {255.0 / 31, 255.0 / 63, 255.0 / 31};
  RgbaImage image(width_, height_);
  for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i) {
    const double* p = &pixels_[i * 4];
    double a = std::clamp(p[3], 0.0, 1.0);
    uint8_t* out = &image.rgba[i * 4];
    out[3] = static_cast<uint8_t>(std::lround(a * 255));
    if (out[3] == 0) continue;
    // The screen rounds to its nearest level, so the offsets lie within half a step each way.
    const int x = static_cast<int>(i % width_), y = static_cast<int>(i / width_);
    const double offset = dither ? (kBayer[y % 4][x % 4] + 0.5) / 16 - 0.5 : 0.0;
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<uint8_t>(std::clamp(std::lround(std::clamp(p[c] / a, 0.0, 1.0) * 255 + offset * steps[c]), 0L, 255L));
  }
  return image;
}
