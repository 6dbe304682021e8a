// Command line of the ludo program.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Options {
  bool headless = false;
  int frames = 0;          // 0 = until quit
  std::string screenshot;  // PNG written after the last frame (front end)
  bool help = false;
};

// nullopt (with `error` set) for an unknown option or a bad value.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();
