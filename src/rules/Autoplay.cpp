// Plays whole turns without a screen: roll, plan, choose and apply, for ludo-sim, tests and automatic seats.
#include "rules/Autoplay.h"

#include <cassert>

#include "rules/AutoMove.h"
#include "rules/MatchEnd.h"

namespace rules {

Autoplay::Autoplay(MatchState state, AutoplayConfig config, RandomSource& random)
    : state_(state), config_(config), random_(random) {}

int Autoplay::RollFor(int seat, const BotPlan& plan, bool& planned) {
    int raw = 0;
    planned = false;
    if (config_.dice == DiceKind::Planned && state_.seats[seat].computer) {
        const ComputerRoll roll = DrawComputerDie(config_.mode, queue_, plan.progress, random_);
        raw = roll.value;
        planned = roll.planned;
    } else {
        raw = FairDieValue(random_);
    }
    return dice_[seat].Settle(raw, random_).value;
}

std::optional<Move> Autoplay::Choose(int seat, int die, const BotPlan& plan) {
    if (config_.policy[seat] == SeatPolicy::Bot) return ChooseAutoMove(state_, seat, die, &plan);
    const MoveList moves = LegalMoves(state_, seat, die);
    if (moves.empty()) return std::nullopt;
    return moves[random_.UniformInt(0, moves.size() - 1)];
}

TurnRecord Autoplay::PlayTurn() {
    assert(!Over());
    TurnRecord record;
    record.seat = state_.turnSeat;
    record.plan = GetSteps(state_, record.seat, config_.mode, memory_, random_);
    queue_.Load(record.plan);
    record.die = RollFor(record.seat, record.plan, record.plannedDie);
    record.move = Choose(record.seat, record.die, record.plan);
    const MoveOutcome* applied = nullptr;
    if (record.move) {
        record.outcome = ApplyMove(state_, *record.move, record.die);
        applied = &record.outcome;
    }
    record.turnDice = TurnDiceAfter(record.die, applied);
    EndTurn(state_, record.turnDice);
    if (!Over() && state_.turns >= config_.maxTurns) EndByClock(state_);
    return record;
}

int Autoplay::PlayToEnd() {
    int played = 0;
    while (!Over()) {
        PlayTurn();
        ++played;
    }
    return played;
}

}  // namespace rules
