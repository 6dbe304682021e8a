// MatchKeys: what the keyboard may reach on the board — the die the local seat may roll and the
// pawns it may choose — found the way a player finds them on screen, for the input code.
#pragma once

#include <vector>

namespace engine {
class Button;
}
class LudoPawnController;

namespace frontend {

// The tap target of the die this device may roll now, or nullptr. It is the die of the turn seat
// when that is the local seat (any seat of a pass-and-play match) and no computer plays it; it
// takes taps, shows its tappable face with no roll under way or settled, the match has not
// ended, and nothing covers it: a tap on it would roll.
engine::Button* RollTarget();
// The lit pawns of the seat the keyboard plays (as RollTarget's, after its roll), in the seat's
// pawn order; empty while that seat has nothing to choose.
std::vector<LudoPawnController*> LitPawns();
// The choices the keys step over: of each place with lit pawns, its first lit pawn (pawns stacked
// on one square move alike), in the seat's pawn order.
std::vector<LudoPawnController*> LitChoices();
// Whether the pawn is one of LitPawns().
bool IsLit(const LudoPawnController* pawn);
// What a tap that chooses the pawn presses: the pawn itself in the yard (it leaves on a six), its
// square along the track (the square moves its pawn; pawns stacked there are alike); nullptr when
// a panel lies over the board at the pawn's place.
engine::Button* PawnTapTarget(const LudoPawnController& pawn);
// Both pawns stand on one square of the track (a yard pawn has a place of its own).
bool SharePlace(const LudoPawnController& a, const LudoPawnController& b);
// The board's own tap targets (squares, pawns, dice) are played with the keys above, not
// reached with Tab.
bool IsBoardPiece(const engine::Button& button);

}  // namespace frontend
