// When a match ends and in which order its seats are placed.
#pragma once

#include <vector>

#include "rules/MatchState.h"

namespace rules {

// A seat has finished when every pawn is home; in quick mode as soon as one pawn is home.
bool IsSeatFinished(const MatchState& state, int seat);

// All seats but at most one are out (forfeited): the clock's early end.
bool AllButOneOut(const MatchState& state);

// Record a missed turn of `seat` (its clock ran out); the third one puts the seat out.
// Returns the seat's missed-turn count afterwards.
int RecordMissedTurn(MatchState& state, int seat);

// Mark a seat out (left the match) without counting a missed turn.
void MarkOut(MatchState& state, int seat);

// End a running match by its clock (time up, or AllButOneOut). No change when already over.
void EndByClock(MatchState& state);

// Places, best first, as seat indices (0..seatCount-1, each once): seats in the order they
// finished; then the unfinished seats that are not out, by score from high to low (equal scores
// in seat order); then the seats that are out, the same way. After a clock end this is the score
// order; after a first finish the winner comes first and the others follow by score.
std::vector<int> Ranking(const MatchState& state);

// The same places as board positions (what the result screen and the server's ranking use).
std::vector<int> RankingPositions(const MatchState& state);

}  // namespace rules
