// ArtGame: the game screen's remaining pictures: bars, trays, markers, bubbles, effects, and the
// invisible tap targets of the squares (the board picture already shows them).
#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/Art.h"

namespace frontend {
namespace {

constexpr float kPi = 3.14159265358979f;

// Equal borders on all four sides, in design units and not in pixels.
void SetBorder(SpriteArt& a, float b) { a.border[0] = a.border[1] = a.border[2] = a.border[3] = b; }

// Nothing is painted on it, but returning a picture keeps the name a known one, where nullopt
// would report it as unknown.
SpriteArt Clear(float s) { return BlankArt(4, 4, s); }

SpriteArt GameBg(float s) {
  SpriteArt a = BlankArt(1080, 1920, s);
  Canvas& cv = a.canvas;
  float W = cv.width(), H = cv.height(), k = s;
  // A constant negative distance counts every pixel as inside, so the gradient covers the whole
  // canvas. The pips come afterwards in rows 150 units apart, and odd rows are shifted by half a
  // step: y = 40 gives row 0 and no shift, y = 190 gives row 1 and 75 units.
  cv.Fill(0, 0, W, H, [](float, float) { return -1.0f; },
          Paint::Radial({W / 2, H * 0.48f}, H * 0.6f, Hex(0x3346C4), Hex(0x0D123A)));
  // Faint diagonal dice pips across the table.
  for (float y = 40 * k; y < H; y += 150 * k)
    for (float x = (int(y / (150 * k)) % 2) * 75 * k; x < W; x += 150 * k)
      cv.Circle({x, y}, 7 * k, Rgba{1, 1, 1, 0.035f});
  return a;
}

// A bar across the top of the screen (nine-slice).
SpriteArt TopBar(float s) {
  SpriteArt a = BlankArt(160, 140, s);
  Canvas& cv = a.canvas;
  float w = cv.width(), h = cv.height(), k = s;
  // The shapes start 30 units above the canvas, which cuts off their upper rounded corners and
  // leaves the bar flush with the top. Of the 140 units of height, the bar fills 128 and the rest
  // is left for the shadow.
  cv.SoftRoundRect(0, -30 * k, w, h + 30 * k - 10 * k, 30 * k, 8 * k, Rgba{0, 0, 0, 0.4f});
  cv.RoundRect(0, -30 * k, w, h + 30 * k - 12 * k, 30 * k, Paint::Linear({0, 0}, Hex(0x2E3FB0), {0, h}, Hex(0x1A2470)));
  cv.Fill(0, h - 16 * k, w, h, [&](float x, float y) {
    return SdRoundBox({x, y}, {w / 2, h - 13 * k}, w / 2 - 2 * k, 1.5f * k, 1.5f * k);
  }, Rgba{1, 0.82f, 0.35f, 0.8f});
  // The side borders of 40 hold the corners of radius 30, so these don't stretch with the bar's
  // width. The top has no visible corner and needs little.
  a.border[0] = a.border[2] = 40;
  a.border[1] = 10;
  a.border[3] = 40;
  return a;
}

SpriteArt Pill(float s, float w, float h, Rgba top, Rgba bottom, Rgba edge) {
  SpriteArt a = BlankArt(w, h, s);
  Canvas& cv = a.canvas;
  // The radius is half the height inside the 2 unit margin, which makes the ends full half
  // circles.
  float pw = cv.width(), ph = cv.height(), k = s, r = ph / 2 - 2 * k;
  cv.RoundRect(2 * k, 2 * k, pw - 4 * k, ph - 4 * k, r, Paint::Linear({0, 0}, top, {0, ph}, bottom));
  cv.RoundRectOutline(2 * k, 2 * k, pw - 4 * k, ph - 4 * k, r, 2 * k, edge);
  // Top and bottom borders together take the whole height, so the pill is meant to stretch
  // sideways: one of 120 by 70 has borders of 35 and a middle 50 units wide.
  SetBorder(a, h / 2);
  return a;
}

SpriteArt GoldButton(float s) {
  SpriteArt a = BlankArt(160, 112, s);
  Canvas& cv = a.canvas;
  float w = cv.width(), h = cv.height(), k = s;
  float r = 40 * k, m = 4 * k, lip = 9 * k;
  // The dark shape is the button's lower lip. Both shapes are 95 units tall; this one spans 13 to
  // 108 and the face, painted over it, 4 to 99, so 9 units of dark edge show at the bottom.
  cv.RoundRect(m, m + lip, w - 2 * m, h - 2 * m - lip, r, Hex(0xA8650B));
  cv.RoundRect(m, m, w - 2 * m, h - 2 * m - lip, r, Paint::Linear({0, m}, Hex(0xFFE98A), {0, h - lip}, Hex(0xF0A21C)));
  cv.RoundRect(m + 10 * k, m + 5 * k, w - 2 * m - 20 * k, (h - lip) * 0.4f, r * 0.7f, Rgba{1, 1, 1, 0.3f});
  // A coin in the middle: the prize-pool button has no text of its own.
  float c = std::min(w, h - lip) * 0.28f;
  // The middle of the face, not of the canvas: half of 103 is 51.5, midway between 4 and 99.
  Vec2 m0{w / 2, (h - lip) / 2};
  cv.Circle(m0, c, Hex(0xC98512));
  cv.Circle({m0.x, m0.y - c * 0.06f}, c * 0.88f, Paint::Linear({0, m0.y - c}, Hex(0xFFF3B0), {0, m0.y + c}, Hex(0xF2B632)));
  cv.Polygon(StarPoints(m0, c * 0.5f, c * 0.22f, 5), Hex(0xD48C12));
  // The margin of 4 and the corner radius of 40 take 44 units, which fit in the side borders of
  // 48.
  a.border[0] = a.border[2] = 48;
  a.border[1] = 30;
  a.border[3] = 38;
  return a;
}

SpriteArt TurnGlow(float s) {
  SpriteArt a = BlankArt(160, 160, s);
  Canvas& cv = a.canvas;
  float n = cv.width();
  Vec2 c{n / 2, n / 2};
  // Eight faint rings of shrinking width share one radius, so their colour adds up towards the
  // middle line and thins out to both sides. The bright ring goes on top of them.
  for (int i = 8; i >= 1; --i) cv.Ring(c, n * 0.42f, n * 0.012f * i, Rgba{1, 0.9f, 0.45f, 0.06f});
  cv.Ring(c, n * 0.42f, n * 0.025f, Rgba{1, 0.93f, 0.6f, 0.95f});
  return a;
}

SpriteArt DiceTray(float s) {
  SpriteArt a = BlankArt(160, 160, s);
  Canvas& cv = a.canvas;
  float n = cv.width(), k = s;
  cv.SoftRoundRect(8 * k, 12 * k, n - 16 * k, n - 16 * k, 36 * k, 8 * k, Rgba{0, 0, 0, 0.45f});
  // The gold shape starts 8 units in and the green one 16, which leaves a rim 8 units wide. The
  // shadow lies 4 units lower than the gold so that it shows along the bottom.
  cv.RoundRect(8 * k, 8 * k, n - 16 * k, n - 16 * k, 36 * k, Paint::Linear({0, 0}, Hex(0xFFE38A), {0, n}, Hex(0xC9831F)));
  cv.RoundRect(16 * k, 16 * k, n - 32 * k, n - 32 * k, 30 * k, Paint::Radial({n / 2, n * 0.4f}, n * 0.6f, Hex(0x2F8F4E), Hex(0x17582D)));
  return a;
}

SpriteArt ChatBubble(float s) {
  SpriteArt a = BlankArt(160, 100, s);
  Canvas& cv = a.canvas;
  float w = cv.width(), h = cv.height(), k = s;
  cv.SoftRoundRect(4 * k, 6 * k, w - 8 * k, h - 22 * k, 24 * k, 5 * k, Rgba{0, 0, 0, 0.3f});
  cv.RoundRect(4 * k, 4 * k, w - 8 * k, h - 22 * k, 24 * k, Hex(0xFFFFFF));
  // The tail starts at 80 units down while the body ends at 82; the overlap of 2 keeps a seam from
  // showing between them.
  cv.Polygon({{w * 0.4f, h - 20 * k}, {w * 0.56f, h - 20 * k}, {w * 0.42f, h - 2 * k}}, Hex(0xFFFFFF));
  a.border[0] = a.border[2] = 30;
  a.border[1] = 28;
  // The bottom border holds the tail and the lower corners, so a taller bubble doesn't lengthen
  // the tail.
  a.border[3] = 40;
  return a;
}

SpriteArt QuickBadge(float s) {
  SpriteArt a = BlankArt(48, 48, s);
  Canvas& cv = a.canvas;
  float n = cv.width();
  // `s` is the pixel length of one design unit, so the shadow sits one unit lower at any scale.
  cv.Circle({n / 2, n / 2 + s}, n / 2 - s, Rgba{0, 0, 0, 0.3f});
  cv.Circle({n / 2, n / 2}, n / 2 - s, Paint::Linear({0, 0}, Hex(0xFFD95A), {0, n}, Hex(0xF08C00)));
  cv.Polygon({{n * 0.56f, n * 0.14f}, {n * 0.28f, n * 0.56f}, {n * 0.48f, n * 0.56f}, {n * 0.42f, n * 0.86f},
              {n * 0.72f, n * 0.42f}, {n * 0.52f, n * 0.42f}}, Hex(0xFFFFFF));
  return a;
}

// Over a seat's photo: the player left (door) or is away (clock).
SpriteArt PhotoMarker(float s, bool left) {
  SpriteArt a = BlankArt(120, 120, s);
  Canvas& cv = a.canvas;
  float n = cv.width();
  cv.Circle({n / 2, n / 2}, n / 2, Rgba{0.05f, 0.05f, 0.12f, 0.7f});
  // The icon is scaled to 0.56 of the marker's width, with 0.22 left on either side to centre it.
  // Dividing by its own canvas width makes this hold whatever size it was drawn at. Without an
  // icon the dark disc stands alone.
  if (auto icon = DrawUiSprite(left ? "icon_exit" : "icon_clock", s)) cv.Draw(icon->canvas, n * 0.22f, n * 0.22f, n * 0.56f / icon->canvas.width());
  return a;
}

SpriteArt RowBg(float s, Rgba top, Rgba bottom) {
  SpriteArt a = BlankArt(128, 96, s);
  Canvas& cv = a.canvas;
  float w = cv.width(), h = cv.height(), k = s;
  cv.RoundRect(3 * k, 3 * k, w - 6 * k, h - 6 * k, 24 * k, Paint::Linear({0, 0}, top, {0, h}, bottom));
  cv.RoundRectOutline(3 * k, 3 * k, w - 6 * k, h - 6 * k, 24 * k, 1.5f * k, Rgba{1, 1, 1, 0.25f});
  // The margin of 3 and the radius of 24 make 27 units of corner, which fit in the border of 30.
  SetBorder(a, 30);
  return a;
}

// A burst that blooms and fades: gold stars (arrival) or red-orange shards round a flash (capture).
SpriteArt Burst(float s, int frame, bool capture) {
  SpriteArt a = BlankArt(128, 128, s);
  Canvas& cv = a.canvas;
  float n = cv.width();
  // Runs from 1/8 at frame 0 to 1 at frame 7, so the first frame already shows something. The fade
  // falls from 0.9 to 0.2 over the same frames. Callers keep the frame within 0 to 7.
  float t = (frame + 1) / 8.0f;
  Vec2 c{n / 2, n / 2};
  float fade = 1 - t * 0.8f;
  Rgba glow = capture ? Rgba{1, 0.45f, 0.2f, 0.75f * fade} : Rgba{1, 0.9f, 0.4f, 0.6f * fade};
  // The outer colour is the glow itself at zero opacity, so the edge thins out without shifting
  // towards another hue.
  cv.Circle(c, n * (0.16f + 0.26f * t), Paint::Radial(c, n * (0.18f + 0.3f * t), glow, Rgba{glow.r, glow.g, glow.b, 0}));
  // The flash lasts three frames while it grows, with opacities of 0.85, 0.6 and 0.35.
  if (capture && frame < 3) cv.Circle(c, n * (0.12f + 0.05f * frame), Rgba{1, 1, 0.9f, 0.85f - 0.25f * frame});
  for (int i = 0; i < 12; ++i) {
    // Twelve rays 30 degrees apart, all turning slightly as the burst grows. Angle 0 points up,
    // because the code pairs the sine with x and the negated cosine with y.
    float ang = i * 2 * kPi / 12 + t * 0.6f;
    float r = n * (0.16f + 0.3f * t);
    Vec2 p{c.x + std::sin(ang) * r, c.y - std::cos(ang) * r};
    if (capture) {
      Rgba col = i % 2 ? Hex(0xFF3B2F, fade) : Hex(0xFFC02E, fade);
      cv.Line({c.x + std::sin(ang) * r * 0.55f, c.y - std::cos(ang) * r * 0.55f}, p, n * 0.055f, col);
    } else {
      // Multiplying by 57 turns radians into roughly the degrees StarPoints takes, so a star leans
      // with its ray.
      cv.Polygon(StarPoints(p, n * 0.075f, n * 0.032f, 5, ang * 57), Hex(0xFFE066, fade));
    }
  }
  return a;
}

// Fireworks over the result panel: three bursts starting one after another.
SpriteArt Fireworks(float s, int frame) {
  SpriteArt a = BlankArt(900, 600, s);
  Canvas& cv = a.canvas;
  float W = cv.width(), H = cv.height();
  static constexpr uint32_t kColours[3][2] = {{0xFFD54A, 0xFF7A3D}, {0x5CE1FF, 0xB86BFF}, {0xFF5C8A, 0xA6FF5C}};
  const Vec2 centres[3] = {{W * 0.25f, H * 0.4f}, {W * 0.72f, H * 0.3f}, {W * 0.5f, H * 0.62f}};
  for (int b = 0; b < 3; ++b) {
    // Each burst runs four frames behind the one before: at frame 0 they show steps 0, 8 and 4.
    // Adding 12 first keeps the value from going negative, and the modulo lets the animation loop.
    int f = (frame + 12 - b * 4) % 12;
    float t = (f + 1) / 12.0f;
    float fade = 1 - t * t;
    // Growth starts fast and slows down: half way through, at t = 0.5, the sparks have covered
    // three quarters of their reach. The fade ends at zero on the last step, so a burst is gone
    // before it starts again.
    float reach = H * 0.32f * (1 - (1 - t) * (1 - t));
    for (int i = 0; i < 26; ++i) {
      float ang = i * 2 * kPi / 26 + b;
      Vec2 d{std::sin(ang), -std::cos(ang)};
      // The head sinks with the square of time, like something falling, while the tail stays on
      // its straight ray, so the streaks bend downwards late in the burst.
      Vec2 head{centres[b].x + d.x * reach, centres[b].y + d.y * reach + H * 0.05f * t * t};
      Vec2 tail{centres[b].x + d.x * reach * 0.72f, centres[b].y + d.y * reach * 0.72f};
      Rgba col = Hex(kColours[b][i % 2], fade);
      cv.Line(tail, head, W * 0.005f, Rgba{col.r, col.g, col.b, col.a * 0.6f});
      cv.Circle(head, W * 0.008f, col);
    }
  }
  return a;
}

SpriteArt CoinShower(float s) {
  SpriteArt a = BlankArt(160, 160, s);
  Canvas& cv = a.canvas;
  float n = cv.width();
  // The stack is scaled to 0.8 of the width and centred. If it can't be drawn, the ring of
  // sparkles is still painted.
  if (auto stack = DrawPieceSprite("coin_stack", s)) cv.Draw(stack->canvas, n * 0.1f, n * 0.14f, n * 0.8f / stack->canvas.width());
  for (int i = 0; i < 6; ++i) {
    float ang = i * kPi / 3;
    cv.Polygon(StarPoints({n / 2 + std::sin(ang) * n * 0.44f, n / 2 - std::cos(ang) * n * 0.44f}, n * 0.05f, n * 0.02f, 4),
               Hex(0xFFF3B0));
  }
  return a;
}

// A seat's colour named after `prefix` ("seat_panel_red"); false for other names.
bool SeatColourAfter(std::string_view name, std::string_view prefix, SeatColour& out) {
  // `out` is written on a full match and left alone otherwise, so a caller may read it just after
  // a true result. The rest of the name has to be exactly a colour; "seat_panel_" with nothing
  // behind it fails.
  if (!name.starts_with(prefix)) return false;
  for (int t = 1; t <= 6; ++t)
    if (ColourName(t) == name.substr(prefix.size())) {
      out = ColourByNumber(t);
      return true;
    }
  return false;
}

// A seat's panel in its colour: a deep shade of it, lit from above, with a rim of its light tone.
SpriteArt ColouredSeatPanel(const SeatColour& c, float s) {
  SpriteArt a = BlankArt(128, 128, s);
  Canvas& cv = a.canvas;
  float n = cv.width(), k = s, m = 6 * k;
  const Rgba navy = Hex(0x1F2A80), deep = Hex(0x10164A);
  cv.SoftRoundRect(m, m + 4 * k, n - 2 * m, n - 2 * m, 30 * k, 6 * k, Rgba{0, 0, 0, 0.35f});
  cv.RoundRect(m, m, n - 2 * m, n - 2 * m, 30 * k,
               Paint::Linear({0, m}, Mix(navy, c.base, 0.62f), {0, n - m}, Mix(deep, c.dark, 0.55f)));
  // A gloss over the upper part, fading to nothing at half height. It goes on before the rim,
  // which would be whitened otherwise.
  cv.RoundRect(m + 4 * k, m + 4 * k, n - 2 * m - 8 * k, (n - 2 * m) * 0.45f, 26 * k,
               Paint::Linear({0, m}, Rgba{1, 1, 1, 0.16f}, {0, n * 0.5f}, Rgba{1, 1, 1, 0}));
  cv.RoundRectOutline(m + 2 * k, m + 2 * k, n - 2 * m - 4 * k, n - 2 * m - 4 * k, 28 * k, 4 * k,
                      Paint::Linear({0, m}, c.light, {0, n - m}, c.base));
  // Wider than the 36 units that the margin of 6 and the radius of 30 take, so the corners keep
  // their shape.
  SetBorder(a, 42);
  return a;
}

// The light round the turn holder's panel (22 design units outside it on every side).
SpriteArt SeatLight(const SeatColour& c, float s) {
  SpriteArt a = BlankArt(160, 160, s);
  Canvas& cv = a.canvas;
  float n = cv.width(), k = s;
  float in = 20 * k, w = n - 2 * in, r = 34 * k;
  // Widths shrink from 22.2 units at i = 8 to 5.4 at i = 1 on the same outline, so the light is
  // strongest along it. The solid coloured line and the thin white core follow on top.
  for (int i = 8; i >= 1; --i)
    cv.RoundRectOutline(in, in, w, w, r, k * (3 + i * 2.4f), Rgba{c.light.r, c.light.g, c.light.b, 0.09f});
  cv.RoundRectOutline(in, in, w, w, r, 6 * k, Paint::Linear({0, in}, Lighter(c.light, 0.3f), {0, n - in}, c.base));
  cv.RoundRectOutline(in, in, w, w, r, 2 * k, Rgba{1, 1, 1, 0.9f});
  SetBorder(a, 62);
  return a;
}

SpriteArt StackBadge(float s) {
  SpriteArt a = BlankArt(48, 48, s);
  Canvas& cv = a.canvas;
  float n = cv.width();
  cv.Circle({n / 2, n / 2 + 1.5f * s}, n / 2 - s, Rgba{0, 0, 0, 0.35f});
  // The navy disc has a radius of 22.5 units and the white one over it 19.5, which leaves a navy
  // ring 3 units wide.
  cv.Circle({n / 2, n / 2}, n / 2 - 1.5f * s, Hex(0x1A2366));
  cv.Circle({n / 2, n / 2}, n / 2 - 4.5f * s, Paint::Linear({0, 0}, Hex(0xFFFFFF), {0, n}, Hex(0xE4E8F4)));
  return a;
}

SpriteArt Confetti(float s) {
  SpriteArt a = BlankArt(16, 24, s);
  a.canvas.RoundRect(0, 0, a.canvas.width(), a.canvas.height(), 3 * s, Hex(0xFFFFFF));
  return a;
}

int FrameOf(std::string_view name, std::string_view base) {
  if (name == base) return 0;
  // The size check demands at least one character after '#' and also keeps the index in range.
  // "firework#7" gives 7, "firework" gives 0 and "firework#" gives -1. Text that isn't a number
  // reads as 0, and a negative number fails the callers' f >= 0 test like a name that doesn't
  // match.
  if (name.size() > base.size() + 1 && name.starts_with(base) && name[base.size()] == '#')
    return std::atoi(std::string(name.substr(base.size() + 1)).c_str());
  return -1;
}

}  // namespace

std::optional<SpriteArt> DrawGameSprite(std::string_view name, float s) {
  // Matched by prefix, so numbered or suffixed names share the same blank picture.
  if (name.starts_with("square") || name == "yard" || name.starts_with("board_line")) return Clear(s);
  if (name == "game_bg") return GameBg(s);
  if (name == "top_bar") return TopBar(s);
  if (name == "button_gold") return GoldButton(s);
  if (name == "clock_bg") return Pill(s, 120, 70, Hex(0x0B1033, 0.85f), Hex(0x1A2366, 0.85f), Rgba{1, 0.82f, 0.35f, 0.7f});
  if (name == "chance_panel") return Pill(s, 120, 90, Hex(0x0B1033, 0.9f), Hex(0x1A2366, 0.9f), Rgba{1, 1, 1, 0.3f});
  if (name == "auto_toggle" || name == "auto_toggle_off")
    return Pill(s, 90, 40, Hex(0x8089A6), Hex(0x545C78), Rgba{1, 1, 1, 0.4f});
  if (name == "auto_toggle_on") return Pill(s, 90, 40, Hex(0x5BE07F), Hex(0x1FA34A), Rgba{1, 1, 1, 0.6f});
  if (name == "turn_mark") return TurnGlow(s);
  // Shared by the next two tests, and filled by whichever of them matches.
  SeatColour seat;
  if (SeatColourAfter(name, "seat_panel_", seat)) return ColouredSeatPanel(seat, s);
  if (SeatColourAfter(name, "seat_light_", seat)) return SeatLight(seat, s);
  if (name == "turn_cue") return Pill(s, 200, 110, Hex(0xFFE98A), Hex(0xF0A21C), Rgba{1, 1, 1, 0.9f});
  if (name == "stack_badge") return StackBadge(s);
  if (name == "stat_box") return RowBg(s, Hex(0x0B1033, 0.5f), Hex(0x0B1033, 0.3f));
  if (name == "confetti") return Confetti(s);
  if (name == "dice_tray") return DiceTray(s);
  if (name == "chat_bubble") return ChatBubble(s);
  if (name == "quick_mode") return QuickBadge(s);
  if (name == "leave_marker") return PhotoMarker(s, true);
  if (name == "away_marker") return PhotoMarker(s, false);
  if (name == "rank_row") return RowBg(s, Hex(0x3D52D6, 0.85f), Hex(0x24308F, 0.85f));
  if (name == "prize_row") return RowBg(s, Hex(0xFFFFFF, 0.14f), Hex(0xFFFFFF, 0.06f));
  if (name == "chat_row") return RowBg(s, Hex(0x5468E8, 0.95f), Hex(0x2F3DA8, 0.95f));
  if (name == "coin_effect") return CoinShower(s);
  // A still picture taken from the middle of the gold burst, where t is 0.5.
  if (name == "arrow_effect") return Burst(s, 3, false);
  // The modulo folds larger frame numbers back into the eight that Burst expects, so frame 9 shows
  // frame 1.
  if (int f = FrameOf(name, "particle_arrive"); f >= 0) return Burst(s, f % 8, false);
  if (int f = FrameOf(name, "particle_capture"); f >= 0) return Burst(s, f % 8, true);
  if (int f = FrameOf(name, "firework"); f >= 0) return Fireworks(s, f % 12);
  // From here on, the game's names are passed to the other painters under the names those know,
  // and their result, including nullopt, is returned as it is.
  if (name == "black") return DrawUiSprite("dim", s);
  if (name == "panel_window" || name == "side_panel") return DrawUiSprite("popup_bg", s);
  if (name == "chance_slot") return DrawPieceSprite("chance_empty", s);
  if (name == "Dice") return DrawPieceSprite("DiceInit", s);
  // The frame number is carried over to the other name: "dice_roll#3" asks for "diceRoll#3", and
  // plain "dice_roll" for "diceRoll#0".
  if (int f = FrameOf(name, "dice_roll"); f >= 0) return DrawPieceSprite("diceRoll#" + std::to_string(f), s);
  if (name == "pawn") return DrawPieceSprite("pawn_blue", s);
  return std::nullopt;
}

}  // namespace frontend
