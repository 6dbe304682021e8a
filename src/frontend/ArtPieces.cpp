// ArtPieces: pawns, yard places, dice, turn marks and clocks, chance marks, coins, medals, fireworks.
#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/Art.h"

namespace frontend {
namespace {

// Paints the small game pictures, from pawns and dice to coins, medals and firework frames.
// DrawPieceSprite tests the name against colour prefixes, fixed names and numbered frames, and
// hands the match to one painter. A painter makes a blank picture, stacks shapes on its canvas
// from back to front and returns it; no state is kept between calls, so animation frames are
// computed from the frame number alone. Shapes that the canvas has no call for are given to Fill
// as signed distances in pixels, negative inside, where max intersects, min joins and subtracting
// a value grows the shape.
constexpr float kPi = 3.14159265358979f;

// A square picture painted in unit coordinates (0..1 across its side).
struct Unit {
  // Refers to the canvas inside a painter's local picture, so a Unit must not outlive that
  // picture.
  Canvas& cv;
  float n;  // side in pixels
  // Both axes are scaled by the same side, which is right for square pictures only; Crown and
  // Trophy scale width and height separately.
  Vec2 P(float x, float y) const { return {x * n, y * n}; }
  float L(float v) const { return v * n; }
};

// Joins two distances with a rounded seam instead of a crease. When they differ by k or more the
// result is the plain minimum; when they are equal it is k / 4 lower, so a = b = 0 with k = 4
// gives -1 and fills the corner. k must not be 0, as it is a divisor.
float SmoothMin(float a, float b, float k) {
  float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return b + (a - b) * h - k * h * (1 - h);
}

// The text after the prefix must equal a colour name in full, so a longer or shorter ending fails.
// out is written only on a match, and callers must not read it after false. An empty prefix
// compares the whole name.
bool ColourSuffix(std::string_view name, std::string_view prefix, SeatColour& out) {
  if (!name.starts_with(prefix)) return false;
  std::string_view rest = name.substr(prefix.size());
  for (int t = 1; t <= 6; ++t)
    if (ColourName(t) == rest) {
      out = ColourByNumber(t);
      return true;
    }
  return false;
}

// The pawn: a round head on a flared body, lit from the upper left.
SpriteArt Pawn(const SeatColour& c, float s) {
  SpriteArt art = BlankArt(64, 64, s);
  Unit u{art.canvas, float(art.canvas.width())};
  // Distance to the whole silhouette: head, trunk and base are melted together, and grow then
  // pushes the outline outwards by that many pixels.
  auto body = [&](float x, float y, float grow) {
    Vec2 q{x, y};
    float head = SdCircle(q, u.P(0.5f, 0.29f), u.L(0.185f));
    std::vector<Vec2> cone{u.P(0.40f, 0.40f), u.P(0.60f, 0.40f), u.P(0.75f, 0.80f), u.P(0.25f, 0.80f)};
    float trunk = SdPolygon(q, cone);
    float base = SdRoundBox(q, u.P(0.5f, 0.80f), u.L(0.29f), u.L(0.075f), u.L(0.075f));
    return SmoothMin(SmoothMin(head, trunk, u.L(0.06f)), base, u.L(0.04f)) - grow;
  };
  Canvas& cv = art.canvas;
  float n = u.n;
  // The ground shadow comes first so that the base covers its upper part.
  cv.Ellipse(u.P(0.5f, 0.87f), u.L(0.33f), u.L(0.08f), Rgba{0, 0, 0, 0.3f});
  // The same shape, 0.03 of the side larger, in the dark colour. The body painted over it leaves
  // this margin showing as an outline.
  cv.Fill(0, 0, n, n, [&](float x, float y) { return body(x, y, u.L(0.03f)); }, c.dark);
  cv.Fill(0, 0, n, n, [&](float x, float y) { return body(x, y, 0); },
          Paint::Linear(u.P(0.28f, 0), Lighter(c.light, 0.2f), u.P(0.8f, 0), c.dark));
  // Base rim and collar.
  cv.Ellipse(u.P(0.5f, 0.77f), u.L(0.25f), u.L(0.05f), Rgba{1, 1, 1, 0.22f});
  cv.Ellipse(u.P(0.5f, 0.45f), u.L(0.13f), u.L(0.035f), Rgba{1, 1, 1, 0.85f});
  Vec2 hc = u.P(0.5f, 0.29f);
  // Slightly smaller than the head in body (0.172 against 0.185), so a band of the body's own
  // shading remains around it.
  cv.Circle(hc, u.L(0.172f),
            Paint::Radial(u.P(0.43f, 0.22f), u.L(0.26f), Lighter(c.light, 0.45f), c.base));
  cv.Ellipse(u.P(0.435f, 0.215f), u.L(0.065f), u.L(0.042f), Rgba{1, 1, 1, 0.8f});
  cv.Ellipse(u.P(0.36f, 0.6f), u.L(0.03f), u.L(0.1f), Rgba{1, 1, 1, 0.25f});
  return art;
}

SpriteArt YardPlace(const SeatColour& c, float s) {
  SpriteArt art = BlankArt(64, 64, s);
  Unit u{art.canvas, float(art.canvas.width())};
  Vec2 m = u.P(0.5f, 0.5f);
  // The raised rim is lighter at the top. The smaller, darker disc over it then looks like a
  // hollow for the pawn.
  u.cv.Circle(m, u.L(0.46f), Paint::Linear(u.P(0, 0.05f), c.light, u.P(0, 0.95f), c.dark));
  u.cv.Circle(m, u.L(0.36f), Paint::Radial(u.P(0.5f, 0.38f), u.L(0.42f), Darker(c.base, 0.15f),
                                           Darker(c.dark, 0.2f)));
  u.cv.Ring(m, u.L(0.36f), u.L(0.025f), Rgba{0, 0, 0, 0.2f});
  u.cv.Ring(m, u.L(0.45f), u.L(0.02f), Rgba{1, 1, 1, 0.5f});
  return art;
}

SpriteArt Highlight(float s) {
  SpriteArt art = BlankArt(96, 96, s);
  Unit u{art.canvas, float(art.canvas.width())};
  Vec2 m = u.P(0.5f, 0.5f);
  // Six faint rings on the same radius, from 0.14 down to 0.04 of the side wide. They overlap most
  // near the middle line, so the glow builds up there and fades towards both edges.
  for (int i = 6; i >= 1; --i)
    u.cv.Ring(m, u.L(0.42f), u.L(0.02f * i + 0.02f), Rgba{1, 0.85f, 0.3f, 0.07f});
  u.cv.Ring(m, u.L(0.42f), u.L(0.035f), Hex(0xFFD54A));
  u.cv.Ring(m, u.L(0.42f), u.L(0.012f), Rgba{1, 1, 1, 0.9f});
  for (int k = 0; k < 8; ++k) {
    float a = k * kPi / 4;
    // k = 0 gives (0, -1), which is up because y grows downwards; the other rays follow clockwise
    // in steps of 45 degrees.
    Vec2 d{std::sin(a), -std::cos(a)};
    u.cv.Line({m.x + d.x * u.L(0.46f), m.y + d.y * u.L(0.46f)},
              {m.x + d.x * u.L(0.49f), m.y + d.y * u.L(0.49f)}, u.L(0.025f), Rgba{1, 0.9f, 0.5f, 0.9f});
  }
  return art;
}

// Pips of a die face in unit coordinates of the face.
std::vector<Vec2> PipPositions(int value) {
  // a and b lie equally far from the middle, so the pips stay centred when the die turns.
  const float a = 0.27f, m = 0.5f, b = 0.73f;
  switch (value) {
    case 1: return {{m, m}};
    case 2: return {{a, a}, {b, b}};
    case 3: return {{a, a}, {m, m}, {b, b}};
    case 4: return {{a, a}, {b, a}, {a, b}, {b, b}};
    case 5: return {{a, a}, {b, a}, {m, m}, {a, b}, {b, b}};
    // Six shares the default branch, so a value outside 1 to 5 also shows six pips.
    default: return {{a, a}, {b, a}, {a, m}, {b, m}, {a, b}, {b, b}};
  }
}

// One die in a picture of side n pixels: centre c, half size h, turned `turn` degrees clockwise.
void DieAt(Canvas& cv, Vec2 c, float h, float turn, int value, float alpha, bool glow) {
  // Lengths here are multiples of h, so the die looks alike at different sizes. The layers run
  // from glow and shadow through rim, face and inner line to the pips, and alpha scales each layer
  // so that a ghost fades as a whole.
  float r = h * 0.42f;
  float rad = turn * kPi / 180, co = std::cos(rad), si = std::sin(rad);
  auto box = [&](float grow) {
    // The inner lambda copies what it uses. It is called after box has returned, when a reference
    // to grow would no longer be valid.
    return [=](float x, float y) { return SdRoundBox({x, y}, c, h, h, r, turn) - grow; };
  };
  // Half the side of the painted area. A turned square reaches at most 1.42 h from its centre, so
  // 1.6 h holds the die at any angle; the glow grows it by up to 0.25 h and therefore uses a
  // larger area.
  float reach = h * 1.6f;
  if (glow) {
    for (int i = 5; i >= 1; --i)
      cv.Fill(c.x - reach * 1.3f, c.y - reach * 1.3f, c.x + reach * 1.3f, c.y + reach * 1.3f,
              box(h * 0.05f * i), Rgba{1, 0.82f, 0.25f, 0.12f * alpha});
  }
  // Sampling the box at y - 0.1 h moves the shape down by that much, and the area is extended
  // downwards to match.
  cv.Fill(c.x - reach, c.y - reach + h * 0.1f, c.x + reach, c.y + reach + h * 0.14f,
          [&](float x, float y) { return box(0)(x, y - h * 0.1f); }, Rgba{0, 0, 0, 0.28f * alpha});
  cv.Fill(c.x - reach, c.y - reach, c.x + reach, c.y + reach, box(h * 0.02f),
          Rgba{0.62f, 0.66f, 0.74f, alpha});
  cv.Fill(c.x - reach, c.y - reach, c.x + reach, c.y + reach, box(0),
          Paint::Linear({c.x, c.y - h}, Rgba{1, 1, 1, alpha}, {c.x, c.y + h}, Rgba{0.88f, 0.9f, 0.94f, alpha}));
  // abs() turns the edge of a box shrunk by 0.08 h into a line, here 0.024 h wide.
  cv.Fill(c.x - reach, c.y - reach, c.x + reach, c.y + reach,
          [&](float x, float y) { return std::abs(box(-h * 0.08f)(x, y)) - h * 0.012f; },
          Rgba{1, 1, 1, 0.9f * alpha});
  for (Vec2 p : PipPositions(value)) {
    // Moves a pip from the 0..1 face to offsets from the centre: 0.27 becomes -0.46 h and 0.5
    // becomes 0.
    float lx = (p.x - 0.5f) * 2 * h, ly = (p.y - 0.5f) * 2 * h;
    // Turns the offset clockwise on the screen. The sense must agree with the turn given to
    // SdRoundBox, or the pips would drift off the face.
    Vec2 q{c.x + lx * co - ly * si, c.y + lx * si + ly * co};
    bool one = value == 1;
    // A single pip is larger and red; the others are smaller and dark blue.
    float pr = h * (one ? 0.27f : 0.17f);
    Rgba ink = one ? Hex(0xE0262B, alpha) : Hex(0x1E2747, alpha);
    // A pale copy set slightly lower peeps out under the pip and makes it look pressed in.
    cv.Circle({q.x, q.y + pr * 0.12f}, pr, Rgba{1, 1, 1, 0.8f * alpha});
    cv.Circle(q, pr, Paint::Radial({q.x - pr * 0.3f, q.y - pr * 0.35f}, pr * 1.3f, Lighter(ink, 0.3f), ink));
  }
}

SpriteArt DieFace(int value, float s, bool glow) {
  SpriteArt art = BlankArt(100, 100, s);
  float n = art.canvas.width();
  // The centre is a little above the middle, which leaves room for the shadow below.
  DieAt(art.canvas, {n / 2, n * 0.48f}, n * 0.36f, 0, value, 1, glow);
  return art;
}

// A frame of the tumbling die: the die turned and shown with two fading ghosts behind it.
SpriteArt DieRollFrame(int frame, float s) {
  SpriteArt art = BlankArt(100, 100, s);
  float n = art.canvas.width();
  static constexpr int kFaces[8] = {3, 5, 2, 6, 1, 4, 2, 5};
  // Counts down so that the faintest ghost is painted first and the real die ends on top.
  for (int ghost = 2; ghost >= 0; --ghost) {
    // Ghosts lag by 0.35 of a frame each, so the first trails by about 16 degrees of turn.
    float t = frame - ghost * 0.35f;
    float turn = t * 47.0f;
    float bob = std::abs(std::sin(t * 0.9f)) * n * 0.05f;
    // The ghosts get 0.22 and 0.11. The separate case for ghost 0 also avoids dividing by zero.
    float alpha = ghost == 0 ? 1.0f : 0.22f / ghost;
    DieAt(art.canvas, {n / 2, n * 0.5f - bob}, n * (0.3f + 0.02f * std::cos(t)), turn,
          kFaces[(frame + 8 - ghost) % 8], alpha, false);
  }
  return art;
}

// The glowing frame round a seat's panel while it holds the turn (nine-slice).
SpriteArt TurnMark(const SeatColour& c, float s) {
  SpriteArt art = BlankArt(160, 160, s);
  Canvas& cv = art.canvas;
  float n = cv.width(), k = n / 160;
  float in = 22 * k, w = n - 2 * in, r = 30 * k;
  // Seven faint strokes, from about 22 units down to 6.6 wide, add up to a glow that is strongest
  // along the frame.
  for (int i = 7; i >= 1; --i)
    cv.RoundRectOutline(in, in, w, w, r, k * (4 + i * 2.6f), Rgba{c.light.r, c.light.g, c.light.b, 0.06f});
  cv.RoundRectOutline(in, in, w, w, r, 7 * k, Paint::Linear({0, in}, c.light, {0, n - in}, c.base));
  cv.RoundRectOutline(in, in, w, w, r, 2 * k, Rgba{1, 1, 1, 0.85f});
  // The inset of 22 plus the corner radius of 30 is 52, so a border of 60 keeps the round corners
  // out of the stretched slices.
  art.border[0] = art.border[1] = art.border[2] = art.border[3] = 60;
  return art;
}

SpriteArt TimerRing(const SeatColour& c, float s) {
  SpriteArt art = BlankArt(160, 160, s);
  Unit u{art.canvas, float(art.canvas.width())};
  Vec2 m = u.P(0.5f, 0.5f);
  u.cv.Ring(m, u.L(0.445f), u.L(0.09f), Paint::Linear(u.P(0, 0), c.light, u.P(0, 1), c.dark));
  u.cv.Ring(m, u.L(0.48f), u.L(0.012f), Rgba{1, 1, 1, 0.8f});
  return art;
}

SpriteArt Glow(float s) {
  SpriteArt art = BlankArt(128, 128, s);
  Unit u{art.canvas, float(art.canvas.width())};
  // The gradient reaches zero alpha exactly at the circle's rim, so no edge shows.
  u.cv.Circle(u.P(0.5f, 0.5f), u.L(0.5f),
              Paint::Radial(u.P(0.5f, 0.5f), u.L(0.5f), Rgba{1, 1, 1, 0.85f}, Rgba{1, 1, 1, 0}));
  return art;
}

SpriteArt ChanceMark(bool lost, float s) {
  SpriteArt art = BlankArt(48, 48, s);
  Unit u{art.canvas, float(art.canvas.width())};
  Vec2 m = u.P(0.5f, 0.5f);
  // A lost chance is a solid red disc with a white cross; an unused one is a pale, mostly
  // transparent ring.
  if (lost) {
    u.cv.Circle({m.x, m.y + u.L(0.03f)}, u.L(0.44f), Rgba{0, 0, 0, 0.25f});
    u.cv.Circle(m, u.L(0.44f), Paint::Linear(u.P(0, 0), Hex(0xFF6B5E), u.P(0, 1), Hex(0xC81E1E)));
    u.cv.Line(u.P(0.32f, 0.32f), u.P(0.68f, 0.68f), u.L(0.11f), Hex(0xFFFFFF));
    u.cv.Line(u.P(0.68f, 0.32f), u.P(0.32f, 0.68f), u.L(0.11f), Hex(0xFFFFFF));
  } else {
    u.cv.Circle(m, u.L(0.42f), Rgba{1, 1, 1, 0.25f});
    u.cv.Ring(m, u.L(0.4f), u.L(0.07f), Rgba{1, 1, 1, 0.8f});
  }
  return art;
}

void CoinAt(Canvas& cv, Vec2 c, float r) {
  cv.Circle({c.x, c.y + r * 0.08f}, r, Rgba{0, 0, 0, 0.25f});
  cv.Circle(c, r, Hex(0xB8790F));
  // Smaller than the rim and moved up, so the rim shows 0.02 r at the top and 0.10 r at the
  // bottom, which gives the coin its thickness.
  cv.Circle({c.x, c.y - r * 0.04f}, r * 0.94f, Paint::Linear({c.x, c.y - r}, Hex(0xFFE98A), {c.x, c.y + r}, Hex(0xE9A319)));
  cv.Ring({c.x, c.y - r * 0.04f}, r * 0.74f, r * 0.06f, Hex(0xC98A18));
  // The darker star lies lower and slightly larger, so the light one over it looks embossed.
  cv.Polygon(StarPoints({c.x, c.y - r * 0.02f}, r * 0.48f, r * 0.21f, 5), Hex(0xD99516));
  cv.Polygon(StarPoints({c.x, c.y - r * 0.06f}, r * 0.46f, r * 0.2f, 5), Hex(0xFFF3B0));
  cv.Ellipse({c.x - r * 0.35f, c.y - r * 0.5f}, r * 0.22f, r * 0.1f, Rgba{1, 1, 1, 0.55f});
}

SpriteArt Coin(float s) {
  SpriteArt art = BlankArt(64, 64, s);
  Unit u{art.canvas, float(art.canvas.width())};
  CoinAt(u.cv, u.P(0.5f, 0.47f), u.L(0.44f));
  return art;
}

SpriteArt CoinStack(float s) {
  SpriteArt art = BlankArt(96, 96, s);
  Unit u{art.canvas, float(art.canvas.width())};
  CoinAt(u.cv, u.P(0.36f, 0.62f), u.L(0.27f));
  CoinAt(u.cv, u.P(0.66f, 0.60f), u.L(0.27f));
  // Painted last, so the upper coin overlaps the two below it.
  CoinAt(u.cv, u.P(0.5f, 0.38f), u.L(0.29f));
  return art;
}

// A medal on a ribbon: gold, silver, bronze, and steel for the rest.
SpriteArt Medal(int place, float s) {
  static constexpr uint32_t kMetal[4][2] = {
      {0xFFE27A, 0xE0A01C}, {0xF4F6FA, 0xA7B0BE}, {0xF2B27A, 0xB4642A}, {0xC9D3E0, 0x6E7B8E}};
  // Places outside 1 to 4 are pulled into range before indexing: 0 becomes gold and 7 becomes
  // steel.
  int k = std::clamp(place, 1, 4) - 1;
  SpriteArt art = BlankArt(80, 80, s);
  Unit u{art.canvas, float(art.canvas.width())};
  u.cv.Polygon({u.P(0.28f, 0.02f), u.P(0.46f, 0.02f), u.P(0.58f, 0.45f), u.P(0.4f, 0.45f)}, Hex(0x2F6FE0));
  u.cv.Polygon({u.P(0.54f, 0.02f), u.P(0.72f, 0.02f), u.P(0.6f, 0.45f), u.P(0.42f, 0.45f)}, Hex(0xE0413A));
  Vec2 c = u.P(0.5f, 0.63f);
  float r = u.L(0.32f);
  u.cv.Circle({c.x, c.y + r * 0.08f}, r, Rgba{0, 0, 0, 0.25f});
  u.cv.Circle(c, r, Darker(Hex(kMetal[k][1]), 0.2f));
  u.cv.Circle(c, r * 0.9f, Paint::Linear({c.x, c.y - r}, Hex(kMetal[k][0]), {c.x, c.y + r}, Hex(kMetal[k][1])));
  u.cv.Polygon(StarPoints(c, r * 0.5f, r * 0.22f, 5), Rgba{1, 1, 1, 0.75f});
  return art;
}

SpriteArt Crown(float s) {
  SpriteArt art = BlankArt(80, 64, s);
  float w = art.canvas.width(), h = art.canvas.height();
  // The picture is wider than high, so x and y scale separately. Circle radii use the width alone,
  // which keeps them round.
  auto P = [&](float x, float y) { return Vec2{x * w, y * h}; };
  std::vector<Vec2> shape{P(0.1f, 0.3f), P(0.3f, 0.55f), P(0.5f, 0.15f), P(0.7f, 0.55f),
                          P(0.9f, 0.3f), P(0.82f, 0.85f), P(0.18f, 0.85f)};
  art.canvas.Polygon(shape, Paint::Linear(P(0, 0.15f), Hex(0xFFE680), P(0, 0.85f), Hex(0xE39A12)));
  art.canvas.RoundRect(0.17f * w, 0.78f * h, 0.66f * w, 0.12f * h, 0.04f * h, Hex(0xC9820E));
  // The balls sit just above the three points of the outline, the middle one higher, so they must
  // move together with shape.
  for (float x : {0.1f, 0.5f, 0.9f}) art.canvas.Circle(P(x, x == 0.5f ? 0.13f : 0.28f), 0.07f * w, Hex(0xFFF3B0));
  art.canvas.Circle(P(0.5f, 0.6f), 0.07f * w, Hex(0xE33B3B));
  return art;
}

SpriteArt Trophy(float s) {
  SpriteArt art = BlankArt(80, 96, s);
  float w = art.canvas.width(), h = art.canvas.height();
  auto P = [&](float x, float y) { return Vec2{x * w, y * h}; };
  // The gradient is fixed in picture coordinates, so the bowl and the stem share one continuous
  // sheen.
  Paint gold = Paint::Linear(P(0.2f, 0), Hex(0xFFE680), P(0.8f, 0), Hex(0xD18B0F));
  art.canvas.Ring(P(0.2f, 0.3f), 0.14f * w, 0.06f * w, Hex(0xE0A01C));
  art.canvas.Ring(P(0.8f, 0.3f), 0.14f * w, 0.06f * w, Hex(0xE0A01C));
  art.canvas.Polygon({P(0.2f, 0.1f), P(0.8f, 0.1f), P(0.72f, 0.45f), P(0.56f, 0.6f), P(0.44f, 0.6f),
                      P(0.28f, 0.45f)}, gold);
  art.canvas.RoundRect(0.44f * w, 0.58f * h, 0.12f * w, 0.18f * h, 0.02f * w, gold);
  art.canvas.RoundRect(0.26f * w, 0.76f * h, 0.48f * w, 0.14f * h, 0.04f * w, Hex(0x8A4B12));
  art.canvas.Polygon(StarPoints(P(0.5f, 0.3f), 0.12f * w, 0.05f * w, 5), Hex(0xFFF6C8));
  return art;
}

// A burst of sparks at time t (0..1): out from the centre, fading as they fly.
SpriteArt Firework(int frame, float s) {
  static constexpr uint32_t kSparkColours[5] = {0xFFD54A, 0xFF5C8A, 0x5CE1FF, 0xA6FF5C, 0xFFFFFF};
  SpriteArt art = BlankArt(256, 256, s);
  Unit u{art.canvas, float(art.canvas.width())};
  // Frames 0 to 11 give t from 1/12 to 1. At frame 5, t is 0.5, fade is 0.75 and the sparks have
  // covered 0.75 of their way; at frame 11 fade is 0 and nothing visible is left.
  float t = (frame + 1) / 12.0f;
  Vec2 m = u.P(0.5f, 0.5f);
  float fade = 1 - t * t;
  // The opening flash grows from 0.08 to 0.24 of the side over three frames while its alpha drops
  // from 0.5 to about 0.17.
  if (frame < 3) u.cv.Circle(m, u.L(0.08f * (1 + frame)), Rgba{1, 1, 0.9f, 0.5f * (1 - frame / 3.0f)});
  for (int i = 0; i < 28; ++i) {
    float a = i * 2 * kPi / 28 + (i % 2) * 0.1f;
    // Every third spark flies farther. The curve starts fast and slows down towards t = 1.
    float reach = (i % 3 == 0 ? 0.46f : 0.38f) * (1 - (1 - t) * (1 - t));
    Vec2 d{std::sin(a), -std::cos(a)};
    // The head sinks with t squared, as if falling, while the tail stays on the straight path, so
    // the trails bend downwards late in the burst.
    Vec2 head{m.x + d.x * u.L(reach), m.y + d.y * u.L(reach) + u.L(0.05f * t * t)};
    Vec2 tail{m.x + d.x * u.L(reach * 0.7f), m.y + d.y * u.L(reach * 0.7f)};
    Rgba c = Hex(kSparkColours[i % 5], fade);
    u.cv.Line(tail, head, u.L(0.012f), Rgba{c.r, c.g, c.b, c.a * 0.6f});
    u.cv.Circle(head, u.L(0.018f), c);
  }
  return art;
}

SpriteArt Spark(float s) {
  SpriteArt art = BlankArt(32, 32, s);
  Unit u{art.canvas, float(art.canvas.width())};
  u.cv.Circle(u.P(0.5f, 0.5f), u.L(0.5f), Paint::Radial(u.P(0.5f, 0.5f), u.L(0.5f), Rgba{1, 1, 0.9f, 1}, Rgba{1, 0.8f, 0.3f, 0}));
  u.cv.Circle(u.P(0.5f, 0.5f), u.L(0.12f), Hex(0xFFFFFF));
  return art;
}

SpriteArt StarSprite(float s) {
  SpriteArt art = BlankArt(64, 64, s);
  Unit u{art.canvas, float(art.canvas.width())};
  Vec2 m = u.P(0.5f, 0.53f);
  u.cv.Polygon(StarPoints({m.x, m.y + u.L(0.03f)}, u.L(0.46f), u.L(0.21f), 5), Rgba{0, 0, 0, 0.2f});
  u.cv.Polygon(StarPoints(m, u.L(0.46f), u.L(0.21f), 5), Paint::Linear(u.P(0, 0.1f), Hex(0xFFE680), u.P(0, 0.9f), Hex(0xF0A216)));
  u.cv.Polygon(StarPoints({m.x, m.y - u.L(0.02f)}, u.L(0.25f), u.L(0.11f), 5), Rgba{1, 1, 1, 0.35f});
  return art;
}

SpriteArt ArrowSprite(float s) {
  SpriteArt art = BlankArt(64, 64, s);
  Unit u{art.canvas, float(art.canvas.width())};
  u.cv.Polygon({u.P(0.1f, 0.38f), u.P(0.55f, 0.38f), u.P(0.55f, 0.18f), u.P(0.92f, 0.5f),
                u.P(0.55f, 0.82f), u.P(0.55f, 0.62f), u.P(0.1f, 0.62f)}, Hex(0xFFFFFF));
  return art;
}

}  // namespace

std::optional<SpriteArt> DrawPieceSprite(std::string_view name, float s) {
  SeatColour c;
  // A bare colour name draws the same pawn as one with the prefix. Other names that begin with
  // "pawn_" fail the colour comparison and go on to the later tests.
  if (ColourSuffix(name, "pawn_", c) || ColourSuffix(name, "", c)) return Pawn(c, s);
  if (ColourSuffix(name, "pawnBg_", c)) return YardPlace(c, s);
  if (ColourSuffix(name, "TurnMark_", c)) return TurnMark(c, s);
  if (ColourSuffix(name, "timer_circle_", c)) return TimerRing(c, s);
  if (name == "pawn_highlight") return Highlight(s);
  // The exact length keeps "DiceInit" out of this branch.
  if (name.size() == 5 && name.starts_with("Dice") && name[4] >= '1' && name[4] <= '6')
    return DieFace(name[4] - '0', s, false);
  if (name == "DiceInit") return DieFace(6, s, true);
  constexpr std::string_view roll = "diceRoll#";
  if (name == "diceRoll") return DieRollFrame(0, s);
  // The copy into a string gives atoi the terminated text it needs. Text without a leading number
  // counts as 0, and larger numbers wrap: "diceRoll#11" is frame 3.
  if (name.starts_with(roll)) return DieRollFrame(std::atoi(std::string(name.substr(roll.size())).c_str()) % 8, s);
  constexpr std::string_view fw = "firework#";
  if (name == "firework") return Firework(5, s);
  // Wraps after twelve frames, so "firework#14" is frame 2. The plain name above shows frame 5,
  // halfway through the burst.
  if (name.starts_with(fw)) return Firework(std::atoi(std::string(name.substr(fw.size())).c_str()) % 12, s);
  if (name == "turn_glow") return Glow(s);
  if (name == "chance_mark") return ChanceMark(true, s);
  if (name == "chance_empty") return ChanceMark(false, s);
  if (name == "coin") return Coin(s);
  if (name == "coin_stack") return CoinStack(s);
  if (name.size() == 7 && name.starts_with("badge_") && name[6] >= '1' && name[6] <= '4')
    return Medal(name[6] - '0', s);
  if (name == "crown") return Crown(s);
  if (name == "trophy") return Trophy(s);
  if (name == "spark") return Spark(s);
  if (name == "star") return StarSprite(s);
  if (name == "arrow") return ArrowSprite(s);
  return std::nullopt;
}

}  // namespace frontend
