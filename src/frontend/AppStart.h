// AppStart: the game's first objects and first scene, and the scripted match of --scene game.
#pragma once

#include "frontend/LaunchOptions.h"

namespace frontend {

// Registers the scenes, makes the exit notice (ExitManager) and the app state and loads the mode
// panel, or (for --scene game) writes the scripted match choices into the app state and loads the
// game scene. False on a bad set-up.
bool StartApp(const LaunchOptions& options);

// Once after each frame of a scripted match: seeds the round before its first turn, and with
// autoplay lets every seat play by itself in matches played on this device (online matches are
// left to the player). With --press-back, presses the back key after the first frame.
void AfterFrame(const LaunchOptions& options);

// The match choices of a scripted run, written into the app state (exposed for tests).
void ApplyScriptedMatch(const LaunchOptions& options);

}  // namespace frontend
