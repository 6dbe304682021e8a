// The board pieces inside the real game scene: square layout and taps, walks, captures, arrival
// home, dice settling and difficulty, the seat's clock and the computer seat's profile.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "board/BotIntel.h"
#include "board/BotModeSetting.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "round/MatchHarness.h"

namespace {

class Pieces : public ::testing::Test {
 protected:
  void Load(WIFI wifi, int players, GameMode mode = GameMode::classic) {
    MatchOptions o;
    o.wifi = wifi;
    o.players = players;
    o.mode = mode;
    h.reset();  // one scene at a time: the old harness resets the engine when it goes
    h = std::make_unique<MatchHarness>(o);
    h->driveHumans = false;
    h->Tick(2);  // seats start: pawns on their start squares
  }
  static LudoPawnController* Pawn(int seat, int n) { return MatchHarness::seat(seat)->AllPawns()[n]; }
  // Puts a pawn at once on route index `index` of its route; the round reads the position.
  static void Place(LudoPawnController* p, int index) {
    for (LudoPathController* sq : p->real_paths) std::erase(sq->Pawns, p);
    p->currentPath = index;
    p->DirectMove();
    MatchHarness::round()->BoardPlacedOutsideMoves();
  }
  static void Roll(int seat, int value) {
    MatchHarness::round()->TurnId = seat;
    MatchHarness::round()->TurnTaken();
    MatchHarness::round()->MoveSteps = value;
  }
  static bool Near(engine::Vec3 a, engine::Vec3 b) { return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f; }

  std::unique_ptr<MatchHarness> h;
};

TEST_F(Pieces, TapMovesTheFirstArrivedPawnAndTheOneLeftSnapsToTheCentre) {
  Load(WIFI::offline, 4);
  LudoPawnController* a = Pawn(0, 0);
  LudoPawnController* b = Pawn(0, 1);
  Place(a, 3);
  Place(b, 3);
  h->TickSeconds(0.3f);
  LudoPathController* square = a->CurrentSquare();
  ASSERT_EQ(square->Pawns.size(), 2u);
  Roll(0, 2);
  square->OnClick();
  EXPECT_EQ(square->Pawns.size(), 1u);
  EXPECT_EQ(square->Pawns.front(), b);
  EXPECT_TRUE(Near(b->transform().worldPosition(), square->Position()));
  EXPECT_EQ(b->transform().localScale, b->tokenScale);
  EXPECT_EQ(b->transform().depth, square->PawnDepth);
  h->TickSeconds(1.0f);
  EXPECT_EQ(a->currentPath, 5);
  EXPECT_EQ(MatchHarness::seat(0)->Score, 2);
}

TEST_F(Pieces, SharedStarSquareSpreadsPawnsAndRecentresTheLastOne) {
  Load(WIFI::offline, 4);
  // Loop square 21 is a star: route index 21 of seat 0, 8 of seat 1.
  LudoPawnController* p0 = Pawn(0, 0);
  LudoPawnController* p1 = Pawn(1, 0);
  LudoPawnController* p2 = Pawn(2, 0);
  Place(p0, 21);
  Place(p1, 8);
  Place(p2, 47);  // seat 2 starts at loop 26: 26 + 47 - 52 = 21
  LudoPathController* star = p0->CurrentSquare();
  ASSERT_TRUE(star->IsStarPos);
  ASSERT_EQ(star->Pawns.size(), 3u);
  h->TickSeconds(0.3f);
  const float xs[] = {-10, 0, 10};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(star->Pawns[i]->transform().worldPosition().x - star->Position().x, xs[i], 0.01f);
    EXPECT_EQ(star->Pawns[i]->transform().localScale, (engine::Vec3{1, 1, 1}));
  }
  std::erase(star->Pawns, p0);
  std::erase(star->Pawns, p1);
  star->CheckPawns();
  h->TickSeconds(0.3f);
  EXPECT_TRUE(Near(p2->transform().worldPosition(), star->Position()));
  EXPECT_EQ(p2->transform().localScale, p2->tokenScale);
  EXPECT_EQ(p2->transform().depth, star->PawnDepth);
}

TEST(SquareLayout, EightOrMorePawnsGoInRowsOfAtMostSeven) {
  for (int n : {8, 15, 24}) {
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < n; ++i) {
      engine::Vec3 o = LudoPathController::SharedOffset(i, n);
      EXPECT_LE(std::abs(o.x), 12);
      EXPECT_LE(std::abs(o.y), 10);
      seen.insert({static_cast<int>(std::lround(o.x * 10)), static_cast<int>(std::lround(o.y * 10))});
    }
    EXPECT_EQ(static_cast<int>(seen.size()), n) << n << " pawns overlap";
  }
}

TEST_F(Pieces, TapsThatMustNotMove) {
  Load(WIFI::offline, 4);
  LudoPawnController* mine = Pawn(0, 0);
  LudoPathController* start = mine->CurrentSquare();
  Roll(0, 0);  // before the roll
  start->OnClick();
  EXPECT_EQ(mine->currentPath, 0);
  // Online: a square holding only opponents' pawns, even during the local turn.
  MatchHarness::gm()._Wifi = WIFI::online;
  LudoPawnController* theirs = Pawn(1, 0);
  Place(theirs, 5);
  Roll(0, 3);
  theirs->CurrentSquare()->OnClick();
  Roll(1, 3);
  theirs->CurrentSquare()->OnClick();
  EXPECT_EQ(theirs->currentPath, 5);
  EXPECT_FALSE(MatchHarness::round()->PawnMoved());
}

TEST_F(Pieces, ArrivingHomeWithPawnsStillOutGivesAnotherRoll) {
  Load(WIFI::offline, 4);
  MatchHarness::gm().HomePoint = 50;
  LudoPawnController* p = Pawn(0, 0);
  Place(p, 52);
  Roll(0, 5);
  EXPECT_FALSE(p->IsMovePossible());
  Roll(0, 4);
  EXPECT_TRUE(p->IsMovePossible());
  const int before = MatchHarness::seat(0)->Score;
  p->CurrentSquare()->OnClick();
  h->TickSeconds(1.2f);
  EXPECT_EQ(p->currentPath, 56);
  EXPECT_TRUE(p->CurrentSquare()->IsHomeSquare());
  EXPECT_EQ(MatchHarness::seat(0)->Score, before + 4 + 50);
  EXPECT_EQ(MatchHarness::seat(0)->PawnsCompleted.size(), 1u);
  EXPECT_EQ(MatchHarness::round()->TurnId, 0);  // the same seat rolls again
}

TEST_F(Pieces, CaptureSendsALonePawnBackAndCostsItsWalk) {
  for (bool jackpot : {false, true}) {
    SCOPED_TRACE(jackpot ? "jackpot" : "classic");
    Load(WIFI::offline, 4);
    if (jackpot) MatchHarness::gm()._Wifi = WIFI::jackpot;
    LudoPawnController* mover = Pawn(0, 0);
    LudoPawnController* victim = Pawn(1, 0);
    Place(mover, 30);
    Place(victim, 20);  // loop 33, not a star
    LudoPlayerController* loser = MatchHarness::seat(1);
    loser->Score = 20;
    Roll(0, 3);
    // Online the tap only sends the choice; the move plays when the server echoes it.
    if (jackpot) MatchHarness::round()->SquareChosen(mover->CurrentSquare());
    else mover->CurrentSquare()->OnClick();
    h->TickSeconds(1.0f);
    EXPECT_EQ(mover->currentPath, 33);
    EXPECT_EQ(victim->currentPath, 0);
    EXPECT_EQ(loser->Score, 0);
    EXPECT_EQ(MatchHarness::seat(0)->Score, 3 + 20);
    EXPECT_EQ(MatchHarness::seat(0)->captured_opponent, 1);
    EXPECT_EQ(loser->captured_mine, 1);
    EXPECT_EQ(MatchHarness::round()->TurnId, 0);  // rolls again
    const bool inYard = std::find(loser->PawnsStatic.begin(), loser->PawnsStatic.end(), victim) != loser->PawnsStatic.end();
    EXPECT_EQ(inYard, jackpot);
    if (!jackpot) {
      EXPECT_EQ(victim->CurrentSquare(), victim->real_paths.front());
    }
  }
}

TEST_F(Pieces, LandingsThatCaptureNothing) {
  Load(WIFI::offline, 4, GameMode::quick);
  LudoPawnController* mover = Pawn(0, 0);
  // Two opponent pawns on loop 33.
  Place(mover, 30);
  Place(Pawn(1, 0), 20);
  Place(Pawn(1, 1), 20);
  Roll(0, 3);
  mover->CurrentSquare()->OnClick();
  h->TickSeconds(1.0f);
  EXPECT_EQ(Pawn(1, 0)->currentPath, 20);
  EXPECT_EQ(Pawn(1, 1)->currentPath, 20);
  // One opponent pawn on a star (loop 34).
  Place(Pawn(2, 0), 8);  // seat 2 starts on loop 26: 26 + 8 = 34
  Roll(0, 1);
  mover->CurrentSquare()->OnClick();
  h->TickSeconds(0.6f);
  EXPECT_EQ(Pawn(2, 0)->currentPath, 8);
  // One own pawn: nothing captured, but the seat's quick-mode marker goes.
  LudoPlayerController* seat = MatchHarness::seat(0);
  ASSERT_TRUE(seat->gameObject()->child("QuickMode")->activeSelf());
  Place(Pawn(0, 1), 36);
  Roll(0, 2);
  mover->CurrentSquare()->OnClick();
  h->TickSeconds(0.8f);
  EXPECT_EQ(Pawn(0, 1)->currentPath, 36);
  EXPECT_EQ(mover->currentPath, 36);
  EXPECT_FALSE(seat->gameObject()->child("QuickMode")->activeSelf());
  // Quick mode: three squares before the end of the shortened route.
  Place(mover, 47);
  for (int die : {4, 5, 6}) {
    Roll(0, die);
    EXPECT_FALSE(mover->IsMovePossible()) << die;
  }
  Roll(0, 3);
  EXPECT_TRUE(mover->IsMovePossible());
}

TEST(Difficulty, BotModeTextIsReadLeniently) {
  EXPECT_EQ(GetBotModeName("  \"HARD\" "), "Hard");
  EXPECT_EQ(GetBotModeName(""), "Medium");
  EXPECT_EQ(GetBotModeName("expert"), "Easy");
  EXPECT_EQ(GetBotModeName("whatever"), "Medium");
}

TEST_F(Pieces, ChosenDifficultyIsStoredForTheNextMatch) {
  Load(WIFI::vsComputer, 2);
  GameManager& gm = MatchHarness::gm();
  ChooseBotMode(gm, rules::BotMode::Hard);
  EXPECT_EQ(gm.BotMode, "Hard");
  gm.BotMode.clear();
  ApplyStoredBotMode(gm);
  EXPECT_EQ(gm.BotMode, "Hard");
}

// Online the server has settled every die through the pair rule already (the rule itself is in
// the rules tests); the board shows the value as sent, since a board that missed rolls while it
// was away holds another pair history.
TEST_F(Pieces, OnlineDiceShowTheServersValueAsSent) {
  Load(WIFI::online, 4);
  LudoDiceController* die = MatchHarness::seat(0)->DiceController;
  MatchHarness::round()->TurnId = 0;
  auto settle = [&](int v) {
    die->value = v;
    die->Dice_RandomValue();
    return MatchHarness::round()->MoveSteps;
  };
  EXPECT_EQ(settle(6), 6);
  EXPECT_EQ(settle(6), 6);
  EXPECT_EQ(settle(3), 3);
}

TEST_F(Pieces, RollTapAfterTheEndShowsNoAnimation) {
  Load(WIFI::offline, 4);
  LudoDiceController* die = MatchHarness::seat(0)->DiceController;
  MatchHarness::gm().EndGame = true;
  die->tapTarget()->Click();
  EXPECT_FALSE(die->rollShowing());
}

// The computer's die takes the planned value only in a free match against the computer.
TEST_F(Pieces, ComputerDiceFollowThePlanOnlyInAFreeMatchAgainstTheComputer) {
  struct Case {
    bool onlineBot, practice;
    int stake;
    double lo, hi;
  } cases[] = {{false, false, 0, 0.88, 0.98}, {true, false, 0, 0.10, 0.24}, {false, true, 0, 0.10, 0.24},
               {false, false, 50, 0.10, 0.24}};
  for (const Case& c : cases) {
    Load(WIFI::vsComputer, 2);
    GameManager& gm = MatchHarness::gm();
    gm.BotMode = "Hard";
    gm.Online_Bot_Mode = c.onlineBot;
    gm.isPracticeMode = c.practice;
    gm.RoomStakeMoney = c.stake;
    LudoDiceController* die = MatchHarness::seat(1)->DiceController;
    die->isBotDice = true;
    MatchHarness::round()->TurnId = 1;
    int fours = 0;
    const int n = 600;
    for (int i = 0; i < n; ++i) {
      MatchHarness::round()->DicePlan().botMoves[0] = 4;
      die->Dice_RandomValue();
      if (die->value == 4) ++fours;
    }
    const double share = static_cast<double>(fours) / n;
    EXPECT_GE(share, c.lo) << "onlineBot " << c.onlineBot << " practice " << c.practice << " stake " << c.stake;
    EXPECT_LE(share, c.hi) << "onlineBot " << c.onlineBot << " practice " << c.practice << " stake " << c.stake;
  }
}

// With fair dice the Hard computer seat marks the pawn that is best for the die it rolled: here
// the second pawn captures with a 3, while the first pawn would only step off its start square.
// Where the plan steers the dice, the mark stays the plan's.
TEST_F(Pieces, HardComputerChoosesWithTheDieKnownWhereDiceAreFair) {
  for (bool fair : {true, false}) {
    Load(WIFI::vsComputer, 2);
    GameManager& gm = MatchHarness::gm();
    gm.BotMode = "Hard";
    gm.Online_Bot_Mode = fair;
    Place(Pawn(0, 0), 10);
    Place(Pawn(1, 1), 33);  // seat 1 sits 26 squares on: its index 36 is the player's 10
    h->TickSeconds(0.3f);
    Roll(1, 3);
    for (LudoPawnController* p : MatchHarness::seat(1)->AllPawns()) p->IntelBotmove = p->pawnIndex == 0;
    MatchHarness::round()->ChooseComputerMove(3);
    EXPECT_EQ(Pawn(1, 1)->IntelBotmove, fair) << "fair " << fair;
    EXPECT_EQ(Pawn(1, 0)->IntelBotmove, !fair) << "fair " << fair;
  }
}

TEST_F(Pieces, ThreeLostTurnsForfeitTheMatch) {
  MatchOptions o;
  o.wifi = WIFI::vsComputer;
  o.onlineBot = true;
  o.players = 4;
  o.seed = 3;
  h.reset();
  h = std::make_unique<MatchHarness>(o);
  h->driveHumans = false;  // the player never rolls
  engine::LogCapture log;
  ASSERT_TRUE(h->RunUntilOver(470));
  EXPECT_EQ(MatchHarness::seat(0)->timeChance, 3);
  EXPECT_EQ(log.Count("---- Leave Game ----"), 1);
  EXPECT_TRUE(MatchHarness::seat(0)->gameObject()->child("ChancePanel/panel/3")->children().front()->activeSelf());
  // The player who gave up is placed last, the others in seat order.
  EXPECT_EQ(MatchHarness::round()->Ranking, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_FALSE(MatchHarness::gm().giveUp);
}

TEST_F(Pieces, ComputerSeatProfileSaysItIsAComputerPlayer) {
  Load(WIFI::vsComputer, 2);
  LudoPlayerController* bot = MatchHarness::seat(1);
  ASSERT_TRUE(bot->isComputer);
  EXPECT_TRUE(bot->BotMarker->activeSelf());
  bot->OnClick_UserDetail();
  engine::GameObject* panel = engine::GameObject::Find("UI Root/Camera/UserProfilePanel");
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_EQ(panel->child("Info")->GetComponent<engine::Label>()->text, "Computer player");
  EXPECT_EQ(panel->child("Name")->GetComponent<engine::Label>()->text, bot->nickName());
  EXPECT_TRUE(MatchHarness::round()->UserDetails[1].userid.empty());
}

}  // namespace
