// A small vector painter for the sample clocks: shapes given by signed distance
// functions, painted with coverage from the distance (anti-aliased edges), onto a
// floating-point canvas that holds premultiplied colour.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "common/rgba_image.h"

struct Vec2 {
  double x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
inline double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }

// Straight colour, each channel 0..1.
struct Colour {
  double r = 0, g = 0, b = 0, a = 1;
};
Colour Hex(unsigned rgb, double alpha = 1.0);
Colour Mix(Colour a, Colour b, double t);
double SmoothStep(double edge0, double edge1, double x);

// Signed distance: negative inside, in pixels.
using Sdf = std::function<double(Vec2)>;
// Colour at a point (for gradients).
using Shader = std::function<Colour(Vec2)>;

// Direction of a clock angle (radians clockwise from 12 o'clock), y downward.
inline Vec2 ClockDirection(double angle) { return {std::sin(angle), -std::cos(angle)}; }

// Shapes.
Sdf Circle(Vec2 centre, double radius);
Sdf Ring(Vec2 centre, double inner, double outer);
// A segment with round ends, of the given full width.
Sdf Capsule(Vec2 a, Vec2 b, double width);
// A segment with square ends.
Sdf Bar(Vec2 a, Vec2 b, double width);
Sdf Polygon(std::vector<Vec2> points);
Sdf RoundedRect(Vec2 centre, Vec2 halfSize, double radius);
// A polyline stroke with round joins and ends.
Sdf Stroke(std::vector<Vec2> points, double width);
Sdf Union(Sdf a, Sdf b);
Sdf Intersect(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
// The shape moved so that its local origin lies at origin, turned by a clock angle
// (local "up", -y, points toward the angle).
Sdf Placed(Sdf local, Vec2 origin, double angle);

class Canvas {
 public:
  // Sizes, shapes, blurs and offsets are given in design pixels; the canvas holds
  // DrawingScale() pixels for each, so one design paints the clock for the usual
  // screen (scale 1) and for the 480-wide screen (scale 2) alike.
  Canvas(int width, int height);
  int width() const { return width_ / scale_; }
  int height() const { return height_ / scale_; }
  static void SetDrawingScale(int scale);
  static int DrawingScale();

  // Paints the shape with a uniform colour or a shader, source over.
  void Fill(const Sdf& shape, Colour colour);
  void Fill(const Sdf& shape, const Shader& shader);
  // Paints the shape's coverage times opacity, but only where the canvas is
  // already painted (source atop), for shading inside a shape.
  void FillAtop(const Sdf& shape, const Shader& shader);
  // Gaussian blur of every channel (premultiplied, so edges stay clean).
  void Blur(double sigma);
  // Draws another canvas over this one, shifted by whole pixels.
  void Draw(const Canvas& other, int dx, int dy, double opacity = 1.0);
  // A copy with every pixel's colour replaced, alpha scaled: a silhouette.
  Canvas Silhouette(Colour colour) const;

  RgbaImage ToImage() const;
  // The same, ordered-dithered by up to half a step of the 16-bit screen's 5-6-5
  // colour, so that a gentle gradient shows no bands there.
  RgbaImage ToDitheredImage() const;

 private:
  void Paint(const Sdf& shape, const Shader& shader, bool atop);
  RgbaImage Image(bool dither) const;
  int scale_;
  int width_, height_;  // in pixels
  std::vector<double> pixels_;  // premultiplied r, g, b, a
};
