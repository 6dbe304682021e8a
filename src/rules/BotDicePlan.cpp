// The computer die: the queue of planned values and how a planned or skewed value is drawn.
#include "rules/BotDicePlan.h"

#include <algorithm>

namespace rules {
namespace {

// Decides what a computer seat's die shows. Load puts a plan's value at the front of the queue;
// DrawComputerDie then either takes it or draws a skewed value and drops the queue. Entries
// outside 1..6, such as the empty marker 100, count as no value throughout.
bool IsFace(int v) { return v >= 1 && v <= 6; }

// The caller must have checked that the first entry is a face. With entries 6, 3, 100 this returns
// 6 and leaves 3, 100, 100.
int TakePlanned(DicePlanQueue& queue) {
    auto& q = queue.botMoves;
    const int value = q[0];
    q[0] = IsFace(q[1]) ? q[1] : kNoPlannedValue;
    q[1] = IsFace(q[2]) ? q[2] : kNoPlannedValue;
    q[2] = kNoPlannedValue;
    return value;
}

int Skewed(BotMode mode, const BotProgress& progress, RandomSource& random) {
    const double gp = progress.hasComputer ? progress.gameProgress : 0;
    const double d = progress.hasComputer ? progress.deficit : 0;
    int v = random.UniformInt(1, 6);
    switch (mode) {
        case BotMode::Easy:
            if (random.Uniform01() < 0.3) v = random.UniformInt(1, 3);
            // This second test can override the value from the line above, so a leading Easy seat
            // may be lowered twice.
            if (d < -0.2 && random.Uniform01() < 0.4) v = random.UniformInt(1, 2);
            break;
        case BotMode::Medium:
            if (gp > 0.55 && d > 0.15 && random.Uniform01() < 0.35) v = random.UniformInt(4, 6);
            break;
        case BotMode::Hard:
            if (random.Uniform01() < 0.25) {
                v = 6;
            } else if (random.Uniform01() < 0.3) {
                v = random.UniformInt(4, 6);
            }
            // Taking the maximum means this late draw can raise the value but not spoil a 6.
            if (gp > 0.6 && d > 0) v = std::max(v, random.UniformInt(4, 6));
            break;
    }
    return v;
}

}  // namespace

void DicePlanQueue::Load(const BotPlan& plan) {
    // Clear resets the planned values alone; the not-allowed steps stay in force.
    Clear();
    if (plan.HasPlan()) botMoves[0] = plan.value;
}

double PlannedValueProbability(BotMode mode, const BotProgress& progress) {
    // Past the halfway point Hard goes from 0.92 to 0.97, a trailing Medium from 0.75 to 0.9, and
    // an Easy seat well ahead from 0.45 to 0.25.
    double p = mode == BotMode::Easy ? 0.45 : mode == BotMode::Medium ? 0.75 : 0.92;
    if (progress.hasComputer && progress.gameProgress > 0.5) {
        if (mode == BotMode::Hard) {
            p = std::min(p + 0.05, 1.0);
        } else if (mode == BotMode::Medium && progress.deficit > 0) {
            p = std::min(p + 0.15, 0.92);
        } else if (mode == BotMode::Easy && progress.deficit < -0.15) {
            p -= 0.2;
        }
    }
    return std::clamp(p, 0.0, 1.0);
}

ComputerRoll DrawComputerDie(BotMode mode, DicePlanQueue& queue, const BotProgress& progress,
                             RandomSource& random) {
    const int first = queue.First();
    const bool allowed = std::find(queue.notAllowedSteps.begin(), queue.notAllowedSteps.end(), first) ==
                         queue.notAllowedSteps.end();
    ComputerRoll roll;
    // The conditions short-circuit, so a draw is spent here only when a usable value is waiting.
    // Reordering them would shift the later draws from the same source.
    if (IsFace(first) && allowed && random.Uniform01() < PlannedValueProbability(mode, progress)) {
        roll.value = TakePlanned(queue);
        roll.planned = true;
    } else {
        roll.value = Skewed(mode, progress, random);
        // Without this a refused value would still be first in the queue at the next roll.
        queue.Clear();
    }
    if (!IsFace(roll.value)) roll.value = random.UniformInt(1, 6);
    return roll;
}

DelayRange BotRollDelay(BotMode mode, int firstPlanned) {
    const bool planned = IsFace(firstPlanned);
    switch (mode) {
        case BotMode::Easy: return planned ? DelayRange{1.6, 3.2} : DelayRange{1.2, 2.8};
        case BotMode::Medium: return planned ? DelayRange{1.2, 2.6} : DelayRange{0.9, 2.2};
        case BotMode::Hard: return planned ? DelayRange{0.8, 2.0} : DelayRange{0.6, 1.6};
    }
    return {};
}

}  // namespace rules
