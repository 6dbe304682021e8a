// GameScene: the game scene's content: both boards with their squares and routes, seats, dice,
// pawns, yards, the result and prize-pool panels, loading cover and exit panel.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "rules/BoardGeometry.h"

class LudoPathController;
class LudoPawnController;
class LudoPlayerController;
namespace engine {
class Button;
class GameObject;
}

namespace scenes {

// Registers "GameScene" with the scene manager.
void RegisterGameScene();
// Builds the scene's objects (the scene manager calls it on load). Makes the app state first when
// the game scene is the run's first scene (tools and tests).
void BuildGameScene();

// Scene paths the code and tests use.
inline constexpr const char* kGameCameraPath = "UI Root/Camera";
inline constexpr const char* kRoundControllerPath = "LudoRoundController";

// One board as built: its groups and, per board position, its seat, pawns and route.
struct BuiltBoard {
  rules::BoardKind kind = rules::BoardKind::FourSeat;
  engine::GameObject *board = nullptr, *line = nullptr, *paths = nullptr, *pawns = nullptr, *yards = nullptr;
  std::vector<LudoPathController*> loop;                     // loop squares by loop index
  std::vector<std::array<LudoPathController*, 5>> column;     // home columns by position
  std::vector<LudoPathController*> home;                     // home squares by position
  std::vector<LudoPlayerController*> seats;                  // by board position
};

// Builders of the parts (GameSceneBoard.cpp, GameSceneSeats.cpp, GameScenePanels.cpp).
BuiltBoard BuildBoard(engine::GameObject* parent, rules::BoardKind kind);
// The seat objects of a board (one per board position) under `parent`, with the child names the
// pieces look for; each seat's Pawns is set to its pawn group.
void BuildSeats(engine::GameObject* parent, BuiltBoard& board);
void BuildPanels(engine::GameObject* camera);

// Sounds of the screen (GameSceneSounds.cpp). Both play through a sound player on `player`, which
// must stay shown while the clip sounds (a button's panel may hide on its own click).
inline constexpr const char* kClickClip = "click";
// `clip` plays each time `shown` is shown (the die's roll animation).
void PlayWhenShown(engine::GameObject* shown, engine::GameObject* player, std::string clip);
// The click clip plays on every click of `button`.
void AddClickSound(engine::Button* button, engine::GameObject* player);

}  // namespace scenes
