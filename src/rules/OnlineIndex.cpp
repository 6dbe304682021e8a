// The pawn numbering of the online turn messages: list indices, position lists and their text.
#include "rules/OnlineIndex.h"

#include <cassert>
#include <charconv>

namespace rules {

// Translates between a pawn's own number and the way online messages name it, by place in the
// seat's yard or moved list. An index has meaning only against the list order it was taken from,
// so ToWire has to run before ApplyMove changes the lists, and FromWire needs a state with that
// same order. The remaining functions turn a seat's lists into route positions and convert such
// positions to and from comma-separated text.
std::string_view WireMoveStatus(WireMoveKind kind) {
    return kind == WireMoveKind::StartMove ? "startmove" : "pathmove";
}

std::optional<WireMoveKind> ParseWireMoveStatus(std::string_view text) {
    if (text == "startmove") return WireMoveKind::StartMove;
    if (text == "pathmove") return WireMoveKind::PathMove;
    return std::nullopt;
}

int MovedIndexOf(const SeatState& seat, int pawn) { return seat.moved.IndexOf(pawn); }

int YardIndexOf(const SeatState& seat, int pawn) { return seat.yard.IndexOf(pawn); }

WireMove ToWire(const MatchState& state, Move move) {
    const SeatState& seat = state.seats[move.seat];
    // With yard list {2, 3}, pawn 3 gives StartMove with index 1; a pawn missing from the yard
    // gives -1 and is looked up in the moved list.
    const int yardIndex = YardIndexOf(seat, move.pawn);
    if (yardIndex >= 0) return {WireMoveKind::StartMove, yardIndex};
    const int movedIndex = MovedIndexOf(seat, move.pawn);
    assert(movedIndex >= 0);
    return {WireMoveKind::PathMove, movedIndex};
}

std::optional<Move> FromWire(const MatchState& state, int seat, WireMoveKind kind, int index) {
    if (seat < 0 || seat >= state.seatCount) return std::nullopt;
    const PawnList& list =
        kind == WireMoveKind::StartMove ? state.seats[seat].yard : state.seats[seat].moved;
    if (index < 0 || index >= list.size()) return std::nullopt;
    return Move{static_cast<std::int8_t>(seat), static_cast<std::int8_t>(list[index])};
}

namespace {

std::vector<int> PositionsOf(const SeatState& seat, const PawnList& list) {
    std::vector<int> out;
    out.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const int r = seat.route[list[i]];
        out.push_back(r == kYard ? 0 : r);
    }
    return out;
}

}  // namespace

std::vector<int> MovedPositions(const SeatState& seat) { return PositionsOf(seat, seat.moved); }

std::vector<int> YardPositions(const SeatState& seat) { return PositionsOf(seat, seat.yard); }

// Pawns that are home all share one route index, so the list's size is enough: two pawns with
// homeIndex 56 give {56, 56}.
std::vector<int> HomePositions(const SeatState& seat, int homeIndex) {
    return std::vector<int>(seat.home.size(), homeIndex);
}

std::string JoinPositions(const std::vector<int>& positions) {
    std::string text;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(positions[i]);
    }
    return text;
}

std::optional<std::vector<int>> ParsePositions(std::string_view text) {
    std::vector<int> out;
    // Must return before the loop, which would refuse the empty item.
    if (text.empty()) return out;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = text.find(',', begin);
        const std::string_view item = text.substr(begin, comma == std::string_view::npos ? text.npos : comma - begin);
        if (item.empty() || item.front() == '+') return std::nullopt;
        int value = 0;
        const auto [end, err] = std::from_chars(item.data(), item.data() + item.size(), value);
        // from_chars stops at the first non-digit without an error, so "12x" is caught by the end
        // check; a number too large for int sets err.
        if (err != std::errc() || end != item.data() + item.size()) return std::nullopt;
        out.push_back(value);
        if (comma == std::string_view::npos) return out;
        // After a trailing comma, begin equals the text's size; substr then yields an empty item
        // and "5," is refused.
        begin = comma + 1;
    }
}

}  // namespace rules
