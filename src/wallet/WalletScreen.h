// WalletScreen: the wallet tab (menu screen 2): the three balances, the balance card, and the
// buttons on to adding money, withdrawing, the histories and the conversion; withdrawal controls
// exist only while the server offers withdrawals. Also the small controls the wallet shares: the
// withdrawal gate and the coin counter.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class WalletScreen;
class MyBalanaceManager;

struct BuiltWallet {
  engine::Handle<WalletScreen> screen;
  engine::Handle<MyBalanaceManager> balance;
  // Plain figures, no currency prefix.
  engine::Handle<engine::Label> depositLabel, winningsLabel, cashbackLabel, bonusLabel;
  engine::Handle<engine::Button> AddMoneyButton, WithdrawMoneyButton, DepositHistoryButton, WithdrawHistoryButton,
      ConvertToPointsButton, GameHistoryButton;
};

class WalletScreen : public kit::Screen {
 public:
  // Fills the screen's panel (its title stays; the stand-in's line and buttons go).
  static BuiltWallet Build(engine::GameObject* panel, MenuManager* menu);
  void OnShow() override;
  // Follows the withdrawal switch when the server's settings change it, and the balances when an
  // answer changes them, while the screen shows.
  void Update() override;

  BuiltWallet built;

 private:
  void RefreshWithdrawal();
  void ShowBalances();
  int withdrawalMethod_ = -1;
  float shownPoints_ = 0, shownWinnings_ = 0;
  int shownBonus_ = 0;
};

// The balance card: total, winnings, added amount and bonus with "PKR ", written when shown.
class MyBalanaceManager : public kit::Screen {
 public:
  void OnShow() override;
  void Refresh();
  // Hides the profile panel when it is shown.
  void Click_Close();

  engine::Handle<engine::Label> total, winnings, added, bonus;
  engine::Handle<MenuManager> menu;
};

// On an object that exists only while withdrawals are offered: shown or hidden by the app state's
// withdrawalMethod each time it is shown and on Refresh. Nothing without an app state.
class WithdrawalGate : public kit::Screen {
 public:
  void OnShow() override { Refresh(); }
  void Refresh();
};

// Shows each listed object while withdrawals are offered and hides it otherwise, when it starts
// and each time it is shown; empty entries are skipped. Nothing without an app state.
class WithdrawalFeatureToggle : public kit::Screen {
 public:
  void Start() override { ApplyVisibility(); }
  void OnShow() override { ApplyVisibility(); }
  void ApplyVisibility();

  std::vector<engine::Handle<engine::GameObject>> withdrawButtons;
};

// Shows the playable coins (points + winnings) at every fixed step, in its own label.
class CoinsAmount : public engine::Component {
 public:
  void FixedUpdate() override;
  engine::Handle<engine::Label> label;
};
