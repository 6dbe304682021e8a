// Front end benchmarks: one frame of a running match drawn off-screen by SDL's software renderer
// (collect + submit, forced), the collect step alone, and the idle window's processor use.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "frontend/AppStart.h"
#include "frontend/FrontEnd.h"
#include "scenes/GameScene.h"

namespace {

// A four-seat match against the computer, every seat playing by itself, some seconds in.
std::unique_ptr<frontend::FrontEnd> RunningMatch(int width, int height, int seats) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::SetLogToStderr(false);
  engine::Engine::Get().Reset();
  engine::Platform::UseTestPlatform();
  std::string error;
  auto fe = frontend::FrontEnd::Create(frontend::LaunchOptions::Video::Headless, width, height, error);
  if (!fe) return nullptr;
  frontend::LaunchOptions o;
  o.scene = "game";
  o.seats = seats;
  o.seed = 5;
  o.autoplay = true;
  o.mute = true;
  scenes::RegisterGameScene();
  frontend::ApplyScriptedMatch(o);
  engine::SceneManager::Load("GameScene");
  for (int i = 0; i < 600; ++i) {
    fe->Frame(1.0f / 60, i % 30 == 0);
    frontend::AfterFrame(o);
  }
  return fe;
}

void BM_DrawMatchFrame(benchmark::State& state) {
  auto fe = RunningMatch(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  if (!fe) {
    state.SkipWithError("no off-screen display");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    engine::Engine::Get().Tick(1.0f / 60);  // the match moves on between frames
    state.ResumeTiming();
    fe->Redraw();
  }
  state.counters["draw_calls"] = fe->renderer().stats().drawCalls;
  state.counters["widgets"] = fe->renderer().stats().widgets;
  fe.reset();
  engine::Engine::Get().Reset();
}
BENCHMARK(BM_DrawMatchFrame)->Args({540, 960, 4})->Args({1080, 1920, 4})->Args({540, 960, 6})
    ->Unit(benchmark::kMillisecond)->ArgNames({"w", "h", "seats"});

// The usual frame: the off-screen picture keeps its pixels and only the changed regions are drawn.
void BM_DrawMatchFrameChangesOnly(benchmark::State& state) {
  auto fe = RunningMatch(int(state.range(0)), int(state.range(1)), 4);
  if (!fe) {
    state.SkipWithError("no off-screen display");
    return;
  }
  frontend::PointerLook none;
  fe->renderer().Render(none, true);
  long regions = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::Engine::Get().Tick(1.0f / 60);
    state.ResumeTiming();
    fe->renderer().Render(none, false);
    regions += fe->renderer().stats().regions;
    ++frames;
  }
  state.counters["regions_per_frame"] = double(regions) / std::max(1L, frames);
  fe.reset();
  engine::Engine::Get().Reset();
}
BENCHMARK(BM_DrawMatchFrameChangesOnly)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)
    ->ArgNames({"w", "h"});

// The part that runs every frame even when nothing changed: walking the tree and hashing the frame.
void BM_CollectUnchangedFrame(benchmark::State& state) {
  auto fe = RunningMatch(540, 960, 4);
  if (!fe) {
    state.SkipWithError("no off-screen display");
    return;
  }
  frontend::PointerLook none;
  fe->renderer().Render(none, true);
  for (auto _ : state) benchmark::DoNotOptimize(fe->renderer().Render(none, false));
  fe.reset();
  engine::Engine::Get().Reset();
}
BENCHMARK(BM_CollectUnchangedFrame)->Unit(benchmark::kMicrosecond);

// Runs the program's window on the mode panel in a virtual X display and reads its processor
// clock ticks (every thread) from /proc after `settle` seconds and `span` seconds later, so that
// start-up drops out. False when it could not run.
bool RunIdleWindow(int settle, int span, long& ticks, int& frames, double& wall) {
  std::string home = std::string(LUDO_BINARY_DIR) + "/bench-home";
  std::string ludo = std::string(LUDO_BINARY_DIR) + "/ludo";
  std::string script = "SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + home + "/config XDG_DATA_HOME=" + home +
                       "/data xvfb-run -a sh -c '" + ludo + " --quit-after " + std::to_string(settle + span + 1) +
                       " 2>&1 & p=$!; sleep " + std::to_string(settle) + "; a=$(cut -d\" \" -f14,15 /proc/$p/stat); sleep " +
                       std::to_string(span) + "; b=$(cut -d\" \" -f14,15 /proc/$p/stat); wait $p; echo ticks $a $b' 2>&1";
  FILE* p = popen(script.c_str(), "r");
  if (!p) return false;
  char buf[512];
  std::string report, clock;
  while (std::fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    if (line.find("frames in") != std::string::npos) report = line;
    if (line.rfind("ticks ", 0) == 0) clock = line;
  }
  pclose(p);
  long u0 = 0, s0 = 0, u1 = 0, s1 = 0;
  double cpu = 0;
  if (std::sscanf(clock.c_str(), "ticks %ld %ld %ld %ld", &u0, &s0, &u1, &s1) != 4) return false;
  ticks = (u1 + s1) - (u0 + s0);
  return std::sscanf(report.c_str(), "[FRONTEND] %d frames in %lf s, processor %lf s", &frames, &wall, &cpu) == 3;
}

void ReportIdleWindow() {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    std::printf("idle window: skipped (no xvfb-run)\n");
    return;
  }
  const int settle = 4, span = 30;
  long ticks = 0;
  int frames = 0;
  double wall = 0;
  if (!RunIdleWindow(settle, span, ticks, frames, wall)) {
    std::printf("idle window: no report from the program\n");
    return;
  }
  double share = double(ticks) / double(sysconf(_SC_CLK_TCK)) / span;
  std::printf("idle window (mode panel under xvfb-run): %.2f%% of one core over %d s after %d s of start "
              "(target <= 0.2%%); %d frames in %.1f s\n",
              100 * share, span, settle, frames, wall);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportIdleWindow();
  return 0;
}
