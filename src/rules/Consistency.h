// Self-check of a match state and move-sequence counts, for tests and for guarding the referee.
#pragma once

#include <cstdint>
#include <string>

#include "rules/MatchState.h"

namespace rules {

// Whether the state obeys every invariant of the rules: seat count fits the board, board
// positions are the ones of the seat count, every pawn's route index lies in kYard..HomeIndex
// (kYard only with yardStart), the moved, yard and home lists partition the pawns exactly by
// place, each seat's score equals the sum of its pawns' route indices + killPoint per capture +
// homePoint per pawn home, capture counts balance over the seats, finishOrder holds exactly the
// finished seats, and the end reason matches. On failure `why` (when given) names the first fault.
bool IsConsistent(const MatchState& state, std::string* why = nullptr);

// Number of distinct move sequences of `depth` rolls from `state`: each roll is one of the six
// die faces followed by one of LegalMoves (or by no move when there is none), then the turn
// passes by EndTurn. A finished match counts as one leaf.
std::uint64_t Perft(const MatchState& state, int depth);

}  // namespace rules
