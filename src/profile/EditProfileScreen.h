// EditProfileScreen: menu screen 14: the player's name and picture.
#pragma once

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class EditProfileScreen;

struct BuiltEditProfile {
  engine::Handle<EditProfileScreen> screen;
  engine::Handle<engine::Texture> photo;
  engine::Handle<engine::Input> userNameInputField;
  engine::Handle<engine::Button> save, changePicture;
  // The typed path of a picture, for a desktop without a chooser.
  engine::Handle<engine::Input> picturePath;
  engine::Handle<engine::Button> usePicture;
};

class EditProfileScreen : public kit::Screen {
 public:
  // Fills the screen's panel (its title and back button stay; its stand-in line goes).
  static BuiltEditProfile Build(engine::GameObject* panel, MenuManager* menu);
  void OnShow() override;
  void Update() override;

  void ChangeProfileName();
  void ChangeProfileImage();
  void UseTypedPicture();

  engine::Handle<MenuManager> menu;
  BuiltEditProfile built;
};
