// KycScreen: the identity check (menu screen 3): the verification state and the ways to verify:
// the identity card form, the PAN card form and the other documents' popup.
#pragma once

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"
#include "profile/KycStatusView.h"

class MenuManager;
class KycScreen;

struct BuiltKycScreen {
  engine::Handle<KycScreen> screen;
  BuiltKycStatus status;
  engine::Handle<engine::Button> CninCardButton, PanCardButton, OtherDocumentButton, back;
};

class KycScreen : public kit::Screen {
 public:
  // Fills the screen's panel (its title and back button stay; the stand-in's line and buttons go).
  static BuiltKycScreen Build(engine::GameObject* panel, MenuManager* menu);
  void OnShow() override;
  bool OnBack() override;

  engine::Handle<MenuManager> menu;
  BuiltKycScreen built;
};
