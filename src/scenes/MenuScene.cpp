// MenuScene: the background, the navigator with every panel of the menu, the mode panel, and the
// sign-in panels and home screen (MenuSceneLogin.cpp) in the navigator's panels.
#include "scenes/MenuScene.h"

#include "appstate/GameManager.h"
#include "board/BotModeSetting.h"
#include "engine/SceneManager.h"
#include "glue/FirebaseNotificationManager.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "profile/AccountScreen.h"
#include "profile/EditProfileScreen.h"
#include "profile/MyProfileManager.h"
#include "profile/ProfileManager.h"
#include "profile/SettingController.h"
#include "profile/SettingController2.h"
#include "scenes/ConnectionStatusView.h"
#include "scenes/MenuScenePanels.h"
#include "scenes/MenuSceneWidgets.h"
#include "scenes/RegionCheckPanel.h"

namespace scenes {
namespace {

using engine::GameObject;
using namespace ui;

GameManager& EnsureAppState() {
  if (!GameManager::Instance()) GameObject::Create("GameManager")->AddComponent<GameManager>();
  return *GameManager::Instance();
}

}  // namespace

void ChooseWayOfPlay(WIFI wifi) {
  GameObject* panel = GameObject::Find(kModePanelPath);
  if (auto* settings = panel ? panel->GetComponent<MultiplayerModeSettings>() : nullptr)
    return settings->ChooseWayOfPlay(wifi);
  if (GameManager* gm = GameManager::Instance()) {
    gm->_Wifi = wifi;
    gm->Online_Bot_Mode = false;
  }
}

void BuildMenuScene() {
  GameManager& gm = EnsureAppState();
  ApplyStoredBotMode(gm);
  if (gm._Wifi != WIFI::offline) gm._Wifi = WIFI::vsComputer;
  gm.Online_Bot_Mode = false;
  gm.isPracticeMode = false;
  GameObject* root = GameObject::Create("UI Root");
  GameObject* camera = Node("Camera", root);
  AddSprite(Node("Background", camera), "screen_bg", 1080, 1920);
  BuiltMenu menu = BuildMenu(camera);
  GameObject* panels = menu.menu()->gameObject();
  // The panels this scene fills, each by its own builder, under the navigator.
  menu.menu()->MultiplayerModePanel = MultiplayerModeSettings::Build(panels).root;
  SettingController2::Build(menu.menu()->allScreens[13].get());
  AccountScreen::Build(menu.menu()->allScreens[1].get(), menu.menu());
  EditProfileScreen::Build(menu.menu()->allScreens[14].get(), menu.menu());
  SettingController::Build(menu.menu());
  MyProfileManager::Build(menu.menu());
  ProfileManager::Build(menu.menu());
  BuildSignInAndHome(camera);
  BuildConnectionStatus(camera, menu.menu()->footer.get());
  BuildRegionCheck(camera);
  FirebaseNotificationManager::Ensure();
}

void RegisterMenuScene() { engine::SceneManager::Register("MenuScene", BuildMenuScene); }

}  // namespace scenes
