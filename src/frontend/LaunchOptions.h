// LaunchOptions: how the game is started from the command line (window, headless, screenshot) and,
// for scripted looks, which match to open.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace frontend {

struct LaunchOptions {
  enum class Video { Window, Headless };
  Video video = Video::Window;
  int frames = -1;              // stop after this many frames (-1: run until closed)
  std::string screenshot;       // write a PNG of the last frame here
  int width = 540, height = 960;  // window (or headless picture) size in pixels
  float timeScale = 1;          // engine time scale (scripted runs)
  float quitAfter = 0;          // seconds of real time, then quit (0: never); keeps the pacing

  // Scripted start: "menu" (the menu; the mode panel when seats, mode, play or names are given)
  // or "game" (a match with the choices below).
  std::string scene = "menu";
  // The menu panel to open at once, by its name ("HomePanel", "WalletScreen", ...), for looks.
  std::string panel;
  int seats = 4;                    // 2..6
  std::string mode = "classic";     // classic, quick, arrow
  std::string play = "computer";    // computer (vs computer) or offline (pass and play)
  std::string difficulty = "Medium";
  std::string colour = "blue";      // the first seat's colour; the rest follow in order
  std::vector<std::string> names;   // seat names in seat order
  std::optional<unsigned> seed;     // the match's dice and computer choices
  bool autoplay = false;            // every seat plays by itself
  // Which of seats, mode and play were given (the menu opens on them only then).
  bool seatsGiven = false, modeGiven = false, playGiven = false;
  bool mute = false;
  bool pressBack = false;           // the back key once, after the first frame (opens the exit panel)
  std::string tap;                  // clicks the button at this scene path once, when it is first active
  std::string server;               // the game server's address; empty: the configured one

  // Take the screenshot as soon as the object at this path is active, or this clip starts
  // playing, `after` seconds later (frames still bounds the run).
  std::string whenActive, whenSound;
  float after = 0;

  bool help = false;
  // Frames are stepped at a fixed 1/60 s, as fast as they can be made (no waiting).
  bool fixedStep() const { return frames >= 0 || !screenshot.empty(); }
};

// Parses argv; nullopt with `error` set for an unknown or malformed option.
std::optional<LaunchOptions> ParseLaunchOptions(const std::vector<std::string>& args, std::string& error);
std::string LaunchUsage();

}  // namespace frontend
