// MenuScene: the menu scene's content: the navigator (MenuManager) with every panel of the menu:
// the first start, the sign-in panels, home, the bottom-tab screens and the popups over home,
// among them the mode panel (pass and play or against the computer).
#pragma once

#include "appstate/Enums.h"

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

// The mode panel's way of play, as its tabs switch it (see MultiplayerModeSettings::ChooseWayOfPlay);
// without a mode panel only the app state's _Wifi is written.
void ChooseWayOfPlay(WIFI wifi);

// Fills the navigator's sign-in panels and home panel (LoginManager, HomeManager) and makes the
// socket owner when the run has none yet (the navigator connects it when it starts).
void BuildSignInAndHome(engine::GameObject* camera);

// Scene paths used by tests and scripted runs.
inline constexpr const char* kMenuPath = "UI Root/Camera/MenuManager";
inline constexpr const char* kModePanelPath = "UI Root/Camera/MenuManager/MultiplayerModePanel";
inline constexpr const char* kMenuExitPanelPath = "UI Root/Camera/ExitPanel";

}  // namespace scenes
