// Legal moves, landing (safe square, capture, home), scoring, the extra roll and the turn order.
#include "rules/MoveRules.h"

#include <cassert>

#include "rules/MatchEnd.h"

namespace rules {
namespace {

bool ValidDie(int die) { return die >= 1 && die <= 6; }

bool ValidSeat(const MatchState& state, int seat) { return seat >= 0 && seat < state.seatCount; }

// What stands on the square the mover reached, the mover itself not counted. Pawns home have
// left play and are not counted, except on the home square itself (they stay drawn there).
struct Occupants {
    int count = 0;
    int seat = -1;  // of the last pawn found
    int pawn = -1;
};

Occupants OccupantsOfLoopSquare(const MatchState& state, int loopSquare, int moverSeat, int moverPawn) {
    Occupants found;
    const int home = state.Home();
    for (int s = 0; s < state.seatCount; ++s) {
        const SeatState& seat = state.seats[s];
        for (int p = 0; p < kPawnsPerSeat; ++p) {
            if (s == moverSeat && p == moverPawn) continue;
            const int r = seat.route[p];
            if (r == kYard || r == home) continue;
            if (LoopSquareAt(state.rules.board, seat.position, r) != loopSquare) continue;
            ++found.count;
            found.seat = s;
            found.pawn = p;
        }
    }
    return found;
}

int OwnPawnsAt(const SeatState& seat, int routeIndex, int moverPawn) {
    int n = 0;
    for (int p = 0; p < kPawnsPerSeat; ++p) {
        if (p != moverPawn && seat.route[p] == routeIndex) ++n;
    }
    return n;
}

void SendBack(MatchState& state, int victimSeat, int victimPawn, Capture& capture) {
    SeatState& victim = state.seats[victimSeat];
    capture.seat = static_cast<std::int8_t>(victimSeat);
    capture.pawn = static_cast<std::int8_t>(victimPawn);
    capture.walked = victim.route[victimPawn];
    victim.score -= capture.walked;
    ++victim.capturedMine;
    if (state.rules.yardStart) {
        victim.route[victimPawn] = kYard;
        victim.moved.Remove(victimPawn);
        victim.yard.PushBack(victimPawn);
    } else {
        victim.route[victimPawn] = 0;
    }
}

// The landing on route index `to`: safe square, lone pawn, capture.
void Land(MatchState& state, int seatIndex, int pawn, int to, MoveOutcome& out) {
    SeatState& seat = state.seats[seatIndex];
    const Square square = SquareAt(state.rules.board, seat.position, to);
    if (square.kind != Square::Kind::Loop) {
        const int own = square.kind == Square::Kind::Home ? seat.home.size() : OwnPawnsAt(seat, to, pawn);
        out.landedOnLone = own == 1;
        return;
    }
    if (IsSafeLoopSquare(state.rules.board, square.index)) {
        out.safeLanding = true;
        return;
    }
    const Occupants there = OccupantsOfLoopSquare(state, square.index, seatIndex, pawn);
    if (there.count != 1) return;
    out.landedOnLone = true;
    if (there.seat == seatIndex) return;
    SendBack(state, there.seat, there.pawn, out.capture);
    ++seat.capturedOpponent;
    seat.score += state.rules.killPoint;
    out.scoreGained += state.rules.killPoint;
}

void ArriveHome(MatchState& state, int seatIndex, int pawn, MoveOutcome& out) {
    SeatState& seat = state.seats[seatIndex];
    seat.moved.Remove(pawn);
    seat.home.PushBack(pawn);
    seat.score += state.rules.homePoint;
    out.scoreGained += state.rules.homePoint;
    out.arrivedHome = true;
    if (!IsSeatFinished(state, seatIndex)) return;
    out.seatFinished = true;
    state.finishOrder[state.finishedCount++] = static_cast<std::int8_t>(seatIndex);
    if (state.rules.firstFinishEnds) {
        state.end = state.rules.mode == GameMode::quick ? EndReason::PawnHome : EndReason::SeatFinished;
    } else if (state.finishedCount >= state.seatCount - 1) {
        state.end = EndReason::LastUnfinished;
    }
    out.end = state.end;
}

}  // namespace

std::string_view RefusalText(MoveRefusal refusal) {
    switch (refusal) {
        case MoveRefusal::None: return "legal";
        case MoveRefusal::MatchOver: return "match is over";
        case MoveRefusal::NoSuchSeat: return "no such seat";
        case MoveRefusal::NotTurnSeat: return "seat does not hold the turn";
        case MoveRefusal::NoSuchPawn: return "no such pawn";
        case MoveRefusal::BadDie: return "die value outside 1..6";
        case MoveRefusal::PawnHome: return "pawn already home";
        case MoveRefusal::NeedSix: return "a pawn leaves the yard only with a six";
        case MoveRefusal::PastRouteEnd: return "move would pass the end of the route";
    }
    return "unknown";
}

bool IsMovePossible(const MatchState& state, int seat, int pawn, int die) {
    if (!ValidSeat(state, seat) || pawn < 0 || pawn >= kPawnsPerSeat || !ValidDie(die)) return false;
    const int r = state.seats[seat].route[pawn];
    if (r == kYard) return die == 6;
    return r + die <= state.Home();
}

MoveList LegalMoves(const MatchState& state, int seatIndex, int die) {
    MoveList list;
    if (state.Over() || !ValidSeat(state, seatIndex) || !ValidDie(die)) return list;
    const SeatState& seat = state.seats[seatIndex];
    const auto seatId = static_cast<std::int8_t>(seatIndex);
    if (die == 6 && !seat.yard.empty()) list.items[list.count++] = {seatId, seat.yard.items[0]};
    const int home = state.Home();
    for (int i = 0; i < seat.moved.size(); ++i) {
        const int pawn = seat.moved[i];
        const int r = seat.route[pawn];
        if (r + die > home) continue;
        bool sameSquareListed = false;
        for (int j = 0; j < i && !sameSquareListed; ++j) sameSquareListed = seat.route[seat.moved[j]] == r;
        if (!sameSquareListed) list.items[list.count++] = {seatId, static_cast<std::int8_t>(pawn)};
    }
    return list;
}

MoveRefusal ValidateMove(const MatchState& state, Move move, int die) {
    if (state.Over()) return MoveRefusal::MatchOver;
    if (!ValidSeat(state, move.seat)) return MoveRefusal::NoSuchSeat;
    if (move.seat != state.turnSeat) return MoveRefusal::NotTurnSeat;
    if (move.pawn < 0 || move.pawn >= kPawnsPerSeat) return MoveRefusal::NoSuchPawn;
    if (!ValidDie(die)) return MoveRefusal::BadDie;
    const int r = state.seats[move.seat].route[move.pawn];
    if (r == state.Home()) return MoveRefusal::PawnHome;
    if (r == kYard) return die == 6 ? MoveRefusal::None : MoveRefusal::NeedSix;
    if (r + die > state.Home()) return MoveRefusal::PastRouteEnd;
    return MoveRefusal::None;
}

MoveOutcome ApplyMove(MatchState& state, Move move, int die) {
    assert(ValidateMove(state, move, die) == MoveRefusal::None);
    SeatState& seat = state.seats[move.seat];
    MoveOutcome out;
    out.from = seat.route[move.pawn];
    ++state.moves;
    if (out.from == kYard) {
        seat.route[move.pawn] = 0;
        seat.yard.Remove(move.pawn);
        seat.moved.PushBack(move.pawn);
        out.to = 0;
        out.leftYard = true;
        out.safeLanding = true;
    } else {
        out.to = out.from + die;
        seat.route[move.pawn] = static_cast<std::int8_t>(out.to);
        seat.score += die;
        out.scoreGained = die;
        Land(state, move.seat, move.pawn, out.to, out);
        if (out.to == state.Home()) ArriveHome(state, move.seat, move.pawn, out);
    }
    out.turnDice = TurnDiceAfter(die, &out);
    return out;
}

int TurnDiceAfter(int die, const MoveOutcome* outcome) {
    if (outcome == nullptr) return die;
    if (outcome->capture.seat >= 0) return 6;
    if (outcome->arrivedHome && !outcome->seatFinished) return 6;
    return die;
}

int NextTurnSeat(const MatchState& state, int turnDice) {
    const bool passFinished = !state.rules.firstFinishEnds;
    const int current = state.turnSeat;
    if (KeepsTurn(turnDice) && !(passFinished && IsSeatFinished(state, current))) return current;
    int next = current;
    for (int step = 0; step < state.seatCount; ++step) {
        next = (next + 1) % state.seatCount;
        if (!passFinished || !IsSeatFinished(state, next)) return next;
    }
    return (current + 1) % state.seatCount;
}

void EndTurn(MatchState& state, int turnDice) {
    if (state.Over()) return;
    state.turnSeat = static_cast<std::int8_t>(NextTurnSeat(state, turnDice));
    ++state.turns;
}

}  // namespace rules
