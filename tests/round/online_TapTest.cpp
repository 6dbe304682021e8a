// Taps at the wrong moment in an online match, on the real game scene against a scripted loopback
// server: each tap that cannot act sends nothing and leaves the board as it is; a refusal the
// server sends is shown to the player in words and leaves the choice open while the turn lasts.
#include <functional>

#include "online_Fixture.h"
#include "round/GameUIController.h"

namespace {

class OnlineTapTest : public OnlineRoundTest {
 public:
  // The table's cases drive the fixture from outside.
  using OnlineRoundTest::PushAndSettle;
  using OnlineRoundTest::TapDie;
  using OnlineRoundTest::Tick;
  using OnlineRoundTest::TickSeconds;
  using OnlineRoundTest::WaitForRequest;

  void SetUp() override {
    OnlineRoundTest::SetUp();
    StartMatch();
    ASSERT_TRUE(WaitForRequest("REQ_TURNUSER", 0));
  }

  static net::Json Success(std::initializer_list<std::pair<const char*, net::Json>> fields) {
    net::Json o = Object(fields);
    o["result"] = "success";
    return o;
  }
  static net::Json Refusal(const std::string& message) { return Object({{"result", "failed"}, {"message", message}}); }
  // The server's turn answer with its turn count, as the referee sends it.
  static net::Json Turn(const std::string& holder, int dice, int turn) {
    net::Json a = Announcement(holder, dice);
    a["turn"] = std::to_string(turn);
    return a;
  }
  void MyTurn(int dice, int turn = 1) { PushAndSettle("REQ_TURNUSER_RESULT", Turn(kIds[0], dice, turn)); }
  void OtherTurn(int dice, int turn = 1) { PushAndSettle("REQ_TURNUSER_RESULT", Turn(kIds[1], dice, turn)); }
  // The local user taps the die, the server shows the roll, the move check runs.
  void Rolled(int dice) {
    const size_t before = Sent("REQ_ROLL_DICE");
    TapDie(0);
    ASSERT_TRUE(WaitForRequest("REQ_ROLL_DICE", before));
    PushAndSettle("REQ_ROLL_DICE_RESULT", Success({{"roller", kIds[0]}, {"dice", std::to_string(dice)}}));
    TickSeconds(1.0f);
  }
  void Echo(int path) {
    PushAndSettle("REQ_MOVE_TOKEN_RESULT", Success({{"status", "pathmove"}, {"mover", kIds[0]}, {"path", std::to_string(path)}}));
  }
  void TapPawn(int seatIndex, int pawn) { TapSquareOf(seat(seatIndex)->PawnsMoved[pawn]); }
  size_t Sent(std::string_view event) const { return peer.Events(event).size(); }
  static std::string Notice() {
    engine::GameObject* camera = engine::GameObject::Find("UI Root/Camera");
    return camera->GetComponent<GameUIController>()->noticeText();
  }
};

// One wrong moment: the state the board is brought to, the taps, and what the server then got.
struct TapCase {
  const char* name;
  std::function<void(OnlineTapTest&)> before;
  std::function<void(OnlineTapTest&)> taps;
  size_t rolls = 0, moves = 0;  // requests sent by the taps
};

class TapCaseTest : public OnlineTapTest, public ::testing::WithParamInterface<TapCase> {
 protected:
  void RunCase() {
    const TapCase& c = GetParam();
    if (c.before) c.before(*this);
    const size_t rolls = Sent("REQ_ROLL_DICE"), moves = Sent("REQ_MOVE_TOKEN");
    const auto mine = Positions(seat(0)), theirs = Positions(seat(1));
    const bool theirDieRolled = seat(1)->DiceController->isRolled;
    c.taps(*this);
    Settle();
    TickSeconds(1.0f);
    Settle();
    EXPECT_EQ(Sent("REQ_ROLL_DICE") - rolls, c.rolls);
    EXPECT_EQ(Sent("REQ_MOVE_TOKEN") - moves, c.moves);
    // No tap moves a pawn or rolls another seat's die on this board: only the server's echo does.
    EXPECT_EQ(Positions(seat(0)), mine);
    EXPECT_EQ(Positions(seat(1)), theirs);
    EXPECT_EQ(seat(1)->DiceController->isRolled, theirDieRolled);
    EXPECT_FALSE(seat(1)->DiceController->rollShowing());
  }
};

TEST_P(TapCaseTest, SendsOnlyWhatTheServerTakes) { RunCase(); }

INSTANTIATE_TEST_SUITE_P(
    Taps, TapCaseTest,
    ::testing::Values(
        TapCase{"OwnDieInTheOtherSeatsTurn", [](OnlineTapTest& t) { t.OtherTurn(4); },
                [](OnlineTapTest&) { OnlineTapTest::TapDie(0); }},
        TapCase{"OtherSeatsDieInItsTurn", [](OnlineTapTest& t) { t.OtherTurn(4); },
                [](OnlineTapTest&) { OnlineTapTest::TapDie(1); }},
        TapCase{"OwnPawnInTheOtherSeatsTurn", [](OnlineTapTest& t) { t.OtherTurn(6); },
                [](OnlineTapTest& t) { t.TapPawn(0, 0); }},
        TapCase{"OtherSeatsPawnInItsRolledTurn",
                [](OnlineTapTest& t) {
                  t.OtherTurn(6);
                  t.PushAndSettle("REQ_ROLL_DICE_RESULT", OnlineTapTest::Success({{"roller", "22"}, {"dice", "6"}}));
                  OnlineTapTest::TickSeconds(1.0f);
                },
                [](OnlineTapTest& t) { t.TapPawn(1, 0); }},
        // The turn's die is announced as 6 before the roll: a pawn tap must still wait for it.
        TapCase{"PawnBeforeTheRoll", [](OnlineTapTest& t) { t.MyTurn(6); },
                [](OnlineTapTest& t) { t.TapPawn(0, 0); }},
        TapCase{"DieTwice", [](OnlineTapTest& t) { t.MyTurn(3); },
                [](OnlineTapTest&) {
                  OnlineTapTest::TapDie(0);
                  OnlineTapTest::Tick(3);
                  OnlineTapTest::TapDie(0);
                },
                1, 0},
        TapCase{"DieWhileTheRollIsOnItsWay", [](OnlineTapTest& t) {
                  t.MyTurn(3);
                  OnlineTapTest::TapDie(0);
                  ASSERT_TRUE(t.WaitForRequest("REQ_ROLL_DICE", 0));
                },
                [](OnlineTapTest&) { OnlineTapTest::TapDie(0); }},
        TapCase{"DieAfterTheRollWasShown", [](OnlineTapTest& t) { t.MyTurn(6), t.Rolled(6); },
                [](OnlineTapTest&) { OnlineTapTest::TapDie(0); }},
        TapCase{"PawnTwice", [](OnlineTapTest& t) { t.MyTurn(6), t.Rolled(6); },
                [](OnlineTapTest& t) {
                  t.TapPawn(0, 0);
                  OnlineTapTest::Tick(4);
                  t.TapPawn(0, 1);
                },
                0, 1},
        TapCase{"PawnAndDieWhileTheTurnIsAskedFor",
                [](OnlineTapTest& t) {
                  t.MyTurn(6), t.Rolled(6);
                  t.TapPawn(0, 0);
                  ASSERT_TRUE(t.WaitForRequest("REQ_MOVE_TOKEN", 0));
                  const size_t asks = t.Sent("REQ_TURNUSER");
                  t.Echo(0);
                  OnlineTapTest::TickSeconds(2.0f);  // the walk plays out, then the board asks
                  ASSERT_TRUE(t.WaitForRequest("REQ_TURNUSER", asks));
                },
                [](OnlineTapTest& t) {
                  OnlineTapTest::TapDie(0);
                  t.TapPawn(0, 1);
                }}),
    [](const ::testing::TestParamInfo<TapCase>& info) { return std::string(info.param.name); });

TEST_F(OnlineTapTest, APawnTappedDuringItsWalkSendsNothingMore) {
  MyTurn(6), Rolled(6);
  TapPawn(0, 0);
  ASSERT_TRUE(WaitForRequest("REQ_MOVE_TOKEN", 0));
  Echo(0);
  ASSERT_TRUE(round()->PawnWalking());
  TapPawn(0, 1);
  TapDie(0);
  Settle();
  EXPECT_EQ(Sent("REQ_MOVE_TOKEN"), 1u);
  EXPECT_EQ(Sent("REQ_ROLL_DICE"), 1u);
}

// An early tap on a pawn does not use up the turn's move: after the roll the pawn tap is sent.
TEST_F(OnlineTapTest, AnEarlyPawnTapLeavesTheMoveForAfterTheRoll) {
  MyTurn(6);
  TapPawn(0, 0);
  Rolled(6);
  EXPECT_EQ(Sent("REQ_MOVE_TOKEN"), 0u);
  TapPawn(0, 0);
  ASSERT_TRUE(WaitForRequest("REQ_MOVE_TOKEN", 0));
}

// The local clock ran out before the server's (which allows for the messages' travel): the answer
// to the board's next ask still names that turn, and giving it out again would offer a roll the
// server's clock no longer takes. The board waits for the server's next turn.
TEST_F(OnlineTapTest, AnAnswerNamingTheTurnPlayedOutHereIsNotGivenOutAgain) {
  round()->turnTimeoutSeconds = 60;  // the server's clock pushes keep the fall-back quiet
  MyTurn(3, 5);
  const size_t asks = Sent("REQ_TURNUSER");
  TickSeconds(22.0f);  // the clock runs out, then the board asks
  ASSERT_TRUE(WaitForRequest("REQ_TURNUSER", asks));
  EXPECT_EQ(seat(0)->timeChance, 1);
  PushAndSettle("REQ_TURNUSER_RESULT", Turn(kIds[0], 3, 5));
  EXPECT_TRUE(log.Contains("[TURN] answer names turn 5, played out here: waiting for the next"));
  EXPECT_FALSE(seat(0)->DiceController->isTurn);
  TapDie(0);
  Settle();
  EXPECT_EQ(Sent("REQ_ROLL_DICE"), 0u);
  // The server's clock runs out: the next turn comes and is given out.
  PushAndSettle("TURN_SKIPPED", Object({{"userid", kIds[0]}, {"reason", "timeout"}}));
  PushAndSettle("REQ_NEXT_TURN", Object({{"turnuserid", kIds[1]}, {"dicenumber", 2}, {"turn", "6"}}));
  EXPECT_EQ(round()->turnuser, kIds[1]);
  EXPECT_TRUE(seat(1)->DiceController->isTurn);
}

TEST_F(OnlineTapTest, ARefusalIsShownInWordsAndLeavesTheChoiceOpen) {
  MyTurn(6), Rolled(6);
  TapPawn(0, 0);
  ASSERT_TRUE(WaitForRequest("REQ_MOVE_TOKEN", 0));
  PushAndSettle("REQ_MOVE_TOKEN_RESULT", Refusal("that pawn cannot move so far"));
  EXPECT_EQ(Notice(), "The server refused the move: that pawn cannot move so far.");
  EXPECT_FALSE(log.Contains("Handler for REQ_MOVE_TOKEN_RESULT failed"));
  EXPECT_EQ(Positions(seat(0)), (std::vector<int>{0, 0, 0, 0}));
  // The turn is still the player's: another pawn may be chosen.
  TapPawn(0, 1);
  ASSERT_TRUE(WaitForRequest("REQ_MOVE_TOKEN", 1));
  // The notice goes after a few seconds.
  TickSeconds(3.5f);
  EXPECT_EQ(Notice(), "");
}

// A seat the server has skipped is marked out and played automatically when its clock runs out
// here; online that automatic move goes through the server like a tap: the local seat sends it,
// another seat's pawn waits for the server's move, and no pawn moves on this board alone.
TEST_F(OnlineTapTest, ASeatMarkedOutMovesOnlyWhenTheServerSaysSo) {
  round()->turnTimeoutSeconds = 60;  // the server's clock pushes keep the fall-back quiet
  PushAndSettle("TURN_SKIPPED", Object({{"userid", kIds[1]}, {"reason", "timeout"}}));
  PushAndSettle("TURN_SKIPPED", Object({{"userid", kIds[0]}, {"reason", "timeout"}}));
  ASSERT_TRUE(seat(0)->isIgnored && seat(1)->isIgnored);
  OtherTurn(3, 1);
  PushAndSettle("REQ_ROLL_DICE_RESULT", Success({{"roller", kIds[1]}, {"dice", "3"}}));
  TickSeconds(23.0f);
  ASSERT_TRUE(log.Contains("Check tokens after waiting time passed   3"));  // the automatic move ran
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{0, 0, 0, 0}));

  MyTurn(3, 2);
  Rolled(3);
  TickSeconds(23.0f);
  ASSERT_TRUE(WaitForRequest("REQ_MOVE_TOKEN", 0));
  EXPECT_EQ(Positions(seat(0)), (std::vector<int>{0, 0, 0, 0}));
}

// A roll the server did not take (its match had not started) did not happen: the die may be
// tapped again, and the second roll is the turn's.
TEST_F(OnlineTapTest, ARefusedRollLeavesTheDieToTapAgain) {
  MyTurn(6);
  TapDie(0);
  ASSERT_TRUE(WaitForRequest("REQ_ROLL_DICE", 0));
  PushAndSettle("REQ_ROLL_DICE_RESULT", Refusal("the match has not started"));
  EXPECT_EQ(Notice(), "The match has not started yet.");
  TickSeconds(1.0f);
  EXPECT_FALSE(seat(0)->DiceController->isRolled);
  TapPawn(0, 0);
  Settle();
  EXPECT_EQ(Sent("REQ_MOVE_TOKEN"), 0u);
  Rolled(6);
  EXPECT_EQ(Sent("REQ_ROLL_DICE"), 2u);
  TapPawn(0, 0);
  ASSERT_TRUE(WaitForRequest("REQ_MOVE_TOKEN", 0));
}

TEST_F(OnlineTapTest, ARefusalThatEndsTheTurnLeavesTapsSilentUntilTheNextTurn) {
  struct Words {
    const char* event;
    const char* reason;
    const char* shown;
  };
  const Words words[] = {
      {"REQ_ROLL_DICE_RESULT", "not your turn", "Too late: your turn had already passed."},
      {"REQ_ROLL_DICE_RESULT", "the match is over", "The match is over."},
  };
  int turn = 1;
  for (const Words& w : words) {
    SCOPED_TRACE(w.reason);
    MyTurn(6, turn++);
    const size_t rolls = Sent("REQ_ROLL_DICE");
    TapDie(0);
    ASSERT_TRUE(WaitForRequest("REQ_ROLL_DICE", rolls));
    PushAndSettle(w.event, Refusal(w.reason));
    EXPECT_EQ(Notice(), w.shown);
    TickSeconds(1.0f);
    const size_t moves = Sent("REQ_MOVE_TOKEN");
    TapPawn(0, 0);
    TapDie(0);
    Settle();
    EXPECT_EQ(Sent("REQ_MOVE_TOKEN"), moves);
    EXPECT_EQ(Sent("REQ_ROLL_DICE"), rolls + 1);
  }
}

}  // namespace

namespace {

// Jackpot pawns start in the yard and come out on a six, by a tap on the pawn itself.
class JackpotTapTest : public OnlineTapTest {
 protected:
  void SetUp() override {
    OnlineRoundTest::SetUp();
    OnlineOptions o;
    o.wifi = WIFI::jackpot;
    StartMatch(o);
    ASSERT_TRUE(WaitForRequest("REQ_TURNUSER", 0));
  }
  static net::Json YardTurn(const std::string& holder, int dice) {
    net::Json a = Announcement(holder, dice, 2, {"", ""});
    a["turn"] = "1";
    return a;
  }
  static void TapYardPawn(int pawn) {
    if (engine::Button* b = seat(0)->PawnsStatic.at(pawn)->TapTarget()) b->Click();
  }
};

TEST_F(JackpotTapTest, AYardPawnTappedBeforeTheSixIsRolledStaysAndSendsNothing) {
  PushAndSettle("REQ_TURNUSER_RESULT", YardTurn(kIds[0], 6));
  ASSERT_EQ(seat(0)->PawnsStatic.size(), 4u);
  TapYardPawn(1);
  TapYardPawn(1);
  Settle();
  EXPECT_EQ(Sent("REQ_MOVE_TOKEN"), 0u);
  EXPECT_EQ(seat(0)->PawnsStatic.size(), 4u);
  // After the roll the first yard pawn comes out by itself: the one move of the turn is sent.
  Rolled(6);
  ASSERT_TRUE(WaitForRequest("REQ_MOVE_TOKEN", 0));
  EXPECT_EQ(peer.Last("REQ_MOVE_TOKEN")->payload["status"], "startmove");
  TapYardPawn(1);
  Settle();
  EXPECT_EQ(Sent("REQ_MOVE_TOKEN"), 1u);
}

}  // namespace
