// The online turn protocol on the real game scene against a scripted loopback server: the
// requests' keys and values, the echo-only pawn moves, bad or out-of-order messages, the local
// fall-back, the match clock and the server's notices.
#include "online_Fixture.h"

#include "round/TimerManager.h"

namespace {

using Strings = std::vector<std::string>;

class OnlineTurnTest : public OnlineRoundTest {
 protected:
  // Plays the local user's whole turn with `dice` up to the point where the move was sent.
  void RollAndChoose(int dice, int pawn) {
    PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[0], dice));
    const size_t rolls = peer.Events("REQ_ROLL_DICE").size();
    TapDie(0);
    ASSERT_TRUE(WaitForRequest("REQ_ROLL_DICE", rolls));
    PushAndSettle("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[0]}, {"dice", std::to_string(dice)}}));
    TickSeconds(1.0f);  // the roll animation and the move check
    const size_t moves = peer.Events("REQ_MOVE_TOKEN").size();
    TapSquareOf(seat(0)->PawnsMoved[pawn]);
    ASSERT_TRUE(WaitForRequest("REQ_MOVE_TOKEN", moves));
  }
};

TEST_F(OnlineTurnTest, EveryRequestCarriesItsKeysInOrderAndThePawnWaitsForTheEcho) {
  StartMatch();
  // Profile look-ups for every seat, then the first turn request (no holder known yet).
  ASSERT_TRUE(WaitForRequest("REQ_USER_INFO", 1));
  auto lookups = peer.Events("REQ_USER_INFO");
  ASSERT_EQ(lookups.size(), 2u);
  EXPECT_EQ(Keys(lookups[0].payload), Strings{"userid"});
  EXPECT_EQ(lookups[1].payload["userid"], kIds[1]);
  ASSERT_TRUE(WaitForRequest("REQ_TURNUSER", 0));
  EXPECT_EQ(Keys(peer.Events("REQ_TURNUSER")[0].payload),
            (Strings{"roomid", "dice", "username", "userid", "myTimechance", "pawns_moved", "pawns_statics",
                     "pawns_completed"}));

  RollAndChoose(3, 0);
  net::Json roll = peer.Last("REQ_ROLL_DICE")->payload;
  EXPECT_EQ(roll, Object({{"roomid", "7"}, {"roller", "11"}, {"dice", "3"}}));
  EXPECT_EQ(Keys(roll), (Strings{"roomid", "roller", "dice"}));
  net::Json move = peer.Last("REQ_MOVE_TOKEN")->payload;
  EXPECT_EQ(Keys(move), (Strings{"roomid", "mover", "path", "status"}));
  EXPECT_EQ(move, Object({{"roomid", "7"}, {"mover", "11"}, {"path", "0"}, {"status", "pathmove"}}));

  // Nothing moves on the sender's board before the server's echo, and a second tap sends nothing.
  TapSquareOf(seat(0)->PawnsMoved[1]);
  TickSeconds(1.0f);
  Flush();
  EXPECT_EQ(Positions(seat(0)), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(peer.Events("REQ_MOVE_TOKEN").size(), 1u);

  const size_t asks = peer.Events("REQ_TURNUSER").size();
  PushAndSettle("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[0]}, {"path", "0"}}));
  TickSeconds(2.0f);  // the move plays out, then the board asks
  ASSERT_TRUE(WaitForRequest("REQ_TURNUSER", asks));
  EXPECT_EQ(Positions(seat(0)), (std::vector<int>{3, 0, 0, 0}));
  // After the local user's own turn both blocks are there, each with its own keys.
  net::Json ask = peer.Last("REQ_TURNUSER")->payload;
  EXPECT_EQ(Keys(ask), (Strings{"roomid", "dice", "username", "userid", "myTimechance", "pawns_moved", "pawns_statics",
                                "pawns_completed", "turnuserTimechance", "pawns_turn_moved", "pawns_turn_statics",
                                "pawns_turn_completed", "turnuser"}));
  EXPECT_EQ(ask["dice"], "3");
  EXPECT_EQ(ask["pawns_moved"], "3,0,0,0");
  EXPECT_EQ(ask["pawns_turn_moved"], "3,0,0,0");
  EXPECT_EQ(ask["turnuser"], ask["userid"]);
}

TEST_F(OnlineTurnTest, PathMoveMovesThePawnAtThatIndexOfTheMoversTrackList) {
  StartMatch();
  // Seat 1: pawn 0 stands on square 1, pawn 1 on square 9.
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 2, 2, {"0,0,0,0", "1,9,0,0"}));
  ASSERT_EQ(Positions(seat(1)), (std::vector<int>{1, 9, 0, 0}));
  PushAndSettle("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[1]}, {"dice", "2"}}));
  TickSeconds(1.0f);
  PushAndSettle("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[1]}, {"path", "1"}}));
  TickSeconds(2.0f);
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{1, 11, 0, 0}));
  EXPECT_TRUE(log.Contains("jojojojo"));
}

TEST_F(OnlineTurnTest, TheMoveEchoWalksTheNamedPawnOfASharedSquare) {
  StartMatch();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 4, 2, {"0,0,0,0", "0,0,0,0"}));
  LudoPawnController* third = seat(1)->PawnsMoved[2];
  PushAndSettle("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[1]}, {"dice", "4"}}));
  TickSeconds(1.0f);
  PushAndSettle("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[1]}, {"path", "2"}}));
  TickSeconds(2.0f);
  EXPECT_EQ(third->currentPath, 4);
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{0, 0, 4, 0}));
}

TEST_F(OnlineTurnTest, MalformedAndOutOfOrderMessagesAreLoggedAndChangeNothing) {
  StartMatch();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 5));
  ASSERT_EQ(round()->TurnId, 1);
  ASSERT_EQ(round()->diceNumber, 5);

  net::Json bareDice = Announcement(kIds[0], 2);
  bareDice["dice"] = 2;
  net::Json badDice = Announcement(kIds[0], 2);
  badDice["dice"] = "9";
  net::Json noSeats = Announcement(kIds[0], 2);
  noSeats.erase("allusers");
  net::Json badChances = Announcement(kIds[0], 2);
  badChances["allusers"][0]["timechance"] = "7";
  net::Json badPositions = Announcement(kIds[0], 2);
  badPositions["allusers"][1]["moved"] = "3,x";
  struct Case {
    const char* event;
    net::Json payload;
  };
  const std::vector<Case> cases = {
      {"REQ_TURNUSER_RESULT", bareDice},
      {"REQ_TURNUSER_RESULT", badDice},
      {"REQ_TURNUSER_RESULT", noSeats},
      {"REQ_TURNUSER_RESULT", badChances},
      {"REQ_TURNUSER_RESULT", badPositions},
      {"REQ_NEXT_TURN", Object({{"turnuserid", kIds[0]}, {"dicenumber", "4"}})},  // dicenumber is bare
      {"REQ_ROLL_DICE_RESULT", Object({{"roller", kIds[0]}, {"dice", "3"}})},     // not the holder
      {"REQ_ROLL_DICE_RESULT", Object({{"roller", "99"}, {"dice", "3"}})},        // no such seat
      {"REQ_MOVE_TOKEN_RESULT", Object({{"status", "pathmove"}, {"mover", kIds[1]}, {"path", "0"}})},  // no roll yet
      {"REQ_MOVE_TOKEN_RESULT", Object({{"status", "pathmove"}, {"mover", kIds[1]}, {"path", "7"}})},
      {"REQ_MOVE_TOKEN_RESULT", Object({{"status", "pathmove"}, {"mover", kIds[1]}, {"path", 0}})},
      {"REQ_ROLL_DICE_RESULT", net::Json::array()},
      {"REQ_NEXT_TURN", net::Json()},
  };
  for (const Case& c : cases) {
    log.Clear();
    PushAndSettle(c.event, c.payload);
    EXPECT_TRUE(log.Contains("[NET] Handler for " + std::string(c.event) + " failed") || log.Contains("ignored"))
        << c.event << " " << c.payload.dump();
    EXPECT_EQ(round()->TurnId, 1) << c.payload.dump();
    EXPECT_EQ(round()->turnuser, kIds[1]) << c.payload.dump();
    EXPECT_EQ(round()->diceNumber, 5) << c.payload.dump();
    EXPECT_EQ(Positions(seat(0)), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Positions(seat(1)), (std::vector<int>{0, 0, 0, 0}));
  }
  // Still answering: a good announcement is played at once.
  PushAndSettle("REQ_NEXT_TURN", Object({{"turnuserid", kIds[0]}, {"dicenumber", 6}}));
  EXPECT_EQ(round()->TurnId, 0);
  EXPECT_EQ(round()->diceNumber, 6);
}

TEST_F(OnlineTurnTest, FallBackPassesTheTurnOnlyAfterTwelveSilentSeconds) {
  StartMatch();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 2));
  ASSERT_EQ(round()->TurnId, 1);
  TickSeconds(11.5f);
  EXPECT_EQ(round()->TurnId, 1);
  // The server timing the turn is not silence: the fall-back counts again from here.
  PushAndSettle("TURN_TIMER_UPDATE", Object({{"turnuser", kIds[1]}, {"remaining_sec", "8"}}));
  TickSeconds(11.0f);
  EXPECT_FALSE(log.Contains("Turn timeout! Skipping to next player..."));
  EXPECT_EQ(round()->TurnId, 1);
  TickSeconds(1.5f);
  EXPECT_TRUE(log.Contains("Turn timeout! Skipping to next player..."));
  EXPECT_EQ(round()->TurnId, 0);
}

TEST_F(OnlineTurnTest, ATurnTheServerPassesOnReleasesTheSeatThatHeldIt) {
  StartMatch();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 2));
  ASSERT_TRUE(seat(1)->clockRunning());
  // The holder went away: the server skips it and names the next holder at once.
  PushAndSettle("TURN_SKIPPED", Object({{"userid", kIds[1]}, {"reason", "disconnected"}}));
  PushAndSettle("REQ_NEXT_TURN", Object({{"turnuserid", kIds[0]}, {"dicenumber", 3}}));
  EXPECT_FALSE(seat(1)->clockRunning());
  EXPECT_FALSE(seat(1)->DiceController->isTurn);
  EXPECT_TRUE(seat(0)->DiceController->isTurn);
  // The skipped seat's clock does not run out later and end the new holder's turn.
  const size_t asks = peer.Events("REQ_TURNUSER").size();
  TickSeconds(15.0f);
  EXPECT_EQ(seat(1)->timeChance, 0);
  EXPECT_TRUE(seat(0)->DiceController->isTurn);
  Flush();
  EXPECT_EQ(peer.Events("REQ_TURNUSER").size(), asks);
}

// A board that runs behind: it has played its turn out and asked, and the next holder's roll and
// move reach it before its answer; the answer, which describes the turn already taken up, then
// comes while that move plays out and is dropped.
TEST_F(OnlineTurnTest, ABoardThatRunsBehindTakesTheRollAsTheAnnouncementAndAsksAgainAfterTheMove) {
  StartMatch();
  RollAndChoose(3, 0);
  const size_t asks = peer.Events("REQ_TURNUSER").size();
  PushAndSettle("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[0]}, {"path", "0"}}));
  TickSeconds(2.0f);  // the move plays out, then the board asks
  ASSERT_TRUE(WaitForRequest("REQ_TURNUSER", asks));
  PushAndSettle("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[1]}, {"dice", "4"}}));
  EXPECT_EQ(round()->turnuser, kIds[1]);
  EXPECT_EQ(round()->TurnId, 1);
  TickSeconds(1.0f);
  PushAndSettle("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[1]}, {"path", "0"}}));
  ASSERT_TRUE(round()->PawnWalking());
  const size_t before = peer.Events("REQ_TURNUSER").size();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 4, 2, {"3,0,0,0", "0,0,0,0"}));
  TickSeconds(2.0f);
  EXPECT_TRUE(log.Contains("[TURN] answer for a turn this board took up from the roll: dropped"));
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{4, 0, 0, 0}));
  EXPECT_EQ(Positions(seat(0)), (std::vector<int>{3, 0, 0, 0}));
  ASSERT_TRUE(WaitForRequest("REQ_TURNUSER", before));
  Flush();
  EXPECT_EQ(peer.Last("REQ_TURNUSER")->payload["pawns_turn_moved"], "4,0,0,0");
}

// The next holder's roll and move reach a board while its own move still plays out: they wait
// for it and are then played in order, and the answer to the board's request, which comes after
// them, describes a turn already played here and changes nothing.
TEST_F(OnlineTurnTest, TurnMessagesThatComeWhileAMovePlaysOutWaitForItInOrder) {
  StartMatch();
  RollAndChoose(3, 0);
  const size_t asks = peer.Events("REQ_TURNUSER").size();
  // The three come together, so the last two reach the board while the first plays out.
  peer.Push("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[0]}, {"path", "0"}}));
  peer.Push("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[1]}, {"dice", "4"}}));
  PushAndSettle("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[1]}, {"path", "0"}}));
  ASSERT_TRUE(round()->PawnWalking());
  EXPECT_EQ(round()->turnuser, kIds[0]);  // not yet: the local move plays out
  TickSeconds(2.0f);  // the local move plays out, then the board asks
  ASSERT_TRUE(WaitForRequest("REQ_TURNUSER", asks));
  TickSeconds(3.0f);  // the next holder's roll and move, taken up in order
  EXPECT_EQ(Positions(seat(0)), (std::vector<int>{3, 0, 0, 0}));
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{4, 0, 0, 0}));
  EXPECT_FALSE(log.Contains("ignored"));
  // The board asked again when the next holder's move ended, with that move in it.
  ASSERT_TRUE(WaitForRequest("REQ_TURNUSER", asks + 1));
  // The answer to the request made when the local move ended names the turn just played.
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 4, 2, {"3,0,0,0", "0,0,0,0"}));
  TickSeconds(0.5f);
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{4, 0, 0, 0}));
  EXPECT_FALSE(seat(1)->DiceController->isTurn);
  Flush();
  EXPECT_EQ(peer.Last("REQ_TURNUSER")->payload["pawns_turn_moved"], "4,0,0,0");
}

// The same, for the holder's next turn after a six: its second roll and move come while the
// first move plays out here.
TEST_F(OnlineTurnTest, TheNextTurnOfTheSameHolderAfterASixWaitsForTheFirstMove) {
  StartMatch();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 6));
  PushAndSettle("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[1]}, {"dice", "6"}}));
  TickSeconds(1.0f);
  peer.Push("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[1]}, {"path", "0"}}));
  peer.Push("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[1]}, {"dice", "2"}}));
  PushAndSettle("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[1]}, {"path", "1"}}));
  TickSeconds(4.0f);
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{6, 2, 0, 0}));
  EXPECT_FALSE(log.Contains("ignored"));
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 2, 2, {"0,0,0,0", "6,0,0,0"}));
  TickSeconds(0.5f);
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{6, 2, 0, 0}));
}

TEST_F(OnlineTurnTest, AnAnnouncementOfTheTurnUnderWayChangesNothing) {
  StartMatch();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 5));
  PushAndSettle("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[1]}, {"dice", "5"}}));
  ASSERT_TRUE(seat(1)->DiceController->isRolling || seat(1)->DiceController->isRolled);
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 5));
  TickSeconds(1.0f);
  EXPECT_TRUE(log.Contains("[TURN] announcement of the turn under way here: kept as it is"));
  EXPECT_TRUE(seat(1)->DiceController->isRolled);
  EXPECT_EQ(round()->MoveSteps, 5);
}

TEST_F(OnlineTurnTest, TheFirstAnnouncementStartsTheMatchClockOnce) {
  StartMatch();
  TimerManager* clock = TimerManager::Instance();
  ASSERT_NE(clock, nullptr);
  EXPECT_FALSE(clock->started());
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 2));
  EXPECT_TRUE(clock->started());
  EXPECT_EQ(log.Count("PlayTimer started"), 1);
  TickSeconds(2.0f);
  PushAndSettle("REQ_NEXT_TURN", Object({{"turnuserid", kIds[0]}, {"dicenumber", 3}}));
  EXPECT_EQ(log.Count("PlayTimer started"), 1);
}

TEST_F(OnlineTurnTest, ServerNoticesMarkSeatsAndLog) {
  StartMatch();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 2));
  PushAndSettle("TURN_TIMER_UPDATE", Object({{"remaining_sec", "abc"}}));
  EXPECT_TRUE(log.Contains("[TIMER] server: 22 has 0s left (informational only"));
  PushAndSettle("TURN_SKIPPED", Object({{"userid", kIds[1]}}));
  EXPECT_TRUE(log.Contains("[TURN] 22 was skipped (timeout)."));
  EXPECT_TRUE(seat(1)->isIgnored);
  EXPECT_FALSE(seat(1)->DiceController->isTurn);
  PushAndSettle("TURN_SKIPPED", Object({{"reason", "x"}}));  // no user: nothing
  PushAndSettle("PLAYER_OUT", Object({{"userid", 22}}));       // bare id: logged by its handler
  EXPECT_TRUE(log.Contains("OnPlayerOut error: "));
  PushAndSettle("PLAYER_OUT", Object({{"userid", kIds[1]}}));
  EXPECT_TRUE(log.Contains("[NET] player 22 marked OUT (3 missed turns)."));

  // Automatic play answers count only for the local user.
  PushAndSettle("REQ_AUTO_RESULT", Object({{"result", "success"}, {"user", kNames[1]}, {"auto", "True"}}));
  EXPECT_FALSE(seat(1)->isAUTO);
  EXPECT_FALSE(seat(0)->isAUTO);
  PushAndSettle("REQ_AUTO_RESULT", Object({{"result", "success"}, {"user", kNames[0]}, {"auto", "True"}}));
  EXPECT_TRUE(seat(0)->isAUTO);
  round()->ChangeAutoStatus(false);
  ASSERT_TRUE(WaitForRequest("REQ_AUTO", 0));
  EXPECT_EQ(peer.Last("REQ_AUTO")->payload, Object({{"roomid", "7"}, {"user", kNames[0]}, {"auto", "False"}}));
}

TEST_F(OnlineTurnTest, ProfileAnswersFillTheSeatNamedByThem) {
  StartMatch();
  net::Json profile = Object({{"result", "success"}, {"username", kNames[1]}, {"userid", kIds[1]}, {"photo", ""},
                              {"points", "340"}, {"level", 4}, {"referral_count", 2},
                              {"online_multiplayer", Object({{"played", 9}, {"won", 5}})},
                              {"friend_multiplayer", Object({{"played", 1}, {"won", 0}})},
                              {"tokens_captured", Object({{"mine", 12}, {"opponents", 7}})},
                              {"won_streaks", Object({{"current", 2}, {"best", 3}})}});
  PushAndSettle("GET_USERINFO_RESULT", profile);
  const UserDetail& d = round()->UserDetails[1];
  EXPECT_EQ(d.points, 340);
  EXPECT_EQ(d.level, 4);
  EXPECT_EQ(d.online_multiplayer.won, 5);
  EXPECT_EQ(d.tokens_captured.opponents, 7);
  EXPECT_EQ(d.won_streaks.best, 3);
  // A points value with a decimal part stops the handler before anything is recorded.
  profile["points"] = "12.5";
  profile["level"] = 9;
  PushAndSettle("GET_USERINFO_RESULT", profile);
  EXPECT_EQ(round()->UserDetails[1].level, 4);
  // A name at no seat changes nothing.
  profile["points"] = "1";
  profile["username"] = "Nobody";
  PushAndSettle("GET_USERINFO_RESULT", profile);
  EXPECT_EQ(round()->UserDetails[1].points, 340);
}

}  // namespace
