// The compact state of one match: seats, their pawns' route indices and lists, scores, turn and end.
#include "rules/MatchState.h"

#include <cassert>

namespace rules {

// Builds the starting state, keeps the ordered pawn lists and hashes a state field by field. A
// pawn's place is stored twice, as its route index and as its membership in one list, and PushBack
// and Remove change only the list, so the caller must update the route with them. List order also
// enters the hash.
int PawnList::IndexOf(int pawn) const {
    for (int i = 0; i < count; ++i) {
        if (items[i] == pawn) return i;
    }
    return -1;
}

void PawnList::PushBack(int pawn) {
    assert(count < kPawnsPerSeat);
    items[count++] = static_cast<std::int8_t>(pawn);
}

void PawnList::Remove(int pawn) {
    const int at = IndexOf(pawn);
    if (at < 0) return;
    // Removing 1 from 0, 1, 3 shifts to 0, 3, 3; the freed last slot is then zeroed, leaving 0, 3
    // with count 2.
    for (int i = at; i + 1 < count; ++i) items[i] = items[i + 1];
    items[--count] = 0;
}

MatchState NewMatch(const MatchSetup& setup) {
    assert(setup.players >= 2 && setup.players <= kMaxSeats);
    assert(setup.firstTurnSeat >= 0 && setup.firstTurnSeat < setup.players);
    MatchState state;
    state.rules.board = BoardFor(setup.players);
    state.rules.mode = setup.mode;
    state.rules.yardStart = setup.yardStart;
    state.rules.killPoint = setup.killPoint;
    state.rules.homePoint = setup.homePoint;
    state.rules.firstFinishEnds = setup.firstFinishEnds;
    state.seatCount = static_cast<std::int8_t>(setup.players);
    state.turnSeat = static_cast<std::int8_t>(setup.firstTurnSeat);
    for (int s = 0; s < setup.players; ++s) {
        SeatState& seat = state.seats[s];
        seat.position = static_cast<std::int8_t>(BoardPositionOfSeat(setup.players, s));
        seat.computer = setup.computer[s];
        for (int p = 0; p < kPawnsPerSeat; ++p) {
            // Route and list must agree from the start: a pawn on its start square belongs in
            // `moved` although it has walked nothing.
            seat.route[p] = static_cast<std::int8_t>(setup.yardStart ? kYard : 0);
            (setup.yardStart ? seat.yard : seat.moved).PushBack(p);
        }
    }
    return state;
}

namespace {

// FNV-1a over the fields, one value at a time, so padding never enters the hash.
class Hasher {
public:
    void Add(std::int64_t v) {
        // Taking bytes by shifting, lowest first, makes the hash independent of the machine's byte
        // order and of the width of the field.
        for (int i = 0; i < 8; ++i) {
            h_ ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xffu;
            h_ *= 0x100000001b3ull;
        }
    }
    void Add(const PawnList& list) {
        // The count goes in first to mark where a list ends. Without it, pawn 1 in `moved` with an
        // empty `yard` would feed the same values as the reverse.
        Add(list.count);
        for (int i = 0; i < list.count; ++i) Add(list.items[i]);
    }
    std::uint64_t Value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t Hash(const MatchState& state) {
    Hasher h;
    const RulesConfig& r = state.rules;
    h.Add(static_cast<int>(r.board));
    h.Add(static_cast<int>(r.mode));
    h.Add(r.yardStart);
    h.Add(r.killPoint);
    h.Add(r.homePoint);
    h.Add(r.firstFinishEnds);
    h.Add(state.seatCount);
    h.Add(state.turnSeat);
    // Unused seats are skipped, so leftover values in them cannot make equal matches hash
    // differently.
    for (int s = 0; s < state.seatCount; ++s) {
        const SeatState& seat = state.seats[s];
        h.Add(seat.position);
        h.Add(seat.computer);
        h.Add(seat.out);
        h.Add(seat.missedTurns);
        for (int p = 0; p < kPawnsPerSeat; ++p) h.Add(seat.route[p]);
        h.Add(seat.moved);
        h.Add(seat.yard);
        h.Add(seat.home);
        h.Add(seat.score);
        h.Add(seat.capturedOpponent);
        h.Add(seat.capturedMine);
    }
    h.Add(state.finishedCount);
    for (int i = 0; i < state.finishedCount; ++i) h.Add(state.finishOrder[i]);
    h.Add(static_cast<int>(state.end));
    // With these counters included, the same board reached after a different number of moves or
    // turns hashes differently.
    h.Add(state.moves);
    h.Add(state.turns);
    return h.Value();
}

}  // namespace rules
