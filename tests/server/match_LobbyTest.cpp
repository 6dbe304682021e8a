// The lobby side of the match service and its refusals: table list and counts, table starts
// with too few players, leaving, bad input against a running match, floods, chat and emoji.
#include "match_Harness.h"

namespace server::match::test {
namespace {

// The fixture gives each test its own Harness, so rooms, ledger rows and journal entries never
// carry over and fixed values such as player 1 or match 1 hold. The tests move the harness clock
// by hand; nothing here sleeps.
class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override { h.Start(); }
  // The first start strictly after now. With origin 0, an interval of 600 s and now at 1,237,000
  // ms, 1,237,000 / 600,000 is 2, so the answer is 3 * 600,000 = 1,800,000 ms. At an exact start
  // it gives the one after. Now must not lie before the origin, as the integer division rounds
  // toward zero and would skip the first start.
  std::int64_t NextStart(const TableConfig& t) const {
    const std::int64_t origin = t.originSeconds * 1000, interval = t.intervalSeconds * 1000;
    return origin + ((h.clock.NowMs() - origin) / interval + 1) * interval;
  }
  // Steps by just the time that is left, so the clock lands on the start itself. As NextStart
  // never returns the present moment, a second call moves on by a whole interval.
  void StepToStart(const TableConfig& t) { h.Step(NextStart(t) - h.clock.NowMs()); }
  // The room must exist, as the result of FindRoom is used without a check. The reference points
  // into the room, so don't keep it over a step that can end the match.
  const Referee& RefereeOf(const std::string& roomId) { return *h.service->FindRoom(std::stoll(roomId))->referee; }
  Harness h;
};

TEST_F(LobbyTest, TableListGivesEachTablesCountdownAndRealJoinedCounts) {
  h.clock.Set(kTestStartMs + 37'000);
  ScriptedClient a(h, h.MakePlayer(1, 100), 11);
  h.Send(11, a.player, "REQ_TOURNAMENT", net::Json());
  const net::Json list = h.out.Last(11, "REQ_TOURNAMENT_RESULT");
  ASSERT_EQ(Str(list, "result"), "success");
  // Asserted rather than expected, because the loop below indexes the answer's tournaments by the
  // settings' table count.
  ASSERT_EQ(list["tournam_length"].get<std::size_t>(), h.settings.tables.size());
  for (std::size_t i = 0; i < h.settings.tables.size(); ++i) {
    const TableConfig& t = h.settings.tables[i];
    const net::Json& item = list["tournaments"][i];
    // The client's countdown: I - ((server_time - created_at) mod I) seconds to the start.
    const std::int64_t interval = item["tournament_interval"].get<std::int64_t>();
    // With an interval of 600, created_at 1000 and server_time 1637, elapsed is 637 and 637 mod
    // 600 is 37, which leaves 563 s. Times 1000, this must equal the milliseconds to NextStart
    // exactly.
    const std::int64_t elapsed = std::stoll(Str(item, "server_time")) - std::stoll(Str(item, "created_at"));
    EXPECT_EQ((interval - elapsed % interval) * 1000, NextStart(t) - h.clock.NowMs()) << i;
    // Amounts are held in paisa but sent as whole rupees in strings, so the entry is divided
    // before it is compared.
    EXPECT_EQ(Str(item, "bid_amount"), std::to_string(t.entry / kPaisaPerRupee));
    EXPECT_EQ(Str(item, "no_of_player"), std::to_string(t.seats));
  }
  EXPECT_EQ(Str(list["tournaments"][0], "two_player_winning"), "18");
  EXPECT_EQ(Str(list["tournaments"][4], "four_player_winning_3"), "60");
  EXPECT_EQ(Str(list["tournaments"][4], "display_price"), "360");

  ScriptedClient b(h, h.MakePlayer(2, 100), 12);
  JoinTable(h, h.settings.tables[2], {&a});
  // Index 2 of the settings is table id 3. The answer keeps the order of the ids asked for: entry
  // 0 is table 1 with nobody in it, entry 1 is table 3 with a. Neither id 99 nor the trailing
  // comma adds an entry.
  h.Send(12, b.player, "REQ_TOURNAMENT_MEMBERS", Payload({{"tournament_ids", "1,3,99,"}}));
  const net::Json members = h.out.Last(12, "REQ_TOURNAMENT_MEMBERS");
  ASSERT_EQ(members["length"].get<int>(), 2) << "unknown ids are left out";
  EXPECT_EQ(Str(members["members"][1], "key"), "3");
  EXPECT_EQ(members["members"][1]["play_count"].get<int>(), 1);
  EXPECT_EQ(members["members"][0]["play_count"].get<int>(), 0);
  // b has joined no table and still gets the count.
  h.Send(12, b.player, "REQ_CLICK_TOURNAMENT_MEMBER", Payload({{"tournament_id", "3"}}));
  EXPECT_EQ(h.out.Last(12, "REQ_CLICKED_TM_MEMBER")["members"].get<int>(), 1);
}

// No fee may be taken on joining a table that isn't full: if it were, this start would have to
// refund it and the ledger would show more than the deposit. The room is dropped at the start and
// the journal is left with no open match.
TEST_F(LobbyTest, ATableThatStartsWithOnePlayerSeatsNoComputerAndMovesNoMoney) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11);
  JoinTable(h, table, {&a});
  EXPECT_EQ(h.out.Count(11, "REQ_ENTER_ROOM_RESULT"), 0) << "a lone player is never told the match will start";
  StepToStart(table);
  EXPECT_FALSE(h.service->RoomOf(1).has_value());
  EXPECT_EQ(h.service->RoomCount(), 0u);
  EXPECT_EQ(h.Points(1), Rs(100));
  EXPECT_EQ(h.money.Rows().size(), 1u) << "only the test's deposit";
  EXPECT_TRUE(h.journal.Unfinished().empty());
}

// Two players pay 2 * 20 = 40, less than the full first prize of 72. The prize is therefore scaled
// by the seats taken, 72 * 2 / 4 = 36.
TEST_F(LobbyTest, AFourSeatTableStartedByItsClockWithTwoPlayersPaysScaledPrizes) {
  const TableConfig table = h.settings.tables[2];  // four seats, entry 20, first prize 72
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  JoinTable(h, table, {&a, &b});
  EXPECT_EQ(h.Points(1), Rs(100)) << "not full: nothing is taken before the start";
  // The second player to join is enough for the notice that the match will start, though two seats
  // are still empty.
  EXPECT_EQ(h.out.Count(11, "REQ_ENTER_ROOM_RESULT"), 1);
  StepToStart(table);
  EXPECT_EQ(h.Points(1), Rs(80));
  OpenBoards(h, {&a, &b});
  ASSERT_TRUE(h.RunUntil([&] { return a.ended && b.ended; }, 500));
  EXPECT_EQ(h.money.SumOf("prize"), Rs(36)) << "72 for four seats, half of it for two";
}

// Covers both ways out of a waiting room: c asks to leave, b loses its connection. Once only a is
// left, the room is closed and a is freed, so that it can join elsewhere.
TEST_F(LobbyTest, LeavingAWaitingRoomTellsTheOthersAndAnOnlyPlayerLeftIsReleased) {
  const TableConfig table = h.settings.tables[2];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12), c(h, h.MakePlayer(3, 100), 13);
  const std::string room = JoinTable(h, table, {&a, &b, &c});
  h.Send(13, c.player, "REQ_LEAVE_ROOM", Payload({{"userid", "3"}, {"roomid", room}, {"username", c.player.name}}));
  // One event name carries two things: the result for the player who left, and the leaver's name
  // for those who stay.
  EXPECT_EQ(Str(h.out.Last(13, "REQ_LEAVE_ROOM_RESULT"), "result"), "success");
  EXPECT_EQ(Str(h.out.Last(11, "REQ_LEAVE_ROOM_RESULT"), "username"), c.player.name);
  EXPECT_EQ(h.out.Last(12, "REQ_USERLIST_ROOM_RESULT")["userlist"].size(), 2u);

  b.Drop();
  EXPECT_EQ(h.out.Count(11, "GAME_END"), 1) << "a's lobby was told the match would start; it is told the wait ended";
  EXPECT_FALSE(h.service->RoomOf(1).has_value());
  EXPECT_EQ(h.service->RoomCount(), 0u);
  EXPECT_EQ(h.money.Rows().size(), 3u) << "deposits only";
}

// The board's hash and the ledger's row count are taken before the bad events and compared after
// all of them. Inside the loop each case must bring exactly one failed answer to its sender and no
// roll or move to another seat.
TEST_F(LobbyTest, BadInputIsRefusedAndLeavesTheMatchUnchanged) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12), c(h, h.MakePlayer(3, 100), 13);
  // Both scripts are held still; otherwise they would roll and move by themselves and change the
  // hash.
  a.idle = b.idle = true;
  const std::string room = JoinTable(h, table, {&a, &b});
  StepToStart(table);
  OpenBoards(h, {&a, &b});
  // Pumped before the snapshot, so that work set off by opening the boards isn't taken for a
  // change made by the bad input.
  h.Pump();
  const std::uint64_t before = rules::Hash(RefereeOf(room).State());
  const std::size_t rowsBefore = h.money.Rows().size();

  // `who` sends `event` and must be answered on `answer`. The pointer also picks which connection
  // is watched for relays.
  struct Case {
    const char* what;
    ScriptedClient* who;
    const char* event;
    net::Json payload;
    const char* answer;
  };
  // A well-formed number that no room has, so these cases test the room check and not the parsing.
  const std::string other = "987654";
  // The cases rely on a holding the first turn with its die not yet rolled, and on c sitting in no
  // room. A pawn index goes in `path`; a seat has four pawns, so 7 and -1 are both out of range.
  const Case cases[] = {
      {"roll out of turn", &b, "REQ_ROLL_DICE", Payload({{"roomid", room}, {"roller", "2"}, {"dice", "6"}}), "REQ_ROLL_DICE_RESULT"},
      {"roll naming another roller", &b, "REQ_ROLL_DICE", Payload({{"roomid", room}, {"roller", "1"}, {"dice", "6"}}), "REQ_ROLL_DICE_RESULT"},
      {"move before the roll", &a, "REQ_MOVE_TOKEN", Payload({{"roomid", room}, {"mover", "1"}, {"path", "0"}, {"status", "pathmove"}}), "REQ_MOVE_TOKEN_RESULT"},
      {"move out of turn", &b, "REQ_MOVE_TOKEN", Payload({{"roomid", room}, {"mover", "2"}, {"path", "0"}, {"status", "pathmove"}}), "REQ_MOVE_TOKEN_RESULT"},
      {"pawn index out of range", &a, "REQ_MOVE_TOKEN", Payload({{"roomid", room}, {"mover", "1"}, {"path", "7"}, {"status", "pathmove"}}), "REQ_MOVE_TOKEN_RESULT"},
      {"negative pawn index", &a, "REQ_MOVE_TOKEN", Payload({{"roomid", room}, {"mover", "1"}, {"path", "-1"}, {"status", "pathmove"}}), "REQ_MOVE_TOKEN_RESULT"},
      {"unknown move kind", &a, "REQ_MOVE_TOKEN", Payload({{"roomid", room}, {"mover", "1"}, {"path", "0"}, {"status", "jump"}}), "REQ_MOVE_TOKEN_RESULT"},
      {"move in another room", &a, "REQ_MOVE_TOKEN", Payload({{"roomid", other}, {"mover", "1"}, {"path", "0"}, {"status", "pathmove"}}), "REQ_MOVE_TOKEN_RESULT"},
      {"join of an unknown room", &c, "REQ_JOIN_ROOM", Payload({{"username", "x"}, {"userid", "3"}, {"stake_money", "10"}, {"roomID", other}, {"photo", ""}, {"jackpot_id", "-1"}}), "REQ_JOIN_ROOM_RESULT"},
      {"join of a full room", &c, "REQ_JOIN_ROOM", Payload({{"username", "x"}, {"userid", "3"}, {"stake_money", "10"}, {"roomID", room}, {"photo", ""}, {"jackpot_id", "-1"}}), "REQ_JOIN_ROOM_RESULT"},
      {"second join", &a, "REQ_JOIN_ROOM", Payload({{"username", "x"}, {"userid", "1"}, {"stake_money", "10"}, {"roomID", room}, {"photo", ""}, {"jackpot_id", "-1"}}), "REQ_JOIN_ROOM_RESULT"},
      {"join naming another user", &c, "REQ_JOIN_ROOM", Payload({{"username", "x"}, {"userid", "1"}, {"stake_money", "10"}, {"roomID", room}, {"photo", ""}, {"jackpot_id", "-1"}}), "REQ_JOIN_ROOM_RESULT"},
      {"leave of a room one is not in", &c, "REQ_LEAVE_ROOM", Payload({{"userid", "3"}, {"roomid", room}, {"username", "x"}}), "REQ_LEAVE_ROOM_RESULT"},
      {"leave naming another room", &a, "REQ_LEAVE_ROOM", Payload({{"userid", "1"}, {"roomid", other}, {"username", "x"}}), "REQ_LEAVE_ROOM_RESULT"},
      {"leave for another user", &c, "REQ_LEAVE_ROOM", Payload({{"userid", "1"}, {"roomid", room}, {"username", "x"}}), "REQ_LEAVE_ROOM_RESULT"},
      {"turn holder asked by an outsider", &c, "REQ_TURNUSER", Payload({{"roomid", room}, {"dice", "0"}, {"username", "x"}, {"userid", "3"}}), "REQ_TURNUSER_RESULT"},
      {"automatic play for another user", &a, "REQ_AUTO", Payload({{"roomid", room}, {"user", b.player.name}, {"auto", "True"}}), "REQ_AUTO_RESULT"},
      {"payload that is no object", &a, "REQ_MOVE_TOKEN", net::Json::array({1, 2}), "REQ_MOVE_TOKEN_RESULT"},
      {"numbers of absurd size", &a, "REQ_MOVE_TOKEN", Payload({{"roomid", room}, {"mover", "1"}, {"path", "99999999999999999999"}, {"status", "pathmove"}}), "REQ_MOVE_TOKEN_RESULT"},
  };
  for (const Case& k : cases) {
    const int answersBefore = h.out.Count(k.who->conn, k.answer);
    // Watches a seat other than the sender: b on connection 12 when a sends, otherwise a on
    // connection 11.
    const int othersBefore = h.out.Count(k.who == &a ? 12 : 11, "REQ_MOVE_TOKEN_RESULT") +
                             h.out.Count(k.who == &a ? 12 : 11, "REQ_ROLL_DICE_RESULT");
    h.Send(k.who->conn, k.who->player, k.event, k.payload);
    ASSERT_EQ(h.out.Count(k.who->conn, k.answer), answersBefore + 1) << k.what;
    EXPECT_EQ(Str(h.out.Last(k.who->conn, k.answer), "result"), "failed") << k.what;
    EXPECT_EQ(h.out.Count(k.who == &a ? 12 : 11, "REQ_MOVE_TOKEN_RESULT") +
                  h.out.Count(k.who == &a ? 12 : 11, "REQ_ROLL_DICE_RESULT"),
              othersBefore)
        << k.what << ": nothing relayed";
  }
  EXPECT_EQ(rules::Hash(RefereeOf(room).State()), before);
  EXPECT_EQ(h.money.Rows().size(), rowsBefore);
  // The refused leaves must not have taken a out of its room.
  EXPECT_EQ(h.service->RoomOf(1), std::stoll(room));

  // A legal roll and move after all that still play.
  h.Send(11, a.player, "REQ_ROLL_DICE", Payload({{"roomid", room}, {"roller", "1"}, {"dice", "3"}}));
  EXPECT_EQ(Str(h.out.Last(12, "REQ_ROLL_DICE_RESULT"), "roller"), "1");
}

// b claims pawns at 56 and one completed. The answer must describe the referee's own board, where
// b, the second to join and so index 1, still has four pawns at 0 and none completed.
TEST_F(LobbyTest, TheRefereeKeepsItsOwnBoardWhatEverASeatReports) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  const std::string room = JoinTable(h, table, {&a, &b});
  StepToStart(table);
  const std::uint64_t before = rules::Hash(RefereeOf(room).State());
  h.Send(12, b.player, "REQ_TURNUSER",
         Payload({{"roomid", room}, {"dice", "6"}, {"username", b.player.name}, {"userid", "2"}, {"myTimechance", "0"},
                  {"pawns_moved", "56,56,56"}, {"pawns_statics", ""}, {"pawns_completed", "56"}}));
  const net::Json answer = h.out.Last(12, "REQ_TURNUSER_RESULT");
  EXPECT_EQ(Str(answer["allusers"][1], "moved"), "0,0,0,0");
  EXPECT_EQ(Str(answer["allusers"][1], "completed"), "");
  EXPECT_EQ(rules::Hash(RefereeOf(room).State()), before);
}

TEST_F(LobbyTest, AFloodIsCutToTheBurstAndTheSeatPlaysOn) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  const std::string room = JoinTable(h, table, {&a, &b});
  StepToStart(table);
  const net::Json ask = Payload({{"roomid", room}, {"dice", "0"}, {"username", a.player.name}, {"userid", "1"}});
  const int before = h.out.Count(11, "REQ_TURNUSER_RESULT");
  // The clock isn't stepped inside the loop, so the seat has little more than its burst to spend
  // on 5000 events.
  for (int i = 0; i < 5000; ++i) h.Send(11, a.player, "REQ_TURNUSER", ask);
  const int answered = h.out.Count(11, "REQ_TURNUSER_RESULT") - before;
  EXPECT_LE(answered, h.settings.eventBurst);
  // The lower bound guards the other side: a limit that dropped nearly everything would also pass
  // the check above.
  EXPECT_GT(answered, 10);
  // Time must pass before a is heard again, or its request to open the board could be dropped as
  // part of the flood.
  h.Step(2000);
  OpenBoards(h, {&a, &b});
  ASSERT_TRUE(h.RunUntil([&] { return a.ended && b.ended; }, 500));
}

TEST_F(LobbyTest, BoardsThatNeverOpenCancelTheMatchAndReturnEveryFee) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  JoinTable(h, table, {&a, &b});
  // The second join fills the two-seat table, so the fee of 10 is taken at once and not at the
  // start. Cancelling therefore has something to return.
  EXPECT_EQ(h.Points(1), Rs(90));
  StepToStart(table);
  a.AskTurn();  // only one board opens
  h.Step(h.settings.timings.startGraceMs);
  h.Pump();
  EXPECT_TRUE(a.exited);
  EXPECT_EQ(h.Points(1), Rs(100));
  EXPECT_EQ(h.Points(2), Rs(100));
  EXPECT_EQ(h.journal.Find(1)->status, match_status::kCancelled);
  b.AskTurn();
  // One EXIT_GAME came with the cancellation, the second answers the late request.
  EXPECT_EQ(h.out.Count(12, "EXIT_GAME"), 2) << "a late board is closed again";
}

TEST_F(LobbyTest, TheSecondSixOfADiePairNeverStandsAsOnEveryBoard) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  // Set before the match is made, so that its first draws are the scripted sixes.
  h.dice.script = {6, 6, 6};
  JoinTable(h, table, {&a, &b});
  StepToStart(table);
  OpenBoards(h, {&a, &b});
  h.Pump(30);
  std::vector<int> rolls;
  // Read from b's connection, which is shown the rolls of both seats, so the list follows the
  // order of play.
  for (const Sent& s : h.out.Of(12, "REQ_ROLL_DICE_RESULT")) rolls.push_back(std::stoi(Str(s.payload, "dice")));
  ASSERT_GE(rolls.size(), 3u);
  EXPECT_EQ(rolls[0], 6);
  EXPECT_GE(rolls[1], 1);
  // Checked as a range because the redrawn value isn't one that the script gives.
  EXPECT_LE(rolls[1], 4) << "a six after a six in one pair is redrawn 1..4";
  EXPECT_EQ(rolls[2], 6) << "a six opening the next pair stands";
}

// A written line here ends in a full stop, while an emoji is a bare number sent with the other
// player's name. The room is full after two joins, so the fee is already gone and 90 rupees is the
// base for the charges below.
TEST_F(LobbyTest, ChatIsRelayedToTheRoomAndAnEmojiIsChargedAtTheServersPrice) {
  const TableConfig table = h.settings.tables[0];
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  const std::string room = JoinTable(h, table, {&a, &b});
  h.Send(11, a.player, "REQ_CHAT", Payload({{"roomid", room}, {"username", a.player.name}, {"message", "Well played."}}));
  EXPECT_EQ(Str(h.out.Last(12, "REQ_CHAT_RESULT"), "message"), "Well played.");
  EXPECT_EQ(Str(h.out.Last(11, "REQ_CHAT_RESULT"), "username"), a.player.name);

  h.Step(2000);
  h.Send(11, a.player, "REQ_CHAT", Payload({{"roomid", room}, {"username", b.player.name}, {"message", "3"}}));
  EXPECT_EQ(Str(h.out.Last(12, "REQ_CHAT_RESULT"), "message"), "3");
  // 9000 - 150 = 8850 paisa. The charge comes with the relay itself; the client's later price
  // report has no part in it.
  EXPECT_EQ(h.Points(1), Rs(90) - 150) << "the fee, and 1.5 for the emoji";
  h.Send(11, a.player, "REQ_REDUCEEMOJIPRICE", Payload({{"userId", "1"}, {"points", "1000"}, {"winAmount", "1000"}, {"emojiPrice", "0.01"}}));
  EXPECT_EQ(h.Points(1), Rs(90) - 150) << "the client's report changes nothing";

  // Counted before the refused messages, so that the check after them shows b received none of
  // them.
  const int relayed = h.out.Count(12, "REQ_CHAT_RESULT");
  h.Send(11, a.player, "REQ_CHAT", Payload({{"roomid", room}, {"username", b.player.name}, {"message", "4"}}));
  EXPECT_EQ(Str(h.out.Last(11, "REQ_CHAT_RESULT"), "result"), "failed") << "too soon after the last line";
  // Lets the wait between messages run out, so that the next refusal isn't about timing.
  h.Step(2000);
  for (const char* bad : {"99", "", "a\nb."}) {
    h.Send(11, a.player, "REQ_CHAT", Payload({{"roomid", room}, {"username", b.player.name}, {"message", bad}}));
    EXPECT_EQ(Str(h.out.Last(11, "REQ_CHAT_RESULT"), "result"), "failed") << bad;
  }
  h.Send(11, a.player, "REQ_CHAT", Payload({{"roomid", room}, {"username", "nobody"}, {"message", "hi."}}));
  EXPECT_EQ(Str(h.out.Last(11, "REQ_CHAT_RESULT"), "result"), "failed");
  EXPECT_EQ(h.out.Count(12, "REQ_CHAT_RESULT"), relayed);

  // A player whose fee took every rupee cannot throw an emoji.
  ScriptedClient poor(h, h.MakePlayer(3, 10), 13), d(h, h.MakePlayer(4, 100), 14);
  const std::string room2 = JoinTable(h, table, {&poor, &d});
  // The deposit of 10 equals the entry of 10, which leaves 0 against an emoji price of 1.5.
  EXPECT_EQ(h.Points(3), 0);
  h.Send(13, poor.player, "REQ_CHAT", Payload({{"roomid", room2}, {"username", d.player.name}, {"message", "1"}}));
  EXPECT_EQ(Str(h.out.Last(13, "REQ_CHAT_RESULT"), "result"), "failed");
  EXPECT_EQ(h.out.Count(14, "REQ_CHAT_RESULT"), 0);
  // Over the whole test a single emoji was charged; the refused ones left no row.
  EXPECT_EQ(h.money.SumOf("emoji"), -150);
}

}  // namespace
}  // namespace server::match::test
