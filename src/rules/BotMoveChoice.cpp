// The Hard computer player's move once its die is known: every legal move scored on the board it leaves.
#include "rules/BotMoveChoice.h"

#include <algorithm>
#include <array>
#include <bit>

namespace rules {
namespace {

constexpr double kWin = 1e6;

// Number of distances 1..6 set in a mask (bits 1..6); a table, not a library call per pawn.
constexpr std::array<std::int8_t, 128> kDistanceCount = [] {
    std::array<std::int8_t, 128> t{};
    for (int m = 0; m < 128; ++m) t[m] = static_cast<std::int8_t>(std::popcount(static_cast<unsigned>(m)));
    return t;
}();

int Distances(unsigned mask) { return kDistanceCount[mask & 127u]; }
constexpr int kMaxLoop = 78;

// The board as the score reads it: each seat's pawns as loop squares (-1 off the loop) and how
// many pawns stand on every loop square.
class BoardView {
public:
    BoardView(const MatchState& state, const MoveScoreWeights& weights)
        : state_(state), w_(weights), g_(Geometry(state.rules.board)), home_(state.Home()) {
        for (int s = 0; s < state.seatCount; ++s) {
            for (int p = 0; p < kPawnsPerSeat; ++p) {
                const int square = SquareOf(s, p);
                squares_[s][p] = static_cast<std::int8_t>(square);
                if (square >= 0) ++count_[square];
            }
        }
    }

    double Score(int seat) const;

private:
    int SquareOf(int s, int p) const {
        const int r = state_.seats[s].route[p];
        if (r < 0 || r > g_.lastLoopIndex || r == home_) return -1;
        return LoopSquareAt(state_.rules.board, state_.seats[s].position, r);
    }
    bool Exposed(int s, int p) const {
        const int square = squares_[s][p];
        return square >= 0 && count_[square] == 1 && !IsSafeLoopSquare(state_.rules.board, square);
    }
    double PawnValue(int r) const;
    double LossIfCaptured(int r) const { return PawnValue(r) - PawnValue(state_.rules.yardStart ? kYard : 0) + w_.loneLoss; }
    double SeatValue(int s) const;
    double HitChance(int seat, int square) const;
    double Threats(int seat, const std::array<double, kMaxSeats>& opponentWeight) const;

    const MatchState& state_;
    const MoveScoreWeights& w_;
    const BoardGeometry& g_;
    int home_;
    std::array<std::array<std::int8_t, kPawnsPerSeat>, kMaxSeats> squares_{};
    std::array<std::int8_t, kMaxLoop> count_{};
};

double BoardView::PawnValue(int r) const {
    if (r == kYard) return 0;
    double v = r + (state_.rules.yardStart ? w_.outOfYard : 0);
    if (r == home_) return v + w_.homeColumn + w_.homeArrival;
    if (r > g_.lastLoopIndex) v += w_.homeColumn;
    return v;
}

double BoardView::SeatValue(int s) const {
    double v = 0;
    for (int r : state_.seats[s].route) v += PawnValue(r);
    return v;
}

// Chance that some other seat captures a lone pawn on `square` before our next turn: per seat,
// 1/6 for every distinct distance 1..6 one of its pawns stands behind, 1/36 for 7..12 (a six and
// a second die); a pawn that would turn into its home column first does not count.
double BoardView::HitChance(int seat, int square) const {
    double survive = 1;
    for (int s = 0; s < state_.seatCount; ++s) {
        if (s == seat) continue;
        unsigned near = 0;
        unsigned far = 0;
        for (int q = 0; q < kPawnsPerSeat; ++q) {
            const int from = squares_[s][q];
            if (from < 0) continue;
            const int d = LoopDistance(state_.rules.board, from, square);
            if (d == 0 || d > 12 || state_.seats[s].route[q] + d > g_.lastLoopIndex) continue;
            if (d <= 6) near |= 1u << d;
            else far |= 1u << (d - 6);
        }
        const double p = Distances(near) * (1.0 / 6) + Distances(far) * (1.0 / 36);
        survive *= 1 - std::min(p, 1.0);
    }
    return 1 - survive;
}

// Lone opposing pawns one of ours reaches with a single die next turn, each worth a sixth of
// what its seat would lose.
double BoardView::Threats(int seat, const std::array<double, kMaxSeats>& opponentWeight) const {
    struct Target {
        int square;
        double worth;
    };
    std::array<Target, kMaxSeats * kPawnsPerSeat> targets{};
    int n = 0;
    for (int s = 0; s < state_.seatCount; ++s) {
        if (s == seat) continue;
        for (int q = 0; q < kPawnsPerSeat; ++q) {
            if (Exposed(s, q)) targets[n++] = {squares_[s][q], opponentWeight[s] * LossIfCaptured(state_.seats[s].route[q]) / 6};
        }
    }
    double sum = 0;
    for (int p = 0; p < kPawnsPerSeat && n > 0; ++p) {
        const int from = squares_[seat][p];
        if (from < 0) continue;
        const int reach = g_.lastLoopIndex - state_.seats[seat].route[p];
        for (int t = 0; t < n; ++t) {
            const int d = LoopDistance(state_.rules.board, from, targets[t].square);
            if (d >= 1 && d <= 6 && d <= reach) sum += targets[t].worth;
        }
    }
    return sum;
}

double BoardView::Score(int seat) const {
    double own = 0;
    double best = 0;
    for (int p = 0; p < kPawnsPerSeat; ++p) {
        const int r = state_.seats[seat].route[p];
        const double v = PawnValue(r);
        own += v;
        best = std::max(best, v);
        if (Exposed(seat, p)) own -= w_.riskFactor * HitChance(seat, squares_[seat][p]) * LossIfCaptured(r);
    }
    if (state_.rules.mode == GameMode::quick) own += w_.quickLead * best;

    std::array<double, kMaxSeats> value{};
    int opponents = 0;
    int leader = -1;
    for (int s = 0; s < state_.seatCount; ++s) {
        if (s == seat) continue;
        value[s] = SeatValue(s);
        ++opponents;
        if (leader < 0 || value[s] > value[leader]) leader = s;
    }
    if (opponents == 0) return own;
    std::array<double, kMaxSeats> weight{};
    double against = 0;
    for (int s = 0; s < state_.seatCount; ++s) {
        if (s == seat) continue;
        weight[s] = w_.opponentShare / opponents + (s == leader ? w_.leaderShare : 0);
        against += weight[s] * value[s];
    }
    return own - against + w_.threat * Threats(seat, weight);
}

}  // namespace

double PositionScore(const MatchState& state, int seat, const MoveScoreWeights& weights) {
    return BoardView(state, weights).Score(seat);
}

double MoveScore(const MatchState& state, Move move, int die, const MoveScoreWeights& weights) {
    MatchState after = state;
    const MoveOutcome out = ApplyMove(after, move, die);
    if (out.seatFinished && after.finishOrder[0] == move.seat) return kWin;
    double score = PositionScore(after, move.seat, weights);
    if (out.capture.seat >= 0 || (out.arrivedHome && !out.seatFinished)) score += weights.extraRoll;
    return score;
}

std::optional<Move> ChooseHardMove(const MatchState& state, int seat, int die, const MoveScoreWeights& weights) {
    const MoveList moves = LegalMoves(state, seat, die);
    if (moves.empty()) return std::nullopt;
    if (moves.size() == 1) return moves[0];
    int best = 0;
    double bestScore = MoveScore(state, moves[0], die, weights);
    for (int i = 1; i < moves.size(); ++i) {
        const double score = MoveScore(state, moves[i], die, weights);
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return moves[best];
}

}  // namespace rules
