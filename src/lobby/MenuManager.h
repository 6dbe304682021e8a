// MenuManager: the menu scene's navigator: which panels show, the back key and the message line.
#pragma once

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

struct BuiltExitPanel;
class MenuManager;

// The navigator as built: its object ("MenuManager" under the scene's root) and the message line
// ("messagePanel" with its label "message").
struct BuiltMenuManager {
  engine::Handle<MenuManager> manager;
  engine::Handle<engine::GameObject> messagePanel;
  engine::Handle<engine::Label> message;
};

// One per menu scene, reachable through Instance; a second one destroys its object at once.
class MenuManager : public engine::Singleton<MenuManager> {
 public:
  // How long a message stays, in seconds.
  static constexpr float kMessageSeconds = 2;

  engine::Handle<engine::GameObject> messagePanel;  // with a child label "message"
  engine::Handle<engine::GameObject> exitPopUp;
  // The sign-in and home panels (set by their builders).
  engine::Handle<engine::GameObject> LoginLoading, LoginPanel, StartPanel, PhoneLoginPanel, OTP_Panel,
      ForgotPassword, InputNamePanel, HomePanel, MultiplayerModePanel;

  // Makes the navigator under root and its message line under camera, hidden, and takes the exit
  // panel as its exitPopUp and front screen.
  static BuiltMenuManager Build(engine::GameObject* root, engine::GameObject* camera, const BuiltExitPanel& exit);

  void Awake() override;
  // The back key (see Back).
  void Update() override;
  // Notes which screens the player sees now, for the next back key.
  void LateUpdate() override;

  // A screen the back key asks. The one drawn on top is the one in front.
  void AddScreen(kit::Screen* screen);
  // What the back key does: the screens the player saw in the last frame are asked, the front one
  // first, until one uses it (an open exit popup closes); when none does, exitPopUp is shown. So a
  // first press opens the exit popup and a second one closes it, whoever else opened it this frame.
  void Back();

  // Shows the message line with this text; kMessageSeconds later that showing empties and hides
  // it. Each call counts its own time: an earlier message's end also ends a later one.
  void On_MessagePanel(const std::string& message);
  void On_Panel(engine::GameObject* panel);
  void Off_Panel(engine::GameObject* panel);

  // The sign-in panels' steps.
  void On_StartPanel();
  void Off_StartPanel();
  void On_RegisterInput();  // hide StartPanel
  void On_LoginInput();     // hide StartPanel
  void On_PhoneInput();
  void Off_PhoneInput();
  // Shows InputNamePanel and, one frame later, resets the sign-up form (LoginManager).
  void On_NamePanel();
  void Off_NamePanel();
  void On_OTPPanel();
  void Off_OTPPanel();
  void On_ForgotPanel();   // hides PhoneLoginPanel and OTP_Panel
  void Off_ForgotPanel();  // back to PhoneLoginPanel
  // Shows HomePanel (the sign-in panels go).
  void On_Home();
  // Hides HomePanel, shows MultiplayerModePanel.
  void On_MultiplayerModes();

 private:
  static engine::Routine HideMessage(engine::Handle<MenuManager> self);
  static engine::Routine ResetSignupForm(engine::Handle<MenuManager> self);

  std::vector<engine::Handle<kit::Screen>> screens_;
  std::vector<engine::Handle<kit::Screen>> seen_;  // shown at the end of the last frame, front first
  bool claimed_ = false;
};
