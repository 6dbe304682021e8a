// Legal moves, landing (safe square, capture, home), scoring, the extra roll and the turn order.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/MatchState.h"

namespace rules {

// One move of the current roll: pawn `pawn` (0..3) of seat `seat`. A pawn in the yard leaves it
// (only with a six); any other pawn walks the die value along its route.
struct Move {
    std::int8_t seat = -1;
    std::int8_t pawn = -1;

    friend bool operator==(const Move&, const Move&) = default;
};

struct MoveList {
    std::array<Move, kPawnsPerSeat> items{};
    int count = 0;

    int size() const { return count; }
    bool empty() const { return count == 0; }
    const Move& operator[](int i) const { return items[i]; }
    const Move* begin() const { return items.data(); }
    const Move* end() const { return items.data() + count; }
};

// Why a move is refused; None means it may be applied.
enum class MoveRefusal : std::uint8_t {
    None,
    MatchOver,
    NoSuchSeat,
    NotTurnSeat,
    NoSuchPawn,
    BadDie,        // die value outside 1..6
    PawnHome,      // the pawn has already arrived
    NeedSix,       // a yard pawn comes out only with a six
    PastRouteEnd,  // the walk would pass the end of the route
};

// Short English reason for logs and refusals ("pawn already home", ...).
std::string_view RefusalText(MoveRefusal refusal);

// Whether pawn `pawn` of seat `seat` can use die value `die`: a yard pawn needs a six; a pawn on
// the track needs route index + die to stay on the route (index + die <= HomeIndex).
bool IsMovePossible(const MatchState& state, int seat, int pawn, int die);

// The distinct legal moves of `seat` for `die`, as a player sees them: the first pawn of the yard
// list when it may come out, then one pawn per occupied route index in moved-list order (pawns of
// one seat on one square are interchangeable; the earliest in the moved list stands for them).
// Empty when the match is over or nothing can move. Does not require `seat` to hold the turn.
MoveList LegalMoves(const MatchState& state, int seat, int die);

// Check, without changing anything, whether `move` may be applied with `die`: the match runs,
// the seat holds the turn, the pawn exists and IsMovePossible holds.
MoveRefusal ValidateMove(const MatchState& state, Move move, int die);

struct Capture {
    std::int8_t seat = -1;   // -1: no capture
    std::int8_t pawn = -1;
    int walked = 0;          // route index the victim stood on: the score its seat loses
};

struct MoveOutcome {
    int from = 0;                // route index before (kYard when leaving the yard)
    int to = 0;                  // route index after
    bool leftYard = false;
    bool safeLanding = false;    // landed on a safe (star or start) square: never captures
    bool landedOnLone = false;   // landed on a non-safe square that held exactly one pawn (of any
                                 // seat): the client hides the seat's quick-mode marker
    Capture capture;             // a lone pawn of another seat sent back (start square, or yard)
    bool arrivedHome = false;    // reached the last route index
    bool seatFinished = false;   // this move finished the seat
    int scoreGained = 0;         // mover's score change: die (not for leaving the yard) + kill + home
    int turnDice = 0;            // value the turn ends with; see TurnDiceAfter
    EndReason end = EndReason::None;  // the match ended with this move
};

// Apply a validated move (precondition: ValidateMove(...) == None; checked by assert). Leaving the
// yard puts the pawn on route index 0 and scores nothing. A walk scores the die; on the landing
// square, unless it is safe, exactly one pawn of another seat is captured: it goes back to route
// index 0 (to the yard with yardStart, and from the moved to the yard list), its seat loses the
// squares it had walked, the mover gains killPoint. Two or more pawns on a square, of one seat or
// of several, are never captured, and nothing ever blocks a pawn from passing or joining them.
// Arrival on the last route index scores homePoint and moves the pawn to the home list; it
// finishes the seat in quick mode at once, in the other modes with its fourth pawn. A finished
// seat joins finishOrder; the match ends as RulesConfig::firstFinishEnds says. Does not pass the
// turn: call EndTurn with outcome.turnDice.
MoveOutcome ApplyMove(MatchState& state, Move move, int die);

// The value a turn ends with (the round's MoveSteps): the die, or 6 when the move captured or
// brought a pawn home while the seat still has pawns out (not finished). A value above 5 keeps the
// turn; so a six always rolls again, also when it could not be used. `outcome` may be null
// (no move was possible).
int TurnDiceAfter(int die, const MoveOutcome* outcome);

inline bool KeepsTurn(int turnDice) { return turnDice > 5; }

// Seat that plays next: the same seat when KeepsTurn(turnDice), else the next seat index modulo
// seatCount. Every seat gets its turns, finished or not, except when firstFinishEnds is off: then
// finished seats are passed over (they have left play).
int NextTurnSeat(const MatchState& state, int turnDice);

// Hand the turn on after a roll: turnSeat = NextTurnSeat(state, turnDice); counts the turn. No
// change once the match is over.
void EndTurn(MatchState& state, int turnDice);

}  // namespace rules
