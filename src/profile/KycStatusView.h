// KycStatusView: the verification state on a white base and the button on to the identity check.
#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class KycStatusView;

struct BuiltKycStatus {
  engine::Handle<KycStatusView> view;
  engine::Handle<engine::Label> status;
  engine::Handle<engine::Button> action;
};

class KycStatusView : public kit::Screen {
 public:
  static BuiltKycStatus Build(engine::GameObject* parent, MenuManager* menu);
  void OnShow() override;
  // Shows the state of a normalised status ("1", "0", "2", anything else).
  void ShowStatus(const std::string& status);

  BuiltKycStatus built;
};
