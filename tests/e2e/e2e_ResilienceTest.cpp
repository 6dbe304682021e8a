// Connections cut through a proxy and a server restarted mid-match, with real clients and server.
#include "E2eHarness.h"

namespace e2e {
namespace {

// Polls the client's report every 20 ms in real time, not game time. Running out of time gives
// false rather than a failure, so the caller has to assert on the result.
bool WaitForTurns(const Client& c, int n, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (static_cast<int>(c.Events("turn").size()) >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Takes game seconds and sleeps them divided by kSpeed, so a cut of 10 game seconds holds the test
// for 10 / kSpeed real seconds.
void Sleep(double gameSeconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(gameSeconds / kSpeed));
}

// Gives an empty list when the client reported no game_end, so two clients that both missed the
// end compare as equal; check the size before comparing.
std::vector<std::string> Ranking(const Client& c) {
  auto end = c.Last("game_end");
  if (!end) return {};
  return (*end)["ranking"].get<std::vector<std::string>>();
}

TEST(E2eResilience, ATenSecondCutReconnectsAndPlaysOn) {
  const auto dir = FreshDir("cut-10");
  ServerSetup setup;
  setup.classicPlaySeconds = 90;
  Server server(dir, setup);
  CutProxy proxy(server.Port());
  auto players = Players(2);
  SignUp(server, players, "100");
  // Only A is given the proxy's address, so the cut drops A's connection while B stays connected
  // to the server.
  Client a(dir, {players[0], {}, proxy.Url()}, server.Url(), 1, "");
  Client b(dir, {players[1], {}}, server.Url(), 1, "");
  ASSERT_TRUE(WaitForTurns(a, 4, 60));
  // Four turns have been reported by now, so the cut falls in a match already under way.
  proxy.Cut();
  Sleep(10);
  proxy.Restore();
  ASSERT_EQ(a.Wait(100), 0) << a.LogText().substr(0, 3000);
  ASSERT_EQ(b.Wait(20), 0);

  const std::string log = a.LogText();
  EXPECT_GE(Count(log, "[RECONNECT] RECONNECTED sent"), 1);
  EXPECT_GE(Count(log, "[RECONNECT] grace window opened for me."), 1);
  // The cut of 10 game seconds is well under the 60 s after which the client gives up.
  EXPECT_EQ(Count(log, "No reconnect within"), 0);
  // A played on after coming back: turns, its own included, until the server's end.
  int resynced = 0, after = 0;
  // Turns before the first resync are not counted, and stale ones are skipped. For example, the
  // sequence normal, resync, stale, normal gives resynced 1 and after 1.
  for (const net::Json& t : a.Events("turn")) {
    if (t.value("resync", false)) ++resynced;
    else if (resynced > 0 && !t.value("stale", false)) {
      ++after;
      EXPECT_TRUE(t.value("same", false)) << t.value("detail", "");
    }
  }
  EXPECT_GE(resynced, 1);
  EXPECT_GE(after, 4);
  // The seat that stayed kept in step throughout.
  for (const net::Json& t : b.Events("turn"))
    if (!t.value("stale", false)) EXPECT_TRUE(t.value("same", false)) << t.value("detail", "");
  EXPECT_EQ(Ranking(a).size(), 2u);
  EXPECT_EQ(Ranking(a), Ranking(b));
  EXPECT_TRUE(a.Last("menu").has_value());
  EXPECT_TRUE(b.Last("menu").has_value());
}

TEST(E2eResilience, ASeventySecondCutLeavesTheMatchAndTheOtherSeatWins) {
  const auto dir = FreshDir("cut-70");
  ServerSetup setup;
  setup.classicPlaySeconds = 200;
  Server server(dir, setup);
  CutProxy proxy(server.Port());
  auto players = Players(2);
  SignUp(server, players, "100");
  Client a(dir, {players[0], {}, proxy.Url()}, server.Url(), 1, "");
  Client b(dir, {players[1], {}}, server.Url(), 1, "");
  ASSERT_TRUE(WaitForTurns(a, 4, 60));
  proxy.Cut();
  // The 70 game seconds are converted to real ones, with 10 real seconds of margin. The proxy is
  // restored only after A has exited, so A cannot reconnect and must give up by itself.
  ASSERT_EQ(a.Wait(70 / kSpeed + 10), 0) << a.LogText().substr(0, 3000);
  proxy.Restore();
  ASSERT_EQ(b.Wait(60), 0) << b.LogText().substr(0, 3000);

  EXPECT_GE(Count(a.LogText(), "[NET] No reconnect within 60s — exiting game."), 1);
  EXPECT_TRUE(a.Last("menu").has_value());
  EXPECT_FALSE(a.Last("game_end").has_value());
  // The server kept the seat for its reconnection window, then ended the match for B.
  auto end = b.Last("game_end");
  ASSERT_TRUE(end);
  EXPECT_EQ((*end)["outerid"], players[0].userid);
  EXPECT_EQ(Ranking(b), (std::vector<std::string>{players[1].userid, players[0].userid}));
  EXPECT_EQ(b.Last("result").value()["winText"], "PKR 18");
  // Both start with 100 and pay 10 to play: A stays at 90, and B gets the 18 won, 90 + 18 = 108.
  EXPECT_DOUBLE_EQ(server.Money(players[0].userid), 90);
  EXPECT_DOUBLE_EQ(server.Money(players[1].userid), 108);
}

TEST(E2eResilience, AServerRestartMidMatchSendsEveryoneToTheMenuWithTheFeesBack) {
  const auto dir = FreshDir("restart");
  ServerSetup setup;
  setup.classicPlaySeconds = 200;
  Server server(dir, setup);
  auto players = Players(2);
  SignUp(server, players, "100");
  Client a(dir, {players[0], {}}, server.Url(), 1, "");
  Client b(dir, {players[1], {}}, server.Url(), 1, "");
  ASSERT_TRUE(WaitForTurns(a, 4, 60));
  // Seeing the fee taken before the restart makes the final 100 proof of a refund, not of a fee
  // never charged.
  EXPECT_DOUBLE_EQ(server.Money(players[0].userid), 90);
  server.Stop();
  server.Start();
  ASSERT_EQ(a.Wait(60), 0) << a.LogText().substr(0, 3000);
  ASSERT_EQ(b.Wait(20), 0);
  for (Client* c : {&a, &b}) {
    EXPECT_TRUE(c->Last("menu").has_value()) << c->player().name;
    EXPECT_FALSE(c->Last("game_end").has_value()) << c->player().name;
    // Both clients must leave by another way than the reconnection timeout.
    EXPECT_EQ(Count(c->LogText(), "No reconnect within"), 0) << c->player().name;
  }
  EXPECT_DOUBLE_EQ(server.Money(players[0].userid), 100);
  EXPECT_DOUBLE_EQ(server.Money(players[1].userid), 100);
}

}  // namespace
}  // namespace e2e
