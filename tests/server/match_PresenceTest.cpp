// Presence and the other ends of a match on the stepped harness: pause and resume relayed, state
// sync, automatic play, heartbeats, a player leaving a four-seat match, the quick-mode and
// time-up ends, and the history entries of a settled match.
#include "match_Harness.h"

namespace server::match::test {
namespace {

// Covers what surrounds normal play: requests answered from the room's state, early and timed
// ends, and the records handed over at settlement. Most tests fill a private room through the
// fixture's Private helper, open the boards and then send single requests or run to an end, while
// the history test uses a public table and its start time. RecordingHistory stands in for the real
// store and keeps the records in arrival order, so tests can index them. The service is given it
// after each start, and a restart inside a test has to be followed by attaching it again.
class RecordingHistory final : public MatchHistory {
 public:
  void Record(const std::vector<GameRecord>& games, const std::vector<PlayTally>&) override {
    // Appends instead of replacing, so records from several calls add up. The play tallies are
    // ignored.
    all.insert(all.end(), games.begin(), games.end());
  }
  std::vector<GameRecord> all;
};

class PresenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before Start, which brings the service up with these settings.
    h.settings.eventsPerSecond = 10000;
    h.Start();
    h.service->SetHistory(&history);
  }
  // A private room of the given seats, created by the first and joined by all; returns its id.
  std::string Private(std::vector<ScriptedClient*> seats, int fee, const char* mode = "classic") {
    // The list must not be empty: its first client creates the room, and its size becomes the seat
    // limit.
    ScriptedClient& creator = *seats.front();
    // The win_money sent is 0, yet a two-seat room at 10 pays 18 in the tests below, so the prize
    // does not come from this field.
    h.Send(creator.conn, creator.player, "REQ_CREATE_ROOM",
           Payload({{"userid", creator.player.userid}, {"username", creator.player.name}, {"refresh_time", "0"},
                    {"refresh_interval", "0"}, {"room_title", "1234567"}, {"seat_limit", std::to_string(seats.size())},
                    {"status", "ready"}, {"game_mode", mode}, {"wifi_mode", "privateRoom"},
                    {"stake_money", std::to_string(fee)}, {"win_money", "0"}, {"tournament_id", "0"}, {"jackpot_id", "-1"}}));
    const std::string room = std::to_string(h.out.Last(creator.conn, "REQ_CREATE_ROOM_RESULT")["roomID"].get<std::int64_t>());
    // The creator joins here too. The last join fills the room, so on return the fees are taken
    // and the match is seated, and callers can open the boards directly.
    for (ScriptedClient* s : seats) {
      s->roomId = room;
      h.Send(s->conn, s->player, "REQ_JOIN_ROOM", Payload({{"username", s->player.name}, {"userid", s->player.userid},
                                                          {"stake_money", std::to_string(fee)}, {"roomID", room},
                                                          {"photo", ""}, {"jackpot_id", "-1"}}));
    }
    return room;
  }
  Harness h;
  RecordingHistory history;
};

TEST_F(PresenceTest, PauseResumeSyncAutoAndHeartbeatAreAnsweredFromTheRoom) {
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  const std::string room = Private({&a, &b}, 10);
  // With both clients idle no pawn moves and the turn stays with player 1, which the resume and
  // sync checks below rely on.
  a.idle = b.idle = true;
  OpenBoards(h, {&a, &b});
  h.Pump();

  h.Send(12, b.player, "REQ_PAUSE", Payload({{"roomid", room}, {"outerName", b.player.name}, {"outerID", "2"}, {"Timer", "14"}}));
  const net::Json paused = h.out.Last(11, "REQ_PAUSE_RESULT");
  EXPECT_EQ(Str(paused, "roomid"), room);
  EXPECT_EQ(Str(paused, "outerid"), "2");
  EXPECT_EQ(Str(paused, "outerName"), b.player.name);
  // The player who paused gets the relayed message as well, not only the opponent.
  EXPECT_EQ(h.out.Count(12, "REQ_PAUSE_RESULT"), 1);

  h.Send(12, b.player, "REQ_RESUME", Payload({{"roomid", room}, {"outerName", b.player.name}, {"outerID", "2"}}));
  const net::Json resumed = h.out.Last(11, "REQ_RESUME_RESULT");
  // Key spelling differs between the replies: outerid for a pause, outerID for a resume. Clients
  // read them literally, so both must stay as they are.
  EXPECT_EQ(Str(resumed, "outerID"), "2");
  ASSERT_EQ(resumed["allusers"].size(), 2u);
  // One number for each of the four pawns, all 0 because nobody has moved.
  EXPECT_EQ(Str(resumed["allusers"][0], "moved"), "0,0,0,0");

  h.Send(12, b.player, "REQ_GAME_STATE_SYNC", Payload({{"roomid", room}, {"userid", "2"}}));
  const net::Json sync = h.out.Last(12, "GAME_STATE_SYNC");
  // A number in this message, while the pause reply carries the room id as a string.
  EXPECT_EQ(sync["roomid"].get<std::int64_t>(), std::stoll(room));
  EXPECT_EQ(Str(sync, "reconnecter"), "2");
  EXPECT_EQ(Str(sync, "turnuser"), "1");
  // A sync is a private answer to the one who asked, unlike pause and resume.
  EXPECT_EQ(h.out.Count(11, "GAME_STATE_SYNC"), 0);

  h.Send(11, a.player, "REQ_AUTO", Payload({{"roomid", room}, {"user", a.player.name}, {"auto", "True"}}));
  EXPECT_EQ(Str(h.out.Last(11, "REQ_AUTO_RESULT"), "auto"), "True");
  h.Send(11, a.player, "HEARTBEAT", Payload({{"roomid", room}, {"userid", "1"}}));
  EXPECT_EQ(h.out.Count(11, "HEARTBEAT_ACK"), 1);

  h.Send(11, a.player, "REQ_PAUSE", Payload({{"roomid", room}, {"outerName", "x"}, {"outerID", "2"}, {"Timer", "3"}}));
  // The count of 1 is left over from b's own pause above; a relayed copy would make it 2.
  EXPECT_EQ(h.out.Count(12, "REQ_PAUSE_RESULT"), 1) << "a pause for another player is not relayed";
}

TEST_F(PresenceTest, APlayerWhoLeavesAFourSeatMatchIsOutAndTheOthersPlayOn) {
  std::vector<std::unique_ptr<ScriptedClient>> owned;
  std::vector<ScriptedClient*> seats;
  for (AccountId id = 1; id <= 4; ++id) {
    owned.push_back(std::make_unique<ScriptedClient>(h, h.MakePlayer(id, 100), 10 + id));
    seats.push_back(owned.back().get());
  }
  const std::string room = Private(seats, 10);
  OpenBoards(h, seats);
  h.Pump(100);
  // Index 2 is account 3, on connection 13.
  ScriptedClient& c = *seats[2];
  c.Send("REQ_LEAVE_ROOM", Payload({{"userid", "3"}, {"roomid", room}, {"username", c.player.name}}));
  EXPECT_EQ(Str(h.out.Last(13, "REQ_LEAVE_ROOM_RESULT"), "result"), "success");
  EXPECT_EQ(Str(h.out.Last(11, "PLAYER_OUT"), "userid"), "3");
  EXPECT_EQ(h.out.Count(11, "REQ_LEAVE_ROOM_RESULT"), 0) << "seats keep their places: the others learn it as an out";
  c.connected = false;
  // Taken right after the leave, so that any later move sent to the leaver shows up as a
  // difference.
  const std::size_t toLeaver = h.out.Of(13, "REQ_MOVE_TOKEN_RESULT").size();
  // The leaver is left out of the condition: it is sent no GAME_END, so waiting for it would never
  // succeed.
  ASSERT_TRUE(h.RunUntil([&] { return seats[0]->ended && seats[1]->ended && seats[3]->ended; }, 500));
  EXPECT_EQ(h.out.Of(13, "REQ_MOVE_TOKEN_RESULT").size(), toLeaver) << "the leaver is sent nothing more";
  EXPECT_EQ(h.out.Count(13, "GAME_END"), 0);
  const net::Json end = h.out.Last(11, "GAME_END");
  EXPECT_EQ(Str(end["ranking"][3], "userid"), "3") << "a seat that left is placed last";
  EXPECT_EQ(h.Winnings(3), 0);
  // Four fees of 10 make 40, of which 32 is paid out as 20 and 12.
  EXPECT_EQ(h.money.SumOf("prize"), Rs(20 + 12));
}

TEST_F(PresenceTest, QuickModeEndsWhenTheFirstPawnIsHome) {
  // The clients must be given the same mode as the room, since each keeps its own board and has to
  // recognise the early end by the same rules.
  ScriptedClient a(h, h.MakePlayer(1, 100), 11, rules::GameMode::quick), b(h, h.MakePlayer(2, 100), 12, rules::GameMode::quick);
  Private({&a, &b}, 10, "quick");
  OpenBoards(h, {&a, &b});
  ASSERT_TRUE(h.RunUntil([&] { return a.ended && b.ended; }, 500));
  EXPECT_EQ(Str(h.out.Last(11, "GAME_END"), "reason"), "first pawn home");
  EXPECT_TRUE(a.board.Over());
  // The client's own board reaches the same conclusion as the reason text sent by the server.
  EXPECT_EQ(a.board.end, rules::EndReason::PawnHome);
}

TEST_F(PresenceTest, TheMatchClockEndsAMatchAndTheBestScoreWins) {
  h.settings.timings.privatePlayMs = 2000;
  h.Restart();
  // The restart after changing the time limit leaves a new service, which has to be given the
  // history again.
  h.service->SetHistory(&history);
  ScriptedClient a(h, h.MakePlayer(1, 100), 11), b(h, h.MakePlayer(2, 100), 12);
  Private({&a, &b}, 10);
  OpenBoards(h, {&a, &b});
  h.Pump(150);  // about 1.5 s of play on the harness clock
  // About 1.5 s of play plus this second makes 2.5 s, past the limit of 2 s set above.
  h.Step(1000);
  h.Pump();
  ASSERT_TRUE(a.ended);
  const net::Json end = h.out.Last(11, "GAME_END");
  EXPECT_EQ(Str(end, "reason"), "time up");
  // Scores arrive as strings and are converted, since comparing text would put "9" above "10".
  // Equal scores are allowed.
  EXPECT_GE(std::stoi(Str(end["ranking"][0], "score")), std::stoi(Str(end["ranking"][1], "score")));
  EXPECT_EQ(h.Winnings(std::stoll(Str(end["ranking"][0], "userid"))), Rs(18));
  EXPECT_FALSE(a.board.Over()) << "nobody had finished";
}

TEST_F(PresenceTest, ASettledMatchWritesOneHistoryEntryPerSeat) {
  std::vector<std::unique_ptr<ScriptedClient>> owned;
  std::vector<ScriptedClient*> seats;
  for (AccountId id = 1; id <= 4; ++id) {
    owned.push_back(std::make_unique<ScriptedClient>(h, h.MakePlayer(id, 300), 10 + id));
    seats.push_back(owned.back().get());
  }
  const TableConfig table = h.settings.tables[4];  // prizes 200 / 100 / 60
  JoinTable(h, table, seats);
  const std::int64_t origin = table.originSeconds * 1000, interval = table.intervalSeconds * 1000;
  // Moves to the next start on the table's grid: the whole intervals since the origin, plus one,
  // minus the current time.
  h.Step(origin + ((h.clock.NowMs() - origin) / interval + 1) * interval - h.clock.NowMs());
  OpenBoards(h, seats);
  ASSERT_TRUE(h.RunUntil([&] { return seats[0]->ended; }, 500));
  // Must stop the test on a wrong count, as the loop below indexes four records.
  ASSERT_EQ(history.all.size(), 4u);
  const net::Json end = h.out.Last(11, "GAME_END");
  std::vector<std::string> ids;
  for (const net::Json& row : end["ranking"]) ids.push_back(Str(row, "userid"));
  ASSERT_EQ(ids.size(), 4u);
  const Paisa prizes[] = {Rs(200), Rs(100), Rs(60), 0};
  for (int place = 0; place < 4; ++place) {
    // Records come in ranking order, so the place indexes both lists.
    const GameRecord& g = history.all[place];
    EXPECT_EQ(std::to_string(g.account), ids[place]);
    // Every paid place counts as a win, so second and third are "Win" too and only the unpaid
    // fourth is "Lose".
    EXPECT_EQ(g.gameStatus, place < 3 ? "Win" : "Lose") << place;
    EXPECT_EQ(g.winMoney, prizes[place]);
    EXPECT_EQ(g.stake, Rs(100));
    EXPECT_EQ(g.type, "online");
    EXPECT_EQ(g.seatLimit, 4);
    EXPECT_EQ(g.matchRef, "match:1");
  }
}

}  // namespace
}  // namespace server::match::test
