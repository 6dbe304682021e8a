// ArtUi: panels, buttons, fields, switches, the screen background and the icons.
#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/Art.h"

namespace frontend {
namespace {

// Paints the interface pictures: panels, buttons, input boxes, switches, the screen background and
// a set of white icons. DrawUiSprite matches the name and passes size, colours or state flags to a
// painter, which draws on a fresh canvas and returns it. Painters of stretchable boxes also set
// the border, the part at each side that nine-slice scaling leaves unstretched; it is in design
// units, while canvas coordinates are pixels, hence the many factors of s or k. Changing a margin
// or corner radius therefore means checking the border as well.
constexpr float kPi = 3.14159265358979f;

void SetBorder(SpriteArt& a, float b) { a.border[0] = a.border[1] = a.border[2] = a.border[3] = b; }

SpriteArt Solid(float s, Rgba c) {
  SpriteArt a = BlankArt(16, 16, s);
  a.canvas.Clear(c);
  return a;
}

SpriteArt Disc(float s) {
  SpriteArt a = BlankArt(64, 64, s);
  float n = a.canvas.width();
  a.canvas.Circle({n / 2, n / 2}, n / 2, Hex(0xFFFFFF));
  return a;
}

SpriteArt RingArt(float s) {
  SpriteArt a = BlankArt(64, 64, s);
  float n = a.canvas.width();
  a.canvas.Ring({n / 2, n / 2}, n * 0.44f, n * 0.1f, Hex(0xFFFFFF));
  return a;
}

// A rounded box stretched by its nine slices; `r` and the border are in design units.
SpriteArt Rounded(float s, float r, const Paint& fill, float size = 96) {
  SpriteArt a = BlankArt(size, size, s);
  float n = a.canvas.width();
  // The radius is converted to pixels here, but the border below stays in design units. With r =
  // 24 the border is 28 on both sides, leaving 40 of 96 units to stretch.
  a.canvas.RoundRect(0, 0, n, n, r * s, fill);
  SetBorder(a, r + 4);
  return a;
}

SpriteArt Panel(float s) {
  SpriteArt a = BlankArt(128, 128, s);
  Canvas& cv = a.canvas;
  // The margin m leaves transparent room around the box for its soft shadow, so the visible panel
  // is smaller than the picture.
  float n = cv.width(), k = s, m = 14 * k;
  cv.SoftRoundRect(m, m + 5 * k, n - 2 * m, n - 2 * m, 30 * k, 12 * k, Rgba{0, 0, 0, 0.35f});
  cv.RoundRect(m, m, n - 2 * m, n - 2 * m, 30 * k, Paint::Linear({0, m}, Hex(0xFFFFFF), {0, n - m}, Hex(0xF1F3F8)));
  // Covers the margin of 14 plus the corner radius of 30, with 6 units to spare.
  SetBorder(a, 50);
  return a;
}

// The modal panel: deep blue with a gold rim.
SpriteArt PopupBg(float s) {
  SpriteArt a = BlankArt(160, 160, s);
  Canvas& cv = a.canvas;
  float n = cv.width(), k = s, m = 12 * k;
  cv.SoftRoundRect(m, m + 8 * k, n - 2 * m, n - 2 * m, 40 * k, 12 * k, Rgba{0, 0, 0, 0.5f});
  // The gold box is painted in full, and the blue one, set 7 units further in, covers its middle.
  // What remains is the rim.
  cv.RoundRect(m, m, n - 2 * m, n - 2 * m, 40 * k, Paint::Linear({0, m}, Hex(0xFFE38A), {0, n - m}, Hex(0xC9831F)));
  float i = m + 7 * k;
  cv.RoundRect(i, i, n - 2 * i, n - 2 * i, 34 * k, Paint::Linear({0, i}, Hex(0x3447B8), {0, n - i}, Hex(0x1C2466)));
  cv.RoundRectOutline(i + 3 * k, i + 3 * k, n - 2 * i - 6 * k, n - 2 * i - 6 * k, 31 * k, 1.5f * k,
                      Rgba{1, 1, 1, 0.18f});
  // The margin of 12 and the radius of 40 need 52 units, so the corners keep their shape when
  // stretched.
  SetBorder(a, 62);
  return a;
}

SpriteArt SeatPanel(float s) {
  SpriteArt a = BlankArt(128, 128, s);
  Canvas& cv = a.canvas;
  float n = cv.width(), k = s, m = 6 * k;
  cv.SoftRoundRect(m, m + 4 * k, n - 2 * m, n - 2 * m, 30 * k, 6 * k, Rgba{0, 0, 0, 0.35f});
  cv.RoundRect(m, m, n - 2 * m, n - 2 * m, 30 * k, Paint::Linear({0, m}, Hex(0x4A62E8), {0, n - m}, Hex(0x26338F)));
  // The gloss covers the upper 45 percent. Its gradient runs out at half the height, just below
  // the box's lower edge near 62 of 64 units, so no hard line shows.
  cv.RoundRect(m + 4 * k, m + 4 * k, n - 2 * m - 8 * k, (n - 2 * m) * 0.45f, 26 * k,
               Paint::Linear({0, m}, Rgba{1, 1, 1, 0.16f}, {0, n * 0.5f}, Rgba{1, 1, 1, 0}));
  cv.RoundRectOutline(m + 1.5f * k, m + 1.5f * k, n - 2 * m - 3 * k, n - 2 * m - 3 * k, 28.5f * k, 2.5f * k,
                      Rgba{0.75f, 0.82f, 1, 0.55f});
  // Margin 6 plus radius 30 is 36, which lies within this border.
  SetBorder(a, 42);
  return a;
}

SpriteArt Header(float s) {
  SpriteArt a = BlankArt(128, 128, s);
  Canvas& cv = a.canvas;
  float n = cv.width(), k = s;
  // The box starts 40 units above the picture, so its upper corners are cut off and the top is
  // square. The height brings the lower edge to 6 units above the bottom, where the round corners
  // show.
  cv.RoundRect(0, -40 * k, n, n + 40 * k - 6 * k, 36 * k, Paint::Linear({0, 0}, Hex(0x3A4FD1), {0, n}, Hex(0x222D8A)));
  // A thin gold bar along the lower edge, 4 units high, which stops 30 units short of each side to
  // stay clear of the corners.
  cv.Fill(0, n - 12 * k, n, n, [&](float x, float y) { return SdRoundBox({x, y}, {n / 2, n - 7 * k}, n / 2 - 30 * k, 2 * k, 2 * k); },
          Rgba{1, 0.85f, 0.4f, 0.6f});
  // The sides and the bottom need 44 units for the round corners (6 + 36); the square top manages
  // with 10.
  a.border[0] = a.border[2] = 44;
  a.border[1] = 10;
  a.border[3] = 44;
  return a;
}

// The screen's background: a deep blue glow with a soft scatter of rings and stars.
SpriteArt ScreenBg(float s) {
  SpriteArt a = BlankArt(1080, 1920, s);
  Canvas& cv = a.canvas;
  float W = cv.width(), H = cv.height(), k = s;
  cv.Clear(Hex(0x141A52));
  // A constant negative distance counts as inside everywhere, so the gradient covers the whole
  // screen.
  cv.Fill(0, 0, W, H, [](float, float) { return -1.0f; },
          Paint::Radial({W / 2, H * 0.42f}, H * 0.62f, Hex(0x3B4ED6), Hex(0x0F1440)));
  // The fixed seed gives the same scatter each time the background is drawn.
  uint32_t seed = 12345;
  auto rnd = [&]() {
    // Unsigned arithmetic wraps at 32 bits by definition, and the generator relies on that.
    seed = seed * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, so the result is at least 0 and stays
    // below 1.
    return (seed >> 8) / float(1 << 24);
  };
  // Makes 16 stars and 30 rings. A star draws one more random number than a ring, for its
  // rotation, so adding or removing a draw changes the shapes that follow.
  for (int i = 0; i < 46; ++i) {
    // Braces evaluate from left to right, so x is drawn before y and the layout does not depend on
    // the compiler.
    Vec2 c{rnd() * W, rnd() * H};
    float r = (14 + rnd() * 46) * k;
    float alpha = 0.035f + rnd() * 0.05f;
    if (i % 3 == 0)
      cv.Polygon(StarPoints(c, r, r * 0.45f, 5, rnd() * 72), Rgba{1, 1, 1, alpha});
    else
      cv.Ring(c, r, r * 0.18f, Rgba{1, 1, 1, alpha});
  }
  return a;
}

// Glossy buttons with a darker lip underneath (nine-slice).
SpriteArt ButtonArt(float s, uint32_t top, uint32_t bottom, uint32_t lip) {
  SpriteArt a = BlankArt(160, 112, s);
  Canvas& cv = a.canvas;
  float w = cv.width(), h = cv.height(), k = s;
  float r = 40 * k, m = 4 * k, lipH = 9 * k;
  // Shadow, lip and face have the same size and differ in height above the bottom: in units the
  // face spans 4 to 99, the lip 13 to 108 and the shadow starts 3 lower still, within the 112 of
  // the picture.
  cv.SoftRoundRect(m, m + lipH + 3 * k, w - 2 * m, h - 2 * m - lipH, r, 5 * k, Rgba{0, 0, 0, 0.35f});
  cv.RoundRect(m, m + lipH, w - 2 * m, h - 2 * m - lipH, r, Hex(lip));
  cv.RoundRect(m, m, w - 2 * m, h - 2 * m - lipH, r, Paint::Linear({0, m}, Hex(top), {0, h - m - lipH}, Hex(bottom)));
  // The gloss stays inside the upper part of the face and fades from 0.45 to almost nothing, so it
  // blends into the colour below.
  cv.RoundRect(m + 10 * k, m + 5 * k, w - 2 * m - 20 * k, (h - 2 * m - lipH) * 0.42f, r * 0.7f,
               Paint::Linear({0, m}, Rgba{1, 1, 1, 0.45f}, {0, m + (h - lipH) * 0.42f}, Rgba{1, 1, 1, 0.05f}));
  // Inset by 1.2 units with a radius reduced by the same amount, so the light line follows the
  // face's corners.
  cv.RoundRectOutline(m + 1.2f * k, m + 1.2f * k, w - 2 * m - 2.4f * k, h - 2 * m - lipH - 2.4f * k, r - 1.2f * k,
                      1.5f * k, Rgba{1, 1, 1, 0.35f});
  // The side borders hold the margin of 4 and the radius of 40. The bottom gets 8 units more than
  // the top because the lip adds height there.
  a.border[0] = a.border[2] = 48;
  a.border[1] = 30;
  a.border[3] = 38;
  return a;
}

SpriteArt InputBg(float s, bool dark, bool focus) {
  SpriteArt a = BlankArt(96, 96, s);
  Canvas& cv = a.canvas;
  float n = cv.width(), k = s, m = 3 * k;
  if (dark) {
    cv.RoundRect(m, m, n - 2 * m, n - 2 * m, 22 * k, Rgba{0.02f, 0.04f, 0.15f, 0.45f});
    // Focus changes the outline's colour but not its width or place, so the field does not shift
    // when it is selected.
    cv.RoundRectOutline(m, m, n - 2 * m, n - 2 * m, 22 * k, 2.5f * k,
                        focus ? Hex(0xFFD54A) : Rgba{1, 1, 1, 0.35f});
  } else {
    cv.RoundRect(m, m, n - 2 * m, n - 2 * m, 22 * k, Paint::Linear({0, m}, Hex(0xF1F3F7), {0, n - m}, Hex(0xFFFFFF)));
    cv.RoundRectOutline(m, m, n - 2 * m, n - 2 * m, 22 * k, 2.5f * k, focus ? Hex(0x3D7BFF) : Hex(0xC9CFDA));
  }
  SetBorder(a, 28);
  return a;
}

SpriteArt Switch(float s, bool on) {
  SpriteArt a = BlankArt(112, 64, s);
  Canvas& cv = a.canvas;
  float w = cv.width(), h = cv.height(), k = s;
  // Half the track's height as radius makes the ends fully round.
  cv.RoundRect(2 * k, 6 * k, w - 4 * k, h - 12 * k, (h - 12 * k) / 2,
               on ? Paint::Linear({0, 6 * k}, Hex(0x5BE07F), {0, h - 6 * k}, Hex(0x1FA34A))
                  : Paint::Linear({0, 6 * k}, Hex(0x8089A6), {0, h - 6 * k}, Hex(0x545C78)));
  // The knob is 58 units across against a track height of 52, so it stands out above and below.
  // Its shadow, 2 units lower, ends at 63 of 64.
  float r = h / 2 - 3 * k;
  // The knob is centred half a height from the left or right end: at 32 units when off and 80 when
  // on.
  Vec2 c{on ? w - h / 2 : h / 2, h / 2};
  cv.Circle({c.x, c.y + 2 * k}, r, Rgba{0, 0, 0, 0.3f});
  cv.Circle(c, r, Paint::Linear({0, c.y - r}, Hex(0xFFFFFF), {0, c.y + r}, Hex(0xDCE1EA)));
  return a;
}

SpriteArt Check(float s, bool on) {
  SpriteArt a = BlankArt(64, 64, s);
  Canvas& cv = a.canvas;
  float n = cv.width(), k = s;
  cv.RoundRect(4 * k, 4 * k, n - 8 * k, n - 8 * k, 14 * k, on ? Paint(Hex(0x2FBF5B)) : Paint(Rgba{1, 1, 1, 0.15f}));
  cv.RoundRectOutline(4 * k, 4 * k, n - 8 * k, n - 8 * k, 14 * k, 3 * k, on ? Hex(0x1E8E40) : Rgba{1, 1, 1, 0.7f});
  if (on) {
    // The two strokes share the point (0.44, 0.69), so they meet without a gap; move both
    // together.
    cv.Line({n * 0.27f, n * 0.52f}, {n * 0.44f, n * 0.69f}, 7 * k, Hex(0xFFFFFF));
    cv.Line({n * 0.44f, n * 0.69f}, {n * 0.74f, n * 0.33f}, 7 * k, Hex(0xFFFFFF));
  }
  return a;
}

// Icons: white glyphs on a 64-unit square, tinted by the widget's colour.
std::optional<SpriteArt> Icon(std::string_view which, float s) {
  // The blank picture is made before the name is known and is dropped if no glyph matches.
  SpriteArt a = BlankArt(64, 64, s);
  Canvas& cv = a.canvas;
  float n = cv.width();
  Rgba w = Hex(0xFFFFFF);
  auto P = [&](float x, float y) { return Vec2{x * n, y * n}; };
  float t = n * 0.1f;  // stroke
  if (which == "back" || which == "left") {
    cv.Line(P(0.62f, 0.2f), P(0.32f, 0.5f), t, w);
    cv.Line(P(0.32f, 0.5f), P(0.62f, 0.8f), t, w);
  } else if (which == "right") {
    cv.Line(P(0.38f, 0.2f), P(0.68f, 0.5f), t, w);
    cv.Line(P(0.68f, 0.5f), P(0.38f, 0.8f), t, w);
  } else if (which == "close") {
    cv.Line(P(0.25f, 0.25f), P(0.75f, 0.75f), t, w);
    cv.Line(P(0.75f, 0.25f), P(0.25f, 0.75f), t, w);
  } else if (which == "plus" || which == "minus") {
    cv.Line(P(0.22f, 0.5f), P(0.78f, 0.5f), t * 1.2f, w);
    if (which == "plus") cv.Line(P(0.5f, 0.22f), P(0.5f, 0.78f), t * 1.2f, w);
  } else if (which == "check") {
    cv.Line(P(0.2f, 0.52f), P(0.42f, 0.74f), t * 1.1f, w);
    cv.Line(P(0.42f, 0.74f), P(0.8f, 0.28f), t * 1.1f, w);
  } else if (which == "settings") {
    for (int i = 0; i < 8; ++i) {
      float ang = i * kPi / 4;
      Vec2 d{std::sin(ang), -std::cos(ang)};
      // The teeth start at 0.2, inside the disc of radius 0.28 painted next, so their inner ends
      // are hidden.
      cv.Line({n / 2 + d.x * n * 0.2f, n / 2 + d.y * n * 0.2f}, {n / 2 + d.x * n * 0.38f, n / 2 + d.y * n * 0.38f},
              n * 0.13f, w);
    }
    cv.Circle(P(0.5f, 0.5f), n * 0.28f, w);
    // Cuts a real hole by multiplying the alpha down to 0 inside the circle; painting a second
    // colour would be tinted along with the glyph. The 0.5 spreads the edge over one pixel. The
    // mask affects what is already painted, so it must come last.
    cv.MaskAlpha([&](float x, float y) { return std::clamp(SdCircle({x, y}, P(0.5f, 0.5f), n * 0.11f) + 0.5f, 0.0f, 1.0f); });
  } else if (which == "sound" || which == "mute") {
    cv.Polygon({P(0.14f, 0.38f), P(0.3f, 0.38f), P(0.5f, 0.2f), P(0.5f, 0.8f), P(0.3f, 0.62f), P(0.14f, 0.62f)}, w);
    if (which == "sound") {
      for (float r : {0.14f, 0.26f})
        cv.Fill(0, 0, n, n, [&](float x, float y) {
          float ring = std::abs(SdCircle({x, y}, P(0.5f, 0.5f), n * r)) - n * 0.04f;
          // Keeps the part of the ring to the right of 0.54, so two full rings become sound waves
          // beside the speaker.
          return std::max(ring, n * 0.54f - x);
        }, w);
    } else {
      cv.Line(P(0.62f, 0.36f), P(0.86f, 0.64f), t, w);
      cv.Line(P(0.86f, 0.36f), P(0.62f, 0.64f), t, w);
    }
  } else if (which == "chat") {
    cv.RoundRect(n * 0.12f, n * 0.16f, n * 0.76f, n * 0.52f, n * 0.16f, w);
    // The tail starts at 0.62, above the bubble's lower edge at 0.68, so the overlap hides the
    // seam.
    cv.Polygon({P(0.3f, 0.62f), P(0.5f, 0.62f), P(0.28f, 0.86f)}, w);
  } else if (which == "emoji") {
    cv.Circle(P(0.5f, 0.5f), n * 0.4f, w);
    cv.MaskAlpha([&](float x, float y) {
      // min() joins both eyes into one distance; the mouth is the lower arc of a ring, and a
      // single mask cuts the three out together.
      float eye = std::min(SdCircle({x, y}, P(0.36f, 0.4f), n * 0.055f), SdCircle({x, y}, P(0.64f, 0.4f), n * 0.055f));
      float mouth = std::max(std::abs(SdCircle({x, y}, P(0.5f, 0.5f), n * 0.22f)) - n * 0.035f, n * 0.56f - y);
      return std::clamp(std::min(eye, mouth) + 0.5f, 0.0f, 1.0f);
    });
  } else if (which == "exit") {
    cv.RoundRectOutline(n * 0.16f, n * 0.16f, n * 0.42f, n * 0.68f, n * 0.06f, t * 0.8f, w);
    cv.Line(P(0.42f, 0.5f), P(0.86f, 0.5f), t, w);
    cv.Line(P(0.72f, 0.36f), P(0.86f, 0.5f), t, w);
    cv.Line(P(0.72f, 0.64f), P(0.86f, 0.5f), t, w);
  } else if (which == "help") {
    cv.Ring(P(0.5f, 0.5f), n * 0.38f, t * 0.8f, w);
    // The dot sits above the bar, so the glyph is an "i" in a ring.
    cv.Circle(P(0.5f, 0.32f), n * 0.06f, w);
    cv.Line(P(0.5f, 0.46f), P(0.5f, 0.72f), t, w);
  } else if (which == "person") {
    cv.Circle(P(0.5f, 0.34f), n * 0.17f, w);
    cv.Fill(0, 0, n, n, [&](float x, float y) {
      // A circle cut off flat below 0.86 forms the shoulders.
      return std::max(SdCircle({x, y}, P(0.5f, 0.92f), n * 0.36f), y - n * 0.86f);
    }, w);
  } else if (which == "robot") {
    cv.RoundRect(n * 0.18f, n * 0.3f, n * 0.64f, n * 0.5f, n * 0.12f, w);
    cv.Line(P(0.5f, 0.3f), P(0.5f, 0.16f), t * 0.7f, w);
    cv.Circle(P(0.5f, 0.14f), n * 0.06f, w);
    cv.MaskAlpha([&](float x, float y) {
      float eyes = std::min(SdCircle({x, y}, P(0.38f, 0.5f), n * 0.07f), SdCircle({x, y}, P(0.62f, 0.5f), n * 0.07f));
      float mouth = SdRoundBox({x, y}, P(0.5f, 0.67f), n * 0.14f, n * 0.03f, n * 0.03f);
      return std::clamp(std::min(eyes, mouth) + 0.5f, 0.0f, 1.0f);
    });
  } else if (which == "clock") {
    cv.Ring(P(0.5f, 0.5f), n * 0.38f, t * 0.8f, w);
    cv.Line(P(0.5f, 0.5f), P(0.5f, 0.27f), t * 0.8f, w);
    cv.Line(P(0.5f, 0.5f), P(0.66f, 0.58f), t * 0.8f, w);
  } else if (which == "dice") {
    cv.RoundRect(n * 0.14f, n * 0.14f, n * 0.72f, n * 0.72f, n * 0.16f, w);
    cv.MaskAlpha([&](float x, float y) {
      // Starts larger than a distance in the picture can be, so the first pip replaces it and the
      // loop ends with the nearest of the five.
      float d = 1e9f;
      for (Vec2 p : {P(0.32f, 0.32f), P(0.68f, 0.32f), P(0.5f, 0.5f), P(0.32f, 0.68f), P(0.68f, 0.68f)})
        d = std::min(d, SdCircle({x, y}, p, n * 0.065f));
      return std::clamp(d + 0.5f, 0.0f, 1.0f);
    });
  } else if (which == "refresh") {
    cv.Fill(0, 0, n, n, [&](float x, float y) {
      float ring = std::abs(SdCircle({x, y}, P(0.5f, 0.5f), n * 0.3f)) - t / 2;
      float gap = -SdRoundBox({x, y}, P(0.64f, 0.26f), n * 0.14f, n * 0.12f, 0);
      // The negated box removes its area from the ring, from 0.50 to 0.78 across and 0.14 to 0.38
      // down. The arrowhead is painted over this gap.
      return std::max(ring, gap);
    }, w);
    cv.Polygon({P(0.56f, 0.08f), P(0.8f, 0.22f), P(0.56f, 0.36f)}, w);
  } else {
    return std::nullopt;
  }
  return a;
}

}  // namespace

// Names are compared in full except for icons, where the five characters of "icon_" are removed
// and the rest is looked up by Icon. An unknown icon and an unknown name both end as nullopt.
std::optional<SpriteArt> DrawUiSprite(std::string_view name, float s) {
  if (name == "white") return Solid(s, Hex(0xFFFFFF));
  if (name == "dim") return Solid(s, Hex(0x000000));
  if (name == "circle") return Disc(s);
  if (name == "ring") return RingArt(s);
  if (name == "rounded") return Rounded(s, 24, Hex(0xFFFFFF));
  if (name == "panel") return Panel(s);
  if (name == "popup_bg") return PopupBg(s);
  if (name == "seat_panel") return SeatPanel(s);
  if (name == "header") return Header(s);
  if (name == "screen_bg") return ScreenBg(s);
  // The three colours are the face's top, its bottom and the lip, from light to dark.
  if (name == "button_green") return ButtonArt(s, 0x6BE36E, 0x22A63A, 0x157A2A);
  if (name == "button_blue") return ButtonArt(s, 0x5FA8FF, 0x2463E0, 0x1A44A3);
  if (name == "button_red") return ButtonArt(s, 0xFF7A6B, 0xDE2E2E, 0x9E1E1E);
  if (name == "button_orange") return ButtonArt(s, 0xFFB35C, 0xF26A12, 0xB04A0A);
  if (name == "button_yellow") return ButtonArt(s, 0xFFE66B, 0xF5B40F, 0xB47F06);
  if (name == "button_purple") return ButtonArt(s, 0xC08CFF, 0x7E3FD8, 0x57269E);
  if (name == "button_grey") return ButtonArt(s, 0xB9C1D6, 0x7C86A3, 0x565E78);
  // The flags are dark and focus, in that order: the "input_bg" names give the light box, the
  // "input_field" names the translucent dark one.
  if (name == "input_bg") return InputBg(s, false, false);
  if (name == "input_bg_focus") return InputBg(s, false, true);
  if (name == "input_field") return InputBg(s, true, false);
  if (name == "input_field_focus") return InputBg(s, true, true);
  if (name == "toggle_on") return Switch(s, true);
  if (name == "toggle_off") return Switch(s, false);
  if (name == "check_on") return Check(s, true);
  if (name == "check_off") return Check(s, false);
  if (name.starts_with("icon_")) return Icon(name.substr(5), s);
  return std::nullopt;
}

}  // namespace frontend
