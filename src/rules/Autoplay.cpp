// Plays whole turns without a screen: roll, plan, choose and apply, for ludo-sim, tests and automatic seats.
#include "rules/Autoplay.h"

#include <cassert>

#include "rules/AutoMove.h"
#include "rules/BotMoveChoice.h"
#include "rules/MatchEnd.h"

namespace rules {

// Runs a match turn by turn on its own copy of the state. PlayTurn and PlayToEnd both call Plan
// and then Play, which rolls, chooses, applies the move and ends the turn. Plan has to come first,
// because it fills or clears the dice queue that the roll may draw from.
Autoplay::Autoplay(MatchState state, AutoplayConfig config, RandomSource& random)
    : state_(state), config_(config), random_(random) {}

bool Autoplay::DicePlanned(int seat) const {
    return config_.dice == DiceKind::Planned && state_.seats[seat].computer;
}

bool Autoplay::PlanUsed(int seat) const {
    // Planned dice need the plan whatever the policy, since RollFor passes on its progress.
    if (DicePlanned(seat)) return true;
    return config_.policy[seat] == SeatPolicy::Bot && config_.ModeOf(seat) != BotMode::Hard;
}

int Autoplay::RollFor(int seat, const BotPlan& plan, bool& planned) {
    int raw = 0;
    planned = false;
    if (DicePlanned(seat)) {
        const ComputerRoll roll = DrawComputerDie(config_.ModeOf(seat), queue_, plan.progress, random_);
        raw = roll.value;
        planned = roll.planned;
    } else {
        raw = FairDieValue(random_);
    }
    // Drawn and fair values alike go through the seat's own dice, and the settled value is the one
    // played.
    return dice_[seat].Settle(raw, random_).value;
}

std::optional<Move> Autoplay::Choose(int seat, int die, const BotPlan& plan) {
    if (config_.policy[seat] == SeatPolicy::Bot) {
        // A Hard bot on planned dice has a plan and follows it below; only one on fair dice
        // searches for its move here.
        if (config_.ModeOf(seat) == BotMode::Hard && !DicePlanned(seat)) return ChooseHardMove(state_, seat, die);
        return ChooseAutoMove(state_, seat, die, &plan);
    }
    const MoveList moves = LegalMoves(state_, seat, die);
    // Also keeps the upper bound below from becoming -1.
    if (moves.empty()) return std::nullopt;
    return moves[random_.UniformInt(0, moves.size() - 1)];
}

bool Autoplay::Plan(int seat, BotPlan& plan) {
    if (!PlanUsed(seat)) {
        // The queue is shared by all seats, so steps loaded for an earlier seat are dropped.
        queue_.Clear();
        return false;
    }
    plan = GetSteps(state_, seat, config_.ModeOf(seat), memory_, random_);
    queue_.Load(plan);
    return true;
}

void Autoplay::Play(const BotPlan& plan, TurnRecord* record) {
    const int seat = state_.turnSeat;
    bool planned = false;
    const int die = RollFor(seat, plan, planned);
    const std::optional<Move> move = Choose(seat, die, plan);
    // Stands when no pawn can move; a move made replaces it with its own outcome's value.
    int turnDice = TurnDiceAfter(die, nullptr);
    if (move) {
        const MoveOutcome outcome = ApplyMove(state_, *move, die);
        turnDice = outcome.turnDice;
        if (record) record->outcome = outcome;
    }
    if (record) {
        record->seat = seat;
        record->die = die;
        record->plannedDie = planned;
        record->move = move;
        record->turnDice = turnDice;
    }
    EndTurn(state_, turnDice);
    // Checked after EndTurn, so a match that ended by itself is not ended again by the turn limit.
    if (!Over() && state_.turns >= config_.maxTurns) EndByClock(state_);
}

TurnRecord Autoplay::PlayTurn() {
    assert(!Over());
    TurnRecord record;
    // Set here because Plan leaves the record's plan untouched for a seat that uses none.
    record.plan.seat = state_.turnSeat;
    Plan(state_.turnSeat, record.plan);
    Play(record.plan, &record);
    return record;
}

// The same turns as PlayTurn without building their records (which cost as much as the rules).
int Autoplay::PlayToEnd() {
    static const BotPlan kNoPlan{};
    BotPlan plan;
    int played = 0;
    while (!Over()) {
        // `plan` is reused between turns and may still hold another seat's plan, so a seat without
        // one gets the empty plan instead.
        Play(Plan(state_.turnSeat, plan) ? plan : kNoPlan, nullptr);
        ++played;
    }
    return played;
}

}  // namespace rules
