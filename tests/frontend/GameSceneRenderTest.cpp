// A headless frame of the game scene: the board and every seat in play are drawn, unused seats not.
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "engine/SceneManager.h"
#include "frontend/AppStart.h"
#include "rules/BoardGeometry.h"
#include "scenes/BoardLayout.h"
#include "scenes/GameScene.h"

namespace {

// Renders a scripted match off screen and judges the captured picture by numbers instead of a
// stored image. Measure gives the spread of brightness and the count of coarse colours in a
// rectangle: drawn parts have plenty of both, while bare background is nearly flat. The rectangles
// come from the same layout the scene uses, so the checks follow each board size. The options must
// be applied before the scene loads, and AfterFrame needs one frame of the running scene first.
struct Case {
  int seats;
  const char* mode;
};

class GameSceneRenderTest : public FrontendTest, public ::testing::WithParamInterface<Case> {};

TEST_P(GameSceneRenderTest, BoardAndEachSeatAreDrawn) {
  const Case c = GetParam();
  frontend::LaunchOptions o;
  o.scene = "game";
  o.seats = c.seats;
  o.mode = c.mode;
  o.seed = 7;
  o.mute = true;
  Fe();
  scenes::RegisterGameScene();
  frontend::ApplyScriptedMatch(o);
  engine::SceneManager::Load("GameScene");
  Frames(1);
  frontend::AfterFrame(o);
  // 150 frames of 1/60 s are 2.5 s, so the cover is gone when the picture is taken.
  Frames(150);  // the loading cover lifts after 2 s
  engine::Image img = Shot();
  ASSERT_EQ(img.width, 540);
  const frontend::Viewport& v = Fe().renderer().viewport();

  scenes::BoardLayout L = scenes::BoardLayout::ForSeatCount(c.seats);
  scenes::Point centre = L.centre();
  // Measures the middle 80 percent of the board each way, which keeps its edge and surroundings
  // out of the figures.
  Region board = Measure(img, v, centre.x - L.width() * 0.4f, centre.y - L.height() * 0.4f,
                         centre.x + L.width() * 0.4f, centre.y + L.height() * 0.4f);
  EXPECT_GT(board.lumaSpread, 25) << "board looks flat";
  EXPECT_GT(board.distinctColours, 60) << "board has too few colours";

  int positions = L.seats();
  for (int p = 0; p < positions; ++p) {
    bool used = false;
    // Seats are numbered in turn order and positions round the board, so they need not match. Five
    // seats on the six-seat board leave one position unused.
    for (int seat = 0; seat < c.seats; ++seat) used |= rules::BoardPositionOfSeat(c.seats, seat) == p;
    scenes::Point at = L.SeatPanel(p);
    // Ten units inside the panel on each side, so that its border alone cannot pass for content.
    float hw = scenes::BoardLayout::kSeatPanelWidth / 2 - 10, hh = scenes::BoardLayout::kSeatPanelHeight / 2 - 10;
    Region seat = Measure(img, v, at.x - hw, at.y - hh, at.x + hw, at.y + hh);
    // The photo's lower half: nothing else of the screen lies there.
    float photoX = at.x < 0 ? at.x - 90 : at.x + 90;
    // The photo is on the panel's outer side, away from the middle of the screen. An unused
    // position is judged by this patch alone, since other things may reach into the rest of the
    // panel's area.
    Region photo = Measure(img, v, photoX - 50, at.y - 50, photoX + 50, at.y + 5);
    if (used) {
      EXPECT_GT(seat.lumaSpread, 18) << "seat at position " << p << " is blank";
      EXPECT_GT(seat.distinctColours, 12) << "seat at position " << p;
      EXPECT_GT(photo.lumaSpread, 18) << "photo at position " << p;
    } else {
      EXPECT_LT(photo.lumaSpread, 8) << "unused position " << p << " is drawn";
    }
  }
  EXPECT_GT(Fe().renderer().stats().drawCalls, 100);
}

INSTANTIATE_TEST_SUITE_P(Boards, GameSceneRenderTest,
                         ::testing::Values(Case{4, "classic"}, Case{2, "arrow"}, Case{5, "classic"}),
                         [](const auto& info) {
                           return std::to_string(info.param.seats) + "seats_" + info.param.mode;
                         });

}  // namespace
