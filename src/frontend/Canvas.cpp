// Canvas: signed-distance painting of discs, rings, rounded boxes, lines and polygons.
#include "frontend/Canvas.h"

#include <algorithm>
#include <cmath>

namespace frontend {
namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  float vx = b.x - a.x, vy = b.y - a.y, wx = p.x - a.x, wy = p.y - a.y;
  float len2 = vx * vx + vy * vy;
  // A zero-length segment has no direction to project on, so t stays 0 and the result is the
  // distance to a. The clamp makes points beyond either end measure to that end.
  float t = len2 > 0 ? Clamp01((wx * vx + wy * vy) / len2) : 0;
  return std::hypot(wx - t * vx, wy - t * vy);
}

float RoundBoxSdf(float px, float py, float cx, float cy, float hw, float hh, float r) {
  // A radius above either half size would turn the inner box inside out. With hw 10, hh 4 and r 6,
  // r becomes 4 and the short sides become half circles.
  r = std::min({r, hw, hh});
  // Measures against the box shrunk by r, then takes r off again, which rounds the corners. With
  // hw 10, hh 5, r 2 and a point 13 right of the centre, qx is 5 and qy is -3, giving 5 + 0 - 2 =
  // 3.
  float qx = std::abs(px - cx) - (hw - r), qy = std::abs(py - cy) - (hh - r);
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

}  // namespace

Rgba Hex(uint32_t rgb, float alpha) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
}

// t is not clamped here, so values outside 0..1 extrapolate; Gradient clamps before calling.
Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The white target carries c's own alpha, so only the colour moves.
Rgba Lighter(Rgba c, float amount) { return Mix(c, {1, 1, 1, c.a}, amount); }
Rgba Darker(Rgba c, float amount) { return Mix(c, {0, 0, 0, c.a}, amount); }

Paint Paint::Linear(Vec2 from, Rgba a, Vec2 to, Rgba b) {
  Paint p(a);
  p.kind_ = Kind::Linear;
  p.b_ = b;
  p.p0_ = from;
  p.p1_ = to;
  return p;
}

Paint Paint::Radial(Vec2 centre, float radius, Rgba inner, Rgba outer) {
  Paint p(inner);
  p.kind_ = Kind::Radial;
  p.b_ = outer;
  p.p0_ = centre;
  // Gradient divides by the radius, so it is kept above zero.
  p.radius_ = std::max(radius, 0.001f);
  return p;
}

Rgba Paint::Gradient(float x, float y) const {
  switch (kind_) {
    case Kind::Flat:
      return a_;
    case Kind::Linear: {
      float dx = p1_.x - p0_.x, dy = p1_.y - p0_.y;
      float len2 = dx * dx + dy * dy;
      // Projects the point onto the line from p0_ to p1_. From (0,0) to (0,10), a point at y 2.5
      // gives 25 / 100 = 0.25 whatever its x. Coinciding ends give the first colour everywhere.
      float t = len2 > 0 ? ((x - p0_.x) * dx + (y - p0_.y) * dy) / len2 : 0;
      return Mix(a_, b_, Clamp01(t));
    }
    case Kind::Radial:
      return Mix(a_, b_, Clamp01(std::hypot(x - p0_.x, y - p0_.y) / radius_));
  }
  return a_;
}

Canvas::Canvas(int width, int height) : w_(width), h_(height), px_(size_t(width) * height) {
  // A default Rgba is opaque white, so a new canvas has to be cleared to become transparent.
  Clear();
}

void Canvas::Clear(Rgba c) {
  // px_ holds colours multiplied by their alpha, while callers pass straight alpha.
  Rgba pre{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
  std::fill(px_.begin(), px_.end(), pre);
}

// Takes a straight colour and composites it "over" the premultiplied pixel. White at alpha 0.5 on
// opaque black leaves 0.5 in each colour channel and alpha 0.5 + 0.5 = 1.
void Canvas::Blend(int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float a = c.a * coverage;
  if (a <= 0) return;
  Rgba& d = px_[size_t(y) * w_ + x];
  float k = 1 - a;
  d.r = c.r * a + d.r * k;
  d.g = c.g * a + d.g * k;
  d.b = c.b * a + d.b * k;
  d.a = a + d.a * k;
}

// Undoes the premultiplication. Unlike Blend it does no range check, so x and y must lie on the
// canvas.
Rgba Canvas::Pixel(int x, int y) const {
  const Rgba& p = px_[size_t(y) * w_ + x];
  if (p.a <= 0) return {0, 0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

// Fill turns distance into coverage as 0.5 - d, limited to 1. With r 10, a pixel centre 9.8 away
// has d -0.2 and coverage 0.7.
void Canvas::Circle(Vec2 c, float r, const Paint& paint) {
  Fill(c.x - r, c.y - r, c.x + r, c.y + r,
          [&](float x, float y) { return std::hypot(x - c.x, y - c.y) - r; }, paint);
}

void Canvas::Ring(Vec2 c, float r, float t, const Paint& paint) {
  // r is the middle of the band: r 10 with t 4 paints from 8 to 12.
  float o = r + t / 2;
  Fill(c.x - o, c.y - o, c.x + o, c.y + o,
          [&](float x, float y) { return std::abs(std::hypot(x - c.x, y - c.y) - r) - t / 2; },
          paint);
}

void Canvas::Ellipse(Vec2 c, float rx, float ry, const Paint& paint) {
  float m = std::min(rx, ry);
  Fill(c.x - rx, c.y - ry, c.x + rx, c.y + ry,
          [&](float x, float y) {
            // k is 1 on the edge. Scaling by the smaller radius turns it into pixels, exactly
            // along the shorter axis and approximately elsewhere.
            float k = std::hypot((x - c.x) / rx, (y - c.y) / ry);
            return (k - 1) * m;
          },
          paint);
}

void Canvas::RoundRect(float x, float y, float w, float h, float r, const Paint& paint) {
  float cx = x + w / 2, cy = y + h / 2;
  Fill(x, y, x + w, y + h,
          [&](float px, float py) { return RoundBoxSdf(px, py, cx, cy, w / 2, h / 2, r); }, paint);
}

void Canvas::RoundRectOutline(float x, float y, float w, float h, float r, float t,
                              const Paint& paint) {
  float cx = x + w / 2, cy = y + h / 2;
  Fill(x - t, y - t, x + w + t, y + h + t,
          [&](float px, float py) {
            // The absolute value centres the stroke on the box's edge, half of t on each side.
            return std::abs(RoundBoxSdf(px, py, cx, cy, w / 2, h / 2, r)) - t / 2;
          },
          paint);
}

void Canvas::Line(Vec2 a, Vec2 b, float t, const Paint& paint) {
  float o = t / 2;
  // Taking half the thickness off the segment's distance gives the round caps, so the box grows by
  // that much too.
  Fill(std::min(a.x, b.x) - o, std::min(a.y, b.y) - o, std::max(a.x, b.x) + o,
          std::max(a.y, b.y) + o,
          [&](float x, float y) { return SegmentDistance({x, y}, a, b) - o; }, paint);
}

void Canvas::Polygon(const std::vector<Vec2>& pts, const Paint& paint) {
  // Also keeps pts[0] below from reading an empty list.
  if (pts.size() < 3) return;
  float x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
  for (auto p : pts) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  Fill(x0, y0, x1, y1, [&](float x, float y) { return SdPolygon({x, y}, pts); }, paint);
}

void Canvas::Pie(Vec2 c, float r, float a0, float a1, const Paint& paint) {
  // The wedge edge is smoothed by 4x4 samples; the rim by the disc's distance.
  auto inWedge = [&](float x, float y) {
    // Swapped arguments and a negated y make 0 point up and angles grow clockwise: a point
    // straight right gives 90.
    float ang = std::atan2(x - c.x, -(y - c.y)) * 180 / kPi;
    if (ang < 0) ang += 360;
    // Angles are only ever raised to reach a0, so a wedge across the top is given as 350 to 370: 5
    // becomes 365 and is inside.
    float lo = a0, hi = a1;
    while (ang < lo) ang += 360;
    return ang <= hi;
  };
  int ix0 = std::max(0, int(c.x - r) - 1), iy0 = std::max(0, int(c.y - r) - 1);
  int ix1 = std::min(w_ - 1, int(c.x + r) + 1), iy1 = std::min(h_ - 1, int(c.y + r) + 1);
  for (int y = iy0; y <= iy1; ++y) {
    for (int x = ix0; x <= ix1; ++x) {
      float rim = Clamp01(0.5f - (std::hypot(x + 0.5f - c.x, y + 0.5f - c.y) - r));
      if (rim <= 0) continue;
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) hits += inWedge(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
      // Rim and wedge coverage multiply: a pixel fully within the disc with 8 of 16 samples in the
      // wedge gets 0.5.
      if (hits) Blend(x, y, paint.At(x + 0.5f, y + 0.5f), rim * hits / 16.0f);
    }
  }
}

void Canvas::SoftCircle(Vec2 c, float r, float blur, Rgba colour) {
  float o = r + blur;
  int ix0 = std::max(0, int(c.x - o)), iy0 = std::max(0, int(c.y - o));
  int ix1 = std::min(w_ - 1, int(c.x + o) + 1), iy1 = std::min(h_ - 1, int(c.y + o) + 1);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      float d = std::hypot(x + 0.5f - c.x, y + 0.5f - c.y) - r;
      // Falls from 1 at blur inside the edge to 0 at blur outside, then is eased by the smoothstep
      // below. With blur 8 and d 4, t is 0.25 and the coverage about 0.16. blur divides, so it has
      // to be above zero.
      float t = Clamp01(1 - (d + blur) / (2 * blur));
      if (t > 0) Blend(x, y, colour, t * t * (3 - 2 * t));
    }
}

void Canvas::SoftRoundRect(float x, float y, float w, float h, float r, float blur, Rgba colour) {
  float cx = x + w / 2, cy = y + h / 2;
  int ix0 = std::max(0, int(x - blur)), iy0 = std::max(0, int(y - blur));
  int ix1 = std::min(w_ - 1, int(x + w + blur) + 1), iy1 = std::min(h_ - 1, int(y + h + blur) + 1);
  for (int py = iy0; py <= iy1; ++py)
    for (int px = ix0; px <= ix1; ++px) {
      float d = RoundBoxSdf(px + 0.5f, py + 0.5f, cx, cy, w / 2, h / 2, r);
      float t = Clamp01(1 - (d + blur) / (2 * blur));
      if (t > 0) Blend(px, py, colour, t * t * (3 - 2 * t));
    }
}

void Canvas::Draw(const Canvas& src, float dx, float dy, float scale, float alpha) {
  int x0 = std::max(0, int(dx)), y0 = std::max(0, int(dy));
  int x1 = std::min(w_ - 1, int(dx + src.w_ * scale) + 1);
  int y1 = std::min(h_ - 1, int(dy + src.h_ * scale) + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Maps the target pixel's centre back to source indices. At scale 2 and dx 0, x 3 gives 3.5
      // / 2 - 0.5 = 1.25, so pixel 1 weighs 0.75 and pixel 2 weighs 0.25.
      float sx = (x + 0.5f - dx) / scale - 0.5f, sy = (y + 0.5f - dy) / scale - 0.5f;
      int ix = int(std::floor(sx)), iy = int(std::floor(sy));
      float fx = sx - ix, fy = sy - iy;
      Rgba acc{0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        int qx = ix + (k & 1), qy = iy + (k >> 1);
        // Neighbours off the source count as transparent, which softens the picture's border.
        if (qx < 0 || qy < 0 || qx >= src.w_ || qy >= src.h_) continue;
        float wgt = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
        const Rgba& p = src.px_[size_t(qy) * src.w_ + qx];
        acc.r += p.r * wgt, acc.g += p.g * wgt, acc.b += p.b * wgt, acc.a += p.a * wgt;
      }
      if (acc.a <= 0) continue;
      // The sum is premultiplied, but Blend expects a straight colour.
      Blend(x, y, {acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, acc.a}, alpha);
    }
}

void Canvas::MaskAlpha(const std::function<float(float, float)>& mask) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float m = Clamp01(mask(x + 0.5f, y + 0.5f));
      Rgba& p = px_[size_t(y) * w_ + x];
      // All four channels scale together because they are premultiplied; the straight colour stays
      // the same.
      p.r *= m, p.g *= m, p.b *= m, p.a *= m;
    }
}

std::vector<uint8_t> Canvas::Bytes() const {
  std::vector<uint8_t> out(px_.size() * 4);
  for (size_t i = 0; i < px_.size(); ++i) {
    const Rgba& p = px_[i];
    // Fully transparent pixels come out as zero bytes instead of dividing by zero.
    float inv = p.a > 0 ? 1 / p.a : 0;
    out[i * 4 + 0] = uint8_t(std::lround(Clamp01(p.r * inv) * 255));
    out[i * 4 + 1] = uint8_t(std::lround(Clamp01(p.g * inv) * 255));
    out[i * 4 + 2] = uint8_t(std::lround(Clamp01(p.b * inv) * 255));
    out[i * 4 + 3] = uint8_t(std::lround(Clamp01(p.a) * 255));
  }
  return out;
}

float SdCircle(Vec2 p, Vec2 c, float r) { return std::hypot(p.x - c.x, p.y - c.y) - r; }

float SdSegment(Vec2 p, Vec2 a, Vec2 b) { return SegmentDistance(p, a, b); }

float SdRoundBox(Vec2 p, Vec2 c, float hw, float hh, float r, float degrees) {
  float dx = p.x - c.x, dy = p.y - c.y;
  if (degrees != 0) {
    // Turns the point backwards rather than the box forwards. At 90 degrees a point 10 below the
    // centre lands at 10 on the box's own x axis.
    float a = -degrees * kPi / 180, co = std::cos(a), si = std::sin(a);
    float rx = dx * co - dy * si, ry = dx * si + dy * co;
    dx = rx, dy = ry;
  }
  return RoundBoxSdf(dx, dy, 0, 0, hw, hh, r);
}

float SdPolygon(Vec2 p, const std::vector<Vec2>& pts) {
  float d = 1e9f;
  bool inside = false;
  size_t n = pts.size();
  // j trails i and starts at the last point, so the closing edge is included. An empty list skips
  // the loop and returns the huge starting distance.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    Vec2 a = pts[i], b = pts[j];
    d = std::min(d, SegmentDistance(p, a, b));
    // Each edge crossed by a ray toward +x flips inside. The first test also rules out level
    // edges, so the division never meets zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside ? -d : d;
}

std::vector<Vec2> StarPoints(Vec2 c, float outer, float inner, int points, float rotationDeg) {
  std::vector<Vec2> pts;
  for (int i = 0; i < points * 2; ++i) {
    float r = (i % 2 == 0) ? outer : inner;
    // Tips and notches alternate every 180 / points degrees: 5 tips give 10 points 36 degrees
    // apart.
    float a = (rotationDeg + i * 180.0f / points) * kPi / 180;
    pts.push_back({c.x + r * std::sin(a), c.y - r * std::cos(a)});
  }
  return pts;
}

}  // namespace frontend
