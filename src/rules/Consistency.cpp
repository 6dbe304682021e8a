// Self-check of a match state and move-sequence counts, for tests and for guarding the referee.
#include "rules/Consistency.h"

#include <array>

#include "rules/MatchEnd.h"
#include "rules/MoveRules.h"

namespace rules {
namespace {

// Checks a state by recomputing what its stored fields should hold, and counts move sequences by
// walking the game tree. IsConsistent tests the seat count first because the later loops index
// seats by it, then takes each seat, the capture totals and the finish data, stopping at the first
// failure. Reasons go out through Fail, which writes text only if the caller passed a string and
// returns false so that callers can return its result directly. Perft plays on copies, leaving the
// caller's state unchanged.
bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

std::string SeatText(int seat, const char* what) { return "seat " + std::to_string(seat) + ": " + what; }

// Counts in `seen` how often each pawn turns up over all three lists, while the predicate given to
// each call ties the list to the route index its pawns must have.
bool ListsConsistent(const MatchState& state, int s, std::string* why) {
    const SeatState& seat = state.seats[s];
    const int home = state.Home();
    std::array<int, kPawnsPerSeat> seen{};
    auto check = [&](const PawnList& list, auto placed) {
        if (list.count < 0 || list.count > kPawnsPerSeat) return false;
        for (int i = 0; i < list.count; ++i) {
            const int p = list[i];
            // The range test comes first because p then indexes both route and seen.
            if (p < 0 || p >= kPawnsPerSeat || !placed(seat.route[p])) return false;
            ++seen[p];
        }
        return true;
    };
    if (!check(seat.moved, [&](int r) { return r >= 0 && r < home; })) {
        return Fail(why, SeatText(s, "moved list holds a pawn not on the track"));
    }
    if (!check(seat.yard, [](int r) { return r == kYard; })) {
        return Fail(why, SeatText(s, "yard list holds a pawn not in the yard"));
    }
    if (!check(seat.home, [&](int r) { return r == home; })) {
        return Fail(why, SeatText(s, "home list holds a pawn not home"));
    }
    // A pawn missing from every list has 0 here and one listed twice has 2, even twice in the same
    // list.
    for (int p = 0; p < kPawnsPerSeat; ++p) {
        if (seen[p] != 1) return Fail(why, SeatText(s, "a pawn is not in exactly one list"));
    }
    return true;
}

bool SeatConsistent(const MatchState& state, int s, std::string* why) {
    const SeatState& seat = state.seats[s];
    if (seat.position != BoardPositionOfSeat(state.seatCount, s)) {
        return Fail(why, SeatText(s, "wrong board position"));
    }
    for (int r : seat.route) {
        if (r < kYard || r > state.Home()) return Fail(why, SeatText(s, "route index out of range"));
        if (r == kYard && !state.rules.yardStart) return Fail(why, SeatText(s, "pawn in a yard that is not used"));
    }
    if (!ListsConsistent(state, s, why)) return false;
    // Three missed turns require `out`, but `out` with fewer is valid because MarkOut sets it
    // without counting a turn.
    if (seat.missedTurns < 0 || seat.missedTurns > 3 || (seat.missedTurns == 3 && !seat.out)) {
        return Fail(why, SeatText(s, "missed turns out of range or not out after three"));
    }
    // A yard pawn adds nothing. With 20 per capture and 50 per arrival, pawns at 5, 12, 0 and in
    // the yard plus one capture must score 17 + 20 = 37; a pawn at home counts its full route
    // index and the 50.
    int walked = 0;
    for (int r : seat.route) walked += r > 0 ? r : 0;
    const int expected = walked + state.rules.killPoint * seat.capturedOpponent +
                         state.rules.homePoint * seat.home.size();
    if (seat.score != expected) return Fail(why, SeatText(s, "score does not match the board"));
    return true;
}

bool FinishConsistent(const MatchState& state, std::string* why) {
    if (state.finishedCount < 0 || state.finishedCount > state.seatCount) {
        return Fail(why, "finish count out of range");
    }
    std::array<bool, kMaxSeats> listed{};
    for (int i = 0; i < state.finishedCount; ++i) {
        const int s = state.finishOrder[i];
        // Rejecting duplicates here lets the next loop compare `listed` with the board seat by
        // seat, which catches both a finished seat left out and an unfinished one listed.
        if (s < 0 || s >= state.seatCount || listed[s]) return Fail(why, "finish order invalid");
        listed[s] = true;
    }
    for (int s = 0; s < state.seatCount; ++s) {
        if (listed[s] != IsSeatFinished(state, s)) return Fail(why, SeatText(s, "finished but not in finish order"));
    }
    const bool first = state.rules.firstFinishEnds;
    const int n = state.finishedCount;
    switch (state.end) {
        case EndReason::None:
            // When the first finish ends the match, a running one has no finished seat. Otherwise
            // a running match of four may have up to two, since the third leaves a single seat
            // unfinished.
            if (first ? n != 0 : n >= state.seatCount - 1) return Fail(why, "match should have ended");
            break;
        case EndReason::SeatFinished:
        case EndReason::PawnHome:
            // Both reasons need exactly one finished seat; the mode decides between them, PawnHome
            // for quick and SeatFinished for the others.
            if (!first || n != 1 || (state.end == EndReason::PawnHome) != (state.rules.mode == GameMode::quick)) {
                return Fail(why, "end by finishing does not match the finished seats");
            }
            break;
        case EndReason::LastUnfinished:
            if (first || n < state.seatCount - 1) return Fail(why, "end by last unfinished seat too early");
            break;
        // The clock can stop play at any moment, so it sets no condition on the finish count.
        case EndReason::Clock:
            break;
    }
    return true;
}

}  // namespace

bool IsConsistent(const MatchState& state, std::string* why) {
    if (state.seatCount < 2 || state.seatCount > kMaxSeats) return Fail(why, "seat count out of range");
    if (state.rules.board != BoardFor(state.seatCount)) return Fail(why, "board does not fit the seat count");
    if (state.turnSeat < 0 || state.turnSeat >= state.seatCount) return Fail(why, "turn seat out of range");
    int capturedBy = 0;
    int capturedFrom = 0;
    for (int s = 0; s < state.seatCount; ++s) {
        if (!SeatConsistent(state, s, why)) return false;
        capturedBy += state.seats[s].capturedOpponent;
        capturedFrom += state.seats[s].capturedMine;
    }
    // One seat's capture is another's loss, so the two totals must agree over the whole table even
    // though they differ per seat.
    if (capturedBy != capturedFrom) return Fail(why, "captures made and suffered differ");
    return FinishConsistent(state, why);
}

// Depth must not be negative: only exactly 0 or a finished match stops the recursion.
std::uint64_t Perft(const MatchState& state, int depth) {
    if (depth == 0 || state.Over()) return 1;
    std::uint64_t total = 0;
    for (int die = 1; die <= 6; ++die) {
        // A roll without a move still uses up one level and adds one branch. At depth 1, four
        // faces without moves and two faces with three moves each give 4 + 6 = 10.
        const MoveList moves = LegalMoves(state, state.turnSeat, die);
        if (moves.empty()) {
            MatchState next = state;
            EndTurn(next, TurnDiceAfter(die, nullptr));
            total += Perft(next, depth - 1);
            continue;
        }
        for (const Move& move : moves) {
            MatchState next = state;
            const MoveOutcome outcome = ApplyMove(next, move, die);
            EndTurn(next, outcome.turnDice);
            total += Perft(next, depth - 1);
        }
    }
    return total;
}

}  // namespace rules
