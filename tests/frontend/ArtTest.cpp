// The drawn art: every sprite the scenes name exists and is not empty; boards follow the seat
// colours and the layout; text wraps by words.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "frontend/Art.h"
#include "frontend/TextRenderer.h"
#include "rules/BoardGeometry.h"
#include "scenes/BoardLayout.h"

namespace {

using frontend::DrawSprite;

float CoveredShare(const frontend::Canvas& c) {
  int covered = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) covered += c.Pixel(x, y).a > 0.1f;
  return float(covered) / (c.width() * c.height());
}

TEST(ArtTest, EveryNamedSpriteIsDrawn) {
  const char* names[] = {
      "board", "board4p_red", "board6p", "board6p_purple", "board_arrow", "board6p_arrow", "blue", "orange",
      "pawn_green", "pawnBg_yellow", "pawn_highlight", "Dice1", "Dice6", "DiceInit", "diceRoll#3",
      "TurnMark_red", "timer_circle_purple", "turn_glow", "10", "21", "default", "avatar_default", "bot_marker",
      "chance_mark", "chance_empty", "coin", "coin_stack", "badge_1", "badge_4", "crown", "trophy", "firework#5",
      "spark", "star", "arrow", "white", "circle", "ring", "rounded", "panel", "popup_bg", "seat_panel", "header",
      "button_green", "button_red", "button_grey", "input_bg", "input_field", "toggle_on", "check_off",
      "icon_settings", "icon_back", "icon_robot", "icon_refresh", "game_bg", "top_bar", "button_gold",
      "clock_bg", "turn_mark", "dice_tray", "chat_bubble", "quick_mode", "leave_marker", "rank_row",
      "particle_capture#2", "particle_arrive", "dice_roll#5", "Dice", "coin_effect", "auto_toggle_on",
      "seat_panel_orange", "seat_light_yellow", "turn_cue", "stack_badge", "stat_box", "confetti"};
  for (const char* name : names) {
    auto art = DrawSprite(name, 0.25f);
    ASSERT_TRUE(art) << name;
    EXPECT_GT(art->designWidth, 0) << name;
    EXPECT_GT(CoveredShare(art->canvas), 0.02f) << name << " is empty";
  }
  // Near misses count as unknown too: a known stem with a colour or number that is not drawn gives
  // no picture, not a substitute.
  for (const char* unknown : {"", "no_such_sprite", "icon_nothing", "board4p_pink", "Dice7", "22", "seat_panel_pink"})
    EXPECT_FALSE(DrawSprite(unknown, 0.25f)) << unknown;
  // This name must be known, yet nearly nothing of it may be visible.
  EXPECT_LT(CoveredShare(DrawSprite("square_star", 0.5f)->canvas), 0.01f);  // tap targets stay clear
}

TEST(ArtTest, ArtIsDrawnAtTheAskedScale) {
  auto half = DrawSprite("Dice3", 0.5f), full = DrawSprite("Dice3", 1.0f);
  EXPECT_EQ(full->canvas.width(), 100);
  EXPECT_EQ(half->canvas.width(), 50);
  // The scale changes only the pixels: 100 at full scale, 50 at half. The design size stays the
  // same, so whoever places the sprite need not know the scale it was drawn at.
  EXPECT_EQ(half->designWidth, full->designWidth);
}

// The yard of board position p shows the colour at p of the order that starts with the name's colour.
TEST(ArtTest, BoardYardsFollowTheSeatColours) {
  struct Case {
    const char* name;
    scenes::BoardKind kind;
    std::vector<int> colours;  // player type at positions 0.. (1 blue, 2 red, 3 green, 4 yellow, 5 purple, 6 orange)
  };
  // The numbers run round the board and wrap: green is 3, so four seats give 3, 4, 1, 2. A name
  // without a colour starts at 1, blue.
  const Case cases[] = {{"board", scenes::BoardKind::FourSeat, {1, 2, 3, 4}},
                        {"board4p_green", scenes::BoardKind::FourSeat, {3, 4, 1, 2}},
                        {"board6p_yellow", scenes::BoardKind::SixSeat, {4, 5, 6, 1, 2, 3}}};
  for (const Case& c : cases) {
    float s = 0.25f;
    auto art = DrawSprite(c.name, s);
    ASSERT_TRUE(art);
    scenes::BoardLayout L = scenes::BoardLayout::For(c.kind);
    for (size_t p = 0; p < c.colours.size(); ++p) {
      // A point of the coloured ring of the yard, between its edge and its white middle.
      scenes::Point yc = L.YardCentre(int(p));
      // The yard's edge is at 0.5 of its size from the centre, so 0.44 lands just inside it, on
      // the coloured ring.
      float off = L.yardSize() * 0.44f;
      // Turns a layout point into a canvas pixel. The layout has y up around the board's centre,
      // the canvas counts down from its top left corner, hence the swapped y terms. Taking off
      // away moves the point up from the yard's centre.
      float px = (yc.x - L.centre().x + L.width() / 2) * s, py = (L.centre().y - yc.y + L.height() / 2 - off) * s;
      frontend::Rgba got = art->canvas.Pixel(int(px), int(py));
      frontend::Rgba want = frontend::ColourByNumber(c.colours[p]).base;
      float d = std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b);
      // The difference is summed over three channels, so the limit allows about 0.15 for each.
      EXPECT_LT(d, 0.45f) << c.name << " position " << p;
    }
  }
}

TEST(ArtTest, LayoutPlacesEverySquareApartAndOnScreen) {
  for (auto kind : {scenes::BoardKind::FourSeat, scenes::BoardKind::SixSeat}) {
    scenes::BoardLayout L = scenes::BoardLayout::For(kind);
    const rules::BoardGeometry& g = rules::Geometry(kind);
    // These stop the test at once, as the loops below use the rules' lengths to ask the layout for
    // squares.
    ASSERT_EQ(L.loopLength(), g.loopLength);
    ASSERT_EQ(L.routeLength(), g.fullRouteLength);
    std::vector<scenes::Point> all;
    for (int p = 0; p < g.positions; ++p)
      for (int r = 0; r < g.fullRouteLength; ++r) {
        scenes::Point a = L.At(rules::SquareAt(kind, p, r));
        EXPECT_NEAR(a.x, L.Route(p, r).x, 1e-3);
        EXPECT_NEAR(a.y, L.Route(p, r).y, 1e-3);
        EXPECT_TRUE(std::abs(a.x) < 540 && std::abs(a.y) < 960);
        // Neighbours on a route are one square apart, or about 1.41 at a diagonal corner, so 1.5
        // lets corners pass and catches a skipped square. The first square has no predecessor, and
        // the last one is left out of the spacing rule.
        if (r > 0 && r < g.fullRouteLength - 1) {
          scenes::Point b = L.Route(p, r - 1);
          float step = std::hypot(a.x - b.x, a.y - b.y) / L.squareSize();
          EXPECT_GT(step, 0.99f) << "route " << p << ":" << r;
          EXPECT_LT(step, 1.5f) << "route " << p << ":" << r;
        }
      }
    // Collects the loop once and then the home columns. Collecting whole routes instead would list
    // shared loop squares several times, and the distance check between all pairs would fail on
    // them.
    for (int i = 0; i < L.loopLength(); ++i) all.push_back(L.Loop(i));
    for (int p = 0; p < g.positions; ++p)
      for (int s = 0; s < 5; ++s) all.push_back(L.HomeColumn(p, s));
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j)
        EXPECT_GT(std::hypot(all[i].x - all[j].x, all[i].y - all[j].y), L.squareSize() * 0.99f);
    for (int i = 0; i < L.loopLength(); ++i) EXPECT_EQ(L.IsSafeLoopIndex(i), rules::IsSafeLoopSquare(kind, i)) << i;
    // Seat panels sit above or below the board, never on it.
    for (int p = 0; p < g.positions; ++p) {
      scenes::Point s = L.SeatPanel(p);
      // The distance between the centres less both half heights: negative means overlap. Up to 12
      // units of it are accepted.
      float gap = std::abs(s.y - L.centre().y) - (L.height() / 2 + scenes::BoardLayout::kSeatPanelHeight / 2);
      EXPECT_GT(gap, -12) << "panel " << p;
    }
  }
}

TEST(ArtTest, TextWrapsByWords) {
  auto measure = [](std::string_view s) { return int(s.size()) * 10; };  // 10 px a byte
  using V = std::vector<std::string>;
  EXPECT_EQ(frontend::WrapText("one two three", 0, 0, measure), V{"one two three"});
  // The limit is inclusive: "one two" is 7 bytes, exactly 70 px, and stays on one line. A width of
  // 0, as in the case above, means no wrapping.
  EXPECT_EQ(frontend::WrapText("one two three", 70, 0, measure), (V{"one two", "three"}));
  // The line break in the text always splits, and the spaces and the carriage return around it go
  // away.
  EXPECT_EQ(frontend::WrapText("Sorry ! \r\n No Created", 300, 0, measure), (V{"Sorry !", "No Created"}));
  // A word wider than the line is not cut. It takes a line of its own, here 210 px against a limit
  // of 50.
  EXPECT_EQ(frontend::WrapText("averyveryverylongword x", 50, 0, measure), (V{"averyveryverylongword", "x"}));
  // With one line allowed, "aa bb" would fit its 50 px but not with the dots added. Words are
  // given up until the dots fit too: "aa..." is exactly 50.
  EXPECT_EQ(frontend::WrapText("aa bb cc dd", 50, 1, measure), V{"aa..."});
  auto runs = frontend::SplitEmoji("hi \xF0\x9F\x98\x80\xF0\x9F\x91\x8D!");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].emoji);
  EXPECT_TRUE(runs[1].emoji);
  // Two emoji side by side stay in one run, so the string splits into three runs and not four.
  EXPECT_EQ(runs[1].text, "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D");
  EXPECT_EQ(runs[2].text, "!");
}

}  // namespace
