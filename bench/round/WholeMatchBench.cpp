// A whole four-seat match through the game scene on a stepped clock, headless: frames per second
// and the cost of one frame.
#include <benchmark/benchmark.h>

#include "round/MatchHarness.h"

namespace {

// One match against three computer seats, played to its result (the match clock is set long so
// the match ends on the board). Reports frames per second and the cost of one frame.
void BM_WholeFourSeatMatch(benchmark::State& state) {
  std::int64_t frames = 0;
  std::uint32_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    MatchOptions o;
    o.players = 4;
    o.seed = seed++;
    auto* h = new MatchHarness(o);
    MatchHarness::gm().joinedRoomPlayTime = 100000;
    state.ResumeTiming();
    int n = 0;
    while (!MatchHarness::round()->matchOver() && n < 600000) {
      h->Tick();
      ++n;
    }
    frames += n;
    state.PauseTiming();
    delete h;
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  // Seconds per frame, printed with its SI prefix (15u is 15 microseconds).
  state.counters["frame_cost_s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeFourSeatMatch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same match with every seat a computer player on the default clock: a match as the phone
// plays it, start to result.
void BM_ClockedFourSeatMatch(benchmark::State& state) {
  std::int64_t frames = 0;
  std::uint32_t seed = 100;
  for (auto _ : state) {
    state.PauseTiming();
    MatchOptions o;
    o.players = 4;
    o.seed = seed++;
    auto* h = new MatchHarness(o);
    state.ResumeTiming();
    int n = 0;
    while (!MatchHarness::round()->matchOver() && n < 600000) {
      h->Tick();
      ++n;
    }
    frames += n;
    state.PauseTiming();
    delete h;
    state.ResumeTiming();
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  // Seconds per frame, printed with its SI prefix (15u is 15 microseconds).
  state.counters["frame_cost_s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClockedFourSeatMatch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
