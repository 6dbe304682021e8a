// Canvas: a small anti-aliased software painter on an RGBA image, used to draw the game's art once.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace frontend {

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;  // straight alpha, 0..1
};
Rgba Hex(uint32_t rgb, float alpha = 1);  // 0xRRGGBB
Rgba Mix(Rgba a, Rgba b, float t);        // a at 0, b at 1
Rgba Lighter(Rgba c, float amount);       // toward white
Rgba Darker(Rgba c, float amount);        // toward black

struct Vec2 {
  float x = 0, y = 0;
};

// How a shape is coloured at a pixel: a flat colour or a gradient.
class Paint {
 public:
  Paint(Rgba flat) : a_(flat), b_(flat) {}  // NOLINT: a flat colour is a paint
  static Paint Linear(Vec2 from, Rgba a, Vec2 to, Rgba b);
  static Paint Radial(Vec2 centre, float radius, Rgba inner, Rgba outer);
  Rgba At(float x, float y) const { return kind_ == Kind::Flat ? a_ : Gradient(x, y); }

 private:
  Rgba Gradient(float x, float y) const;
  enum class Kind { Flat, Linear, Radial } kind_ = Kind::Flat;
  Rgba a_, b_;
  Vec2 p0_, p1_;
  float radius_ = 1;
};

// Pixels are addressed with y down, (0,0) the top-left corner of the top-left pixel; a pixel's
// centre is at (x+0.5, y+0.5). Every shape is anti-aliased by its signed distance and composited
// "over" what is there.
class Canvas {
 public:
  Canvas(int width, int height);
  int width() const { return w_; }
  int height() const { return h_; }

  void Clear(Rgba c = {0, 0, 0, 0});
  void Circle(Vec2 c, float radius, const Paint& paint);
  void Ring(Vec2 c, float radius, float thickness, const Paint& paint);
  void Ellipse(Vec2 c, float rx, float ry, const Paint& paint);
  void RoundRect(float x, float y, float w, float h, float radius, const Paint& paint);
  void RoundRectOutline(float x, float y, float w, float h, float radius, float thickness,
                        const Paint& paint);
  void Line(Vec2 a, Vec2 b, float thickness, const Paint& paint);  // round caps
  void Polygon(const std::vector<Vec2>& points, const Paint& paint);  // any simple polygon
  // A pie slice of a disc, from angle a0 to a1 (degrees, clockwise from straight up).
  void Pie(Vec2 c, float radius, float a0, float a1, const Paint& paint);
  // A soft shadow: a blurred disc/round rect of the colour, fading over `blur` pixels.
  void SoftCircle(Vec2 c, float radius, float blur, Rgba colour);
  void SoftRoundRect(float x, float y, float w, float h, float radius, float blur, Rgba colour);
  // Any shape given by its signed distance (negative inside) within the box x0,y0 .. x1,y1;
  // sdf is called as sdf(x, y) with pixel centres.
  template <class Sdf>
  void Fill(float x0, float y0, float x1, float y1, Sdf&& sdf, const Paint& paint);
  // Copies another canvas over this one at (x, y), scaled by `scale` (bilinear).
  void Draw(const Canvas& src, float x, float y, float scale = 1, float alpha = 1);
  // Multiplies every pixel's alpha by a mask value 0..1 computed per pixel.
  void MaskAlpha(const std::function<float(float x, float y)>& mask);

  // Straight-alpha RGBA bytes, row by row from the top.
  std::vector<uint8_t> Bytes() const;
  // Blends colour `c` with coverage into pixel (x, y); out-of-range pixels are ignored.
  void Blend(int x, int y, Rgba c, float coverage);
  Rgba Pixel(int x, int y) const;

 private:
  int w_, h_;
  std::vector<Rgba> px_;  // premultiplied
};

template <class Sdf>
void Canvas::Fill(float x0, float y0, float x1, float y1, Sdf&& sdf, const Paint& paint) {
  int ix0 = x0 < 1 ? 0 : int(x0) - 1, iy0 = y0 < 1 ? 0 : int(y0) - 1;
  int ix1 = int(x1) + 1 < w_ - 1 ? int(x1) + 1 : w_ - 1;
  int iy1 = int(y1) + 1 < h_ - 1 ? int(y1) + 1 : h_ - 1;
  for (int y = iy0; y <= iy1; ++y) {
    for (int x = ix0; x <= ix1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float cov = 0.5f - sdf(px, py);
      if (cov <= 0) continue;
      Blend(x, y, paint.At(px, py), cov > 1 ? 1 : cov);
    }
  }
}

// Signed distances (negative inside) for building shapes to Fill.
float SdCircle(Vec2 p, Vec2 c, float r);
float SdSegment(Vec2 p, Vec2 a, Vec2 b);  // distance to the segment (never negative)
// A box of half sizes hw, hh with corner radius r, centred at c and turned by `degrees` clockwise.
float SdRoundBox(Vec2 p, Vec2 c, float hw, float hh, float r, float degrees = 0);
float SdPolygon(Vec2 p, const std::vector<Vec2>& pts);

// Points of a regular star with `points` tips, first tip straight up.
std::vector<Vec2> StarPoints(Vec2 c, float outer, float inner, int points, float rotationDeg = 0);

}  // namespace frontend
