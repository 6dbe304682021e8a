// Geometry of the four-seat and six-seat boards.
#include <gtest/gtest.h>

#include <set>

#include "rules/BoardGeometry.h"

namespace rules {
namespace {

// A table row of expected sizes per board drives two parameterised tests, which walk each start
// position's route from index 0 to past home and then compare the safe squares with the starts and
// stars. Route indices count from a seat's own start, while loop squares are numbered once for the
// whole board, so most checks convert one into the other with (13 * pos + r) % loop. The plain
// tests after them pin literal lists, the seat-to-position mapping and the wrap of loop distances.
struct BoardCase {
    BoardKind kind;
    int positions, loop, lastLoop, routeLength, quickLength;
};

class BoardTable : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardTable, RoutesStartsHomeColumnsAndHome) {
    const BoardCase c = GetParam();
    const BoardGeometry& g = Geometry(c.kind);
    EXPECT_EQ(g.positions, c.positions);
    EXPECT_EQ(g.loopLength, c.loop);
    EXPECT_EQ(RouteLength(c.kind, GameMode::classic), c.routeLength);
    EXPECT_EQ(RouteLength(c.kind, GameMode::arrow), c.routeLength);
    EXPECT_EQ(RouteLength(c.kind, GameMode::quick), c.quickLength);
    EXPECT_EQ(HomeIndex(c.kind, GameMode::quick), c.lastLoop);  // quick ends on the loop

    std::set<Square::Kind> seenKinds;
    for (int pos = 0; pos < c.positions; ++pos) {
        const int start = 13 * pos;
        EXPECT_EQ(SquareAt(c.kind, pos, 0), (Square{Square::Kind::Loop, start, -1}));
        std::set<int> loopSquares;
        for (int r = 0; r <= c.lastLoop; ++r) {
            const Square sq = SquareAt(c.kind, pos, r);
            ASSERT_EQ(sq.kind, Square::Kind::Loop);
            EXPECT_EQ(sq.index, (start + r) % c.loop);
            EXPECT_EQ(LoopSquareAt(c.kind, pos, r), sq.index);
            loopSquares.insert(sq.index);
        }
        // The route covers the whole loop except the square just behind the start square.
        EXPECT_EQ(static_cast<int>(loopSquares.size()), c.loop - 1);
        // For position 0 on the four-seat board this is square 51: the route turns into the home
        // column after square 50.
        EXPECT_EQ(loopSquares.count((start + c.loop - 1) % c.loop), 0u);
        for (int k = 0; k < 5; ++k) {
            // The five column squares take route indices 51 to 55 on the four-seat board, count
            // from 0 and carry their position, because each seat has its own column.
            EXPECT_EQ(SquareAt(c.kind, pos, c.lastLoop + 1 + k), (Square{Square::Kind::HomeColumn, k, pos}));
            EXPECT_EQ(LoopSquareAt(c.kind, pos, c.lastLoop + 1 + k), -1);
        }
        EXPECT_EQ(SquareAt(c.kind, pos, c.routeLength - 1), (Square{Square::Kind::Home, 0, pos}));
        EXPECT_EQ(SquareAt(c.kind, pos, c.routeLength).kind, Square::Kind::None);
        EXPECT_EQ(SquareAt(c.kind, pos, kYard).kind, Square::Kind::None);
    }
    EXPECT_EQ(SquareAt(c.kind, c.positions, 0).kind, Square::Kind::None);
}

TEST_P(BoardTable, SafeSquaresAreStartsAndStarsForEverySeat) {
    const BoardCase c = GetParam();
    std::set<int> safeLoop;
    for (int sq = 0; sq < c.loop; ++sq) {
        if (IsSafeLoopSquare(c.kind, sq)) safeLoop.insert(sq);
    }
    std::set<int> expected;
    for (int pos = 0; pos < c.positions; ++pos) {
        expected.insert(13 * pos);
        expected.insert(13 * pos + 8);
    }
    EXPECT_EQ(safeLoop, expected);
    for (int pos = 0; pos < c.positions; ++pos) {
        for (int r = 0; r <= c.lastLoop; ++r) {
            // One route-index list serves every seat because starts and stars repeat every 13
            // squares: index 8 from position 1 is loop square 21, which is 13 + 8.
            EXPECT_EQ(IsSafeRouteIndex(c.kind, r), IsSafeLoopSquare(c.kind, LoopSquareAt(c.kind, pos, r)))
                << "position " << pos << " route " << r;
        }
    }
}

// Four positions of 13 squares give a loop of 52 with last loop index 50; 51 loop squares, 5
// column squares and home make 57, and quick stops after the 51.
INSTANTIATE_TEST_SUITE_P(Boards, BoardTable,
                         ::testing::Values(BoardCase{BoardKind::FourSeat, 4, 52, 50, 57, 51},
                                           BoardCase{BoardKind::SixSeat, 6, 78, 76, 83, 77}));

TEST(BoardGeometry, FourSeatSafeListAndStarStops) {
    const auto safe = SafeRouteIndices(BoardKind::FourSeat);
    EXPECT_EQ(std::vector<int>(safe.begin(), safe.end()), (std::vector<int>{0, 8, 13, 21, 26, 34, 39, 47}));
    const auto stops = StarStopIndices(BoardKind::FourSeat);
    // The stops are the safe list without index 0, the seat's own start.
    EXPECT_EQ(std::vector<int>(stops.begin(), stops.end()), (std::vector<int>{8, 13, 21, 26, 34, 39, 47}));
    EXPECT_EQ(SafeRouteIndices(BoardKind::SixSeat).size(), 12u);
}

TEST(BoardGeometry, SeatsSitOnTheirBoardPositions) {
    EXPECT_EQ(BoardFor(2), BoardKind::FourSeat);
    EXPECT_EQ(BoardFor(4), BoardKind::FourSeat);
    EXPECT_EQ(BoardFor(5), BoardKind::SixSeat);
    EXPECT_EQ(BoardFor(6), BoardKind::SixSeat);
    EXPECT_EQ(BoardPositionOfSeat(2, 0), 0);
    EXPECT_EQ(BoardPositionOfSeat(2, 1), 2);  // opposite corners, 26 squares apart
    for (int players = 3; players <= 6; ++players) {
        for (int s = 0; s < players; ++s) EXPECT_EQ(BoardPositionOfSeat(players, s), s);
    }
}

// The order of the arguments matters: from 50 to 2 is 2 - 50 + 52 = 4, while the way back is 48.
TEST(BoardGeometry, LoopDistanceWrapsForward) {
    EXPECT_EQ(LoopDistance(BoardKind::FourSeat, 50, 2), 4);
    EXPECT_EQ(LoopDistance(BoardKind::FourSeat, 2, 50), 48);
    EXPECT_EQ(LoopDistance(BoardKind::SixSeat, 77, 0), 1);
}

}  // namespace
}  // namespace rules
