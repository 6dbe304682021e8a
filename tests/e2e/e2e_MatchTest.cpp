// Whole online matches through the real server: two and four clients in classic matches and two in
// a quick match, to GAME_END; boards agree after every turn, balances follow the table's prizes,
// chat and an emoji reach every seat, a seat that misses three turns is out and play goes on.
#include "E2eHarness.h"

namespace e2e {
namespace {

// Every announcement a board saw found it showing what the server holds (a board that has just
// come back from a cut resynchronises first).
void ExpectBoardsAgree(const Client& c, int minTurns) {
  int compared = 0;
  for (const net::Json& t : c.Events("turn")) {
    if (t.value("resync", false) || t.value("stale", false)) continue;
    ++compared;
    EXPECT_TRUE(t.value("same", false)) << c.player().name << " turn " << t.value("n", 0) << ": "
                                        << t.value("detail", "");
  }
  EXPECT_GE(compared, minTurns) << c.player().name;
}

std::vector<std::string> Ranking(const Client& c) {
  auto end = c.Last("game_end");
  if (!end) return {};
  return (*end)["ranking"].get<std::vector<std::string>>();
}

int PlaceOf(const std::vector<std::string>& ranking, const std::string& userid) {
  for (size_t i = 0; i < ranking.size(); ++i)
    if (ranking[i] == userid) return static_cast<int>(i);
  return -1;
}

void ExpectBackOnTheMenu(Client& c) {
  auto menu = c.Last("menu");
  ASSERT_TRUE(menu) << c.player().name;
  EXPECT_TRUE((*menu)["endGame"].get<bool>());
}

bool Saw(const Client& c, const std::string& at, const std::string& kind, const std::string& value) {
  for (const net::Json& e : c.Events("chat"))
    if (e.value("at", "") == at && e.value("kind", "") == kind && e.value("value", "") == value) return true;
  return false;
}

TEST(E2eMatch, TwoClientsPlayAClassicMatchToGameEndAndChat) {
  const auto dir = FreshDir("two-classic");
  ServerSetup setup;
  setup.classicPlaySeconds = 80;
  Server server(dir, setup);
  auto players = Players(2);
  SignUp(server, players, "100");
  Client a(dir, {players[0], {"--chat", "--emoji"}}, server.Url(), 1, "");
  Client b(dir, {players[1], {}}, server.Url(), 1, "");
  ASSERT_EQ(a.Wait(100), 0) << a.LogText().substr(0, 4000);
  ASSERT_EQ(b.Wait(20), 0);

  for (Client* c : {&a, &b}) {
    ExpectBoardsAgree(*c, 8);
    ExpectBackOnTheMenu(*c);
  }
  const auto ranking = Ranking(a);
  ASSERT_EQ(ranking.size(), 2u);
  EXPECT_EQ(Ranking(b), ranking);
  // Each board shows the server's places.
  EXPECT_EQ(a.Last("result").value()["ranking"].get<std::vector<std::string>>(), ranking);
  EXPECT_EQ(b.Last("result").value()["ranking"].get<std::vector<std::string>>(), ranking);

  // A's message to its own seat and its emoji at B's seat show on both boards.
  for (Client* c : {&a, &b}) {
    EXPECT_TRUE(Saw(*c, players[0].userid, "text", "Hello.")) << c->player().name;
    EXPECT_TRUE(Saw(*c, players[1].userid, "emoji", "emoji_0")) << c->player().name;
  }
  // The ledger: entry 10, the winner's prize 18, the emoji's 1.5 charged by the server.
  const double emoji = 1.5;
  EXPECT_DOUBLE_EQ(server.Money(players[0].userid), 90 - emoji + (PlaceOf(ranking, players[0].userid) == 0 ? 18 : 0));
  EXPECT_DOUBLE_EQ(server.Money(players[1].userid), 90 + (PlaceOf(ranking, players[1].userid) == 0 ? 18 : 0));
}

TEST(E2eMatch, FourClientsPlayOnWhenOneMissesThreeTurns) {
  const auto dir = FreshDir("four-classic");
  ServerSetup setup;
  setup.classicPlaySeconds = 120;
  Server server(dir, setup);
  auto players = Players(4);
  SignUp(server, players, "100");
  std::vector<std::unique_ptr<Client>> clients;
  clients.push_back(std::make_unique<Client>(dir, ClientRun{players[0], {}}, server.Url(), 2, ""));
  clients.push_back(std::make_unique<Client>(dir, ClientRun{players[1], {}}, server.Url(), 2, ""));
  clients.push_back(std::make_unique<Client>(dir, ClientRun{players[2], {"--poor-emoji"}}, server.Url(), 2, ""));
  clients.push_back(std::make_unique<Client>(dir, ClientRun{players[3], {"--play", "idle"}}, server.Url(), 2, ""));
  for (auto& c : clients) ASSERT_EQ(c->Wait(100), 0) << c->player().name << "\n" << c->LogText().substr(0, 3000);

  const std::string& idle = players[3].userid;
  const auto ranking = Ranking(*clients[0]);
  ASSERT_EQ(ranking.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    Client& c = *clients[i];
    ExpectBoardsAgree(c, 12);
    ExpectBackOnTheMenu(c);
    EXPECT_EQ(Ranking(c), ranking);
    // Marked out on every board, and the match went on without the idle seat.
    EXPECT_EQ(c.Last("result").value()["chances"][idle], 3) << c.player().name;
    EXPECT_GE(Count(c.LogText(), "[NET] player " + idle + " marked OUT (3 missed turns)."), 1) << c.player().name;
    const auto turns = c.Events("turn");
    int afterOut = 0;
    bool out = false;
    for (const net::Json& t : turns) {
      if (out) afterOut += t.value("holder", "") != idle;
      out = out || t.value("holder", "") == idle;
    }
    EXPECT_GT(afterOut, 3) << c.player().name;
  }
  ExpectBackOnTheMenu(*clients[3]);
  EXPECT_EQ(PlaceOf(ranking, idle), 3);

  // The too-poor emoji never left its client: no board showed it and nothing was charged.
  auto poor = clients[2]->Last("poor_emoji");
  ASSERT_TRUE(poor);
  EXPECT_TRUE((*poor)["refused"].get<bool>());
  for (auto& c : clients) EXPECT_FALSE(Saw(*c, players[3].userid, "emoji", "emoji_1"));
  EXPECT_EQ(Count(server.Log(), "[MONEY] emoji"), 0);

  const double prizes[] = {40, 20, 10, 0};
  for (const Player& p : players)
    EXPECT_DOUBLE_EQ(server.Money(p.userid), 80 + prizes[PlaceOf(ranking, p.userid)]) << p.name;
}

TEST(E2eMatch, TwoClientsPlayAQuickMatchToTheFirstPawnHome) {
  const auto dir = FreshDir("two-quick");
  Server server(dir, ServerSetup{});
  auto players = Players(2);
  SignUp(server, players, "50");
  // Both race their leading pawn, so a pawn gets home well before the match's time is up (moved at
  // random, the four pawns of a seat can all still be on their way when it is).
  Client a(dir, {players[0], {"--play", "race"}}, server.Url(), 3, "quick");
  Client b(dir, {players[1], {"--play", "race"}}, server.Url(), 3, "quick");
  ASSERT_EQ(a.Wait(100), 0) << a.LogText().substr(0, 3000);
  ASSERT_EQ(b.Wait(20), 0);
  for (Client* c : {&a, &b}) {
    ExpectBoardsAgree(*c, 8);
    ExpectBackOnTheMenu(*c);
  }
  EXPECT_TRUE(server.Log().find("ended: first pawn home") != std::string::npos);
  const auto ranking = Ranking(a);
  ASSERT_EQ(ranking.size(), 2u);
  EXPECT_EQ(Ranking(b), ranking);
  EXPECT_DOUBLE_EQ(server.Money(ranking[0]), 58);
  EXPECT_DOUBLE_EQ(server.Money(ranking[1]), 40);
}

}  // namespace
}  // namespace e2e
