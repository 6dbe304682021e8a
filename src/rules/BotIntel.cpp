// The computer player's plan for a turn: which of its pawns to move and the die value that suits it.
#include "rules/BotIntel.h"

#include <algorithm>
#include <array>
#include <optional>

namespace rules {
namespace {

// Turns a match position into a pawn and a die value for a computer seat. GetSteps measures
// progress, derives boosted weights and runs the Planner's strategies in an order set by the
// difficulty; the first to return a Choice wins, and Random is the fallback. The strategies read
// the match without changing it and share one random source, so their order also decides which
// draws are spent. The chosen pawn goes into BotMemory, which Cover and Advance consult on later
// plans to avoid repeating a pawn.
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

int ClampDie(int v) { return std::clamp(v, 1, 6); }

// The opposition of `seat`: seats not played by the computer, or every other seat when all are.
std::array<bool, kMaxSeats> Opposition(const MatchState& state, int seat) {
    std::array<bool, kMaxSeats> humans{};
    bool any = false;
    for (int s = 0; s < state.seatCount; ++s) {
        humans[s] = s != seat && !state.seats[s].computer;
        any = any || humans[s];
    }
    // One human seat is enough to leave the other computer seats out: with seat 0 human and seats
    // 1 and 2 computer, seat 1 measures itself against seat 0 alone.
    if (any) return humans;
    std::array<bool, kMaxSeats> others{};
    for (int s = 0; s < state.seatCount; ++s) others[s] = s != seat;
    return others;
}

// Home is held as a double so the division keeps its fraction. With home at 56, pawns at 56, 28, 0
// and -1 give (1 + 0.5 + 0 + 0) / 4 = 0.375.
double SeatProgress(const MatchState& state, int seat) {
    const double home = state.Home();
    double sum = 0;
    for (int r : state.seats[seat].route) sum += std::max(r, 0) / home;
    return Clamp01(sum / kPawnsPerSeat);
}

// The pawn is the seat's own index 0..3, made global only when it is remembered. A strategy that
// finds nothing returns nullopt, not a default Choice.
struct Choice {
    int pawn = -1;
    int value = kNoPlannedValue;
};

// The planning seat's board as the strategies see it.
class Planner {
public:
    Planner(const MatchState& state, int seat, BotMode mode, const BotWeights& weights,
            const BotMemory& memory, RandomSource& random)
        : state_(state), seat_(seat), mode_(mode), w_(weights), memory_(memory), random_(random),
          board_(state.rules.board), home_(state.Home()), opposition_(Opposition(state, seat)) {}

    std::optional<Choice> Kill();
    std::optional<Choice> FinishHome();
    std::optional<Choice> Open();
    std::optional<Choice> Cover();
    std::optional<Choice> Block();
    std::optional<Choice> Advance();
    std::optional<Choice> Random();

private:
    // The yard and the start square both read as 0, so the strategies treat pawns on either alike.
    int Pos(int pawn) const { return std::max<int>(state_.seats[seat_].route[pawn], 0); }
    bool OnTrack(int pawn) const { return Pos(pawn) != 0 && Pos(pawn) != home_; }
    // True once the pawn was planned at least twice in a row. The memory is shared by all seats,
    // hence the global id: seat 2, pawn 1 is 9. A plan for another seat's pawn in between restarts
    // the count.
    bool SkippedAsRepeat(int pawn) const {
        return memory_.sameMoveCounter > 1 && memory_.lastMovedIdx == seat_ * kPawnsPerSeat + pawn;
    }

    // The match, memory and random source are held by reference and must outlive the planner,
    // which GetSteps creates for a single plan.
    const MatchState& state_;
    int seat_;
    BotMode mode_;
    BotWeights w_;
    const BotMemory& memory_;
    RandomSource& random_;
    BoardKind board_;
    int home_;
    std::array<bool, kMaxSeats> opposition_;
};

// An opposing pawn off the safe squares that one of ours reaches on the loop with 1..6; the most
// advanced target wins, the first pair found on a tie.
std::optional<Choice> Planner::Kill() {
    const int lastLoop = Geometry(board_).lastLoopIndex;
    const int ownPosition = state_.seats[seat_].position;
    Choice best;
    int bestE = 0;
    for (int t = 0; t < state_.seatCount; ++t) {
        if (!opposition_[t]) continue;
        const SeatState& target = state_.seats[t];
        for (int h = 0; h < kPawnsPerSeat; ++h) {
            const int e = target.route[h];
            if (e <= 0 || IsSafeRouteIndex(board_, e)) continue;
            const int targetSquare = LoopSquareAt(board_, target.position, e);
            if (targetSquare < 0) continue;
            for (int c = 0; c < kPawnsPerSeat; ++c) {
                const int p = Pos(c);
                if (p == 0 || p == home_) continue;
                const int from = LoopSquareAt(board_, ownPosition, p);
                if (from < 0) continue;
                // An own pawn of position 0 on route index 20 stands on loop square 20. A target
                // of position 2 at index 49 stands on 26 + 49 - 52 = 23, so the distance is 3.
                const int d = LoopDistance(board_, from, targetSquare);
                // The loop distance ignores where our route leaves the loop, so the last-index
                // test is needed: from index 48 a target on square 51 is 3 away, but position 0
                // turns off after 50. The strict comparison with bestE keeps the earlier pair on a
                // tie.
                if (d < 1 || d > 6 || p + d > lastLoop || e <= bestE) continue;
                best = {c, d};
                bestE = e;
            }
        }
    }
    if (best.pawn < 0) return std::nullopt;
    // The draw comes after the search, so none is spent when there is no target.
    if (random_.Uniform01() > w_.kill) return std::nullopt;
    if (mode_ == BotMode::Easy && random_.Uniform01() < 0.2) {
        // A planned 3 becomes 2 or 4 and no longer fits the capture; the clamp keeps a 1 or 6 on
        // the die.
        best.value = ClampDie(best.value + (random_.Uniform01() < 0.5 ? -1 : 1));
    }
    return best;
}

std::optional<Choice> Planner::FinishHome() {
    int pawn = -1;
    for (int c = 0; c < kPawnsPerSeat; ++c) {
        const int p = Pos(c);
        // With home at 56 this accepts positions 50 to 55. The pawn furthest along wins: of pawns
        // at 51 and 53 the second is chosen, with value 3.
        if (p >= home_ - 6 && p <= home_ - 1 && (pawn < 0 || p > Pos(pawn))) pawn = c;
    }
    if (pawn < 0) return std::nullopt;
    if (mode_ == BotMode::Easy && random_.Uniform01() < 0.3) return std::nullopt;
    return Choice{pawn, home_ - Pos(pawn)};
}

std::optional<Choice> Planner::Open() {
    int out = 0;
    int first = -1;
    for (int c = 0; c < kPawnsPerSeat; ++c) {
        const int p = Pos(c);
        if (p >= 1 && p <= home_ - 1) ++out;
        if (p == 0 && first < 0) first = c;
    }
    // If a pawn is still at 0, at most three can be out, so Hard's limit does not hold it back.
    // The other difficulties stop opening once two pawns are out.
    const int limit = mode_ == BotMode::Hard ? 3 : 1;
    if (first < 0 || out > limit) return std::nullopt;
    return Choice{first, 6};
}

std::optional<Choice> Planner::Cover() {
    // Drawn before the search, so it is spent even when no pawn turns out to qualify.
    if (random_.Uniform01() > w_.cover) return std::nullopt;
    const auto stops = StarStopIndices(board_);
    for (int c = 0; c < kPawnsPerSeat; ++c) {
        if (!OnTrack(c) || SkippedAsRepeat(c)) continue;
        // Pawns are tried in index order, not by progress. A pawn at 17 finds the stop at 21 and
        // plans 4.
        for (int k : stops) {
            const int d = k - Pos(c);
            if (d >= 1 && d <= 6) return Choice{c, d};
        }
    }
    for (int i = 0; i < kPawnsPerSeat; ++i) {
        if (!OnTrack(i)) continue;
        for (int j = 0; j < kPawnsPerSeat; ++j) {
            if (j == i || !OnTrack(j)) continue;
            // With no star in reach, a trailing pawn joins one of its own ahead: pawns at 52 and
            // 49 plan 3 for the second. The repeat rule is not applied in this pass.
            const int d = Pos(i) - Pos(j);
            if (d >= 1 && d <= 6) return Choice{j, d};
        }
    }
    return std::nullopt;
}

// Stop on a star square just ahead of the most advanced opposing pawn; route indices of
// different seats are compared as they are.
std::optional<Choice> Planner::Block() {
    if (mode_ == BotMode::Easy) return std::nullopt;
    // With smart at 0.9 the strategy goes ahead on about 63 percent of attempts; with smart at 1,
    // on 70 percent.
    if (random_.Uniform01() > 0.7 * w_.smart) return std::nullopt;
    int a = 0;
    for (int t = 0; t < state_.seatCount; ++t) {
        if (!opposition_[t]) continue;
        for (int r : state_.seats[t].route) a = std::max(a, r);
    }
    if (a <= 0) return std::nullopt;
    const auto stops = StarStopIndices(board_);
    for (int c = 0; c < kPawnsPerSeat; ++c) {
        const int q = Pos(c);
        // The pawn must already be 1 to 6 ahead of the leader's index. With the leader at 28, a
        // pawn at 30 qualifies and plans 4 to reach the star at 34.
        if (!OnTrack(c) || q - a < 1 || q - a > 6) continue;
        for (int k : stops) {
            if (k - q >= 1 && k - q <= 6) return Choice{c, k - q};
        }
    }
    return std::nullopt;
}

std::optional<Choice> Planner::Advance() {
    int pawn = -1;
    for (int c = 0; c < kPawnsPerSeat; ++c) {
        if (!OnTrack(c) || SkippedAsRepeat(c)) continue;
        if (pawn < 0 || Pos(c) > Pos(pawn)) pawn = c;
    }
    // Also reached when the sole pawn on the track was skipped as a repeat. If no pawn is at 0
    // either, the result is empty and Random decides, which does not apply the repeat rule.
    if (pawn < 0) {
        for (int c = 0; c < kPawnsPerSeat; ++c) {
            if (Pos(c) == 0) return Choice{c, 6};
        }
        return std::nullopt;
    }
    const int r = home_ - Pos(pawn);
    if (r <= 0) return std::nullopt;
    // Caps the value at the distance left, so Hard, which uses it unchanged, cannot overshoot
    // home.
    const int f = std::min(r, 6);
    int value = f;
    if (mode_ == BotMode::Medium) {
        value = r == 1 ? 2 : random_.UniformInt(std::max(f, 4) - 2, f);
    } else if (mode_ == BotMode::Easy) {
        // Easy keeps to small steps: 1..4 at a distance, 1..2 when two squares remain.
        value = random_.UniformInt(1, std::min(r, 4));
    }
    return Choice{pawn, ClampDie(value)};
}

std::optional<Choice> Planner::Random() {
    // The pawns not yet home are packed to the front, so one draw over 0..n-1 picks among them
    // evenly.
    std::array<int, kPawnsPerSeat> candidates{};
    int n = 0;
    for (int c = 0; c < kPawnsPerSeat; ++c) {
        if (Pos(c) != home_) candidates[n++] = c;
    }
    if (n == 0) return std::nullopt;
    const int pawn = candidates[random_.UniformInt(0, n - 1)];
    if (Pos(pawn) == 0) return Choice{pawn, 6};
    // With home at 56, a pawn at 53 and a draw of 5 give min(5, 3) = 3.
    return Choice{pawn, ClampDie(std::min(random_.UniformInt(1, 6), home_ - Pos(pawn)))};
}

using Strategy = std::optional<Choice> (Planner::*)();

// Pairs a strategy with its name so that GetSteps can record which one succeeded.
struct Step {
    BotStrategy name;
    Strategy run;
};

// Place in the list is priority. When a capture and a finishing move are both on offer, this order
// tries the capture first, while kSmartOrder tries finishing first.
constexpr std::array<Step, 6> kHardOrder{{{BotStrategy::Kill, &Planner::Kill},
                                          {BotStrategy::FinishHome, &Planner::FinishHome},
                                          {BotStrategy::Open, &Planner::Open},
                                          {BotStrategy::Cover, &Planner::Cover},
                                          {BotStrategy::Block, &Planner::Block},
                                          {BotStrategy::Advance, &Planner::Advance}}};

constexpr std::array<Step, 6> kSmartOrder{{{BotStrategy::FinishHome, &Planner::FinishHome},
                                           {BotStrategy::Kill, &Planner::Kill},
                                           {BotStrategy::Open, &Planner::Open},
                                           {BotStrategy::Block, &Planner::Block},
                                           {BotStrategy::Cover, &Planner::Cover},
                                           {BotStrategy::Advance, &Planner::Advance}}};

// Planning pawn 9 twice brings the counter to 2, which is when SkippedAsRepeat starts to hold for
// it.
void Remember(BotMemory& memory, int globalPawn) {
    if (globalPawn == memory.lastMovedIdx) {
        ++memory.sameMoveCounter;
    } else {
        memory.lastMovedIdx = globalPawn;
        memory.sameMoveCounter = 1;
    }
}

}  // namespace

BotWeights DefaultWeights(BotMode mode) {
    switch (mode) {
        case BotMode::Easy: return {0.55, 0.5, 0.5, 0.25};
        case BotMode::Medium: return {0.85, 0.85, 0.8, 0.1};
        case BotMode::Hard: return {1, 1, 1, 0};
    }
    return {};
}

BotProgress GameProgress(const MatchState& state, int seat) {
    BotProgress out;
    // The bounds tests must come first, since they guard the array access.
    out.hasComputer = seat >= 0 && seat < state.seatCount && state.seats[seat].computer;
    if (out.hasComputer) out.computer = SeatProgress(state, seat);
    const auto opposition = Opposition(state, seat);
    for (int s = 0; s < state.seatCount; ++s) {
        if (opposition[s]) out.player = std::max(out.player, SeatProgress(state, s));
    }
    out.gameProgress = std::max(out.computer, out.player);
    // With the computer at 0.3 and the player at 0.5, gp is 0.5 and the deficit 0.2.
    out.deficit = out.player - out.computer;
    return out;
}

// A trailing Medium seat gains twice its deficit, reaching the cap of 0.5 at 0.25. An Easy seat
// ahead by 0.3 at gp 0.6 gets -0.25 * 0.6 = -0.15.
double DynamicBoost(BotMode mode, const BotProgress& progress) {
    const double d = progress.deficit;
    const double gp = progress.gameProgress;
    switch (mode) {
        case BotMode::Hard: return 1;
        case BotMode::Medium:
            if (d > 0) return std::min(2 * d, 0.5);
            return d < -0.3 ? -0.1 : 0.05;
        case BotMode::Easy:
            if (gp < 0.35) return 0;
            if (d < -0.2) return -0.25 * gp;
            if (d > 0.25) return 0.2 * gp;
            return 0;
    }
    return 0;
}

// Medium's defaults with a deficit of 0.05 have b = 0.1: smart and kill rise to 0.95, cover to
// 0.87, and mistake falls to 0.
BotWeights EffectiveWeights(BotMode mode, const BotProgress& progress, const BotWeights& base) {
    const double b = DynamicBoost(mode, progress);
    return {Clamp01(base.smart + b), Clamp01(base.kill + b), Clamp01(base.cover + 0.7 * b),
            Clamp01(base.mistake - b)};
}

std::string_view BotStrategyName(BotStrategy strategy) {
    switch (strategy) {
        case BotStrategy::None: return "None";
        case BotStrategy::Kill: return "Kill";
        case BotStrategy::FinishHome: return "FinishHome";
        case BotStrategy::Open: return "Open";
        case BotStrategy::Cover: return "Cover";
        case BotStrategy::Block: return "Block";
        case BotStrategy::Advance: return "Advance";
        case BotStrategy::Random: return "Random";
    }
    return "None";
}

BotPlan GetSteps(const MatchState& state, int seat, BotMode mode, BotMemory& memory,
                 RandomSource& random, const BotWeights* base) {
    BotPlan plan;
    plan.seat = seat;
    plan.progress = GameProgress(state, seat);
    plan.weights = EffectiveWeights(mode, plan.progress, base ? *base : DefaultWeights(mode));
    // Returns before any draw and leaves the memory untouched, though the plan already carries its
    // progress and weights.
    if (!plan.progress.hasComputer || state.Over()) return plan;

    Planner planner(state, seat, mode, plan.weights, memory, random);
    std::optional<Choice> choice;
    auto tryInOrder = [&](const std::array<Step, 6>& order, bool finishNeedsProgress) {
        for (const Step& step : order) {
            if (finishNeedsProgress && step.name == BotStrategy::FinishHome &&
                plan.progress.gameProgress <= 0.55) {
                continue;
            }
            choice = (planner.*step.run)();
            if (choice) {
                plan.strategy = step.name;
                return;
            }
        }
    };
    if (mode == BotMode::Hard) {
        tryInOrder(kHardOrder, false);
    } else {
        plan.playSmart = random.Uniform01() < plan.weights.smart;
        // This draw is made even if the first already failed, so both cost the same number of
        // draws. With Easy's unboosted weights the strategies run in about 0.55 * 0.75 = 41
        // percent of plans.
        if (random.Uniform01() < plan.weights.mistake) plan.playSmart = false;
        if (plan.playSmart) tryInOrder(kSmartOrder, true);
    }
    // Reached without a choice either because the strategies were not tried or because none of
    // them succeeded.
    if (!choice) {
        choice = planner.Random();
        if (choice) plan.strategy = BotStrategy::Random;
    }
    if (!choice) return plan;
    plan.pawn = choice->pawn;
    plan.value = choice->value;
    // Updated last, so the strategies above judged repeats by the earlier plans alone.
    Remember(memory, seat * kPawnsPerSeat + choice->pawn);
    return plan;
}

}  // namespace rules
