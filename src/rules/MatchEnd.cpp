// When a match ends and in which order its seats are placed.
#include "rules/MatchEnd.h"

#include <algorithm>

namespace rules {

// Decides which seats are finished or out and orders them for the result. Marking a seat out does
// not end the match; that takes a separate EndByClock call, and Ranking takes finishOrder as
// recorded instead of testing the pawns again.
bool IsSeatFinished(const MatchState& state, int seat) {
    const int home = state.seats[seat].home.size();
    return state.rules.mode == GameMode::quick ? home >= 1 : home == kPawnsPerSeat;
}

bool AllButOneOut(const MatchState& state) {
    int out = 0;
    for (int s = 0; s < state.seatCount; ++s) out += state.seats[s].out ? 1 : 0;
    return out >= state.seatCount - 1;
}

int RecordMissedTurn(MatchState& state, int seat) {
    SeatState& s = state.seats[seat];
    // The count stops at 3, the highest value IsConsistent accepts, however often this is called.
    if (s.missedTurns < 3) ++s.missedTurns;
    if (s.missedTurns >= 3) s.out = true;
    return s.missedTurns;
}

void MarkOut(MatchState& state, int seat) { state.seats[seat].out = true; }

void EndByClock(MatchState& state) {
    if (!state.Over()) state.end = EndReason::Clock;
}

std::vector<int> Ranking(const MatchState& state) {
    std::vector<int> order(state.finishOrder.begin(), state.finishOrder.begin() + state.finishedCount);
    std::vector<int> rest;
    for (int s = 0; s < state.seatCount; ++s) {
        if (std::find(order.begin(), order.end(), s) == order.end()) rest.push_back(s);
    }
    // `rest` was filled in seat order and the sort is stable, so ties keep that order. Scores 40,
    // 55, 40 with seat 1 out give 0, 2, 1.
    std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) {
        const SeatState& x = state.seats[a];
        const SeatState& y = state.seats[b];
        if (x.out != y.out) return !x.out;
        return x.score > y.score;
    });
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

std::vector<int> RankingPositions(const MatchState& state) {
    std::vector<int> places = Ranking(state);
    for (int& seat : places) seat = state.seats[seat].position;
    return places;
}

}  // namespace rules
