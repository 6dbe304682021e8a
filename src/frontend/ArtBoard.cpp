// ArtBoard: the four-seat cross and the six-seat star, and their arrow-mode layers.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "frontend/Art.h"
#include "scenes/BoardLayout.h"

namespace frontend {
namespace {

using scenes::BoardKind;
using scenes::BoardLayout;
using scenes::Point;

// Maps design space onto the board's picture.
struct BoardPainter {
  Canvas& cv;
  const BoardLayout& L;
  float s;  // pixels per design unit

  // Design y grows upwards and picture y downwards, so y is subtracted the other way round. The
  // layout's centre lands at half its width and height, times the scale; a point 10 units above
  // the centre with s = 2 lands 20 pixels higher on the picture.
  Vec2 Px(Point p) const {
    return {((p.x - L.centre().x) + L.width() / 2) * s, ((L.centre().y - p.y) + L.height() / 2) * s};
  }
  // The scale is left out, so a unit vector stays a unit vector and lengths have to be applied by
  // the caller.
  Vec2 Dir(Point d) const { return {d.x, -d.y}; }  // a design direction on the picture
  float U(float design) const { return design * s; }
  float cell() const { return L.squareSize() * s; }
};

// Colour (player type) shown at each board position.
std::array<int, 6> ColourOrder(int first, int seats) {
  // Colours wrap within the first four while the first colour is one of them, otherwise within all
  // six. With four seats, first = 3 gives 3, 4, 1, 2, while first = 5 gives 5, 6, 1, 2. Six
  // entries are filled in both cases; the four-seat board reads the first four.
  int n = (seats == 4 && first <= 4) ? 4 : 6;
  std::array<int, 6> order{};
  for (int k = 0; k < 6; ++k) order[k] = ((first - 1 + k) % n) + 1;
  return order;
}

// Gives 0 when no colour matches, which DrawBoardSprite takes as an unknown name. Zero is free for
// this because player types start at 1.
int ColourNumber(std::string_view name) {
  for (int t = 1; t <= 6; ++t)
    if (ColourName(t) == name) return t;
  return 0;
}

// Runs straight down the picture whatever the tile's turn, so turned squares on the star look lit
// from the same side as upright ones.
Paint TileGradient(Vec2 c, float h, Rgba top, Rgba bottom) {
  return Paint::Linear({c.x, c.y - h / 2}, top, {c.x, c.y + h / 2}, bottom);
}

// A square of the track, turned by `turnDeg` (clockwise on the picture).
void Tile(const BoardPainter& p, Vec2 c, float turnDeg, const Paint& fill, Rgba edge) {
  // Taking 2.2 units off the half side makes the tile 4.4 units smaller than its cell, which
  // leaves a gap between neighbours. The fill box below reaches 1.5 half sides because a square
  // turned by 45 degrees reaches about 1.42 of them; a tighter box would cut its corners.
  float hw = p.cell() / 2 - p.U(2.2f), r = p.U(7);
  p.cv.Fill(c.x - hw * 1.5f, c.y - hw * 1.5f, c.x + hw * 1.5f, c.y + hw * 1.5f,
            [&](float x, float y) { return SdRoundBox({x, y}, c, hw, hw, r, turnDeg); }, fill);
  p.cv.Fill(c.x - hw * 1.5f, c.y - hw * 1.5f, c.x + hw * 1.5f, c.y + hw * 1.5f,
            [&](float x, float y) {
              return std::abs(SdRoundBox({x, y}, c, hw, hw, r, turnDeg)) - p.U(0.8f);
            },
            edge);
}

void StarMark(const BoardPainter& p, Vec2 c, float turnDeg, Rgba fill, Rgba edge) {
  // The same points serve the fill and the outline, so the two stay aligned. The shadow is a
  // slightly larger star 1.5 units lower and has to be painted before them.
  auto pts = StarPoints(c, p.cell() * 0.36f, p.cell() * 0.155f, 5, turnDeg);
  p.cv.Polygon(StarPoints({c.x, c.y + p.U(1.5f)}, p.cell() * 0.37f, p.cell() * 0.16f, 5, turnDeg),
               Rgba{0, 0, 0, 0.12f});
  p.cv.Fill(c.x - p.cell(), c.y - p.cell(), c.x + p.cell(), c.y + p.cell(),
            [&](float x, float y) { return SdPolygon({x, y}, pts); },
            Paint::Linear({c.x, c.y - p.cell() * 0.36f}, Lighter(fill, 0.25f),
                          {c.x, c.y + p.cell() * 0.3f}, fill));
  p.cv.Fill(c.x - p.cell(), c.y - p.cell(), c.x + p.cell(), c.y + p.cell(),
            [&](float x, float y) { return std::abs(SdPolygon({x, y}, pts)) - p.U(0.9f); }, edge);
}

// An arrow head pointing along `dir` (a unit vector on the picture).
std::vector<Vec2> ArrowShape(Vec2 c, Vec2 dir, float len, float width) {
  // A quarter turn of `dir`, used to step off the axis to both sides. Since `dir` is not
  // normalised here, any other length than 1 would distort the arrow.
  Vec2 side{-dir.y, dir.x};
  float shaft = width * 0.36f, headLen = len * 0.5f;
  Vec2 tip{c.x + dir.x * len / 2, c.y + dir.y * len / 2};
  Vec2 back{c.x - dir.x * len / 2, c.y - dir.y * len / 2};
  // The head takes half the length, so the neck falls exactly on `c`: with len = 20 the tip is 10
  // ahead, the neck at 0 and the back 10 behind.
  Vec2 neck{tip.x - dir.x * headLen, tip.y - dir.y * headLen};
  auto at = [&](Vec2 base, float off) { return Vec2{base.x + side.x * off, base.y + side.y * off}; };
  // The points walk once round the outline, from the tip down one side and up the other. Changing
  // their order would make the polygon cross itself.
  return {tip, at(neck, width / 2), at(neck, shaft / 2), at(back, shaft / 2), at(back, -shaft / 2),
          at(neck, -shaft / 2), at(neck, -width / 2)};
}

void Arrow(const BoardPainter& p, Vec2 c, Vec2 dir, float len, float width, const Paint& fill) {
  auto pts = ArrowShape(c, dir, len, width);
  p.cv.Polygon(ArrowShape({c.x, c.y + p.U(1.5f)}, dir, len, width), Rgba{0, 0, 0, 0.15f});
  p.cv.Polygon(pts, fill);
}

void Chevron(const BoardPainter& p, Vec2 c, Vec2 dir, float size, Rgba colour, float thick) {
  // Two strokes meet at the tip, 0.35 of `size` ahead of `c`; their open ends lie 0.25 behind it
  // and 0.45 to either side. With size = 100 the mark is 60 long and 90 wide, before the stroke
  // thickness.
  Vec2 side{-dir.y, dir.x};
  Vec2 tip{c.x + dir.x * size * 0.35f, c.y + dir.y * size * 0.35f};
  Vec2 a{c.x - dir.x * size * 0.25f + side.x * size * 0.45f, c.y - dir.y * size * 0.25f + side.y * size * 0.45f};
  Vec2 b{c.x - dir.x * size * 0.25f - side.x * size * 0.45f, c.y - dir.y * size * 0.25f - side.y * size * 0.45f};
  p.cv.Line(a, tip, thick, colour);
  p.cv.Line(b, tip, thick, colour);
}

Vec2 Unit(Vec2 v) {
  float l = std::hypot(v.x, v.y);
  // A zero vector has no direction, so it becomes straight down on the picture instead of dividing
  // by zero.
  return l > 0 ? Vec2{v.x / l, v.y / l} : Vec2{0, 1};
}

// The sign changes because flipping y reverses the sense of a rotation.
float TurnOf(const BoardLayout& L, int loopIndex) { return -L.LoopTilt(loopIndex); }

void DrawTrack(const BoardPainter& p, const std::array<int, 6>& colours) {
  const BoardLayout& L = p.L;
  Rgba edge = Hex(0xCCD3DD);
  // The whole loop is laid before the seats' arrows, which are painted on top of its squares and
  // would be hidden otherwise.
  for (int i = 0; i < L.loopLength(); ++i) {
    Vec2 c = p.Px(L.Loop(i));
    float turn = TurnOf(L, i);
    int startSeat = L.StartSeatOfLoopIndex(i);
    // A negative seat means that nobody starts on this square. A start square gets its seat's
    // colour and a white star, then skips the rest so that the plain tile and grey star don't
    // cover it.
    if (startSeat >= 0) {
      SeatColour sc = ColourByNumber(colours[startSeat]);
      Tile(p, c, turn, TileGradient(c, p.cell(), sc.light, sc.base), sc.dark);
      StarMark(p, c, turn, Hex(0xFFFFFF), Rgba{sc.dark.r, sc.dark.g, sc.dark.b, 0.5f});
      continue;
    }
    Tile(p, c, turn, TileGradient(c, p.cell(), Hex(0xFFFFFF), Hex(0xEDF0F5)), edge);
    if (L.IsSafeLoopIndex(i)) StarMark(p, c, turn, Hex(0xC3CCDA), Hex(0x9AA6B8));
  }
  for (int seat = 0; seat < L.seats(); ++seat) {
    SeatColour sc = ColourByNumber(colours[seat]);
    Point out = L.ArmOut(seat);
    // ArmOut points away from the centre; negating it gives the direction in which a pawn walks up
    // the home column.
    Vec2 inward = Unit(p.Dir({-out.x, -out.y}));
    for (int step = 0; step < BoardLayout::kHomeColumnLength; ++step) {
      Vec2 c = p.Px(L.HomeColumn(seat, step));
      Tile(p, c, -L.ArmTilt(seat), TileGradient(c, p.cell(), sc.light, sc.base), sc.dark);
    }
    // The tip square, where the seat turns into its home column.
    int tip = L.RouteLoopIndex(seat, L.loopLength() - 2);
    Arrow(p, p.Px(L.Loop(tip)), inward, p.cell() * 0.66f, p.cell() * 0.6f,
          Paint::Linear(p.Px(L.Loop(tip)), sc.light, p.Px(L.HomeColumn(seat, 0)), sc.base));
    // The corner before the start square points the way out of the yard.
    int corner = (L.StartLoopIndex(seat) + L.loopLength() - 1) % L.loopLength();
    // The direction comes from the two square centres rather than from the arm, so it holds
    // wherever the start square lies relative to the corner. Should both centres coincide, Unit
    // falls back to pointing down.
    Vec2 from = p.Px(L.Loop(corner)), to = p.Px(L.Loop(L.StartLoopIndex(seat)));
    Arrow(p, from, Unit({to.x - from.x, to.y - from.y}), p.cell() * 0.6f, p.cell() * 0.5f,
          Rgba{sc.base.r, sc.base.g, sc.base.b, 0.85f});
  }
}

void DrawYardSlots(const BoardPainter& p, int seat, const SeatColour& sc) {
  for (int k = 0; k < BoardLayout::kPawnsPerSeat; ++k) {
    Vec2 c = p.Px(p.L.YardSlot(seat, k));
    float r = p.cell() * 0.5f;
    p.cv.Circle({c.x, c.y + p.U(1)}, r + p.U(2), Rgba{0, 0, 0, 0.08f});
    p.cv.Circle(c, r, Paint::Radial({c.x, c.y - r * 0.3f}, r * 1.2f, Lighter(sc.light, 0.55f),
                                    Lighter(sc.base, 0.35f)));
    p.cv.Ring(c, r - p.U(1.5f), p.U(2.5f), Rgba{sc.dark.r, sc.dark.g, sc.dark.b, 0.35f});
  }
}

// The centre where the seats' home triangles meet: one triangle per seat, a badge on top.
void DrawCentre(const BoardPainter& p, const std::array<int, 6>& colours, float halfSide) {
  const BoardLayout& L = p.L;
  Vec2 c = p.Px(L.centre());
  float a = 0;
  {
    Point h = L.Home(0);
    // The factor 1.5 fits a home point two thirds of the way from the centre to the triangle's
    // outer side: a home 100 units out gives a side 150 units out. Seat 0's distance is used for
    // all seats, so the homes must be equally far from the centre.
    a = std::hypot(h.x - L.centre().x, h.y - L.centre().y) * 1.5f * p.s;  // apothem in pixels
  }
  for (int seat = 0; seat < L.seats(); ++seat) {
    SeatColour sc = ColourByNumber(colours[seat]);
    Vec2 out = Unit(p.Dir(L.ArmOut(seat))), across = Unit(p.Dir(L.ArmAcross(seat)));
    Vec2 mid{c.x + out.x * a, c.y + out.y * a};
    std::vector<Vec2> tri{c, {mid.x + across.x * halfSide, mid.y + across.y * halfSide},
                          {mid.x - across.x * halfSide, mid.y - across.y * halfSide}};
    p.cv.Polygon(tri, Paint::Linear(c, sc.dark, mid, sc.light));
  }
  // The dividing lines wait until all triangles are painted, as a later triangle would cover half
  // of a line drawn with the earlier one. One edge per seat is drawn, the one on its `across`
  // side.
  for (int seat = 0; seat < L.seats(); ++seat) {
    Vec2 out = Unit(p.Dir(L.ArmOut(seat))), across = Unit(p.Dir(L.ArmAcross(seat)));
    Vec2 corner{c.x + out.x * a + across.x * halfSide, c.y + out.y * a + across.y * halfSide};
    p.cv.Line(c, corner, p.U(2.5f), Rgba{1, 1, 1, 0.9f});
  }
  float r = p.cell() * (L.seats() == 4 ? 0.52f : 0.72f);
  p.cv.SoftCircle({c.x, c.y + p.U(3)}, r, p.U(6), Rgba{0, 0, 0, 0.25f});
  p.cv.Circle(c, r, Paint::Linear({c.x, c.y - r}, Hex(0xFFE9A0), {c.x, c.y + r}, Hex(0xD89A2B)));
  p.cv.Circle(c, r * 0.8f, Paint::Radial({c.x, c.y - r * 0.3f}, r, Hex(0xFFFFFF), Hex(0xF3E7C9)));
  auto star = StarPoints(c, r * 0.6f, r * 0.26f, 5);
  p.cv.Polygon(star, Paint::Linear({c.x, c.y - r * 0.6f}, Hex(0xFFD65A), {c.x, c.y + r * 0.5f},
                                   Hex(0xE8A21C)));
}

SpriteArt FourSeatBoard(const std::array<int, 6>& colours, float s) {
  BoardLayout L = BoardLayout::For(BoardKind::FourSeat);
  SpriteArt art = BlankArt(L.width(), L.height(), s);
  Canvas& cv = art.canvas;
  BoardPainter p{cv, L, s};
  // These are the canvas's real pixel sizes, while everything passed through U starts in design
  // units.
  float W = cv.width(), H = cv.height();
  cv.RoundRect(0, 0, W, H, p.U(30), Paint::Linear({0, 0}, Hex(0xFBE08C), {0, H}, Hex(0xC98424)));
  cv.RoundRectOutline(p.U(3), p.U(3), W - p.U(6), H - p.U(6), p.U(27), p.U(1.5f), Rgba{1, 1, 1, 0.5f});
  // The cream plate starts 13 units in, and what stays visible round it is the gold frame. The
  // soft dark shape goes between the two and looks like the frame's shadow on the plate's edge.
  float inset = p.U(13);
  cv.SoftRoundRect(inset, inset + p.U(1), W - 2 * inset, H - 2 * inset, p.U(18), p.U(4),
                   Rgba{0.35f, 0.2f, 0, 0.5f});
  cv.RoundRect(inset, inset, W - 2 * inset, H - 2 * inset, p.U(18),
               Paint::Linear({0, 0}, Hex(0xFFFFFF), {0, H}, Hex(0xEFE9DB)));
  for (int seat = 0; seat < 4; ++seat) {
    SeatColour sc = ColourByNumber(colours[seat]);
    Vec2 c = p.Px(L.YardCentre(seat));
    float side = p.U(L.yardSize()) - p.U(8);
    cv.RoundRect(c.x - side / 2, c.y - side / 2, side, side, p.U(24),
                 Paint::Linear({c.x - side / 2, c.y - side / 2}, sc.light,
                               {c.x + side / 2, c.y + side / 2}, sc.dark));
    cv.RoundRectOutline(c.x - side / 2 + p.U(2), c.y - side / 2 + p.U(2), side - p.U(4),
                        side - p.U(4), p.U(22), p.U(1.2f), Rgba{1, 1, 1, 0.35f});
    // A white field of four cells less 6 units, lying on the coloured yard. It has to come before
    // the slots, which stand on it.
    float inner = p.cell() * 4 - p.U(6);
    cv.SoftRoundRect(c.x - inner / 2, c.y - inner / 2 + p.U(3), inner, inner, p.U(22), p.U(6),
                     Rgba{0, 0, 0, 0.3f});
    cv.RoundRect(c.x - inner / 2, c.y - inner / 2, inner, inner, p.U(22),
                 Paint::Linear({c.x, c.y - inner / 2}, Hex(0xFFFFFF), {c.x, c.y + inner / 2},
                               Hex(0xF1F1F4)));
    DrawYardSlots(p, seat, sc);
  }
  // The track goes over the plate and yards, and the centre goes last so that its triangles and
  // badge lie on top. Half a side of 1.5 cells makes a triangle's base three squares wide.
  DrawTrack(p, colours);
  DrawCentre(p, colours, p.cell() * 1.5f);
  return art;
}

// The six-seat board's plate: the union of the hexagon through the yard centres, the arms and the
// yard discs, as a distance field (one value per pixel, negative inside).
std::vector<float> StarPlateField(const BoardPainter& p) {
  const BoardLayout& L = p.L;
  Vec2 c = p.Px(L.centre());
  float cell = p.cell();
  std::vector<Vec2> hex;
  // The corners are joined in position order, so the layout has to number its yards round the
  // centre.
  for (int k = 0; k < 6; ++k) hex.push_back(p.Px(L.YardCentre(k)));
  // The distance from the centre to a side of a regular hexagon with sides of 3 cells, about 2.6
  // cells. Arms are 6 cells long, so their middles lie 3 cells further out and their inner ends
  // touch the hexagon's side.
  float apothem = 1.5f * std::sqrt(3.0f) * cell;
  std::vector<std::pair<Vec2, float>> arms, yards;
  for (int seat = 0; seat < 6; ++seat) {
    Vec2 out = Unit(p.Dir(L.ArmOut(seat)));
    arms.push_back({{c.x + out.x * (apothem + 3 * cell), c.y + out.y * (apothem + 3 * cell)},
                    -L.ArmTilt(seat)});
    yards.push_back({p.Px(L.YardCentre(seat)), p.U(L.yardSize()) / 2});
  }
  int W = p.cv.width(), H = p.cv.height();
  // The huge start value counts as far outside and loses to any real distance in the minimum
  // below. Widening W first keeps the product from overflowing an int.
  std::vector<float> field(size_t(W) * H, 1e9f);
  // Each shape only touches its own box (plus the widest growth asked of the field).
  auto apply = [&](float x0, float y0, float x1, float y1, auto&& sdf) {
    // One cell of margin is enough for the largest growth used, 0.42 of a cell. A plate grown by
    // more than a cell would show cut edges, since pixels beyond a shape's box never get its
    // distance.
    float g = cell;
    int ix0 = std::max(0, int(x0 - g)), iy0 = std::max(0, int(y0 - g));
    int ix1 = std::min(W - 1, int(x1 + g)), iy1 = std::min(H - 1, int(y1 + g));
    for (int y = iy0; y <= iy1; ++y)
      for (int x = ix0; x <= ix1; ++x) {
        float& f = field[size_t(y) * W + x];
        // The smallest distance wins, which joins the shapes into one. Samples are taken at pixel
        // centres.
        f = std::min(f, sdf(Vec2{x + 0.5f, y + 0.5f}));
      }
  };
  apply(0, 0, W, H, [&](Vec2 q) { return SdPolygon(q, hex); });
  for (const auto& arm : arms) {
    const Vec2 mid = arm.first;
    // Half the diagonal of a 3 by 6 cell arm is about 3.35 cells, so 3.4 covers it at any turn.
    const float turn = arm.second, reach = 3.4f * cell;
    apply(mid.x - reach, mid.y - reach, mid.x + reach, mid.y + reach,
          [&](Vec2 q) { return SdRoundBox(q, mid, 1.5f * cell, 3 * cell, 0, turn); });
  }
  for (const auto& yard : yards) {
    const Vec2 yc = yard.first;
    const float r = yard.second;
    apply(yc.x - r, yc.y - r, yc.x + r, yc.y + r, [&](Vec2 q) { return SdCircle(q, yc, r); });
  }
  return field;
}

SpriteArt SixSeatBoard(const std::array<int, 6>& colours, float s) {
  BoardLayout L = BoardLayout::For(BoardKind::SixSeat);
  SpriteArt art = BlankArt(L.width(), L.height(), s);
  Canvas& cv = art.canvas;
  BoardPainter p{cv, L, s};
  float W = cv.width(), H = cv.height();
  float cell = p.cell();
  // Computed once and read by the gold rim, its highlight and the cream plate, which differ just
  // in how far they grow the shape.
  std::vector<float> field = StarPlateField(p);
  int stride = cv.width();
  auto plate = [&](float grow) {
    // Truncation picks the pixel that contains the sample, without a bounds check, so x and y must
    // lie inside the picture. The field is held by reference and has to outlive the returned
    // function. Subtracting `grow` moves the outline outwards by that many pixels.
    return [&field, stride, grow](float x, float y) { return field[size_t(y) * stride + size_t(x)] - grow; };
  };
  cv.Fill(0, 0, W, H, plate(cell * 0.42f), Paint::Linear({0, 0}, Hex(0xFBE08C), {0, H}, Hex(0xC98424)));
  auto rimLight = plate(cell * 0.4f);
  cv.Fill(0, 0, W, H, [&](float x, float y) { return std::abs(rimLight(x, y)) - p.U(0.7f); },
          Rgba{1, 1, 1, 0.45f});
  // The cream plate grows by 0.2 of a cell against the gold one's 0.42, which leaves a gold rim
  // 0.22 of a cell wide. Painting them in the other order would hide the cream.
  cv.Fill(0, 0, W, H, plate(cell * 0.2f), Paint::Linear({0, 0}, Hex(0xFFFFFF), {0, H}, Hex(0xEFE9DB)));
  for (int seat = 0; seat < 6; ++seat) {
    SeatColour sc = ColourByNumber(colours[seat]);
    Vec2 c = p.Px(L.YardCentre(seat));
    float r = p.U(L.yardSize()) / 2 - p.U(4);
    cv.Circle(c, r, Paint::Linear({c.x - r, c.y - r}, sc.light, {c.x + r, c.y + r}, sc.dark));
    cv.Ring(c, r - p.U(2), p.U(1.2f), Rgba{1, 1, 1, 0.35f});
    float inner = r * 0.74f;
    cv.SoftCircle({c.x, c.y + p.U(3)}, inner, p.U(6), Rgba{0, 0, 0, 0.3f});
    cv.Circle(c, inner, Paint::Linear({c.x, c.y - inner}, Hex(0xFFFFFF), {c.x, c.y + inner},
                                      Hex(0xF1F1F4)));
    DrawYardSlots(p, seat, sc);
  }
  DrawTrack(p, colours);
  DrawCentre(p, colours, p.cell() * 1.5f);
  return art;
}

// Arrow mode's layer: chevrons along the walking direction and glowing arrows into each home.
SpriteArt ArrowLayer(BoardKind kind, float s) {
  BoardLayout L = BoardLayout::For(kind);
  // The layer has the size and mapping of the board picture of the same kind, so the two match
  // when laid over each other at one scale.
  SpriteArt art = BlankArt(L.width(), L.height(), s);
  BoardPainter p{art.canvas, L, s};
  Rgba chevron{1, 0.62f, 0.1f, 0.85f};
  for (int i = 0; i < L.loopLength(); ++i) {
    if (L.IsSafeLoopIndex(i)) continue;
    // The modulo joins the last square to the first, so the last chevron has a direction too.
    Vec2 a = p.Px(L.Loop(i)), b = p.Px(L.Loop((i + 1) % L.loopLength()));
    Vec2 dir = Unit({b.x - a.x, b.y - a.y});
    Chevron(p, {a.x, a.y + p.U(1.2f)}, dir, p.cell() * 0.42f, Rgba{0, 0, 0, 0.18f}, p.U(4.5f));
    Chevron(p, a, dir, p.cell() * 0.42f, chevron, p.U(4.5f));
  }
  for (int seat = 0; seat < L.seats(); ++seat) {
    Point out = L.ArmOut(seat);
    Vec2 inward = Unit(p.Dir({-out.x, -out.y}));
    for (int step = 0; step < BoardLayout::kHomeColumnLength; ++step) {
      Vec2 c = p.Px(L.HomeColumn(seat, step));
      Chevron(p, c, inward, p.cell() * 0.42f, Rgba{1, 1, 1, 0.9f}, p.U(4.5f));
    }
  }
  return art;
}

}  // namespace

// A small picture of a board (the mode panel's preview): the board drawn at a quarter of its size.
std::optional<SpriteArt> Thumbnail(std::string_view board, float scale) {
  constexpr float k = 0.24f;
  // Drawing at the reduced scale and shrinking the design size by the same factor keeps the pixels
  // per unit at `scale`. At scale 2, a board 1000 units wide is drawn 480 pixels wide and reports
  // 240 units.
  std::optional<SpriteArt> art = DrawBoardSprite(board, scale * k);
  if (art) {
    art->designWidth *= k;
    art->designHeight *= k;
  }
  return art;
}

std::optional<SpriteArt> DrawBoardSprite(std::string_view name, float scale) {
  constexpr std::string_view thumb = "board_thumb";
  // The rest of the name is put back behind "board": "board_thumb6p_red" shows "board6p_red", and
  // plain "board_thumb" shows "board". The joined string lives until the call returns, long enough
  // for the view passed on.
  if (name.starts_with(thumb)) return Thumbnail(std::string("board") + std::string(name.substr(thumb.size())), scale);
  if (name == "board") return FourSeatBoard(ColourOrder(1, 4), scale);
  if (name == "board6p") return SixSeatBoard(ColourOrder(1, 6), scale);
  if (name == "board_arrow") return ArrowLayer(BoardKind::FourSeat, scale);
  if (name == "board6p_arrow") return ArrowLayer(BoardKind::SixSeat, scale);
  constexpr std::string_view four = "board4p_", six = "board6p_";
  if (name.starts_with(four)) {
    int first = ColourNumber(name.substr(four.size()));
    // An unknown colour gives 0 and falls through to nullopt.
    if (first) return FourSeatBoard(ColourOrder(first, 4), scale);
  }
  if (name.starts_with(six)) {
    int first = ColourNumber(name.substr(six.size()));
    if (first) return SixSeatBoard(ColourOrder(first, 6), scale);
  }
  return std::nullopt;
}

}  // namespace frontend
