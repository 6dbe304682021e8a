// The Hard computer player's move once its die is known: every legal move scored on the board it leaves.
#pragma once

#include <optional>

#include "rules/MoveRules.h"

namespace rules {

// What a position is worth to a seat, in squares of progress. The weights are data so that a
// test or ludo-sim can try others; the defaults are what the Hard player uses.
struct MoveScoreWeights {
    double extraRoll = 7;         // a capture or an arrival home rolls again
    double homeColumn = 6;        // a pawn past the loop can no longer be captured
    double homeArrival = 10;      // a pawn home, on top of its squares
    double outOfYard = 14;        // a pawn on the board instead of the yard (jackpot)
    double riskFactor = 1;        // expected squares lost to a capture, times this
    double loneLoss = 4;          // a captured pawn also loses its tempo, beyond the squares walked
    double opponentShare = 1;     // the opposition's progress, shared out over its seats, counts against us
    double leaderShare = 0.5;     // and the leading opponent's counts once more, times this
    double threat = 0.25;         // a lone opponent pawn our pawn reaches with one die, per chance
    double quickLead = 1;         // quick mode ends with the first pawn home: our best pawn counts again
};

// The score of the position `state` for `seat`: its pawns' squares, with a bonus for the home
// column, home and (jackpot) being out of the yard, minus the expected loss of each lone pawn on
// an unsafe loop square to the opposing pawns 1..12 squares behind it (one die, or a six and a
// second die), minus the opposition's progress, plus the captures our pawns threaten.
double PositionScore(const MatchState& state, int seat, const MoveScoreWeights& weights = {});

// The score of playing `move` with `die` (precondition: ValidateMove == None): the position
// after it, plus the extra roll it earns; a move that wins the match scores above any other.
double MoveScore(const MatchState& state, Move move, int die, const MoveScoreWeights& weights = {});

// The best legal move of `seat` for `die` by MoveScore (the first listed on a tie), or nullopt
// when nothing can move. Deterministic; draws nothing. Used by the Hard computer player wherever
// its dice are fair.
std::optional<Move> ChooseHardMove(const MatchState& state, int seat, int die,
                                   const MoveScoreWeights& weights = {});

}  // namespace rules
