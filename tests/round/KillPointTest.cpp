// The score of a capture is one rule of the rules core (ApplyMove, the match's killPoint): the
// client's round and the server's referee both apply it, so a capture played on each scores the
// same as the core says, whatever the rule gives. A copy of the rule on either side would drift
// from the core here when the rule changes.
#include <gtest/gtest.h>

#include "round/MatchHarness.h"
#include "rules/MoveRules.h"
#include "rules/OnlineIndex.h"
#include "rules/RandomSource.h"
#include "server/match/MemoryPorts.h"
#include "server/match/Referee.h"

namespace {

using server::match::Referee;
using server::match::RefereeSeat;
using server::match::RefereeSetup;

// The position of the test: two seats on the four-seat board (board positions 0 and 2); seat 1's
// first pawn one step out (loop square 27), seat 0's first pawn 25 steps out; seat 0 rolls a 2
// and lands on seat 1's lone pawn.
constexpr int kMoverRoute = 25;
constexpr int kVictimRoute = 1;
constexpr int kDie = 2;

// What the rules core says the capture scores: the seats' scores after it.
std::pair<int, int> CoreScores(int killPoint) {
  rules::MatchSetup setup;
  setup.players = 2;
  setup.killPoint = killPoint;
  rules::MatchState state = rules::NewMatch(setup);
  state.seats[0].route[0] = kMoverRoute;
  state.seats[0].score = kMoverRoute;
  state.seats[1].route[0] = kVictimRoute;
  state.seats[1].score = kVictimRoute;
  rules::ApplyMove(state, {0, 0}, kDie);
  return {state.seats[0].score, state.seats[1].score};
}

class Dice final : public rules::RandomSource {
 public:
  explicit Dice(std::vector<int> script) : script_(std::move(script)) {}
  int UniformInt(int lo, int hi) override {
    if (lo == 1 && hi == 6 && next_ < script_.size()) return script_[next_++];
    return fallback_.UniformInt(lo, hi);
  }
  double Uniform01() override { return fallback_.Uniform01(); }

 private:
  std::vector<int> script_;
  std::size_t next_ = 0;
  rules::SeededRandom fallback_{7};
};

class NullOutbox final : public server::match::Outbox {
 public:
  void Emit(server::match::ConnectionId, std::string_view, const net::Json&) override {}
};

// The server: the same position reached by refereed moves (seat 0 one step, seat 1 one step,
// seat 0 four sixes and the 2).
std::pair<int, int> ServerScores(int killPoint) {
  server::match::ManualClock clock;
  NullOutbox out;
  server::match::MemoryJournal journal;
  Dice dice({1, 1, 6, 6, 6, 6, kDie});
  RefereeSetup setup;
  setup.rules.players = 2;
  setup.rules.killPoint = killPoint;
  setup.pairRule = false;
  setup.startAtMs = clock.NowMs();
  for (int s = 0; s < 2; ++s) {
    RefereeSeat seat;
    seat.player = {s + 1, "u" + std::to_string(s), "p" + std::to_string(s), "", 1};
    seat.conn = static_cast<server::match::ConnectionId>(s + 1);
    setup.seats.push_back(seat);
  }
  Referee referee(setup, clock, out, journal, dice);
  EXPECT_TRUE(referee.TurnUser(1, {}).ok());
  EXPECT_TRUE(referee.TurnUser(0, {}).ok());
  for (int seat : {0, 1, 0, 0, 0, 0, 0}) {
    EXPECT_EQ(referee.TurnSeat(), seat);
    EXPECT_TRUE(referee.Roll(seat, std::nullopt).ok());
    EXPECT_TRUE(referee.Move(seat, rules::WireMoveKind::PathMove, 0).ok());
  }
  const rules::MatchState& state = referee.State();
  EXPECT_EQ(state.seats[1].route[0], 0) << "captured";
  return {state.seats[0].score, state.seats[1].score};
}

// The client: the position laid out on the game scene's board, the capture played by a tap.
std::pair<int, int> ClientScores(int killPoint) {
  MatchOptions o;
  o.wifi = WIFI::offline;
  o.players = 2;
  o.killPoint = killPoint;
  MatchHarness h(o);
  h.driveHumans = false;
  h.Tick(2);
  auto place = [](LudoPawnController* p, int index) {
    for (LudoPathController* sq : p->real_paths) std::erase(sq->Pawns, p);
    p->currentPath = index;
    p->DirectMove();
    MatchHarness::round()->BoardPlacedOutsideMoves();
  };
  LudoPawnController* mover = MatchHarness::seat(0)->AllPawns()[0];
  LudoPawnController* victim = MatchHarness::seat(1)->AllPawns()[0];
  place(mover, kMoverRoute);
  place(victim, kVictimRoute);
  MatchHarness::seat(0)->Score = kMoverRoute;
  MatchHarness::seat(1)->Score = kVictimRoute;
  LudoRoundController* round = MatchHarness::round();
  round->TurnId = 0;
  round->TurnTaken();
  round->MoveSteps = kDie;
  mover->CurrentSquare()->OnClick();
  h.TickSeconds(1.0f);
  EXPECT_EQ(victim->currentPath, 0) << "captured";
  return {MatchHarness::seat(0)->Score, MatchHarness::seat(1)->Score};
}

TEST(KillPoint, ACaptureScoresOnTheClientAndTheServerAsTheRulesCoreSays) {
  for (int killPoint : {0, 10, 20, 37}) {
    SCOPED_TRACE("killPoint " + std::to_string(killPoint));
    const auto core = CoreScores(killPoint);
    EXPECT_EQ(ServerScores(killPoint), core);
    EXPECT_EQ(ClientScores(killPoint), core);
  }
}

}  // namespace
