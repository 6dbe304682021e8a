// Speed of the rules core: moves applied per second, whole random matches, the computer player's plan.
#include <benchmark/benchmark.h>

#include <vector>

#include "rules/Autoplay.h"
#include "rules/BotIntel.h"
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

void PlayMatches(benchmark::State& bench, SeatPolicy policy, DiceKind dice) {
    SeededRandom random(7);
    AutoplayConfig config;
    config.dice = dice;
    config.policy.fill(policy);
    const MatchState start = FourSeats(policy == SeatPolicy::Bot);
    std::int64_t turns = 0;
    for (auto _ : bench) {
        Autoplay play(start, config, random);
        turns += play.PlayToEnd();
        benchmark::DoNotOptimize(play.State().end);
    }
    bench.counters["matches/s"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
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

}  // namespace

BENCHMARK_MAIN();
