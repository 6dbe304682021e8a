// ludo: the game client's entry point: a window, or --headless, or a scripted --screenshot.
#include <iostream>

#include "frontend/AppStart.h"
#include "frontend/FrontEnd.h"
#include "frontend/LaunchOptions.h"
#include "lobby/DebugEntry.h"
#include "round/MatchReplay.h"

int main(int argc, char** argv) {
  std::string error;
  std::vector<std::string> args(argv + 1, argv + argc);
  // --server URL --phone N --password P (or LUDO_PASSWORD) --table ID [--mode quick]: sign in and join a table
  // straight away, without the lobby's screens.
  if (!TakeDebugEntryArgs(args, error)) {
    std::cerr << "ludo: " << error << "\n";
    return 2;
  }
  // --replay MATCH_ID (or a saved record's file): watch a finished match again.
  if (!TakeReplayArgs(args, error)) {
    std::cerr << "ludo: " << error << "\n";
    return 2;
  }
  auto options = frontend::ParseLaunchOptions(args, error);
  if (!options) {
    std::cerr << "ludo: " << error << "\n" << frontend::LaunchUsage();
    return 2;
  }
  if (options->help) {
    std::cout << frontend::LaunchUsage();
    return 0;
  }
  return frontend::RunFrontEnd(*options, frontend::StartApp, frontend::AfterFrame);
}
