// WalletManager and BankManager: the older withdrawal form (to the saved UPI id or to a bank id)
// and the player's bank details, each a popup over the withdraw screen; the bank details are
// also registered as the payout beneficiary on the operator's payout paths.
#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"
#include "net/Json.h"

class MenuManager;
class WalletManager;
class BankManager;

struct BuiltLegacyWithdraw {
  kit::BuiltModal modal;
  engine::Handle<WalletManager> manager;
  engine::Handle<engine::Label> withdrawable, upi, ValueDesc, total, winnings;
  engine::Handle<engine::Input> InputBankID, InputWthAmount;
  engine::Handle<engine::Toggle> upiChecked, bankChecked;
  engine::Handle<engine::Button> sendbutton;
  engine::Handle<engine::GameObject> waitingmessage;
};

struct BuiltBankDetails {
  kit::BuiltModal modal;
  engine::Handle<BankManager> manager;
  engine::Handle<engine::Input> inputAccHolder, inputBank, inputAccNum, IFSC;
  engine::Handle<engine::Label> lbBankName;
  engine::Handle<engine::Button> submit;
};

class WalletManager : public kit::Screen {
 public:
  static constexpr float kAnswerSeconds = 15;
  // The popup under `parent` (the withdraw screen), hidden.
  static BuiltLegacyWithdraw Build(engine::GameObject* parent, MenuManager* menu);
  void OnShow() override;
  void Update() override;

  void Select_UPI();
  void Select_BankMode();
  void Request_Withdraw();
  // Asks the payout path for a transfer of `amount` (no screen starts it).
  void SendRequestWithdrawInfo(const std::string& amount, bool bankMode);
  void Off_Panel(engine::GameObject* panel);
  void On_AddCash() {}

  bool bankmode = false;
  engine::Handle<MenuManager> menu;
  BuiltLegacyWithdraw built;

 private:
  static engine::Routine Withdraw(engine::Handle<WalletManager> self, std::string amount, int whole, std::string upi,
                                  std::string bank);
  void SetMode(bool bank);
};

class BankManager : public kit::Screen {
 public:
  static constexpr float kAnswerSeconds = 15;
  static BuiltBankDetails Build(engine::GameObject* parent, MenuManager* menu);
  void OnShow() override;
  void Submit_BankInfo();

  engine::Handle<MenuManager> menu;
  BuiltBankDetails built;

 private:
  static engine::Routine Save(engine::Handle<BankManager> self, net::Json request);
};
