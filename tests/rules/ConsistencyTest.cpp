// The consistency check, move-sequence counts, a pinned seeded replay and random matches.
#include <gtest/gtest.h>

#include <functional>

#include "RulesFixture.h"
#include "rules/Autoplay.h"
#include "rules/Consistency.h"
#include "rules/MatchEnd.h"

namespace rules {
namespace {

using test::Match;
using test::Place;

// These tests play the rules engine forward from built positions and compare the results with
// fixed numbers or with the consistency check. Perft counts every die and move sequence to a given
// depth, so a change in legal moves, captures or turn order shifts its totals. The replay test
// runs one seeded match twice and pins its final hash, while the random matches check each turn
// against the state copied just before it. The last test damages a valid position in one way at a
// time to show that the check notices.
TEST(Perft, CountsFromTheStart) {
    const MatchState two = Match(2);
    EXPECT_EQ(Perft(two, 0), 1u);
    EXPECT_EQ(Perft(two, 1), 6u);
    // Five faces pass the turn to an untouched seat (6 each); a six lets seat 0 roll again with
    // pawns on 0 and 6 (two choices for every face).
    EXPECT_EQ(Perft(two, 2), 42u);
    // Jackpot: only a six moves; after it the seat has a yard pawn and a pawn on the start square.
    const MatchState jackpot = Match(2, GameMode::classic, true);
    // Five faces have no move, yet each still counts as one sequence (a pass), and the six brings
    // one pawn out: 5 + 1 = 6.
    EXPECT_EQ(Perft(jackpot, 1), 6u);
    // Five passes hand seat 1 an untouched yard, 5*6 = 30. After the six, seat 0 rolls again with
    // one move for faces 1 to 5 and two for a six, which adds 7.
    EXPECT_EQ(Perft(jackpot, 2), 37u);
}

// Seat 3's last pawn stands on 56, the end of the classic route, so it is already home.
// FindsBrokenStates depends on these exact routes as well as the pinned count, so moving a pawn
// here affects both.
MatchState MidGame() {
    MatchState state = Match(4);
    Place(state, 0, {3, 20, 20, 45});
    Place(state, 1, {7, 33, 0, 50});
    Place(state, 2, {12, 0, 0, 0});
    Place(state, 3, {26, 30, 54, 56});
    return state;
}

TEST(Perft, PinnedCountsFromFixedPositions) {
    // From the start of four seats: 5*5*6 + 5*12 + 10*6 + 2*12 (worked out by hand).
    EXPECT_EQ(Perft(Match(4), 3), 294u);
    // Three rolls reach at most three seats, so two more seats at the table change nothing.
    EXPECT_EQ(Perft(Match(6), 3), 294u);
    EXPECT_EQ(Perft(MidGame(), 3), 6564u);
    EXPECT_EQ(Perft(Match(2, GameMode::quick, true), 4), 1455u);
}

// Sets only the mode and the dice kind; the seat policies keep the defaults of AutoplayConfig.
AutoplayConfig AllBots(BotMode mode, DiceKind dice) {
    AutoplayConfig config;
    config.mode = mode;
    config.dice = dice;
    return config;
}

TEST(SeededReplay, FinalStateHashIsPinned) {
    MatchSetup setup;
    setup.players = 4;
    setup.computer = {true, true, true, true, false, false};
    SeededRandom random(2024);
    Autoplay play(NewMatch(setup), AllBots(BotMode::Medium, DiceKind::Planned), random);
    const int turns = play.PlayToEnd();
    // The second run needs its own source with the same seed, because the first has already drawn
    // from random.
    SeededRandom again(2024);
    Autoplay replay(NewMatch(setup), AllBots(BotMode::Medium, DiceKind::Planned), again);
    replay.PlayToEnd();
    EXPECT_EQ(Hash(play.State()), Hash(replay.State()));
    EXPECT_EQ(play.State().end, EndReason::SeatFinished);
    EXPECT_EQ(turns, 902);
    // Equal hashes above show only that two runs agree with each other. This number also fails
    // when both runs change together, for instance when a rule or the order of random draws
    // changes.
    EXPECT_EQ(Hash(play.State()), 1695806493374427689u);
}

// Many random matches of every kind; the state must stay consistent after every turn and every
// chosen move must have been legal.
TEST(Fuzz, RandomMatchesStayConsistent) {
    SeededRandom dice(99);
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        // The setup draws come from a source seeded per match, so they depend on seed alone. Their
        // order matters: an added or moved draw gives every seed a different setup.
        SeededRandom pick(seed);
        MatchSetup setup;
        setup.players = pick.UniformInt(2, 6);
        setup.mode = static_cast<GameMode>(pick.UniformInt(0, 2));
        setup.yardStart = pick.UniformInt(0, 1) == 1;
        setup.firstFinishEnds = pick.UniformInt(0, 3) != 0;
        // Drawn after setup.players because the player count bounds it.
        setup.firstTurnSeat = pick.UniformInt(0, setup.players - 1);
        AutoplayConfig config;
        config.mode = static_cast<BotMode>(pick.UniformInt(0, 2));
        config.dice = pick.UniformInt(0, 1) ? DiceKind::Planned : DiceKind::Fair;
        for (int s = 0; s < setup.players; ++s) {
            setup.computer[s] = pick.UniformInt(0, 3) != 0;
            config.policy[s] = pick.UniformInt(0, 2) == 0 ? SeatPolicy::RandomLegal : SeatPolicy::Bot;
        }
        Autoplay play(NewMatch(setup), config, dice);
        while (!play.Over()) {
            // Must be a copy taken before PlayTurn: the move was chosen in this state, and the
            // same move may be illegal once it has been played.
            const MatchState before = play.State();
            const TurnRecord turn = play.PlayTurn();
            ASSERT_GE(turn.die, 1);
            ASSERT_LE(turn.die, 6);
            if (turn.move) {
                ASSERT_EQ(ValidateMove(before, *turn.move, turn.die), MoveRefusal::None) << "seed " << seed;
            } else {
                // A turn without a move is accepted only if the die left the seat nothing to play.
                ASSERT_TRUE(LegalMoves(before, before.turnSeat, turn.die).empty()) << "seed " << seed;
            }
            std::string why;
            ASSERT_TRUE(IsConsistent(play.State(), &why)) << "seed " << seed << ": " << why;
        }
        EXPECT_NE(play.State().end, EndReason::Clock) << "seed " << seed << " never finished";
        const std::vector<int> ranking = Ranking(play.State());
        ASSERT_EQ(static_cast<int>(ranking.size()), setup.players);
    }
}

TEST(IsConsistent, FindsBrokenStates) {
    struct Case {
        const char* name;
        std::function<void(MatchState&)> breakIt;
    };
    // Each entry breaks one rule of MidGame. For example, 57 is one past the route end, seat 3's
    // pawn 3 is home and must not be on the track list, a capture suffered needs a matching
    // capture made, and three missed turns require the seat to be out.
    const std::vector<Case> cases{
        {"score", [](MatchState& s) { s.seats[1].score += 1; }},
        {"route out of range", [](MatchState& s) { s.seats[0].route[0] = 57; }},
        {"yard without yard start", [](MatchState& s) { s.seats[0].route[0] = kYard; }},
        {"pawn in two lists", [](MatchState& s) { s.seats[2].home.PushBack(1); }},
        {"pawn in no list", [](MatchState& s) { s.seats[2].moved.Remove(1); }},
        {"home pawn on the track list", [](MatchState& s) { s.seats[3].moved.PushBack(3); }},
        {"capture counts", [](MatchState& s) { s.seats[0].capturedMine = 1; }},
        {"turn seat", [](MatchState& s) { s.turnSeat = 4; }},
        {"board", [](MatchState& s) { s.rules.board = BoardKind::SixSeat; }},
        {"position", [](MatchState& s) { s.seats[1].position = 2; }},
        {"finished but running", [](MatchState& s) {
             s.finishOrder[0] = 0;
             s.finishedCount = 1;
         }},
        {"missed turns", [](MatchState& s) { s.seats[0].missedTurns = 3; }},
    };
    std::string why;
    // The untouched position must pass first, otherwise the cases below could fail for a reason
    // that has nothing to do with their own damage.
    ASSERT_TRUE(IsConsistent(MidGame(), &why)) << why;
    for (const Case& c : cases) {
        // A fresh position per case keeps the damage of one case out of the next.
        MatchState state = MidGame();
        c.breakIt(state);
        EXPECT_FALSE(IsConsistent(state, &why)) << c.name;
    }
}

}  // namespace
}  // namespace rules
