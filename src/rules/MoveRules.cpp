// Legal moves, landing (safe square, capture, home), scoring, the extra roll and the turn order.
#include "rules/MoveRules.h"

#include <bit>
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
    int seat = -1;  // of the pawn found when count is 1
    int pawn = -1;
};

// Number of pawns in a mask of PawnsOnRouteIndex (top bits of the four bytes).
int PawnCount(std::uint32_t bits) { return static_cast<int>(((bits >> 7) * 0x01010101u) >> 24); }

// One bit (the top bit of byte p) for every pawn p of `seat` whose route index is `routeIndex`.
// The four route indices are one 32-bit word; a byte compares equal when its XOR is zero.
std::uint32_t PawnsOnRouteIndex(const SeatState& seat, int routeIndex) {
    const auto& r = seat.route;
    const std::uint32_t word = std::uint32_t(std::uint8_t(r[0])) | std::uint32_t(std::uint8_t(r[1])) << 8 |
                               std::uint32_t(std::uint8_t(r[2])) << 16 | std::uint32_t(std::uint8_t(r[3])) << 24;
    const std::uint32_t t = word ^ (0x01010101u * std::uint8_t(routeIndex));
    return ~(((t & 0x7f7f7f7fu) + 0x7f7f7f7fu) | t | 0x7f7f7f7fu);
}

// Each seat reaches a loop square on exactly one route index (or none, when the square is the
// one before its start, which its route skips for the home column), so every seat is one word
// test; a seat that cannot stand there tests a route index no pawn has, and nothing branches on
// what the board holds.
Occupants OccupantsOfLoopSquare(const MatchState& state, int loopSquare, int moverSeat, int moverPawn) {
    constexpr int kNoRouteIndex = 0x7e;
    Occupants found;
    const BoardGeometry& g = Geometry(state.rules.board);
    const int home = state.Home();
    for (int s = 0; s < state.seatCount; ++s) {
        const SeatState& seat = state.seats[s];
        int r = loopSquare - seat.position * kStartSpacing;
        r += r < 0 ? g.loopLength : 0;
        r = r > g.lastLoopIndex || r == home ? kNoRouteIndex : r;
        std::uint32_t bits = PawnsOnRouteIndex(seat, r);
        bits &= s == moverSeat ? ~(0x80u << (8 * moverPawn)) : ~0u;
        found.count += PawnCount(bits);
        found.seat = bits != 0 ? s : found.seat;
        found.pawn = bits != 0 ? std::countr_zero(bits) / 8 : found.pawn;
    }
    return found;
}

int OwnPawnsAt(const SeatState& seat, int routeIndex, int moverPawn) {
    return PawnCount(PawnsOnRouteIndex(seat, routeIndex) & ~(0x80u << (8 * moverPawn)));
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

// The landing on route index `to`: safe square, lone pawn, capture. Route indices up to the last
// loop index are loop squares; a safe square is a start or star square of any seat, which is the
// same test on every seat's own route index since starts lie a multiple of 13 apart.
void Land(MatchState& state, int seatIndex, int pawn, int to, MoveOutcome& out) {
    SeatState& seat = state.seats[seatIndex];
    const BoardGeometry& g = Geometry(state.rules.board);
    if (to > g.lastLoopIndex) {
        const bool home = to == g.fullRouteLength - 1;
        const int own = home ? seat.home.size() : OwnPawnsAt(seat, to, pawn);
        out.landedOnLone = own == 1;
        return;
    }
    if (IsSafeRouteIndex(state.rules.board, to)) {
        out.safeLanding = true;
        return;
    }
    const int square = LoopSquareAt(state.rules.board, seat.position, to);
    const Occupants there = OccupantsOfLoopSquare(state, square, seatIndex, pawn);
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

// The list is packed in one word and stored once: writing it move by move and reading it back
// whole stalls the store forwarding, which cost more than the rest of the function.
static_assert(std::endian::native == std::endian::little, "LegalMoves packs moves little-endian");
static_assert(sizeof(std::array<Move, kPawnsPerSeat>) == sizeof(std::uint64_t));

MoveList LegalMoves(const MatchState& state, int seatIndex, int die) {
    MoveList list;
    if (state.Over() || !ValidSeat(state, seatIndex) || !ValidDie(die)) return list;
    const SeatState& seat = state.seats[seatIndex];
    const std::uint64_t seatByte = static_cast<std::uint8_t>(seatIndex);
    std::uint64_t packed = 0;
    int count = 0;
    auto add = [&](int pawn) {
        packed |= (seatByte | std::uint64_t(static_cast<std::uint8_t>(pawn)) << 8) << (16 * count);
        ++count;
    };
    if (die == 6 && !seat.yard.empty()) add(seat.yard.items[0]);
    // The moved list's four entries in a fixed loop: entries past its end are masked off rather
    // than ended by a branch on the list's length.
    const int home = state.Home();
    std::uint32_t earlier = 0;  // pawns before this one in the moved list, as PawnsOnRouteIndex bits
    for (int i = 0; i < kPawnsPerSeat; ++i) {
        const int pawn = seat.moved.items[i] & (kPawnsPerSeat - 1);
        const int r = seat.route[pawn];
        const bool sameSquareListed = (PawnsOnRouteIndex(seat, r) & earlier) != 0;
        const bool listed = i < seat.moved.count && r + die <= home && !sameSquareListed;
        earlier |= i < seat.moved.count ? 0x80u << (8 * pawn) : 0u;
        packed |= listed ? (seatByte | std::uint64_t(static_cast<std::uint8_t>(pawn)) << 8) << (16 * count) : 0;
        count += listed ? 1 : 0;
    }
    list.items = std::bit_cast<std::array<Move, kPawnsPerSeat>>(packed);
    list.count = count;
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
    const int current = state.turnSeat;
    const auto after = [&](int seat) { return seat + 1 == state.seatCount ? 0 : seat + 1; };
    if (state.rules.firstFinishEnds) return KeepsTurn(turnDice) ? current : after(current);
    if (KeepsTurn(turnDice) && !IsSeatFinished(state, current)) return current;
    int next = current;
    for (int step = 0; step < state.seatCount; ++step) {
        next = after(next);
        if (!IsSeatFinished(state, next)) return next;
    }
    return after(current);
}

void EndTurn(MatchState& state, int turnDice) {
    if (state.Over()) return;
    state.turnSeat = static_cast<std::int8_t>(NextTurnSeat(state, turnDice));
    ++state.turns;
}

}  // namespace rules
