// The computer player's plan for a turn: which of its pawns to move and the die value that suits it.
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/BotMode.h"
#include "rules/MatchState.h"
#include "rules/RandomSource.h"

namespace rules {

inline constexpr int kNoPlannedValue = 100;  // an empty entry of the planned-value queue

// Weights of one difficulty, each in [0, 1].
struct BotWeights {
    double smart = 0.85;
    double kill = 0.85;
    double cover = 0.8;
    double mistake = 0.1;
};

// Easy 0.55/0.5/0.5/0.25, Medium 0.85/0.85/0.8/0.1, Hard 1/1/1/0 (smart/kill/cover/mistake).
BotWeights DefaultWeights(BotMode mode);

// How far the match has gone, from the planning seat's point of view. A pawn's progress is
// max(route index, 0) / HomeIndex; a seat's progress is the mean over its four pawns.
// The "player" is the opposition the computer measures itself against: the seats not played by
// the computer when there are any (the human), otherwise every other seat; with several such
// seats the one furthest ahead counts.
struct BotProgress {
    bool hasComputer = false;  // the planning seat is a computer seat
    double computer = 0;       // the planning seat's progress (0 when not a computer seat)
    double player = 0;
    double gameProgress = 0;   // gp: max(computer, player)
    double deficit = 0;        // δ: player - computer; positive when the player leads
};

BotProgress GameProgress(const MatchState& state, int seat);

// Dynamic boost b of a difficulty: Hard 1; Medium min(2δ, 0.5) when δ > 0, else -0.1 when
// δ < -0.3, else 0.05; Easy 0 when gp < 0.35, else -0.25·gp when δ < -0.2, 0.2·gp when δ > 0.25,
// else 0.
double DynamicBoost(BotMode mode, const BotProgress& progress);

// Weights with the boost applied, each clamped to [0, 1]: smart + b, kill + b, cover + 0.7·b,
// mistake - b.
BotWeights EffectiveWeights(BotMode mode, const BotProgress& progress, const BotWeights& base);

enum class BotStrategy : std::uint8_t { None, Kill, FinishHome, Open, Cover, Block, Advance, Random };
std::string_view BotStrategyName(BotStrategy strategy);

// What the computer player remembers for the whole match (one per match, all seats share it).
struct BotMemory {
    int lastMovedIdx = -1;    // global pawn id (seat * 4 + pawn) planned last
    int sameMoveCounter = 0;  // plans in a row that chose that pawn
};

struct BotPlan {
    int seat = -1;
    int pawn = -1;                   // -1: no plan
    int value = kNoPlannedValue;     // planned die value 1..6, or kNoPlannedValue
    BotStrategy strategy = BotStrategy::None;
    bool playSmart = false;          // Easy and Medium: whether the strategies were tried
    BotProgress progress;
    BotWeights weights;              // effective weights used

    bool HasPlan() const { return pawn >= 0; }
};

// Make the plan when `seat` takes the turn (GetSteps). Only a computer seat plans; for another
// seat the plan is empty and nothing is drawn. The planning seat's pawns are the computer pawns,
// the opposition's pawns (see BotProgress) are the player pawns; positions are route indices,
// the yard counting as 0, and the four-seat numbers generalise by geometry (home index instead of
// 56, the board's star squares, real loop distance for a capture).
//   Hard: Kill, Finish home, Open, Cover, Block, Advance; the first that succeeds, else Random.
//   Easy, Medium: playSmart = draw < smart, then false when draw < mistake; if playSmart: Finish
//   home (only when gp > 0.55), Kill, Open, Block, Cover, Advance; else or when all fail: Random.
// A successful strategy updates `memory` (same pawn as last time: counter + 1, else counter 1).
// Random plans a pawn not home with 6 from position 0, else min(uniform 1..6, home - position);
// with every pawn home the plan is empty.
BotPlan GetSteps(const MatchState& state, int seat, BotMode mode, BotMemory& memory,
                 RandomSource& random, const BotWeights* base = nullptr);

}  // namespace rules
