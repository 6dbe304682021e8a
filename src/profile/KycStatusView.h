// KycStatusView: the verification state on a white base and the button on to the identity check.
#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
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
  // Shows the state the app knows, then asks the server for the current one (an operator may have
  // decided since) and shows that when it comes.
  void OnShow() override;
  // Shows the state of a normalised status ("1", "0", "2", anything else).
  void ShowStatus(const std::string& status);

  BuiltKycStatus built;

 private:
  static engine::Routine AskStatus(engine::Handle<KycStatusView> self);
};
