// Connection resilience of the online round: heartbeat, the reconnect countdown and its limit,
// reconnection with the old session id, the grace window, pause and resume notices, away marks.
#include "online_Fixture.h"

#include "engine/SceneManager.h"

namespace {

using Strings = std::vector<std::string>;

class OnlineResilienceTest : public OnlineRoundTest {
 protected:
  engine::Label* Countdown() {
    return round()->DisconnectedPanel->child("Timer")->GetComponent<engine::Label>();
  }
  std::vector<std::pair<std::string, net::Json>> sent;
  // Listens at the round's own sending point, so requests are counted even when the peer is
  // stopped and could not receive them. It needs the round, so StartMatch comes first.
  void RecordSent() {
    round()->onEmit = [this](std::string_view event, const net::Json& payload) {
      sent.emplace_back(std::string(event), payload);
    };
  }
  int SentCount(const std::string& event) const {
    int n = 0;
    for (const auto& [e, p] : sent) n += e == event;
    return n;
  }
};

TEST_F(OnlineResilienceTest, HeartbeatEveryFiveSecondsWithRoomAndUser) {
  StartMatch();
  // Beats may already have arrived while the match was starting, so the wait below is for one more
  // than this count.
  const size_t before = peer.Events("HEARTBEAT").size();
  TickSeconds(5.1f);
  ASSERT_TRUE(WaitForRequest("HEARTBEAT", before));
  net::Json beat = peer.Last("HEARTBEAT")->payload;
  EXPECT_EQ(Keys(beat), (Strings{"roomid", "userid"}));
  EXPECT_EQ(beat["userid"], kIds[0]);
  PushAndSettle("HEARTBEAT_ACK", net::Json::object());
}

TEST_F(OnlineResilienceTest, LostConnectionCountsDownAndLeavesTheMatchAtSixtySeconds) {
  StartMatch();
  RecordSent();
  peer.Stop();
  ASSERT_TRUE(PumpUntil([&] { return round()->DisconnectedPanel->activeSelf(); }));
  EXPECT_TRUE(round()->DisconnectedPanel->child("MyConnectError")->activeSelf());
  EXPECT_FALSE(round()->DisconnectedPanel->child("OpponentConnectError")->activeSelf());
  EXPECT_TRUE(seat(0)->Paused);
  // The waits above run in frames of no game time, so the countdown is still at its start and
  // these five seconds read as 00:05.
  TickSeconds(5.0f);
  EXPECT_EQ(Countdown()->text, "Reconnecting... 00:05");
  // The total is now 58.9 seconds, shown as 00:59, so the text does not simply cut off the
  // fraction. The match must still be on here; the next step brings it to 60.4 and past the limit.
  TickSeconds(53.9f);
  EXPECT_EQ(Countdown()->text, "Reconnecting... 00:59");
  EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "GameScene");
  TickSeconds(1.5f);
  EXPECT_TRUE(log.Contains("[NET] No reconnect within 60s — exiting game."));
  // The peer is gone, so this counts the round's attempt to send, which must be made once and not
  // on every frame after the limit.
  EXPECT_EQ(SentCount("REQ_LEAVE_ROOM"), 1);
  EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "MenuScene");
  EXPECT_TRUE(gm().EndGame);
}

TEST_F(OnlineResilienceTest, BackWithinTheLimitSignsInAgainAndReconnectsWithTheOldSessionId) {
  StartMatch();
  // Coming back includes signing in again, and the login request is built from these fields, so
  // they have to be set before the connection drops.
  gm()._Login_Mode = LOGIN_MODE::phone;
  gm().UserPhone = "0300123456";
  gm().UserPassword = "secret1";
  // Read before the stop, because the reconnection brings a new session id and the old one is what
  // the server is told.
  const std::string oldSid = Socket()->SessionId();
  const std::uint16_t port = peer.Port();
  peer.Stop();
  ASSERT_TRUE(PumpUntil([&] { return round()->DisconnectedPanel->activeSelf(); }));
  // The new peer takes the same port, since the client keeps trying the address it had.
  ScriptedPeer again(port);
  ASSERT_TRUE(PumpUntil([&] { return again.Events("RECONNECTED").size() == 1; }));
  // The state request follows half a second later.
  TickSeconds(0.6f);
  ASSERT_TRUE(PumpUntil([&] { return again.Events("REQ_GAME_STATE_SYNC").size() == 1; }));
  auto names = again.Events();
  std::vector<std::string> order;
  // Heartbeats run on their own clock and could fall anywhere between the requests, so they are
  // left out of the order.
  for (const auto& e : names)
    if (e.name != "HEARTBEAT") order.push_back(e.name);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], "REQ_LOGIN");
  EXPECT_EQ(order[1], "RECONNECTED");
  EXPECT_EQ(order[2], "REQ_GAME_STATE_SYNC");
  net::Json back = again.Last("RECONNECTED")->payload;
  // The lists are not alphabetical: the JSON object keeps the order in which fields were added, so
  // this checks the order as well as the names.
  EXPECT_EQ(Keys(back), (Strings{"roomid", "username", "userid", "old_socketID"}));
  EXPECT_EQ(back["old_socketID"], oldSid);
  EXPECT_EQ(Keys(again.Last("REQ_LOGIN")->payload), (Strings{"logintype", "device_token", "userphone", "password"}));
  EXPECT_EQ(Keys(again.Last("REQ_GAME_STATE_SYNC")->payload), (Strings{"roomid", "userid"}));
  EXPECT_FALSE(round()->DisconnectedPanel->activeSelf());
  EXPECT_NE(round()->resilience().socketID(), oldSid);
  EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "GameScene");
}

TEST_F(OnlineResilienceTest, ReconnectGraceSkipsTurnRequestsThenAsksOnce) {
  StartMatch();
  RecordSent();
  round()->StopPlay();
  // Called directly, without the network. The reconnecter is the local user, which is what opens
  // the grace window, and the dice value arrives as text but is kept as the number 4.
  round()->resilience().GetReconnect(Object({{"roomid", 7}, {"reconnecter", kIds[0]}, {"turnuser", kIds[1]}, {"dice", "4"}}));
  EXPECT_TRUE(log.Contains("[RECONNECT] grace window opened for me."));
  EXPECT_EQ(round()->turnuser, kIds[1]);
  EXPECT_EQ(round()->diceNumber, 4);
  EXPECT_FALSE(seat(0)->Paused);
  // Two seconds is still inside the window. The later 3.5 bring the total to 5.5 and past its end,
  // and five more show that the question is not repeated.
  TickSeconds(2.0f);
  round()->SetTurnUser();
  EXPECT_TRUE(log.Contains("[TURN] REQ_TURNUSER skipped — inside reconnect grace."));
  EXPECT_EQ(SentCount("REQ_TURNUSER"), 0);
  // The board missed the turns played meanwhile: when the window closes it asks once.
  TickSeconds(3.5f);
  EXPECT_EQ(SentCount("REQ_TURNUSER"), 1);
  TickSeconds(5.0f);
  EXPECT_EQ(SentCount("REQ_TURNUSER"), 1);
}

TEST_F(OnlineResilienceTest, StateReportsWithoutAPathMeanNoPendingMoveAndOtherRoomsAreNotResumed) {
  StartMatch();
  round()->StopPlay();
  // The report names room 8 while the match is in room 7, so the seat has to stay paused.
  round()->resilience().GetReconnect(Object({{"roomid", 8}, {"reconnecter", kIds[1]}, {"path", ""}}));
  EXPECT_TRUE(seat(0)->Paused);
  // The same room number as text ends in the logged error. The numeric 7 further down is the form
  // that resumes play.
  round()->resilience().OnGameStateSync(Object({{"roomid", "7"}, {"reconnecter", kIds[1]}}));  // quoted room id
  EXPECT_TRUE(log.Contains("[STATE] GAME_STATE_SYNC received — forwarding to GetReconnect path"));
  EXPECT_TRUE(log.Contains("OnGameStateSync error: "));
  round()->resilience().OnGameStateSync(Object({{"roomid", 7}, {"reconnecter", kIds[1]}}));
  EXPECT_FALSE(seat(0)->Paused);
  // The one who came back is the other player, so play resumes here without a grace window for
  // this board.
  EXPECT_FALSE(round()->resilience().justReconnected());
}

TEST_F(OnlineResilienceTest, PauseAndResumeNoticesGoOutOnlyWhileConnected) {
  StartMatch();
  engine::Engine::Get().SetApplicationPaused(true);
  ASSERT_TRUE(WaitForRequest("REQ_PAUSE", 0));
  EXPECT_EQ(Keys(peer.Last("REQ_PAUSE")->payload), (Strings{"roomid", "outerName", "outerID", "Timer"}));
  EXPECT_TRUE(log.Contains("[NET] OnApplicationPause(true) → REQ_PAUSE sent"));
  engine::Engine::Get().SetApplicationPaused(false);
  // The state request leaves after the resume, so once it has arrived the resume can be counted
  // without a wait of its own. No game time passes, so here it comes without the half second of a
  // reconnection.
  ASSERT_TRUE(WaitForRequest("REQ_GAME_STATE_SYNC", 0));
  ASSERT_EQ(peer.Events("REQ_RESUME").size(), 1u);
  EXPECT_EQ(Keys(peer.Last("REQ_RESUME")->payload), (Strings{"roomid", "outerName", "outerID"}));
  auto all = peer.Events();
  // A missing event would give the end of the list, but both are known to be present by now, so
  // the two positions can be compared.
  auto resume = std::find_if(all.begin(), all.end(), [](auto& e) { return e.name == "REQ_RESUME"; });
  auto sync = std::find_if(all.begin(), all.end(), [](auto& e) { return e.name == "REQ_GAME_STATE_SYNC"; });
  EXPECT_LT(resume - all.begin(), sync - all.begin());
}

// The app went to the background, the connection dropped meanwhile and the app came back before
// it was up again: the others still see the seat away, so the resume goes out once the seat is back.
TEST_F(OnlineResilienceTest, APauseWhoseResumeCouldNotGoOutIsResumedAfterTheReconnection) {
  StartMatch();
  gm()._Login_Mode = LOGIN_MODE::phone;
  gm().UserPhone = "0300123456";
  gm().UserPassword = "secret1";
  const std::uint16_t port = peer.Port();
  engine::Engine::Get().SetApplicationPaused(true);
  ASSERT_TRUE(WaitForRequest("REQ_PAUSE", 0));
  peer.Stop();
  // The client needs a few frames to notice the loss. Coming back to the foreground before that
  // would test a connection it still believed to be up.
  ASSERT_TRUE(PumpUntil([&] { return !round()->resilience().isConnected(); }));
  engine::Engine::Get().SetApplicationPaused(false);  // back while the connection is down: nothing can go out
  EXPECT_FALSE(log.Contains("[NET] OnApplicationPause(false) → REQ_RESUME sent"));
  ScriptedPeer again(port);
  // No game time has passed since the return, so the owed resume does not wait for the half second
  // that delays the state request.
  ASSERT_TRUE(PumpUntil([&] { return again.Events("REQ_RESUME").size() == 1; }));
  TickSeconds(0.6f);
  ASSERT_TRUE(PumpUntil([&] { return again.Events("REQ_GAME_STATE_SYNC").size() == 1; }));
  std::vector<std::string> order;
  for (const auto& e : again.Events())
    if (e.name != "HEARTBEAT") order.push_back(e.name);
  // The whole list is compared, so an extra or repeated request fails too. The resume has to
  // follow RECONNECTED, which ties the new connection to the seat, and precede the state request.
  EXPECT_EQ(order, (Strings{"REQ_LOGIN", "RECONNECTED", "REQ_RESUME", "REQ_GAME_STATE_SYNC"}));
  EXPECT_EQ(again.Last("REQ_RESUME")->payload, Object({{"roomid", "7"}, {"outerName", kNames[0]}, {"outerID", kIds[0]}}));
  EXPECT_TRUE(log.Contains("[NET] REQ_RESUME sent after the reconnection"));

  // Owed once: a later drop and return sends no second resume.
  TickSeconds(1.0f);  // the state request is no longer pending
  again.Stop();
  ASSERT_TRUE(PumpUntil([&] { return !round()->resilience().isConnected(); }));
  // A third peer starts with an empty record, so anything it holds was sent after the second drop.
  ScriptedPeer third(port);
  ASSERT_TRUE(PumpUntil([&] { return third.Events("RECONNECTED").size() == 1; }));
  TickSeconds(0.6f);
  ASSERT_TRUE(PumpUntil([&] { return third.Events("REQ_GAME_STATE_SYNC").size() == 1; }));
  // The state request comes after the place a resume would take, so its arrival settles that none
  // was sent.
  EXPECT_TRUE(third.Events("REQ_RESUME").empty());
}

TEST_F(OnlineResilienceTest, OthersGoingAwayShowAwayMarksUntilTheyAreBack) {
  StartMatch();
  // A notice for another room must leave this board untouched: no mark on the seat and no name or
  // id remembered.
  PushAndSettle("REQ_PAUSE_RESULT", Object({{"roomid", "8"}, {"outerid", kIds[1]}, {"outerName", kNames[1]}}));
  EXPECT_FALSE(seat(1)->isIgnored);
  EXPECT_EQ(round()->resilience().outerid(), "");
  PushAndSettle("REQ_PAUSE_RESULT", Object({{"roomid", "7"}, {"outerid", kIds[1]}, {"outerName", kNames[1]}}));
  EXPECT_TRUE(seat(1)->isIgnored);
  EXPECT_TRUE(seat(1)->backmode->activeSelf());
  EXPECT_EQ(round()->resilience().outerName(), kNames[1]);
  EXPECT_TRUE(log.Contains("Bilal are now background status -------------"));

  net::Json resume = Announcement(kIds[1], 1, 2, {"0,0,0,0", "0,5,0,0"});
  // The announcement is used for its list of seats only. Without turn and dice the message reports
  // where the pawns stand and starts no turn.
  resume.erase("turnuser");
  resume.erase("dice");
  resume["roomid"] = "7";
  resume["outerID"] = kIds[1];
  PushAndSettle("REQ_RESUME_RESULT", resume);
  EXPECT_FALSE(seat(1)->isIgnored);
  EXPECT_FALSE(seat(1)->backmode->activeSelf());
  // The seat takes its squares from the "moved" text of the notice, so "0,5,0,0" puts the second
  // pawn on 5 although no move was played here.
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{0, 5, 0, 0}));
  EXPECT_TRUE(log.Contains("^^^ 5"));

  // This notice has only a user id, with no room or name, and must mark the seat away all the
  // same.
  PushAndSettle("OPPONENT_DISCONNECTED", Object({{"userid", kIds[1]}}));
  EXPECT_TRUE(log.Contains("[NET] opponent 22 disconnected — server will skip their turn after watchdog."));
  EXPECT_TRUE(seat(1)->isIgnored);
  PushAndSettle("GAME_ALREADY_ENDED", net::Json::object());
  EXPECT_TRUE(log.Contains("[NET] GAME_ALREADY_ENDED → Your previous game has finished"));
  EXPECT_TRUE(log.Contains("[NET] Ignoring GAME_ALREADY_ENDED — local game still running."));
  EXPECT_FALSE(round()->matchOver());
}

// Away and back again and away, while a move plays out here: the notices are taken up in the order
// they came, so the seat ends away.
TEST_F(OnlineResilienceTest, AwayNoticesThatComeWhileAMovePlaysOutKeepTheirOrder) {
  StartMatch();
  PushAndSettle("REQ_TURNUSER_RESULT", Announcement(kIds[1], 3));
  PushAndSettle("REQ_ROLL_DICE_RESULT", Object({{"result", "success"}, {"roller", kIds[1]}, {"dice", "3"}}));
  // Gives the die time to finish rolling before the move arrives.
  TickSeconds(1.0f);
  PushAndSettle("REQ_MOVE_TOKEN_RESULT", Object({{"result", "success"}, {"status", "pathmove"}, {"mover", kIds[1]}, {"path", "0"}}));
  // The order of the notices is tested only if the pawn is still on its way. The pushes below pass
  // no game time, so it stays so until all three have been received.
  ASSERT_TRUE(round()->PawnWalking());
  const net::Json away = Object({{"roomid", "7"}, {"outerid", kIds[1]}, {"outerName", kNames[1]}});
  // The squares in this report match the end of the walk, from 0 by 3 to 3, so taking it up
  // afterwards must not shift the pawn.
  net::Json back = Announcement(kIds[1], 3, 2, {"0,0,0,0", "3,0,0,0"});
  back["roomid"] = "7";
  back["outerID"] = kIds[1];
  // Only the last push waits. All three use one connection and are handled in order, so its marker
  // shows that the first two have arrived as well.
  peer.Push("REQ_PAUSE_RESULT", away);
  peer.Push("REQ_RESUME_RESULT", back);
  PushAndSettle("REQ_PAUSE_RESULT", away);
  TickSeconds(2.0f);  // the move plays out, then the notices are taken up
  EXPECT_FALSE(round()->PawnWalking());
  // Had the return been taken up last, or the second away notice been dropped as a repeat, the
  // seat would end up unmarked.
  EXPECT_TRUE(seat(1)->isIgnored);
  EXPECT_TRUE(seat(1)->backmode->activeSelf());
  EXPECT_EQ(Positions(seat(1)), (std::vector<int>{3, 0, 0, 0}));
}

}  // namespace
