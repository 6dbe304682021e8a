// The computer die: the queue of planned values and how a planned or skewed value is drawn.
#pragma once

#include <array>

#include "rules/BotIntel.h"

namespace rules {

// The planned-value queue (BotMoves1..3) and the step counts a planned roll must avoid
// (NotAllowedsteps1..4); kNoPlannedValue marks an empty entry.
struct DicePlanQueue {
    std::array<int, 3> botMoves{kNoPlannedValue, kNoPlannedValue, kNoPlannedValue};
    std::array<int, 4> notAllowedSteps{kNoPlannedValue, kNoPlannedValue, kNoPlannedValue,
                                       kNoPlannedValue};

    void Clear() { botMoves = {kNoPlannedValue, kNoPlannedValue, kNoPlannedValue}; }
    // Reset the queue and plan the plan's value first (an empty plan leaves the queue empty).
    void Load(const BotPlan& plan);
    int First() const { return botMoves[0]; }
};

// Probability that a computer die takes the first planned value: Easy 0.45, Medium 0.75,
// Hard 0.92; when a computer player exists and gp > 0.5: Hard + 0.05 (at most 1), Medium + 0.15
// (at most 0.92) when δ > 0, Easy - 0.2 when δ < -0.15; clamped to [0, 1].
double PlannedValueProbability(BotMode mode, const BotProgress& progress);

struct ComputerRoll {
    int value = 1;          // 1..6, before the pair rule (DieHistory) is applied
    bool planned = false;   // taken from the queue
};

// Draw a computer die's value. With a first planned value 1..6 that is not a not-allowed step
// and a draw below PlannedValueProbability, the value is taken from the queue (which moves up
// one entry). Otherwise a uniform 1..6 skewed by difficulty (Easy: 0.3 -> uniform 1..3, then
// δ < -0.2: 0.4 -> uniform 1..2; Medium: gp > 0.55 and δ > 0.15: 0.35 -> uniform 4..6; Hard:
// 0.25 -> 6, else 0.3 -> uniform 4..6, then gp > 0.6 and δ > 0: max(value, uniform 4..6)) and
// the queue is emptied.
ComputerRoll DrawComputerDie(BotMode mode, DicePlanQueue& queue, const BotProgress& progress,
                             RandomSource& random);

// Delay before a computer die starts rolling, in seconds, uniform in [min, max]:
// planned 1..6 first: Easy 1.6-3.2, Medium 1.2-2.6, Hard 0.8-2.0; otherwise Easy 1.2-2.8,
// Medium 0.9-2.2, Hard 0.6-1.6.
struct DelayRange {
    double min = 0;
    double max = 0;
};
DelayRange BotRollDelay(BotMode mode, int firstPlanned);

}  // namespace rules
