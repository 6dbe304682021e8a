// Frame cost of the engine over a tree of ~2000 objects with components, routines and widgets.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"

using namespace engine;

namespace {

// Measures a frame tick, a lookup by path, a hit test and a create-and-destroy cycle on one shared
// kind of tree. Each benchmark calls BuildTree first, which resets the single global engine, so
// none inherits objects from the one before. Spinner gives the tick work in Update, and Pulse with
// its Beat routine adds coroutines that wake at intervals.
class Spinner : public Component {
 public:
  void Update() override { transform().rotation += 1; }
};

class Pulse : public Component {
 public:
  int beats = 0;
};

Routine Beat(Handle<Pulse> pulse) {
  while (pulse) {
    co_await WaitSeconds(0.05f);
    // Checked again because the Pulse may have been destroyed during the wait.
    if (pulse) ++pulse->beats;
  }
}

// 40 panels x 49 rows, each row with a sprite, a label and a button; every fourth row spins and beats.
void BuildTree() {
  Engine::Get().Reset();
  GameObject* root = GameObject::Create("UI Root");
  for (int p = 0; p < 40; ++p) {
    GameObject* panel = GameObject::Create("Panel" + std::to_string(p), root);
    for (int r = 0; r < 49; ++r) {
      GameObject* row = GameObject::Create("Row" + std::to_string(r), panel);
      row->transform().localPosition = {0, -40.0f * r, 0};
      auto* s = row->AddComponent<Sprite>();
      s->width = 1000;
      s->height = 38;
      row->AddComponent<Label>()->text = "row";
      row->AddComponent<Button>();
      if (r % 4 == 0) {
        row->AddComponent<Spinner>();
        auto* pulse = row->AddComponent<Pulse>();
        pulse->StartRoutine(Beat(pulse));
      }
    }
  }
  // Runs before the timed loops, so the first tick's extra work stays out of the results.
  Engine::Get().Tick(1.0f / 60);  // Start everything
}

void BM_TickPopulatedTree(benchmark::State& state) {
  BuildTree();
  for (auto _ : state) Engine::Get().Tick(1.0f / 60);
  // 40 panels with 49 rows each are 40 * 50 objects, plus the root: 2001.
  state.counters["objects"] = 40 * 50 + 1;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickPopulatedTree)->Unit(benchmark::kMicrosecond);

void BM_FindByPath(benchmark::State& state) {
  BuildTree();
  // The last row of the last panel.
  for (auto _ : state) benchmark::DoNotOptimize(GameObject::Find("UI Root/Panel39/Row48"));
}
BENCHMARK(BM_FindByPath)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
  BuildTree();
  // Aims at y = -1920, the offset given to row 48.
  for (auto _ : state) benchmark::DoNotOptimize(HitTest(0, -40.0f * 48));
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_DestroyAndRebuildPanel(benchmark::State& state) {
  BuildTree();
  GameObject* root = GameObject::Find("UI Root");
  for (auto _ : state) {
    GameObject* panel = GameObject::Create("Temp", root);
    for (int r = 0; r < 49; ++r) GameObject::Create("Row", panel)->AddComponent<Label>();
    GameObject::Destroy(panel);
    // Ticks inside the timed loop, so a frame's cost is part of each cycle.
    Engine::Get().Tick(1.0f / 60);
  }
}
BENCHMARK(BM_DestroyAndRebuildPanel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
