// AccountScreen: the profile tab (menu screen 1): the avatar, name and phone, the identity check's
// state, the statistics as the server sent them, and the buttons on to the player's other screens.
#pragma once

#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"
#include "profile/KycStatusView.h"

class MenuManager;
class AccountScreen;

struct BuiltAccount {
  engine::Handle<AccountScreen> screen;
  engine::Handle<engine::Texture> UserProfileImage;
  engine::Handle<engine::Label> UserName, UserMobile;
  BuiltKycStatus kyc;
  std::vector<kit::BuiltListRow> statistics;
  engine::Handle<engine::Button> editProfile, KycButton, GameHistoryButton, WalletBalanceButton, SoundScreen,
      AboutUsButton, CustomerSupportButton;
};

class AccountScreen : public kit::Screen {
 public:
  // Fills the screen's panel (its title stays; the stand-in's line and buttons go).
  static BuiltAccount Build(engine::GameObject* panel, MenuManager* menu);
  void OnShow() override;

  BuiltAccount built;
};
