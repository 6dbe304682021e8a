// MenuScene: the menu scene's content: the sign-in panels, the home screen and the mode panel (pass
// and play or against the computer, difficulty, mode, seats, colours and names) it leads to.
#pragma once

#include "appstate/Enums.h"

class GameManager;
class MultiplayerModeSettings;
namespace engine {
class GameObject;
}

namespace scenes {

// Registers "MenuScene" with the scene manager.
void RegisterMenuScene();
// Builds the scene's objects (the scene manager calls it on load). Makes the app state first
// when this is the run's first scene.
void BuildMenuScene();

// The panel's way of play switched by its tabs: writes _Wifi, shows the difficulty row for matches
// against the computer and refreshes the panel.
void ChooseWayOfPlay(WIFI wifi);

// The sign-in panels and the home screen under camera (after the navigator is built), the socket
// owner connected, and the first panel shown: home when signed in, else the start panel.
void BuildSignInAndHome(GameManager& gm, engine::GameObject* camera);

// Scene paths used by tests and scripted runs.
inline constexpr const char* kModePanelPath = "UI Root/Camera/MultiplayerModePanel";
inline constexpr const char* kMenuExitPanelPath = "UI Root/Camera/ExitPanel";

}  // namespace scenes
