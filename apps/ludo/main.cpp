// ludo: the game client's entry point.
#include <csignal>
#include <iostream>

#include "Options.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

// Runs frames of the loaded scene without a window: N frames as fast as they go.
int RunHeadless(const Options& options) {
  engine::Engine& e = engine::Engine::Get();
  engine::SceneManager::Register("Empty", [] {});
  engine::SceneManager::Load("Empty");
  const float dt = 1.0f / static_cast<float>(e.targetFrameRate > 0 ? e.targetFrameRate : 60);
  for (int frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
    if (interrupted) e.Quit();
    if (e.quitRequested()) break;
    e.Tick(dt);
  }
  engine::Log("[ENGINE] Headless run ended after " + std::to_string(engine::Time::frameCount()) + " frames");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "ludo: " << error << "\n" << Usage();
    return 2;
  }
  if (options->help) {
    std::cout << Usage();
    return 0;
  }
  std::signal(SIGINT, [](int) { interrupted = 1; });
  engine::Platform::Get();  // folders and the log file first
  return RunHeadless(*options);
}
