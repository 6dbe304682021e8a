// Geometry of the two boards: the loop, each seat's route, safe squares and the home column.
#pragma once

#include <cstdint>
#include <span>

namespace rules {

// How a match is played on the board; the values are those of the app's stored GameMode.
enum class GameMode : std::uint8_t { classic = 0, quick = 1, arrow = 2 };

// Four-seat board for two to four players, six-seat board for five or six.
enum class BoardKind : std::uint8_t { FourSeat, SixSeat };

inline constexpr int kPawnsPerSeat = 4;
inline constexpr int kMaxSeats = 6;
inline constexpr int kYard = -1;            // route index of a pawn waiting in its yard
inline constexpr int kStartSpacing = 13;    // loop squares between neighbouring start squares
inline constexpr int kHomeColumnLength = 5;
inline constexpr int kQuickCut = 6;         // quick mode drops this many squares from every route end

// Both boards follow one scheme. The loop has 13 squares per board position; a seat's start
// square is loop square 13 * position. A route walks from the start square round the loop for
// (loop length - 1) squares, turns into the seat's five-square home column and ends on the seat's
// home square:
//   four-seat: loop 52, route indices 0..50 on the loop, 51..55 home column, 56 home (length 57);
//   six-seat:  loop 78, route indices 0..76 on the loop, 77..81 home column, 82 home (length 83).
// Quick mode cuts the last six indices off every route, so it ends on the last loop index (50 on
// the four-seat board, 76 on the six-seat board) and never enters the home column.
// Safe squares are every start square and the star eight squares after it; as route indices of a
// seat's own route: 0, 8, 13, 21, 26, 34, 39, 47 on the four-seat board, and additionally 52, 60,
// 65, 73 on the six-seat board. They are the same loop squares for every seat.
struct BoardGeometry {
    BoardKind kind;
    int positions;        // seat places on the board: 4 or 6
    int loopLength;       // 52 or 78
    int lastLoopIndex;    // last route index on the loop: 50 or 76
    int fullRouteLength;  // 57 or 83
};

inline constexpr BoardGeometry kFourSeatBoard{BoardKind::FourSeat, 4, 52, 50, 57};
inline constexpr BoardGeometry kSixSeatBoard{BoardKind::SixSeat, 6, 78, 76, 83};

constexpr const BoardGeometry& Geometry(BoardKind kind) {
    return kind == BoardKind::FourSeat ? kFourSeatBoard : kSixSeatBoard;
}

// The board a match of `players` (2..6) uses.
BoardKind BoardFor(int players);

// Board position (0..3 or 0..5) of seat index `seat` in a match of `players`: two players sit on
// positions 0 and 2, three on 0..2, four on 0..3; five on 0..4 of the six-seat board, six on 0..5.
int BoardPositionOfSeat(int players, int seat);

// Number of squares of a route in this mode (57 / 51 on the four-seat board, 83 / 77 on six).
constexpr int RouteLength(BoardKind kind, GameMode mode) {
    return Geometry(kind).fullRouteLength - (mode == GameMode::quick ? kQuickCut : 0);
}

// Last route index, where a pawn has arrived (56 / 50 four-seat, 82 / 76 six-seat).
constexpr int HomeIndex(BoardKind kind, GameMode mode) { return RouteLength(kind, mode) - 1; }

// Safe squares as route indices of any seat's own route, ascending (start square 0 included).
std::span<const int> SafeRouteIndices(BoardKind kind);

// The squares a computer pawn likes to stop on: the safe route indices without the start square.
std::span<const int> StarStopIndices(BoardKind kind);

// A start square, or the star eight squares after one: the same offsets on every seat's route,
// since start squares lie a multiple of 13 apart. Tested by arithmetic, not by list search: the
// landing of every move asks.
inline constexpr int kStarOffset = 8;

constexpr bool IsSafeRouteIndex(BoardKind kind, int routeIndex) {
    if (routeIndex < 0 || routeIndex > Geometry(kind).lastLoopIndex) return false;
    const int offset = routeIndex % kStartSpacing;
    return offset == 0 || offset == kStarOffset;
}

constexpr bool IsSafeLoopSquare(BoardKind kind, int loopSquare) {
    if (loopSquare < 0 || loopSquare >= Geometry(kind).loopLength) return false;
    const int offset = loopSquare % kStartSpacing;
    return offset == 0 || offset == kStarOffset;
}

// A square of the board. Loop squares are numbered 0..loopLength-1 from board position 0's start
// square in walking direction; home-column squares 0..4 and the home square belong to one
// position. The drawing code lays out the squares from these ids.
struct Square {
    enum class Kind : std::uint8_t { None, Loop, HomeColumn, Home } kind = Kind::None;
    int index = -1;     // loop square, or 0..4 along the home column, or 0 for the home square
    int position = -1;  // owning board position for HomeColumn and Home, -1 on the loop

    friend bool operator==(const Square&, const Square&) = default;
};

// Square under route index `routeIndex` (0..fullRouteLength-1) of board position `position`;
// Kind::None for the yard (-1) or an index outside the route. Independent of the mode: quick mode
// only stops earlier on the same route.
Square SquareAt(BoardKind kind, int position, int routeIndex);

// Loop square of that route index, or -1 when the index is not on the loop.
constexpr int LoopSquareAt(BoardKind kind, int position, int routeIndex) {
    const BoardGeometry& g = Geometry(kind);
    if (routeIndex < 0 || routeIndex > g.lastLoopIndex) return -1;
    const int square = position * kStartSpacing + routeIndex;  // both terms below the loop length
    return square >= g.loopLength ? square - g.loopLength : square;
}

// Forward walking distance (0..loopLength-1) on the loop from square `from` to square `to`.
// Precondition: both are loop squares (0..loopLength-1).
constexpr int LoopDistance(BoardKind kind, int from, int to) {
    const int d = to - from;
    return d < 0 ? d + Geometry(kind).loopLength : d;
}

}  // namespace rules
