// Whole matches between real clients whose players tap like impatient people: on the die, on pawns
// and on the empty board, at random moments (the other seat's turn and walks included), often twice
// in a row, all through the front end's input code. Every board agrees with the server after every
// turn, no tapping seat is put out, and the server refuses nothing but a tap that raced the end of
// its turn's clock: such a tap left the board before the server's clock ran out and reached the
// server after it, which no client can know in advance.
#include <iostream>
#include <regex>

#include "E2eHarness.h"

namespace e2e {
namespace {

struct Refusals {
  int raced = 0;
  int other = 0;
};

// A refusal the server logged: "[ROOM] <event> from account <n> refused: <reason>".
struct LoggedRefusal {
  std::string event, reason;
};

std::vector<LoggedRefusal> ServerRefusals(const std::string& log) {
  std::vector<LoggedRefusal> out;
  static const std::regex line(R"(\[ROOM\] (\S+) from account \d+ refused: ([^\n]*))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[1].str(), (*it)[2].str()});
  return out;
}

bool IsTurnRequest(const std::string& event) {
  return event.starts_with("REQ_ROLL_DICE") || event.starts_with("REQ_MOVE_TOKEN");
}

void ExpectBoardAgreesAfterEveryTurn(const Client& c, int minTurns) {
  int compared = 0;
  for (const net::Json& t : c.Events("turn")) {
    if (t.value("resync", false) || t.value("stale", false)) continue;
    ++compared;
    EXPECT_TRUE(t.value("same", false)) << c.player().name << " turn " << t.value("n", 0) << ": "
                                        << t.value("detail", "");
  }
  EXPECT_GE(compared, minTurns) << c.player().name;
}

// The player tapped all the while, on every kind of target and twice in a row.
void ExpectTappedEverywhere(const Client& c) {
  auto taps = c.Last("taps");
  ASSERT_TRUE(taps) << c.player().name;
  for (const char* kind : {"die", "pawn", "other", "board", "double"})
    EXPECT_GE((*taps)[kind].get<int>(), 3) << c.player().name << " " << kind;
}

Refusals ClientRefusals(const Client& c) {
  Refusals r;
  for (const net::Json& e : c.Events("refused")) {
    if (e.value("raced", false)) {
      ++r.raced;
      continue;
    }
    ++r.other;
    ADD_FAILURE() << c.player().name << ": " << e.value("event", "") << " refused (" << e.value("reason", "")
                  << ") without racing its turn's clock";
  }
  return r;
}

void ExpectNobodyOut(const Client& c, const std::vector<Player>& players) {
  auto result = c.Last("result");
  ASSERT_TRUE(result) << c.player().name;
  for (const Player& p : players) {
    EXPECT_LT((*result)["chances"][p.userid].get<int>(), 3) << c.player().name << " sees " << p.name << " out";
    EXPECT_EQ(Count(c.LogText(), "[NET] player " + p.userid + " marked OUT"), 0) << c.player().name;
  }
}

void PlayImpatientMatch(const std::string& name, int seats, std::int64_t table, double playSeconds, int minTurns) {
  const auto dir = FreshDir(name);
  ServerSetup setup;
  setup.classicPlaySeconds = playSeconds;
  Server server(dir, setup);
  auto players = Players(seats);
  SignUp(server, players, "100");
  std::vector<std::unique_ptr<Client>> clients;
  for (const Player& p : players)
    clients.push_back(std::make_unique<Client>(dir, ClientRun{p, {"--play", "impatient"}}, server.Url(), table, ""));
  for (auto& c : clients) ASSERT_EQ(c->Wait(100), 0) << c->player().name << "\n" << c->LogText().substr(0, 3000);

  int raced = 0, missed = 0;
  for (auto& c : clients) {
    ExpectBoardAgreesAfterEveryTurn(*c, minTurns);
    ExpectTappedEverywhere(*c);
    ExpectNobodyOut(*c, players);
    raced += ClientRefusals(*c).raced;
    missed += static_cast<int>(c->Events("missed").size());
    auto menu = c->Last("menu");
    ASSERT_TRUE(menu) << c->player().name;
    EXPECT_TRUE((*menu)["endGame"].get<bool>());
  }
  const std::string log = server.Log();
  EXPECT_EQ(Count(log, "three missed turns"), 0);
  // Every refusal of a roll or a move is one a client counted as racing the turn's clock. One
  // other is no tap: a board that ends its last walk as the match clock runs out asks for the
  // next turn while GAME_END is on its way (at most once a board, never after GAME_END came). The
  // leave after the result finds the player in no room, which the server does not count as a
  // refusal.
  int turnRefusals = 0, endRaces = 0;
  for (const LoggedRefusal& r : ServerRefusals(log)) {
    if (IsTurnRequest(r.event)) {
      ++turnRefusals;
    } else if (r.event.starts_with("REQ_TURNUSER") &&
               (r.reason.starts_with("not seated in room") || r.reason == "the match is over")) {
      ++endRaces;
    } else {
      ADD_FAILURE() << "server refused " << r.event << ": " << r.reason;
    }
  }
  EXPECT_EQ(turnRefusals, raced);
  EXPECT_LE(endRaces, seats);
  for (auto& c : clients) EXPECT_TRUE(c->Events("asked_after_end").empty()) << c->player().name;
  std::cout << "[ impatient ] " << name << ": " << turnRefusals << " refusals of taps, all racing the end of a turn's "
            << "clock; " << endRaces << " turn asks crossing GAME_END; " << missed << " turns timed out while tapping\n";
  ::testing::Test::RecordProperty("raced_refusals", turnRefusals);
  ::testing::Test::RecordProperty("missed_turns", missed);
  ::testing::Test::RecordProperty("turn_asks_crossing_the_end", endRaces);
}

TEST(E2eImpatientTaps, TwoClientsTapAtRandomMomentsThroughAClassicMatch) {
  PlayImpatientMatch("impatient-two", 2, 1, 80, 10);
}

TEST(E2eImpatientTaps, FourClientsTapAtRandomMomentsThroughAClassicMatch) {
  PlayImpatientMatch("impatient-four", 4, 2, 120, 14);
}

}  // namespace
}  // namespace e2e
