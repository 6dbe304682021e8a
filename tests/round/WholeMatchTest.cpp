// Whole matches on a stepped clock: pass and play, against the computer with 2, 4 and 6 seats, quick mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "round/MatchHarness.h"

namespace {

// Every place is filled once, the panel shows one row per seat and the board is at rest.
void ExpectFinished(const MatchHarness& h) {
  LudoRoundController* r = MatchHarness::round();
  ASSERT_TRUE(r->matchOver());
  EXPECT_EQ(static_cast<int>(r->Ranking.size()), r->playerCount);
  // The set drops repeats, so equal sizes mean no seat was ranked twice. A ranking of {0, 2, 2}
  // would pass the check on its length and fail this one.
  std::set<int> places(r->Ranking.begin(), r->Ranking.end());
  EXPECT_EQ(static_cast<int>(places.size()), r->playerCount);
  EXPECT_TRUE(MatchHarness::gm().EndGame);
}

}  // namespace

// The local seats are driven by the harness here. The fixed seed makes a failure repeatable, and
// the limit given to RunUntilOver turns a match that hangs into a failed assertion.
TEST(WholeMatch, PassAndPlayFourSeatsPlaysEveryPlace) {
  MatchOptions o;
  o.wifi = WIFI::offline;
  o.players = 4;
  o.seed = 11;
  MatchHarness h(o);
  ASSERT_TRUE(h.RunUntilOver(5000));
  ExpectFinished(h);
  LudoRoundController* r = MatchHarness::round();
  // The first three places finished with every pawn home; the last seat still had pawns out.
  for (int k = 0; k < 3; ++k) {
    int seat = -1;
    // Ranking holds board positions, so the controller is found by its TurnId before its pawns are
    // read. `seat` stays -1 if no controller has that position.
    for (int i = 0; i < 4; ++i)
      if (r->PlayerControllers[i]->TurnId == r->Ranking[k]) seat = i;
    ASSERT_GE(seat, 0);
    // No pawn may be left among the moving ones. A pawn kept in both lists would still pass the
    // count of four below.
    EXPECT_TRUE(r->PlayerControllers[seat]->PawnsMoved.empty()) << "place " << k;
    EXPECT_EQ(r->PlayerControllers[seat]->PawnsCompleted.size(), 4u) << "place " << k;
  }
  // The popup opens some time after the match is decided, so the clock has to run on before it is
  // checked.
  h.TickSeconds(2.5f);
  EXPECT_TRUE(r->GameEndPopup->activeSelf());
  EXPECT_EQ(r->RankGrid->children().size(), 4u);
}

struct ComputerCase {
  int players;
  GameMode mode;
  const char* botMode;
};

class VsComputer : public ::testing::TestWithParam<ComputerCase> {};

TEST_P(VsComputer, RunsToItsResult) {
  MatchOptions o;
  o.wifi = WIFI::vsComputer;
  o.players = GetParam().players;
  o.mode = GetParam().mode;
  o.botMode = GetParam().botMode;
  // Each seat count gets a seed of its own, 102, 104 or 106. The two four-seat cases share 104 and
  // differ in mode and strength.
  o.seed = 100 + GetParam().players;
  MatchHarness h(o);
  ASSERT_TRUE(h.RunUntilOver(700));
  ExpectFinished(h);
  LudoRoundController* r = MatchHarness::round();
  // Starts at 1 because index 0 is the local player.
  for (int i = 1; i < r->playerCount; ++i) {
    EXPECT_TRUE(r->PlayerControllers[i]->isComputer);
    EXPECT_TRUE(r->PlayerControllers[i]->BotMarker->activeSelf());
  }
  h.TickSeconds(2.5f);
  EXPECT_TRUE(r->GameEndPopup->activeSelf());
  EXPECT_EQ(static_cast<int>(r->RankGrid->children().size()), r->playerCount);
}

INSTANTIATE_TEST_SUITE_P(Seats, VsComputer,
                         ::testing::Values(ComputerCase{2, GameMode::classic, "Hard"},
                                           ComputerCase{4, GameMode::classic, "Medium"},
                                           ComputerCase{6, GameMode::classic, "Easy"},
                                           ComputerCase{4, GameMode::quick, "Hard"}),
                         [](const auto& info) {
                           // Names are built from seats and mode only and must be unique within
                           // the suite. A second four-seat classic case with another strength
                           // would clash, so add the strength to the name first.
                           return std::to_string(info.param.players) + "Seats" +
                                  (info.param.mode == GameMode::quick ? "Quick" : "Classic");
                         });

// One finished pawn decides a quick match, where classic needs all four. The ranking must still be
// complete, so the loser gets a place without bringing a pawn home.
TEST(WholeMatch, QuickModeEndsWhenAPawnReachesTheEndOfItsRoute) {
  MatchOptions o;
  o.wifi = WIFI::offline;
  o.mode = GameMode::quick;
  o.players = 2;
  o.seed = 5;
  MatchHarness h(o);
  ASSERT_TRUE(h.RunUntilOver(3000));
  ExpectFinished(h);
  LudoRoundController* r = MatchHarness::round();
  int winner = -1;
  for (int i = 0; i < 2; ++i)
    if (r->PlayerControllers[i]->TurnId == r->Ranking[0]) winner = i;
  ASSERT_GE(winner, 0);
  EXPECT_EQ(r->PlayerControllers[winner]->PawnsCompleted.size(), 1u);
  EXPECT_EQ(r->PlayerControllers[winner]->PawnsCompleted.front()->currentPath, 50);
}
