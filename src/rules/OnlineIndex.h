// The pawn numbering of the online turn messages: list indices, position lists and their text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/MoveRules.h"

namespace rules {

// The two kinds of an online move: a yard pawn coming out ("startmove", index in the yard list)
// or a track pawn walking ("pathmove", index in the moved list, not a square number).
enum class WireMoveKind : std::uint8_t { StartMove, PathMove };

std::string_view WireMoveStatus(WireMoveKind kind);                 // "startmove" / "pathmove"
std::optional<WireMoveKind> ParseWireMoveStatus(std::string_view);  // other texts: nullopt

// Index of `pawn` in the seat's moved (track) list or yard list; -1 when it is not there.
int MovedIndexOf(const SeatState& seat, int pawn);
int YardIndexOf(const SeatState& seat, int pawn);

// The wire form of a move: its kind and list index. Precondition: the pawn is on the track or in
// the yard.
struct WireMove {
    WireMoveKind kind = WireMoveKind::PathMove;
    int index = 0;
};
WireMove ToWire(const MatchState& state, Move move);

// The move a wire message names for `seat`, or nullopt when the index is outside the list (the
// move itself still needs ValidateMove).
std::optional<Move> FromWire(const MatchState& state, int seat, WireMoveKind kind, int index);

// Route indices of the pawns of the seat's moved, yard and home lists, in list order. A yard pawn
// is reported as 0 (how the client's pawns count the yard).
std::vector<int> MovedPositions(const SeatState& seat);
std::vector<int> YardPositions(const SeatState& seat);
std::vector<int> HomePositions(const SeatState& seat, int homeIndex);

// Position list text: decimal numbers joined with "," and no spaces; an empty list is "".
std::string JoinPositions(const std::vector<int>& positions);

// Parse a position list text; nullopt when an item is not a plain decimal whole number.
std::optional<std::vector<int>> ParsePositions(std::string_view text);

}  // namespace rules
