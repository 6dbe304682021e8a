// Which pawn an automatic seat (computer, or a player on automatic play) moves for a roll.
#pragma once

#include <optional>

#include "rules/BotIntel.h"
#include "rules/MoveRules.h"

namespace rules {

// The automatic choice for `seat` and `die`: with a six and a pawn in the yard, the first yard
// pawn comes out; otherwise the planned pawn when the plan is this seat's and that pawn can move,
// else the first pawn of the moved list that can move. nullopt when nothing can move. `plan` may
// be null.
std::optional<Move> ChooseAutoMove(const MatchState& state, int seat, int die, const BotPlan* plan);

}  // namespace rules
