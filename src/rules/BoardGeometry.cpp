// Geometry of the two boards: the loop, each seat's route, safe squares and the home column.
#include "rules/BoardGeometry.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace rules {
namespace {

// Translates seats and route indices into squares of the physical board. Route indices count from
// a seat's own start, so SquareAt needs the board position, which BoardPositionOfSeat supplies, to
// find the shared loop square. The lists serve callers that walk over the safe squares, while
// single lookups use the header's arithmetic test.
constexpr std::array<int, 8> kSafeFour{0, 8, 13, 21, 26, 34, 39, 47};
constexpr std::array<int, 12> kSafeSix{0, 8, 13, 21, 26, 34, 39, 47, 52, 60, 65, 73};

// The arithmetic safe-square test of the header says exactly what the lists say, on every index.
template <std::size_t N>
constexpr bool SafeTestMatches(BoardKind kind, const std::array<int, N>& list) {
    // The range reaches one past both ends, so the yard, the home column and an index beyond home
    // are checked too.
    for (int r = -1; r <= Geometry(kind).fullRouteLength; ++r) {
        const bool listed = std::find(list.begin(), list.end(), r) != list.end();
        if (IsSafeRouteIndex(kind, r) != listed) return false;
    }
    return true;
}
static_assert(SafeTestMatches(BoardKind::FourSeat, kSafeFour));
static_assert(SafeTestMatches(BoardKind::SixSeat, kSafeSix));

}  // namespace

BoardKind BoardFor(int players) {
    return players < 5 ? BoardKind::FourSeat : BoardKind::SixSeat;
}

int BoardPositionOfSeat(int players, int seat) {
    assert(players >= 2 && players <= kMaxSeats && seat >= 0 && seat < players);
    // Positions 0 and 2 put the two start squares 26 apart, half of the 52-square loop.
    if (players == 2) return seat * 2;
    return seat;
}

std::span<const int> SafeRouteIndices(BoardKind kind) {
    if (kind == BoardKind::FourSeat) return kSafeFour;
    return kSafeSix;
}

// Dropping the first entry relies on the lists being ascending with start square 0 in front.
std::span<const int> StarStopIndices(BoardKind kind) { return SafeRouteIndices(kind).subspan(1); }

Square SquareAt(BoardKind kind, int position, int routeIndex) {
    const BoardGeometry& g = Geometry(kind);
    if (position < 0 || position >= g.positions || routeIndex < 0 ||
        routeIndex >= g.fullRouteLength) {
        return {};
    }
    if (routeIndex <= g.lastLoopIndex) {
        return {Square::Kind::Loop, LoopSquareAt(kind, position, routeIndex), -1};
    }
    // On the four-seat board index 51 gives column 0 and 55 gives 4; 56 gives 5 and falls through
    // to home.
    const int column = routeIndex - g.lastLoopIndex - 1;
    if (column < kHomeColumnLength) return {Square::Kind::HomeColumn, column, position};
    return {Square::Kind::Home, 0, position};
}

}  // namespace rules
