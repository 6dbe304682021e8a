// Front end benchmarks: one frame of a running match drawn off-screen by SDL's software renderer
// (collect + submit, forced), the collect step alone, and the idle window's processor use.
#include <benchmark/benchmark.h>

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

// Runs the program's window on the mode panel for `seconds` in a virtual X display; the program
// reports its frames and its own processor time when it ends. False when it could not run.
bool RunIdleWindow(double seconds, int& frames, double& wall, double& cpu) {
  std::string home = std::string(LUDO_BINARY_DIR) + "/bench-home";
  std::string cmd = "SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + home + "/config XDG_DATA_HOME=" + home +
                    "/data xvfb-run -a " + std::string(LUDO_BINARY_DIR) + "/ludo --quit-after " +
                    std::to_string(seconds) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[512];
  std::string report;
  while (std::fgets(buf, sizeof buf, p))
    if (std::string(buf).find("frames in") != std::string::npos) report = buf;
  pclose(p);
  return std::sscanf(report.c_str(), "[FRONTEND] %d frames in %lf s, processor %lf s", &frames, &wall, &cpu) == 3;
}

// The idle share is the difference of a long and a short run, so start-up (drawing the art) drops out.
void ReportIdleWindow() {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    std::printf("idle window: skipped (no xvfb-run)\n");
    return;
  }
  int f1 = 0, f2 = 0;
  double w1 = 0, w2 = 0, c1 = 0, c2 = 0;
  if (!RunIdleWindow(4, f1, w1, c1) || !RunIdleWindow(14, f2, w2, c2)) {
    std::printf("idle window: no report from the program\n");
    return;
  }
  double idle = (c2 - c1) / std::max(0.001, w2 - w1);
  std::printf("idle window (mode panel under xvfb-run): %.1f frames/s, %.2f%% of one core when idle "
              "(%.2f s processor over %.1f s; start-up %.2f s)\n",
              (f2 - f1) / std::max(0.001, w2 - w1), 100 * idle, c2, w2, c1 - idle * w1);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportIdleWindow();
  return 0;
}
