// Whole refereed matches through the match service with scripted clients on a stepped clock:
// two and four seats, missed turns, reconnection inside and past the window, a private room by
// code and a jackpot series.
#include <algorithm>

#include "match_Harness.h"
#include "rules/MatchEnd.h"
#include "server/match/Replay.h"

namespace server::match::test {
namespace {

// Plays complete matches from joining to payout and checks them against the messages each
// connection received, the balances and ledger sums, and in one case the journal. The usual path
// is to join the clients, move the clock to the table's start, open the boards, run until the
// clients report an end, and only then read GAME_END and the money. Private and jackpot rooms skip
// the wait for a table start. Account n plays on connection 10 + n, and a returning player uses
// 22, so its new messages can be counted apart. SameBoard compares seat counts, pawn positions and
// home counts only, so whether a match is over needs its own check.
bool SameBoard(const rules::MatchState& a, const rules::MatchState& b) {
  if (a.seatCount != b.seatCount) return false;
  for (int s = 0; s < a.seatCount; ++s) {
    const rules::SeatState &x = a.seats[s], &y = b.seats[s];
    if (rules::MovedPositions(x) != rules::MovedPositions(y) || rules::YardPositions(x) != rules::YardPositions(y) ||
        x.home.size() != y.home.size())
      return false;
  }
  return true;
}

// Start times lie on a grid of intervals counted from the origin. With origin 0, an interval of
// 60,000 ms and the clock at 125,000, the division gives 2 and the result is 180,000. A clock
// standing exactly on 120,000 also gives 180,000, because the result is always later than now. The
// clock is expected to be at or past the origin.
std::int64_t NextStart(const Harness& h, const TableConfig& t) {
  const std::int64_t origin = t.originSeconds * 1000, interval = t.intervalSeconds * 1000;
  return origin + ((h.clock.NowMs() - origin) / interval + 1) * interval;
}

// Jumps to the next grid point in one step, then pumps so that what falls due at the start is
// handled before the test goes on. Clients must have joined already, or the start passes without
// them.
void StepToStart(Harness& h, const TableConfig& t) {
  h.Step(NextStart(h, t) - h.clock.NowMs());
  h.Pump();
}

// Keeps the order of the message, best place first, so index 0 is the winner. The ids stay
// strings, as sent; callers convert them with stoll to look up accounts.
std::vector<std::string> RankingOf(const net::Json& gameEnd) {
  std::vector<std::string> ids;
  for (const net::Json& row : gameEnd["ranking"]) ids.push_back(row["userid"].get<std::string>());
  return ids;
}

class MatchTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts with its own harness and
  // nothing carries over from the one before.
  void SetUp() override { h.Start(); }
  // Clients are locals of the test body and are built on this harness, so they are destroyed
  // before it.
  Harness h;
};

// The basic case: 2 x 10 is collected and 18 is paid out, and the fees, the prize, both boards and
// the replayed journal must all agree.
TEST_F(MatchTest, TwoSeatTableMatchIsRefereedToTheEndAndPaysTheWinnerThroughTheLedger) {
  const TableConfig table = h.settings.tables[0];  // two seats, entry 10, prize 18
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  const std::string room = JoinTable(h, table, {&a, &b});

  EXPECT_EQ(h.out.Count(11, "REQ_ENTER_ROOM_RESULT"), 1);
  EXPECT_EQ(h.out.Count(12, "REQ_ENTER_ROOM_RESULT"), 1);
  net::Json list = h.out.Last(11, "REQ_USERLIST_ROOM_RESULT");
  EXPECT_EQ(Str(list, "roomid"), room);
  ASSERT_EQ(list["userlist"].size(), 2u);
  EXPECT_EQ(Str(list["userlist"][0], "userid"), "1");
  EXPECT_EQ(Str(list["userlist"][0], "points"), "100") << "each player sees its own balance";
  EXPECT_EQ(Str(list["userlist"][1], "points"), "0") << "and nobody else's";
  // 100 - 10 = 90 already holds here, before the clock reaches the start: the fee is taken on
  // filling the room, not on the first turn.
  EXPECT_EQ(h.Points(1), Rs(90)) << "the full room seats the match and takes the fee";
  EXPECT_EQ(h.service->JoinedCount(table.id), 2);

  StepToStart(h, table);
  OpenBoards(h, {&a, &b});
  // An assertion rather than an expectation, since everything below reads messages that exist only
  // once the match has ended.
  ASSERT_TRUE(h.RunUntil([&] { return a.ended && b.ended; }, 500));

  const net::Json end = h.out.Last(11, "GAME_END");
  EXPECT_EQ(Str(end, "outerid"), "");
  const std::vector<std::string> ranking = RankingOf(end);
  ASSERT_EQ(ranking.size(), 2u);
  // Either player may win, so winner and loser are taken from the ranking instead of being fixed.
  // The size check above makes both indexes valid.
  const AccountId winner = std::stoll(ranking[0]), loser = std::stoll(ranking[1]);
  EXPECT_EQ(h.Winnings(winner), Rs(18));
  EXPECT_EQ(h.Winnings(loser), 0);
  // Fees are booked as negative amounts, 2 x -10 = -20, while prizes are positive.
  EXPECT_EQ(h.money.SumOf("entry_fee"), -Rs(20));
  EXPECT_EQ(h.money.SumOf("prize"), Rs(18));
  EXPECT_FALSE(h.service->RoomOf(1).has_value());

  // Every seat saw every move, and the journal replays to the same board.
  EXPECT_TRUE(SameBoard(a.board, b.board));
  // Two untouched boards would also compare equal, so a minimum number of moves proves that the
  // comparison above had something to compare.
  EXPECT_GT(a.moves, 10);
  EXPECT_EQ(a.moves, b.moves);
  std::optional<MatchRecord> record = h.journal.FindByRoom(std::stoll(room));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, match_status::kFinished);
  // Rebuilds the final state from the stored record and its events alone, without the live room,
  // which is gone by now.
  Result<rules::MatchState> replayed = ReplayMatch(*record, h.journal.Events(record->id));
  ASSERT_TRUE(replayed) << replayed.reason();
  EXPECT_TRUE(SameBoard(replayed.value(), a.board));
  // SameBoard does not look at the end of the match, so a replay that stopped short of finishing
  // is caught here.
  EXPECT_TRUE(replayed->Over());
}

// Three of the four places are paid, so the payout is checked place by place and not only as a
// total.
TEST_F(MatchTest, FourSeatTableMatchRanksEverySeatAndPaysThePrizePlaces) {
  const TableConfig table = h.settings.tables[4];  // four seats, entry 100, prizes 200 / 100 / 60
  // Each client is held by pointer, so its address stays the same while the vector grows; the raw
  // pointers in the second vector rely on that.
  std::vector<std::unique_ptr<ScriptedClient>> seats;
  std::vector<ScriptedClient*> all;
  for (AccountId id = 1; id <= 4; ++id) {
    seats.push_back(std::make_unique<ScriptedClient>(h, h.MakePlayer(id, 150), 10 + id));
    all.push_back(seats.back().get());
  }
  JoinTable(h, table, all);
  // 150 - 100 = 50 for each seat, taken as soon as the fourth player has joined.
  for (AccountId id = 1; id <= 4; ++id) EXPECT_EQ(h.Points(id), Rs(50));
  StepToStart(h, table);
  OpenBoards(h, all);
  ASSERT_TRUE(h.RunUntil([&] { return std::all_of(all.begin(), all.end(), [](auto* c) { return c->ended; }); }, 500));

  const std::vector<std::string> ranking = RankingOf(h.out.Last(11, "GAME_END"));
  ASSERT_EQ(ranking.size(), 4u);
  // Indexed by place, so the last entry states that fourth place wins nothing. The sum, 200 + 100
  // + 60 = 360, is what the ledger must show below.
  const Paisa expected[] = {Rs(200), Rs(100), Rs(60), 0};
  for (int place = 0; place < 4; ++place) EXPECT_EQ(h.Winnings(std::stoll(ranking[place])), expected[place]) << place;
  EXPECT_EQ(h.money.SumOf("prize"), Rs(360));
  // Comparing each board with the first is enough to show that all four are equal.
  for (auto* c : all) EXPECT_TRUE(SameBoard(c->board, all[0]->board));
}

TEST_F(MatchTest, ThreeMissedTurnsPutASeatOutAndTheOtherWins) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  // Set before the boards open, so that b lets even its first turn run out.
  b.idle = true;
  JoinTable(h, table, {&a, &b});
  StepToStart(h, table);
  OpenBoards(h, {&a, &b});
  ASSERT_TRUE(h.RunUntil([&] { return a.ended; }, 1000, 600'000));

  int timeouts = 0;
  // Each message adds 1 only if both the user and the reason match, so a skip of another kind or
  // of the other seat does not count towards the three.
  for (const Sent& s : h.out.Of(11, "TURN_SKIPPED")) timeouts += Str(s.payload, "userid") == "2" && Str(s.payload, "reason") == "timeout";
  EXPECT_EQ(timeouts, 3);
  ASSERT_EQ(h.out.Count(11, "PLAYER_OUT"), 1);
  EXPECT_EQ(Str(h.out.Last(11, "PLAYER_OUT"), "userid"), "2");
  EXPECT_GT(h.out.Count(11, "TURN_TIMER_UPDATE"), 3);
  const net::Json end = h.out.Last(11, "GAME_END");
  // The out seat is named in outerid, and the remaining player gets the full prize of 18 although
  // the match was not played to its end.
  EXPECT_EQ(Str(end, "outerid"), "2");
  EXPECT_EQ(Str(end, "reason"), "all but one out");
  EXPECT_EQ(h.Winnings(1), Rs(18));
  EXPECT_EQ(h.Winnings(2), 0);
}

TEST_F(MatchTest, ASeatThatReconnectsWithinTheWindowPlaysOn) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  JoinTable(h, table, {&a, &b});
  StepToStart(h, table);
  OpenBoards(h, {&a, &b});
  h.Pump(40);  // a few turns
  a.idle = true;  // a's turns take their clock while b is away, or a would finish alone at once
  b.Drop();
  h.Pump();
  EXPECT_EQ(Str(h.out.Last(11, "OPPONENT_DISCONNECTED"), "userid"), "2");
  // Forty seconds stay inside the window; the next test shows the match still running after 59.
  // Single seconds let turns expire along the way, which the skip count at the end depends on.
  for (int s = 0; s < 40; ++s) h.Step(1000);
  // Both seats must act again, or the match would not be played out after the return.
  a.idle = false;
  EXPECT_FALSE(a.ended);

  // A new connection number stands for a new socket. The opponent on 11 is sent the reconnect
  // result as well.
  b.Reconnect(22);
  EXPECT_EQ(Str(h.out.Last(22, "RECONNECT_RESULT"), "reconnecter"), "2");
  EXPECT_EQ(h.out.Last(11, "RECONNECT_RESULT")["roomid"].get<std::int64_t>(), std::stoll(b.roomId));
  ASSERT_TRUE(h.RunUntil([&] { return a.ended && b.ended; }, 500));
  // Turns missed while away cost b its moves but not its seat.
  EXPECT_EQ(h.out.Count(11, "PLAYER_OUT"), 0);
  int disconnectedSkips = 0;
  for (const Sent& s : h.out.Of(11, "TURN_SKIPPED")) disconnectedSkips += Str(s.payload, "reason") == "disconnected";
  // Only a lower bound, as the number of skipped turns depends on how the turns fall during the 40
  // seconds. The reason differs from the "timeout" of a connected but silent player.
  EXPECT_GE(disconnectedSkips, 1);
  EXPECT_EQ(h.money.SumOf("prize"), Rs(18));
}

TEST_F(MatchTest, ADropPastTheWindowLosesTheMatchAndTheReturningPlayerIsToldItEnded) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  a.idle = true;  // a's turns take the whole clock, so the window is what ends the match
  JoinTable(h, table, {&a, &b});
  StepToStart(h, table);
  OpenBoards(h, {&a, &b});
  b.Drop();
  // Brackets the limit: after 59 s the match must still run, and the 2 s step to 61 s must end it.
  // Changing the window length means changing both numbers.
  for (int s = 0; s < 59; ++s) h.Step(1000);
  EXPECT_FALSE(a.ended);
  h.Step(2000);
  h.Pump();
  ASSERT_TRUE(a.ended);
  EXPECT_EQ(Str(h.out.Last(11, "PLAYER_OUT"), "userid"), "2");
  EXPECT_EQ(Str(h.out.Last(11, "GAME_END"), "outerid"), "2");
  EXPECT_EQ(h.Winnings(1), Rs(18));

  // The match ended while b was away, so the new connection is sent the missed GAME_END as well as
  // the notice.
  b.Reconnect(22);
  EXPECT_EQ(h.out.Count(22, "GAME_END"), 1);
  EXPECT_EQ(Str(h.out.Last(22, "GAME_ALREADY_ENDED"), "message"), "Your previous game has finished");
}

TEST_F(MatchTest, PrivateRoomIsJoinedByItsCodeAndStartsWhenFull) {
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  // Creating a room does not seat its creator, who has to send a join like everyone else.
  h.Send(11, a.player, "REQ_CREATE_ROOM",
         Payload({{"userid", "1"}, {"username", a.player.name}, {"refresh_time", "0"}, {"refresh_interval", "0"},
                  {"room_title", "4821937"}, {"seat_limit", "2"}, {"status", "ready"}, {"game_mode", "classic"},
                  {"wifi_mode", "privateRoom"}, {"stake_money", "50"}, {"win_money", "90"}, {"tournament_id", "0"},
                  {"jackpot_id", "-1"}}));
  const net::Json created = h.out.Last(11, "REQ_CREATE_ROOM_RESULT");
  ASSERT_EQ(Str(created, "result"), "success");
  const std::int64_t roomId = created["roomID"].get<std::int64_t>();
  EXPECT_GE(roomId, kPrivateRoomIdBase);
  // The reply carries the id as a number, while requests send it as a string.
  a.roomId = std::to_string(roomId);
  h.Send(11, a.player, "REQ_JOIN_ROOM", Payload({{"username", a.player.name}, {"userid", "1"}, {"stake_money", "50"},
                                                {"roomID", a.roomId}, {"photo", ""}, {"jackpot_id", "-1"}}));
  EXPECT_EQ(h.out.Count(11, "REQ_ENTER_ROOM_RESULT"), 0) << "a private room lets its players in when it is full";

  // The friend types the code: the seven drawn digits followed by the room id.
  const std::string code = "4821937" + std::to_string(roomId);
  // Only the part after the seven digits reaches the server: for a room id of 900 the code would
  // be 4821937900, and substr(7) gives 900.
  h.Send(12, b.player, "REQ_ROOM_INFO", Payload({{"roomID", code.substr(7)}}));
  const net::Json info = h.out.Last(12, "REQ_ROOM_INFO_RESULT");
  EXPECT_EQ(info["seatlimit"].get<int>(), 2);
  EXPECT_EQ(Str(info, "gamemode"), "classic");
  EXPECT_EQ(Str(info, "stakemoney"), "50");
  EXPECT_EQ(Str(info, "winmoney"), "90");
  b.roomId = code.substr(7);
  h.Send(12, b.player, "REQ_JOIN_ROOM", Payload({{"username", b.player.name}, {"userid", "2"}, {"stake_money", "50"},
                                                {"roomID", b.roomId}, {"photo", ""}, {"jackpot_id", "-1"}}));
  EXPECT_EQ(h.out.Count(11, "REQ_ENTER_ROOM_RESULT"), 1);
  EXPECT_EQ(h.out.Count(12, "REQ_ENTER_ROOM_RESULT"), 1);
  // The second join fills the room, and only then is the stake taken: 100 - 50 = 50 for both.
  EXPECT_EQ(h.Points(1), Rs(50));
  EXPECT_EQ(h.Points(2), Rs(50));

  OpenBoards(h, {&a, &b});
  ASSERT_TRUE(h.RunUntil([&] { return a.ended && b.ended; }, 500));
  // 2 x 50 = 100 is collected and the 90 agreed at creation is paid.
  EXPECT_EQ(h.money.SumOf("prize"), Rs(90));

  // For an id that matches no room the reply still carries its fields, with a seat limit of 0, so
  // a client can read it without a special case.
  h.Send(12, b.player, "REQ_ROOM_INFO", Payload({{"roomID", "123456789"}}));
  EXPECT_EQ(Str(h.out.Last(12, "REQ_ROOM_INFO_RESULT"), "result"), "failed");
  EXPECT_EQ(h.out.Last(12, "REQ_ROOM_INFO_RESULT")["seatlimit"].get<int>(), 0);
}

TEST_F(MatchTest, JackpotSeriesTakesOneEntryPlaysRefereedMatchesAndPaysTheBestScore) {
  JackpotConfig jackpot;
  jackpot.id = 7;
  jackpot.entry = Rs(20);
  // With one game per member and two members, a single match completes the series.
  jackpot.games = 1;
  jackpot.maxMembers = 2;
  h.settings.jackpots = {jackpot};
  // SetUp has already started the service, so the new settings need a restart to take effect.
  h.Restart();
  ScriptedClient a(h, h.MakePlayer(1, 100), 11, rules::GameMode::classic, true);
  ScriptedClient b(h, h.MakePlayer(2, 100), 12, rules::GameMode::classic, true);
  auto join = [&](ScriptedClient& c) {
    h.Send(c.conn, c.player, "REQ_JOIN_JACKPOT",
           Payload({{"username", c.player.name}, {"userid", c.player.userid}, {"JackpotID", "7"}, {"Entry", "20"},
                    {"Current", "0"}, {"Total", "1"}, {"Score", "0"}, {"Winnings", "36"}}));
  };
  join(a);
  join(b);
  EXPECT_EQ(Str(h.out.Last(11, "REQ_JOIN_JACKPOT_RESULT"), "result"), "success");
  join(a);
  EXPECT_EQ(Str(h.out.Last(11, "REQ_JOIN_JACKPOT_RESULT"), "message"), "You already joined in this Jackpot");
  // 100 - 20 = 80 after two requests: the refused second join charged nothing.
  EXPECT_EQ(h.Points(1), Rs(80));
  h.Send(11, a.player, "REQ_JACKPOT_STATUS", Payload({{"userid", "1"}}));
  const net::Json status = h.out.Last(11, "REQ_JACKPOT_CHECK_RESULT");
  ASSERT_EQ(status["length"].get<int>(), 1);
  EXPECT_EQ(Str(status["myJackpot"][0], "current"), "0");
  EXPECT_EQ(Str(status["myJackpot"][0], "total"), "1");

  // Each client looks for an open room first and creates one only if the search fails. Both
  // replies hold result and roomID, so the code after the branch serves either path.
  for (ScriptedClient* c : {&a, &b}) {
    net::Json check = Payload({{"refresh_time", "0"}, {"refresh_interval", "0"}, {"seat_limit", "2"}, {"game_mode", "classic"},
                               {"wifi_mode", "jackpot"}, {"stake_money", "0"}, {"win_money", "0"}, {"jackpot_id", "7"}});
    h.Send(c->conn, c->player, "REQ_CHECK_ROOMS", check);
    net::Json result = h.out.Last(c->conn, "REQ_CHECK_ROOMS_RESULT");
    if (Str(result, "result") != "success") {
      h.Send(c->conn, c->player, "REQ_CREATE_ROOM",
             Payload({{"userid", c->player.userid}, {"username", c->player.name}, {"refresh_time", "0"},
                      {"refresh_interval", "0"}, {"room_title", ""}, {"seat_limit", "2"}, {"status", "ready"},
                      {"game_mode", "classic"}, {"wifi_mode", "jackpot"}, {"stake_money", "0"}, {"win_money", "0"},
                      {"tournament_id", "0"}, {"jackpot_id", "7"}}));
      result = h.out.Last(c->conn, "REQ_CREATE_ROOM_RESULT");
    }
    ASSERT_EQ(Str(result, "result"), "success");
    c->roomId = std::to_string(result["roomID"].get<std::int64_t>());
    h.Send(c->conn, c->player, "REQ_JOIN_ROOM", Payload({{"username", c->player.name}, {"userid", c->player.userid},
                                                        {"stake_money", "0"}, {"roomID", c->roomId}, {"photo", ""},
                                                        {"jackpot_id", "7"}}));
  }
  // Seeing b enter shows that both were matched into one two-seat room; in separate rooms neither
  // would fill.
  EXPECT_EQ(h.out.Count(12, "REQ_ENTER_ROOM_RESULT"), 1);
  OpenBoards(h, {&a, &b});
  // Waits for the score list instead of the end of the match, because the series is settled after
  // its last match.
  ASSERT_TRUE(h.RunUntil([&] { return h.out.Count(11, "REQ_JACKPOT_SCORELIST") == 1; }, 500));

  const net::Json scores = h.out.Last(12, "REQ_JACKPOT_SCORELIST");
  ASSERT_EQ(scores["length"].get<int>(), 2);
  const net::Json& best = scores["jackpotInfos"][0];
  EXPECT_EQ(Str(best, "jackpotid"), "7");
  EXPECT_GE(best["score"].get<int>(), scores["jackpotInfos"][1]["score"].get<int>());
  // The entry field of this row holds the prize, 36 of the 40 paid in, not the 20 each member
  // paid.
  EXPECT_EQ(Str(best, "entry"), "36");
  EXPECT_EQ(h.Winnings(std::stoll(Str(best, "userid"))), Rs(36));
  // The 20 did leave each balance, so the series entry is booked under a different reason than
  // match fees.
  EXPECT_EQ(h.money.SumOf("entry_fee"), 0) << "series matches take no fee of their own";
}

// The first holder rolls before the other board has opened: the roll waits for the start rule
// and is shown to both seats when the second board opens.
TEST_F(MatchTest, AHoldersEarlyRollIsShownWhenTheLastBoardOpens) {
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  h.Send(11, a.player, "REQ_CREATE_ROOM",
         Payload({{"userid", "1"}, {"username", a.player.name}, {"refresh_time", "0"}, {"refresh_interval", "0"},
                  {"room_title", "4821937"}, {"seat_limit", "2"}, {"status", "ready"}, {"game_mode", "classic"},
                  {"wifi_mode", "privateRoom"}, {"stake_money", "50"}, {"win_money", "90"}, {"tournament_id", "0"},
                  {"jackpot_id", "-1"}}));
  const std::string roomId = std::to_string(h.out.Last(11, "REQ_CREATE_ROOM_RESULT")["roomID"].get<std::int64_t>());
  for (ScriptedClient* c : {&a, &b}) {
    c->roomId = roomId;
    h.Send(c->conn, c->player, "REQ_JOIN_ROOM",
           Payload({{"username", c->player.name}, {"userid", c->player.userid}, {"stake_money", "50"},
                    {"roomID", roomId}, {"photo", ""}, {"jackpot_id", "-1"}}));
  }
  // Only a has asked for the turn, so b's board still counts as unopened when the roll arrives.
  a.AskTurn();
  ASSERT_EQ(Str(h.out.Last(11, "REQ_TURNUSER_RESULT"), "turnuser"), "1");
  h.Send(11, a.player, "REQ_ROLL_DICE", Payload({{"roomid", roomId}, {"roller", "1"}}));
  // A second passes to show that the roll is really held back, not merely late.
  h.Step(1000);
  EXPECT_EQ(h.out.Count(11, "REQ_ROLL_DICE_RESULT"), 0);
  EXPECT_EQ(h.out.Count(12, "REQ_ROLL_DICE_RESULT"), 0);
  b.AskTurn();
  EXPECT_EQ(h.out.Count(11, "REQ_ROLL_DICE_RESULT"), 1);
  EXPECT_EQ(h.out.Count(12, "REQ_ROLL_DICE_RESULT"), 1);
  // The value shown is the one in the turn message, so releasing the roll does not draw a new one.
  EXPECT_EQ(Str(h.out.Last(12, "REQ_ROLL_DICE_RESULT"), "dice"), Str(h.out.Last(11, "REQ_TURNUSER_RESULT"), "dice"));
  h.Send(11, a.player, "REQ_ROLL_DICE", Payload({{"roomid", roomId}, {"roller", "1"}}));
  EXPECT_EQ(h.out.Count(12, "REQ_ROLL_DICE_RESULT"), 1) << "a second roll of the same turn is refused";
}

}  // namespace
}  // namespace server::match::test
