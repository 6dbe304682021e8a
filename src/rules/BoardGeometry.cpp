// Geometry of the two boards: the loop, each seat's route, safe squares and the home column.
#include "rules/BoardGeometry.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace rules {
namespace {

constexpr std::array<int, 8> kSafeFour{0, 8, 13, 21, 26, 34, 39, 47};
constexpr std::array<int, 12> kSafeSix{0, 8, 13, 21, 26, 34, 39, 47, 52, 60, 65, 73};
constexpr int kStarOffset = 8;

}  // namespace

BoardKind BoardFor(int players) {
    return players < 5 ? BoardKind::FourSeat : BoardKind::SixSeat;
}

int BoardPositionOfSeat(int players, int seat) {
    assert(players >= 2 && players <= kMaxSeats && seat >= 0 && seat < players);
    if (players == 2) return seat * 2;
    return seat;
}

std::span<const int> SafeRouteIndices(BoardKind kind) {
    if (kind == BoardKind::FourSeat) return kSafeFour;
    return kSafeSix;
}

std::span<const int> StarStopIndices(BoardKind kind) { return SafeRouteIndices(kind).subspan(1); }

bool IsSafeRouteIndex(BoardKind kind, int routeIndex) {
    const auto safe = SafeRouteIndices(kind);
    return std::binary_search(safe.begin(), safe.end(), routeIndex);
}

bool IsSafeLoopSquare(BoardKind kind, int loopSquare) {
    if (loopSquare < 0 || loopSquare >= Geometry(kind).loopLength) return false;
    const int offset = loopSquare % kStartSpacing;
    return offset == 0 || offset == kStarOffset;
}

Square SquareAt(BoardKind kind, int position, int routeIndex) {
    const BoardGeometry& g = Geometry(kind);
    if (position < 0 || position >= g.positions || routeIndex < 0 ||
        routeIndex >= g.fullRouteLength) {
        return {};
    }
    if (routeIndex <= g.lastLoopIndex) {
        return {Square::Kind::Loop, (position * kStartSpacing + routeIndex) % g.loopLength, -1};
    }
    const int column = routeIndex - g.lastLoopIndex - 1;
    if (column < kHomeColumnLength) return {Square::Kind::HomeColumn, column, position};
    return {Square::Kind::Home, 0, position};
}

}  // namespace rules
