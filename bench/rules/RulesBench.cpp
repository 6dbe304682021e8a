// Speed of the rules core: moves applied per second, whole random matches (bare and through the
// autoplay driver), the computer player's plan and the Hard player's choice with the die known.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "rules/Autoplay.h"
#include "rules/BotIntel.h"
#include "rules/BotMoveChoice.h"
#include "rules/MoveRules.h"

namespace {

using namespace rules;

MatchState FourSeats(bool computer) {
    MatchSetup setup;
    setup.players = 4;
    for (int s = 0; s < 4; ++s) setup.computer[s] = computer;
    return NewMatch(setup);
}

// Legal-move generation plus apply plus turn hand-over, restarting the match when it ends.
void BM_ApplyMove(benchmark::State& bench) {
    SeededRandom random(1);
    std::vector<int> dice(1 << 16);
    for (int& d : dice) d = FairDieValue(random);
    const MatchState start = FourSeats(false);
    MatchState state = start;
    std::size_t i = 0;
    std::int64_t applied = 0;
    for (auto _ : bench) {
        const int die = dice[i++ & (dice.size() - 1)];
        const MoveList moves = LegalMoves(state, state.turnSeat, die);
        if (moves.empty()) {
            EndTurn(state, die);
            continue;
        }
        const MoveOutcome out = ApplyMove(state, moves[static_cast<int>(i % moves.size())], die);
        EndTurn(state, out.turnDice);
        ++applied;
        if (state.Over()) state = start;
    }
    bench.counters["moves/s"] = benchmark::Counter(double(applied), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApplyMove);

// The figures of whole matches: matches a second, nanoseconds a move, moves a match. The time is
// the loop's own (started before its first match), so the figures agree with each other.
class MatchFigures {
public:
    void Add(std::int64_t moves) {
        moves_ += moves;
        ++matches_;
    }
    void Report(benchmark::State& bench) const {
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start_).count();
        bench.counters["matches/s"] = matches_ ? 1e9 * double(matches_) / ns : 0.0;
        bench.counters["ns/move"] = moves_ ? ns / double(moves_) : 0.0;
        bench.counters["moves/match"] = matches_ ? double(moves_) / double(matches_) : 0.0;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::int64_t moves_ = 0;
    std::int64_t matches_ = 0;
};

// A bare random four-seat match loop: legal moves, a uniformly chosen one applied, the turn
// handed on, until the match ends. Dice and choices are drawn in advance, so the random source is
// off the hot path and the figure is the rules core's alone.
void BM_BareRandomMatch4(benchmark::State& bench) {
    constexpr std::size_t kDraws = 1 << 16;
    SeededRandom random(1);
    std::vector<std::uint8_t> dice(kDraws);
    std::vector<std::uint8_t> picks(kDraws);  // uniform 0..11: the same share for 1, 2, 3 or 4 moves
    for (std::size_t i = 0; i < kDraws; ++i) {
        dice[i] = static_cast<std::uint8_t>(FairDieValue(random));
        picks[i] = static_cast<std::uint8_t>(random.UniformInt(0, 11));
    }
    static constexpr std::array<std::array<std::uint8_t, 12>, 5> kPick = [] {
        std::array<std::array<std::uint8_t, 12>, 5> t{};
        for (int n = 1; n <= 4; ++n) {
            for (int r = 0; r < 12; ++r) t[n][r] = static_cast<std::uint8_t>(r % n);
        }
        return t;
    }();
    const MatchState start = FourSeats(false);
    std::size_t i = 0;
    MatchFigures figures;
    for (auto _ : bench) {
        MatchState state = start;
        while (!state.Over()) {
            const std::size_t at = i++ & (kDraws - 1);
            const int die = dice[at];
            const MoveList legal = LegalMoves(state, state.turnSeat, die);
            if (legal.empty()) {
                EndTurn(state, die);
                continue;
            }
            const MoveOutcome out = ApplyMove(state, legal[kPick[legal.size()][picks[at]]], die);
            EndTurn(state, out.turnDice);
        }
        figures.Add(state.moves);
        benchmark::DoNotOptimize(state.end);
    }
    figures.Report(bench);
}
BENCHMARK(BM_BareRandomMatch4);

void PlayMatches(benchmark::State& bench, SeatPolicy policy, DiceKind dice) {
    SeededRandom random(7);
    AutoplayConfig config;
    config.dice = dice;
    config.policy.fill(policy);
    const MatchState start = FourSeats(policy == SeatPolicy::Bot);
    std::int64_t turns = 0;
    MatchFigures figures;
    for (auto _ : bench) {
        Autoplay play(start, config, random);
        turns += play.PlayToEnd();
        figures.Add(play.State().moves);
        benchmark::DoNotOptimize(play.State().end);
    }
    figures.Report(bench);
    bench.counters["turns/match"] = double(turns) / double(bench.iterations());
}

void BM_RandomMatch4(benchmark::State& bench) { PlayMatches(bench, SeatPolicy::RandomLegal, DiceKind::Fair); }
BENCHMARK(BM_RandomMatch4);

void BM_BotMatch4(benchmark::State& bench) { PlayMatches(bench, SeatPolicy::Bot, DiceKind::Planned); }
BENCHMARK(BM_BotMatch4);

// The plan made at every turn, from positions taken along a real match.
void BM_GetSteps(benchmark::State& bench) {
    const auto mode = static_cast<BotMode>(bench.range(0));
    SeededRandom random(3);
    AutoplayConfig config;
    config.policy.fill(SeatPolicy::Bot);
    Autoplay play(FourSeats(true), config, random);
    std::vector<MatchState> positions;
    while (!play.Over() && positions.size() < 256) {
        positions.push_back(play.State());
        play.PlayTurn();
    }
    BotMemory memory;
    std::size_t i = 0;
    for (auto _ : bench) {
        const MatchState& state = positions[i++ % positions.size()];
        benchmark::DoNotOptimize(GetSteps(state, state.turnSeat, mode, memory, random));
    }
    bench.SetLabel(std::string(BotModeName(mode)));
}
BENCHMARK(BM_GetSteps)->Arg(static_cast<int>(BotMode::Easy))->Arg(static_cast<int>(BotMode::Medium))
    ->Arg(static_cast<int>(BotMode::Hard));

// The Hard player's decision with fair dice: every legal move of the roll scored, from positions
// and dice taken along real matches (a match of one Hard seat against three random movers).
void BM_ChooseHardMove(benchmark::State& bench) {
    SeededRandom random(4);
    AutoplayConfig config;
    config.mode = BotMode::Hard;
    config.policy = {SeatPolicy::Bot, SeatPolicy::RandomLegal, SeatPolicy::RandomLegal, SeatPolicy::RandomLegal};
    struct Position {
        MatchState state;
        int die;
    };
    std::vector<Position> positions;
    while (positions.size() < 1024) {
        Autoplay play(FourSeats(false), config, random);
        while (!play.Over() && positions.size() < 1024) {
            const MatchState before = play.State();
            const TurnRecord turn = play.PlayTurn();
            if (turn.seat == 0 && LegalMoves(before, 0, turn.die).size() > 1) positions.push_back({before, turn.die});
        }
    }
    std::size_t i = 0;
    for (auto _ : bench) {
        const Position& p = positions[i++ & (positions.size() - 1)];
        benchmark::DoNotOptimize(ChooseHardMove(p.state, 0, p.die));
    }
    bench.SetLabel("two or more legal moves");
}
BENCHMARK(BM_ChooseHardMove);

void BM_HardMatch4(benchmark::State& bench) {
    SeededRandom random(9);
    AutoplayConfig config;
    config.mode = BotMode::Hard;
    config.policy = {SeatPolicy::Bot, SeatPolicy::RandomLegal, SeatPolicy::RandomLegal, SeatPolicy::RandomLegal};
    MatchFigures figures;
    for (auto _ : bench) {
        Autoplay play(FourSeats(false), config, random);
        play.PlayToEnd();
        figures.Add(play.State().moves);
    }
    figures.Report(bench);
    bench.SetLabel("Hard against three random movers, fair dice");
}
BENCHMARK(BM_HardMatch4);

}  // namespace

BENCHMARK_MAIN();
