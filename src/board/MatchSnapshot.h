// MatchSnapshot: the scene's match (seats, pawns, lists, scores, turn) as the rules core's compact state.
#pragma once

#include "rules/MatchState.h"

class RoundControllerBase;

// Seats in the round's seat order; pawn numbers are the pawns' child order within their seat;
// a pawn in the yard list is in the yard, one in neither the track nor the yard list is home.
// The turn seat is the round's TurnId (0 before the first turn). The finish order lists the seats
// that have finished, in seat order (the round keeps the real order in its Ranking).
rules::MatchState SnapshotMatch(const RoundControllerBase& round);
