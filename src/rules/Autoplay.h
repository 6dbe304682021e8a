// Plays whole turns without a screen: roll, plan, choose and apply, for ludo-sim, tests and automatic seats.
#pragma once

#include <array>
#include <optional>

#include "rules/BotDicePlan.h"
#include "rules/DieHistory.h"
#include "rules/MoveRules.h"

namespace rules {

enum class SeatPolicy : std::uint8_t {
    Bot,          // the computer player's plan and automatic choice
    RandomLegal,  // a uniformly drawn legal move
};

enum class DiceKind : std::uint8_t {
    Fair,     // every die a uniform draw
    Planned,  // computer seats' dice follow the plan (free matches against the computer only)
};

struct AutoplayConfig {
    BotMode mode = kDefaultBotMode;              // difficulty of every computer seat without its own
    DiceKind dice = DiceKind::Fair;
    std::array<SeatPolicy, kMaxSeats> policy{};  // per seat index
    std::array<std::optional<BotMode>, kMaxSeats> seatMode{};  // a seat's own difficulty
    int maxTurns = 20000;                        // then the match ends by the clock

    BotMode ModeOf(int seat) const { return seatMode[seat].value_or(mode); }
};

// One played turn.
struct TurnRecord {
    int seat = 0;
    int die = 0;                 // settled value, after the pair rule
    bool plannedDie = false;
    BotPlan plan;
    std::optional<Move> move;    // nullopt: nothing could move
    MoveOutcome outcome;         // meaningful when move is set
    int turnDice = 0;
};

// Drives one match turn by turn the way the devices do: the computer player plans (GetSteps)
// when its plan is used, the turn seat's die settles (planned or fair, then its DieHistory), the
// seat's policy picks a move, the move is applied and the turn handed on. The plan is used by a
// computer seat whose die it steers (DiceKind::Planned) and by a Bot seat's move, except that a
// Hard seat whose die is fair chooses with the die known (ChooseHardMove) and plans nothing;
// other turns plan nothing (their record holds an empty plan). Owns the per-die histories, the
// plan queue and the computer player's memory; every draw comes from `random`.
class Autoplay {
public:
    Autoplay(MatchState state, AutoplayConfig config, RandomSource& random);

    // Play one turn. Precondition: !Over().
    TurnRecord PlayTurn();
    // Play until the match is over; returns the number of turns played.
    int PlayToEnd();

    bool Over() const { return state_.Over(); }
    const MatchState& State() const { return state_; }

private:
    bool DicePlanned(int seat) const;
    bool PlanUsed(int seat) const;
    bool Plan(int seat, BotPlan& plan);  // false: no plan is used this turn (the queue is emptied)
    void Play(const BotPlan& plan, TurnRecord* record);
    int RollFor(int seat, const BotPlan& plan, bool& planned);
    std::optional<Move> Choose(int seat, int die, const BotPlan& plan);

    MatchState state_;
    AutoplayConfig config_;
    RandomSource& random_;
    std::array<DieHistory, kMaxSeats> dice_{};
    DicePlanQueue queue_;
    BotMemory memory_;
};

}  // namespace rules
