// Seeded matches played through the scene's pieces and, move for move, through the rules core:
// every position, list, score and capture count must agree after every turn.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "board/MatchSnapshot.h"
#include "round/MatchHarness.h"
#include "rules/MatchEnd.h"
#include "rules/MoveRules.h"

namespace {

// Plays a match in the scene and repeats it in a separate rules state, so that two implementations
// check each other. The scene reports a played move to Replay::Moved, which holds it, and the end
// of the turn to Replay::TurnEnded, which applies the move to the core, compares the two positions
// and then passes the core's turn on. The core never rolls: it takes its dice from the scene's
// reports, so a difference points to the rules and not to chance.
std::string Describe(const rules::PawnList& l) {
  std::ostringstream out;
  for (int i = 0; i < l.size(); ++i) out << (i ? "," : "") << l[i];
  return out.str();
}

class Replay {
 public:
  explicit Replay(const MatchOptions& o) {
    rules::MatchSetup setup;
    setup.players = o.players;
    setup.mode = o.mode == GameMode::quick ? rules::GameMode::quick : rules::GameMode::classic;
    setup.killPoint = o.killPoint;
    setup.homePoint = o.homePoint;
    // Offline play goes on after the first seat finishes; in the other modes that finish ends the
    // match.
    setup.firstFinishEnds = o.wifi != WIFI::offline;
    // Seat 0 stays a human seat, and the rest are computer seats just when the mode is vsComputer.
    for (int i = 1; i < o.players; ++i) setup.computer[i] = o.wifi == WIFI::vsComputer;
    core = rules::NewMatch(setup);
  }

  void Moved(const RoundControllerBase::PlayedMove& m) { pending = m; }

  void TurnEnded(int seat, int turnDice) {
    ++turns;
    ASSERT_EQ(core.turnSeat, seat) << "turn " << turns;
    if (pending) {
      rules::Move move{static_cast<std::int8_t>(pending->seat), static_cast<std::int8_t>(pending->pawn)};
      // The core must accept the move before it is applied, so a move that the scene allows and
      // the rules forbid fails here.
      ASSERT_EQ(rules::ValidateMove(core, move, pending->die), rules::MoveRefusal::None) << "turn " << turns;
      rules::MoveOutcome outcome = rules::ApplyMove(core, move, pending->die);
      EXPECT_EQ(outcome.leftYard, pending->leftYard);
      // The value a turn ends with depends on the die and on what the move did, so both sides must
      // arrive at the same one.
      ASSERT_EQ(rules::TurnDiceAfter(pending->die, &outcome), turnDice) << "turn " << turns;
      ++moves;
    } else {
      // Nothing moved: nothing could.
      ASSERT_TRUE(rules::LegalMoves(core, seat, turnDice).empty()) << "turn " << turns << " die " << turnDice;
    }
    // Cleared so that a later turn without a move is not judged by this one.
    pending.reset();
    CompareWithScene();
    // Comes after the comparison, since it moves the core on to the next turn.
    rules::EndTurn(core, turnDice);
  }

  void CompareWithScene() {
    rules::MatchState scene = SnapshotMatch(*MatchHarness::round());
    for (int s = 0; s < core.seatCount; ++s) {
      const rules::SeatState& a = core.seats[s];
      const rules::SeatState& b = scene.seats[s];
      for (int p = 0; p < rules::kPawnsPerSeat; ++p)
        ASSERT_EQ(a.route[p], b.route[p]) << "turn " << turns << " seat " << s << " pawn " << p;
      // Moved and yard lists are compared as text, so the order of the pawns counts too. For the
      // pawns at home just the number is compared.
      ASSERT_EQ(Describe(a.moved), Describe(b.moved)) << "turn " << turns << " seat " << s;
      ASSERT_EQ(Describe(a.yard), Describe(b.yard)) << "turn " << turns << " seat " << s;
      ASSERT_EQ(a.home.size(), b.home.size()) << "turn " << turns << " seat " << s;
      ASSERT_EQ(a.score, b.score) << "turn " << turns << " seat " << s;
      ASSERT_EQ(a.capturedOpponent, b.capturedOpponent) << "turn " << turns << " seat " << s;
      ASSERT_EQ(a.capturedMine, b.capturedMine) << "turn " << turns << " seat " << s;
    }
  }

  rules::MatchState core;
  std::optional<RoundControllerBase::PlayedMove> pending;
  int turns = 0, moves = 0;
};

struct ConsistencyCase {
  WIFI wifi;
  GameMode mode;
  int players;
  const char* botMode;
  std::uint32_t seed;
};

class Consistency : public ::testing::TestWithParam<ConsistencyCase> {};

TEST_P(Consistency, ScenePiecesAgreeWithTheRulesCoreAfterEveryTurn) {
  const ConsistencyCase& c = GetParam();
  MatchOptions o;
  o.wifi = c.wifi;
  o.mode = c.mode;
  o.players = c.players;
  o.botMode = c.botMode;
  // The seed feeds both the round's randomness and the harness's choice of pawn, so a failing case
  // can be played again.
  o.seed = c.seed;
  MatchHarness h(o);
  MatchHarness::gm().joinedRoomPlayTime = 100000;  // no clock end: the match ends on the board
  Replay replay(o);
  LudoRoundController* r = MatchHarness::round();
  r->onMovePlayed = [&](const RoundControllerBase::PlayedMove& m) { replay.Moved(m); };
  r->onTurnEnded = [&](int seat, int dice) { replay.TurnEnded(seat, dice); };
  ASSERT_TRUE(h.RunUntilOver(20000));
  // A fatal assertion inside a callback leaves just that function and the match plays on, so the
  // failure is picked up here.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // Guards against a match that agrees merely because hardly anything was played.
  EXPECT_GT(replay.moves, 30);
  EXPECT_TRUE(replay.core.Over());
  // The winner is the same seat in both.
  std::vector<int> places = rules::RankingPositions(replay.core);
  ASSERT_FALSE(places.empty());
  EXPECT_EQ(r->Ranking.front(), places.front());
  // Offline the match is played on past the first finish, so the full order can be compared;
  // elsewhere the winner is enough.
  if (c.wifi == WIFI::offline) {
    EXPECT_EQ(r->Ranking, places);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, Consistency,
    ::testing::Values(ConsistencyCase{WIFI::offline, GameMode::classic, 4, "Medium", 1},
                      ConsistencyCase{WIFI::offline, GameMode::classic, 3, "Medium", 2},
                      ConsistencyCase{WIFI::vsComputer, GameMode::classic, 2, "Hard", 3},
                      ConsistencyCase{WIFI::vsComputer, GameMode::classic, 4, "Easy", 4},
                      ConsistencyCase{WIFI::vsComputer, GameMode::classic, 6, "Medium", 5},
                      ConsistencyCase{WIFI::vsComputer, GameMode::arrow, 5, "Hard", 6},
                      ConsistencyCase{WIFI::vsComputer, GameMode::quick, 4, "Medium", 7}));

}  // namespace
