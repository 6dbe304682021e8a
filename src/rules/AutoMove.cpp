// Which pawn an automatic seat (computer, or a player on automatic play) moves for a roll.
#include "rules/AutoMove.h"

namespace rules {

// Picks a pawn by falling through three choices in order, yard pawn, planned pawn, first movable
// pawn, and changes nothing in the state.
std::optional<Move> ChooseAutoMove(const MatchState& state, int seatIndex, int die, const BotPlan* plan) {
    if (state.Over() || seatIndex < 0 || seatIndex >= state.seatCount) return std::nullopt;
    const SeatState& seat = state.seats[seatIndex];
    const auto seatId = static_cast<std::int8_t>(seatIndex);
    if (die == 6 && !seat.yard.empty()) return Move{seatId, seat.yard.items[0]};
    // The pawn must still be in the moved list and able to use this die; otherwise the plan is
    // passed over, not forced.
    if (plan && plan->seat == seatIndex && plan->HasPlan() && seat.moved.IndexOf(plan->pawn) >= 0 &&
        IsMovePossible(state, seatIndex, plan->pawn, die)) {
        return Move{seatId, static_cast<std::int8_t>(plan->pawn)};
    }
    // List order decides between several movable pawns.
    for (int i = 0; i < seat.moved.size(); ++i) {
        if (IsMovePossible(state, seatIndex, seat.moved[i], die)) {
            return Move{seatId, static_cast<std::int8_t>(seat.moved[i])};
        }
    }
    return std::nullopt;
}

}  // namespace rules
