// e2e_client: our real client (engine, scenes, round, board) headless on virtual time, signed in and
// seated by the debug entry, its local seat played by a driver; writes a JSON-lines report.
//
//   e2e_client --server URL --phone N --password P --table ID [--mode quick] --report FILE
//              [--log FILE] [--speed K] [--play normal|idle|race|impatient] [--chat] [--emoji] [--poor-emoji]
//              [--max-real SECONDS] [--seed N]
//
// Virtual time runs K times as fast as the wall clock (the server's timings are shortened by the
// same factor), frame by frame at 1/60 s. Exit code 0 when the client got back to the menu scene.
// An impatient player's taps come as SDL mouse events to an off-screen front end, whose input code
// turns them into clicks on the topmost button at the point, as a window's clicks are.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "E2eDriver.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "frontend/FrontEnd.h"
#include "lobby/DebugEntry.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<DebugEntryOptions> entryOptions = TakeDebugEntryOptions(args, error);
  if (!entryOptions) {
    std::cerr << "e2e_client: " << (error.empty() ? "--table is needed" : error) << "\n";
    return 2;
  }
  e2e::DriverOptions d;
  std::string logPath;
  double speed = 4, maxReal = 120;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "--report") d.reportPath = value();
    else if (a == "--log") logPath = value();
    else if (a == "--speed") speed = std::stod(value());
    else if (a == "--play") {
      const std::string play = value();
      d.idle = play == "idle";
      d.race = play == "race";
      d.impatient = play == "impatient";
    }
    else if (a == "--chat") d.chat = true;
    else if (a == "--emoji") d.emoji = true;
    else if (a == "--poor-emoji") d.poorEmoji = true;
    else if (a == "--max-real") maxReal = std::stod(value());
    else if (a == "--seed") d.seed = static_cast<unsigned>(std::stoul(value()));
    else {
      std::cerr << "e2e_client: unknown argument " << a << "\n";
      return 2;
    }
  }
  engine::Platform::UseTestPlatform();
  engine::SetLogToStderr(false);
  if (!logPath.empty()) engine::OpenLogFile(logPath, 64 << 20, 1);
  scenes::RegisterMenuScene();
  scenes::RegisterGameScene();

  std::unique_ptr<frontend::FrontEnd> fe;
  if (d.impatient) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string feError;
    fe = frontend::FrontEnd::Create(frontend::LaunchOptions::Video::Headless, 540, 960, feError);
    if (!fe) {
      std::cerr << "e2e_client: no off-screen front end: " << feError << "\n";
      return 2;
    }
    d.pointer = [&fe](float worldX, float worldY, bool down) {
      const SDL_FPoint at = fe->renderer().viewport().ToScreen(worldX, worldY);
      SDL_Event ev{};
      ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      ev.button.which = 0;
      ev.button.button = SDL_BUTTON_LEFT;
      ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      ev.button.clicks = 1;
      ev.button.x = static_cast<int>(at.x);
      ev.button.y = static_cast<int>(at.y);
      SDL_PushEvent(&ev);
    };
  }
  DebugEntry* entry = StartDebugEntry(*entryOptions);
  e2e::Driver driver(d, entry);

  engine::Engine& e = engine::Engine::Get();
  const float dt = 1.0f / 60.0f;
  const auto t0 = std::chrono::steady_clock::now();
  double virtualSeconds = 0;
  int code = -1;
  while (code < 0) {
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (real > maxReal) {
      driver.Finish("timeout");
      code = 4;
      break;
    }
    int steps = 0;
    while (virtualSeconds + dt <= speed * real && steps < 16 && code < 0) {
      if (fe) fe->Frame(dt, false);
      else e.Tick(dt);
      virtualSeconds += dt;
      ++steps;
      code = driver.AfterFrame();
    }
    if (steps == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  e.Reset();
  fe.reset();
  engine::CloseLogFile();
  return code;
}
