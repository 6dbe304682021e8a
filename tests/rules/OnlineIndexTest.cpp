// The pawn numbering of online moves and the position list texts.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "rules/OnlineIndex.h"

namespace rules {
namespace {

using test::Match;
using test::Place;

// These tests translate between pawns and the numbers used for online moves. A wire index counts
// within the track list or the yard list, chosen by the move kind, so both directions must read
// the same state. Since a move changes those lists, it has to be translated before it is applied.
// Position texts follow list order too.
TEST(OnlineIndex, PathMoveIndexIsTheTrackListIndexNotTheSquare) {
    MatchState state = Match(2, GameMode::classic, true);
    // The track list is now pawns 1, 3 and the yard list pawns 0, 2, so index 1 means pawn 3 for a
    // path move and pawn 2 for a start move.
    Place(state, 0, {kYard, 17, kYard, 5});
    // Pawn 3 comes onto the track list after pawn 1 here, so it is index 1.
    const auto moved = FromWire(state, 0, WireMoveKind::PathMove, 1);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->pawn, 3);
    const auto start = FromWire(state, 0, WireMoveKind::StartMove, 1);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->pawn, 2);
    // Two pawns are on the track, so index 2 is one past the end. Bad indexes and seats give an
    // empty result.
    EXPECT_FALSE(FromWire(state, 0, WireMoveKind::PathMove, 2));
    EXPECT_FALSE(FromWire(state, 0, WireMoveKind::StartMove, -1));
    EXPECT_FALSE(FromWire(state, 5, WireMoveKind::PathMove, 0));
    for (int pawn : {0, 1, 2, 3}) {
        const Move move{0, static_cast<std::int8_t>(pawn)};
        const WireMove wire = ToWire(state, move);
        EXPECT_EQ(FromWire(state, 0, wire.kind, wire.index), move);
    }
    EXPECT_EQ(MovedIndexOf(state.seats[0], 3), 1);
    EXPECT_EQ(YardIndexOf(state.seats[0], 3), -1);
}

TEST(OnlineIndex, StatusTexts) {
    EXPECT_EQ(WireMoveStatus(WireMoveKind::StartMove), "startmove");
    EXPECT_EQ(ParseWireMoveStatus("pathmove"), WireMoveKind::PathMove);
    // The status text must match exactly, including its case.
    EXPECT_FALSE(ParseWireMoveStatus("PathMove"));
}

TEST(OnlineIndex, PositionListsInListOrder) {
    MatchState state = Match(2, GameMode::classic, true);
    Place(state, 0, {12, kYard, 56, 27});
    EXPECT_EQ(JoinPositions(MovedPositions(state.seats[0])), "12,27");
    // A yard pawn is written as 0, the same number as the start square, so only the list it
    // appears in tells the two apart.
    EXPECT_EQ(JoinPositions(YardPositions(state.seats[0])), "0");
    EXPECT_EQ(JoinPositions(HomePositions(state.seats[0], state.Home())), "56");
    EXPECT_EQ(JoinPositions({}), "");
}

TEST(OnlineIndex, ParsePositions) {
    EXPECT_EQ(ParsePositions("0,12,27"), (std::vector<int>{0, 12, 27}));
    EXPECT_EQ(ParsePositions(""), std::vector<int>{});
    EXPECT_EQ(ParsePositions("-1"), std::vector<int>{-1});
    // One bad item rejects the whole text; no partial list is returned. 99999999999 is refused
    // because it does not fit in an int.
    for (const char* bad : {"1,,2", "1,", ",1", "a", "1, 2", "+3", "99999999999", "1.5"}) {
        EXPECT_FALSE(ParsePositions(bad)) << bad;
    }
}

}  // namespace
}  // namespace rules
