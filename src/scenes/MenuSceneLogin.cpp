// MenuSceneLogin: the menu's sign-in panels and home screen, and which of them the menu opens on.
#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/SocketManager.h"
#include "engine/GameObject.h"
#include "lobby/HomeManager.h"
#include "lobby/LoginManager.h"
#include "lobby/MenuManager.h"
#include "scenes/MenuScene.h"

namespace scenes {

void BuildSignInAndHome(GameManager& gm, engine::GameObject* camera) {
  if (!Global::Instance()) engine::GameObject::Create("Global")->AddComponent<Global>();
  if (!SocketManager::Instance()) engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
  LoginManager::Build(camera);
  HomeManager::Build(camera).manager->chooseWayOfPlay = ChooseWayOfPlay;
  MenuManager* menu = MenuManager::Instance();
  if (!menu) return;
  if (menu->MultiplayerModePanel) menu->MultiplayerModePanel->SetActive(false);
  // A player signed in already (back from a match) comes home; everyone else meets the start panel.
  if (gm.isLogin) menu->On_Home();
  else menu->On_StartPanel();
  if (SocketManager* sockets = SocketManager::Instance())
    if (auto client = sockets->GetSocketIOComponent()) client->Connect();
}

}  // namespace scenes
