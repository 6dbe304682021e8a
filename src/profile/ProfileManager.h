// ProfileManager: the profile panel over home: the avatar, name and phone, the balances with their
// coin count-up, the payout UPI id, and the name's edit.
#pragma once

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class ProfileManager;

struct BuiltProfilePanel {
  engine::Handle<engine::GameObject> panel;
  engine::Handle<engine::Label> username_lbl;  // "Header/panelBgr/UserName"
  engine::Handle<engine::Label> MyPhone, Mypoints, MyProfileMoney, MyUPI;
  engine::Handle<engine::Input> MyProfileName;
  engine::Handle<engine::Texture> photo1, photo2;
  engine::Handle<engine::GameObject> coin_effect;
  engine::Handle<engine::Button> save, back;
  engine::Handle<ProfileManager> manager;
};

// On the navigator's ProfilePanel, which it moves under the navigator as a panel over home (the
// avatar on home opens it; so does GameManager::openProfilePanel).
class ProfileManager : public kit::Screen {
 public:
  // The count-up takes this long; the coin effect shows this long after it.
  static constexpr float kCountSeconds = 0.8f, kEffectSeconds = 1;
  // The avatar picture becomes the app's own this long after the downloads start.
  static constexpr float kAvatarTakeSeconds = 2;

  // When set, the next showing counts MyProfileMoney up from Points - spincoins to Points (once).
  bool isAddCoins = false;
  int spincoins = 0;

  // Fills menu->ProfilePanel (its stand-in content goes); an empty result without one.
  static BuiltProfilePanel Build(MenuManager* menu);

  void Start() override;
  void OnShow() override;
  void OnHide() override;
  void Update() override;
  bool OnBack() override;

  // Counts the coin label from current to target at the rate that takes kCountSeconds, showing whole
  // amounts with thousands separators; at the end the target, a vibration and the coin effect.
  void Counting(float target, float current);
  bool counting() const { return counting_; }
  // The name input becomes the player's name (checked as the profile checks names) and goes to the
  // server as a profile update.
  void ChangeProfileName();
  void Close();

  BuiltProfilePanel built;

 private:
  static engine::Routine CountUp(engine::Handle<ProfileManager> self, float target, float current);
  static engine::Routine TakeAvatar(engine::Handle<ProfileManager> self);
  void ShowCoins(float amount);

  bool counting_ = false;
  engine::RoutineHandle countUp_;
};
