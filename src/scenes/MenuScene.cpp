// MenuScene: the background, the navigator with every panel of the menu, the mode panel, and the
// sign-in panels and home screen (MenuSceneLogin.cpp) in the navigator's panels.
#include "scenes/MenuScene.h"

#include "appstate/GameManager.h"
#include "board/BotModeSetting.h"
#include "engine/Bind.h"
#include "engine/SceneManager.h"
#include "glue/FirebaseNotificationManager.h"
#include "lobby/ContestManager.h"
#include "lobby/JackpotPanel.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "lobby/RoomListScreen.h"
#include "lobby/RoomManager.h"
#include "lobby/SearchUserManager.h"
#include "lobby/PlayWithFriendsManager.h"
#include "lobby/RoomLobby.h"
#include "lobby/TableDetailsPopUp.h"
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
#include "scenes/ResponsiblePlayPanels.h"
#include "wallet/AddMoneyFlowController.h"
#include "wallet/ConvertScreen.h"
#include "wallet/DepositeScreen.h"
#include "wallet/IdentityAndRecordScreens.h"
#include "wallet/WalletScreen.h"
#include "wallet/WithdrawFlowController.h"

namespace scenes {
namespace {

using engine::GameObject;
using namespace ui;

// Returns the app state's GameManager, making its object on the run's first scene. Instance() is
// dereferenced straight after AddComponent, so the component has to be registered as the instance
// by the time AddComponent returns.
GameManager& EnsureAppState() {
  if (!GameManager::Instance()) GameObject::Create("GameManager")->AddComponent<GameManager>();
  return *GameManager::Instance();
}

}  // namespace

// The panel is looked up by its path on each call, so no pointer to it outlives the scene. With
// the panel present the settings component decides everything; the lines below it run just when
// the panel or its component is missing.
void ChooseWayOfPlay(WIFI wifi) {
  GameObject* panel = GameObject::Find(kModePanelPath);
  if (auto* settings = panel ? panel->GetComponent<MultiplayerModeSettings>() : nullptr)
    return settings->ChooseWayOfPlay(wifi);
  if (GameManager* gm = GameManager::Instance()) {
    // The fallback also clears Online_Bot_Mode, so a bot game chosen earlier does not carry over
    // into the new way of play. With no GameManager the call does nothing.
    gm->_Wifi = wifi;
    gm->Online_Bot_Mode = false;
  }
}

// The paid tables' lobby, its waiting screen, and the mode panel's room hooks.
static void BuildLobby(MenuManager* menu) {
  BuiltRoomList lobby = RoomListScreen::Build(menu->allScreens[7].get(), menu);
  lobby.rooms->search = SearchUserManager::Build(menu->gameObject(), menu).screen;
  // The mode panel's two hooks lead into the RoomManager made above, so MultiplayerModePanel must
  // be assigned before BuildLobby runs. Without it the lobby is still built and the hooks stay
  // unset.
  if (auto* mode = menu->MultiplayerModePanel ? menu->MultiplayerModePanel->GetComponent<MultiplayerModeSettings>() : nullptr) {
    mode->checkRoom = engine::Bind(lobby.rooms.get(), &RoomManager::Check_Match_Way);
    mode->createRoom = engine::Bind(lobby.rooms.get(), &RoomManager::CreateRoom);
  }
}

void BuildMenuScene() {
  GameManager& gm = EnsureAppState();
  ApplyStoredBotMode(gm);
  // The GameManager can come from an earlier scene with its old mode: offline is kept, and any
  // other value becomes vsComputer.
  if (gm._Wifi != WIFI::offline) gm._Wifi = WIFI::vsComputer;
  gm.Online_Bot_Mode = false;
  gm.isPracticeMode = false;
  GameObject* root = GameObject::Create("UI Root");
  GameObject* camera = Node("Camera", root);
  AddSprite(Node("Background", camera), "screen_bg", 1080, 1920);
  // BuildMenu makes the navigator and fills its panel handles. The builders below take their
  // parent from allScreens or a popup field, so none of them can move above this line. The numbers
  // are slots of PlaceholderScreens: 13 is the sound screen, 14 the profile editor.
  BuiltMenu menu = BuildMenu(camera);
  GameObject* panels = menu.menu()->gameObject();
  // The panels this scene fills, each by its own builder, under the navigator.
  menu.menu()->MultiplayerModePanel = MultiplayerModeSettings::Build(panels).root;
  SettingController2::Build(menu.menu()->allScreens[13].get());
  AccountScreen::Build(menu.menu()->allScreens[1].get(), menu.menu());
  EditProfileScreen::Build(menu.menu()->allScreens[14].get(), menu.menu());
  SettingController::Build(menu.menu());
  MyProfileManager::Build(menu.menu());
  BuildLobby(menu.menu());
  BuildIdentityAndRecordScreens(menu.menu());
  WalletScreen::Build(menu.menu()->allScreens[2].get(), menu.menu());
  AddMoneyFlowController::Build(menu.menu()->allScreens[8].get(), menu.menu());
  WithdrawFlowController::Build(menu.menu()->allScreens[9].get(), menu.menu());
  ConvertScreen::Build(menu.menu()->allScreens[19].get(), menu.menu());
  // The deposit form goes into the AddMoneyPanel popup, while AddMoneyFlowController has the full
  // screen in slot 8.
  DepositeScreen::Build(menu.menu()->AddMoneyPanel.get(), menu.menu());
  BuildResponsiblePlay(menu.menu());
  PlayWithFriendsManager::Build(menu.menu());
  PlayWithFriendsManager::Build(menu.menu(), true);
  PrivateJoinManager::Build(menu.menu());
  RoomLobby::Build(menu.menu());
  JackpotPanel::Build(menu.menu());
  ContestManager::Build(menu.menu());
  TableDetailsPopUp::Build(menu.menu());
  ProfileManager::Build(menu.menu());
  BuildSignInAndHome(camera);
  BuildConnectionStatus(camera, menu.menu()->footer.get());
  BuildRegionCheck(camera);
  FirebaseNotificationManager::Ensure();
}

void RegisterMenuScene() { engine::SceneManager::Register("MenuScene", BuildMenuScene); }

}  // namespace scenes
