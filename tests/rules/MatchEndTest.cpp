// Places at the end of a match and the forfeit of seats.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "rules/MatchEnd.h"
#include "rules/MoveRules.h"

namespace rules {
namespace {

using test::Match;
using test::Place;

// These tests set up routes, end the match by the clock, by a finishing move or by forfeits, and
// read the resulting places. Finished seats come first, then the others by score, and seats that
// are out come last. The positions must be placed before the match ends, because the ranking reads
// the scores they give.
TEST(Ranking, ClockRanksByScoreWithForfeitedSeatsLast) {
    MatchState state = Match(4);
    Place(state, 0, {10, 0, 0, 0});
    Place(state, 1, {30, 0, 0, 0});
    Place(state, 2, {30, 0, 0, 0});
    Place(state, 3, {40, 0, 0, 0});
    // The third missed turn puts seat 3 out, so its leading score of 40 no longer helps it.
    for (int i = 0; i < 3; ++i) RecordMissedTurn(state, 3);
    EXPECT_TRUE(state.seats[3].out);
    EXPECT_EQ(state.seats[3].missedTurns, 3);
    EndByClock(state);
    EXPECT_EQ(state.end, EndReason::Clock);
    EXPECT_EQ(Ranking(state), (std::vector<int>{1, 2, 0, 3}));  // equal scores in seat order
}

TEST(Ranking, WinnerFirstThenTheOthersByScore) {
    MatchState state = Match(4);
    Place(state, 1, {5, 0, 0, 0});
    Place(state, 2, {56, 56, 56, 55});
    Place(state, 3, {20, 0, 0, 0});
    state.turnSeat = 2;
    // Pawn 3 walks from 55 to 56 and completes seat 2. The rest follow by score: seat 3 with 20,
    // seat 1 with 5, seat 0 with 0.
    ApplyMove(state, {2, 3}, 1);
    EXPECT_EQ(Ranking(state), (std::vector<int>{2, 3, 1, 0}));
}

TEST(Ranking, TwoPlayersAsBoardPositions) {
    MatchState state = Match(2);
    Place(state, 1, {9, 0, 0, 0});
    EndByClock(state);
    EXPECT_EQ(Ranking(state), (std::vector<int>{1, 0}));
    // With two players, seat 1 sits on board position 2, so the seat order 1, 0 reads as 2, 0.
    EXPECT_EQ(RankingPositions(state), (std::vector<int>{2, 0}));
}

TEST(MatchEnd, AllButOneOut) {
    MatchState state = Match(3);
    MarkOut(state, 0);
    EXPECT_FALSE(AllButOneOut(state));
    MarkOut(state, 2);
    EXPECT_TRUE(AllButOneOut(state));
    // MarkOut leaves the missed turn count alone, so a seat can be out with a count of zero.
    EXPECT_EQ(state.seats[0].missedTurns, 0);
}

}  // namespace
}  // namespace rules
