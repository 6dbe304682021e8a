// The board pieces alone, with a stand-in round: what a piece does comes back as a report through
// RoundReports, and the piece touches nothing else of the round.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/RoundReports.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "rules/RandomSource.h"

namespace {

// Answers the reads with fixed values and records every report, in order.
class StandInRound final : public RoundReports {
 public:
  std::vector<std::string> reports;
  int turnSeat = 0, die = 0;

  int TurnSeatIndex() const override { return turnSeat; }
  int TurnDie() const override { return die; }
  bool PawnMoved() const override { return false; }
  bool ClockLapsed() const override { return false; }
  int SeatCount() const override { return 2; }
  bool IsLocalDie(const LudoDiceController*) const override { return true; }
  bool IsLocalSeat(const LudoPlayerController*) const override { return true; }
  bool IsTurnSeat(const LudoPlayerController*) const override { return true; }
  const UserDetail* DetailOfPlayer(const std::string&) const override { return nullptr; }
  bool LocalMayRoll() const override { return true; }
  bool IsAnyPanelOpen() const override { return false; }
  rules::RandomSource& Random() override { return random_; }
  rules::DicePlanQueue& DicePlan() override { return plan_; }
  rules::BotProgress TurnProgress() override { return {}; }
  void TurnStarting() override { reports.push_back("TurnStarting"); }
  void TurnTaken() override { reports.push_back("TurnTaken"); }
  void DieRolled(int value) override { reports.push_back("DieRolled " + std::to_string(value)); }
  void ChooseComputerMove(int) override { reports.push_back("ChooseComputerMove"); }
  void MovePlayedOut() override { reports.push_back("MovePlayedOut"); }
  void SetClockLapsed(bool) override { reports.push_back("SetClockLapsed"); }
  void LocalSeatGaveUp() override { reports.push_back("LocalSeatGaveUp"); }
  void YardPawnTapped(LudoPawnController*) override { reports.push_back("YardPawnTapped"); }
  void SquareTapped(LudoPathController* square) override {
    tapped.push_back(square);
    reports.push_back("SquareTapped");
  }
  void SquareChosen(LudoPathController* square) override {
    tapped.push_back(square);
    reports.push_back("SquareChosen");
  }
  void SquareSettled(LudoPathController*) override { reports.push_back("SquareSettled"); }
  SquareSpot SpotOf(const LudoPathController*) const override { return spot; }
  void PawnRests(LudoPawnController*, LudoPathController* square) override {
    tapped.push_back(square);
    reports.push_back("PawnRests");
  }
  void WalkEnded(LudoPawnController*, LudoPathController*) override { reports.push_back("WalkEnded"); }
  void Roll_Event() override { reports.push_back("Roll_Event"); }
  void ChangeAutoStatus(bool) override { reports.push_back("ChangeAutoStatus"); }
  void PlaySound(std::string_view clip) override { reports.push_back("PlaySound " + std::string(clip)); }

  std::vector<LudoPathController*> tapped;
  SquareSpot spot{{40, -25, 0}, 90, 7, 0};

 private:
  rules::SeededRandom random_{5};
  rules::DicePlanQueue plan_;
};

class PieceReports : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    engine::SetLogToStderr(false);
    gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
    gm->_Wifi = WIFI::offline;
  }
  void TearDown() override { engine::Engine::Get().Reset(); }

  GameManager* gm = nullptr;
  StandInRound round;
};

// Pass and play draws the value on the device; the round hears the settled value once and the die
// shows it. Online the value the server sent stands; a tap asks the round to send the roll.
TEST_F(PieceReports, ADieReportsItsSettledValueAndOnlineItsRollRequest) {
  auto* die = engine::GameObject::Create("Die")->AddComponent<LudoDiceController>();
  die->RoundController = &round;
  die->Dice_RandomValue();
  ASSERT_EQ(round.reports.size(), 1u);
  EXPECT_EQ(round.reports[0], "DieRolled " + std::to_string(die->value));
  EXPECT_TRUE(die->isRolled);

  round.reports.clear();
  gm->_Wifi = WIFI::online;
  die->value = 4;
  die->Dice_RandomValue();
  EXPECT_EQ(round.reports, (std::vector<std::string>{"DieRolled 4"}));

  round.reports.clear();
  die->isTurn = true;
  die->isRolled = false;
  die->Dice_Tap();
  EXPECT_EQ(round.reports, (std::vector<std::string>{"Roll_Event"}));
}

// A square takes no decision of its own: a player's tap and the layout after its short wait both
// go to the round (a move the server reported and an arrival home are the round's own calls).
TEST_F(PieceReports, ASquareReportsItsTapsAndLayout) {
  auto* square = engine::GameObject::Create("Square")->AddComponent<LudoPathController>();
  square->RoundController = &round;
  square->OnClick();
  square->CheckPawns();
  EXPECT_EQ(round.reports, (std::vector<std::string>{"SquareTapped"}));
  engine::Engine::Get().Tick(0.25f);
  EXPECT_EQ(round.reports.back(), "SquareSettled");
  ASSERT_EQ(round.tapped.size(), 1u);
  EXPECT_EQ(round.tapped[0], square);
}

// A pawn learns where a square of its route stands from the round and tells the round when it
// rests there; it never touches the square itself.
TEST_F(PieceReports, APawnAsksTheRoundWhereItsSquareStandsAndReportsWhereItRests) {
  auto* square = engine::GameObject::Create("Square")->AddComponent<LudoPathController>();
  auto* pawn = engine::GameObject::Create("Pawn")->AddComponent<LudoPawnController>();
  pawn->RoundController = &round;
  pawn->paths = {square};
  pawn->Init_Paths();
  pawn->InitStartMove();
  EXPECT_EQ(round.reports, (std::vector<std::string>{"PawnRests"}));
  ASSERT_EQ(round.tapped.size(), 1u);
  EXPECT_EQ(round.tapped[0], square);
  const engine::Vec3 at = pawn->transform().worldPosition();
  EXPECT_FLOAT_EQ(at.x, 40);
  EXPECT_FLOAT_EQ(at.y, -25);
  EXPECT_EQ(pawn->transform().depth, 7);
  EXPECT_EQ(pawn->CurrentSquare(), square);
}

}  // namespace
