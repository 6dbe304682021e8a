// ludo: the game client's entry point: a window, or --headless, or a scripted --screenshot.
#include <iostream>

#include "frontend/AppStart.h"
#include "frontend/FrontEnd.h"
#include "frontend/LaunchOptions.h"

int main(int argc, char** argv) {
  std::string error;
  auto options = frontend::ParseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), error);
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
