// MenuSceneLogin: the menu's sign-in panels and home screen, filled into the navigator's panels.
#include "appstate/Global.h"
#include "appstate/SocketManager.h"
#include "appstate/UserDataUpdater.h"
#include "engine/GameObject.h"
#include "lobby/HomeManager.h"
#include "lobby/LoginManager.h"
#include "round/FairDiceWitness.h"
#include "scenes/MenuScene.h"

namespace scenes {

void BuildSignInAndHome(engine::GameObject* camera) {
  // The app state's connection owner, made on the run's first menu and kept across scenes; the
  // navigator connects it when it starts.
  if (!Global::Instance()) engine::GameObject::Create("Global")->AddComponent<Global>();
  if (!SocketManager::Instance()) engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
  FairDiceWitness::Ensure();  // hears every online match's dice from the first room on
  // The sender of profile updates (name, avatar, statistics), kept across scenes like them.
  if (!UserDataUpdater::Instance()) engine::GameObject::Create("UserDataUpdater")->AddComponent<UserDataUpdater>();
  LoginManager::Build(camera);
  HomeManager::Build(camera).manager->chooseWayOfPlay = ChooseWayOfPlay;
}

}  // namespace scenes
