// WithdrawFlowController: the withdraw screen (menu screen 9): choose the payout method, give the
// amount and the account, review, and file the request. The request is the server's to accept: it
// holds the amount at once and pays out after an operator's review.
#pragma once

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "net/Json.h"
#include "wallet/PaymentMethods.h"
#include "wallet/WalletManager.h"

class MenuManager;
class WithdrawFlowController;

struct BuiltWithdraw {
  engine::Handle<WithdrawFlowController> controller;
  engine::Handle<engine::GameObject> screenPaymentMethod, screenEnterDetails, screenReview, screenSuccess;
  std::vector<engine::Handle<PaymentMethodOption>> paymentOptions;
  engine::Handle<engine::Button> methodBack, methodContinue, detailsBack, detailsContinue, reviewBack, submit,
      goToWallet;
  // One field serves as the account title and, for a bank, as the bank name.
  engine::Handle<engine::Input> amountInput, accountTitleInput, accountOrWalletInput, bankNameInput, ifscCodeInput;
  engine::Handle<engine::Label> titleCaption, numberCaption, ifscCaption;
  engine::Handle<engine::Label> availableBalanceLabel, afterWithdrawalLabel;
  engine::Handle<engine::Label> reviewPaymentMethodLabel, reviewAmountLabel, reviewAccountTitleLabel,
      reviewAccountNumberLabel, reviewBankNameLabel, reviewIfscCodeLabel;
  engine::Handle<engine::Label> successPaymentMethodLabel, successAmountLabel, successAccountTitleLabel,
      successAccountTitleCaption, successAccountNumberLabel, successDateTimeLabel, successStatusLabel;
  // The older forms, opened from the payment-method step.
  BuiltLegacyWithdraw legacy;
  BuiltBankDetails bankDetails;
  engine::Handle<engine::Button> openLegacy, openBankDetails;
};

enum class WithdrawButtonAction {
  Continue = 0, ContinueFromDetails = 1, BackToWallet = 2, BackToPaymentMethod = 3, BackToEnterDetails = 4, Submit = 5,
  GoToWallet = 6
};

// On a button under the withdraw screen: when it starts, its clicks become `action` of the nearest
// flow controller among its parents (an unknown action binds nothing).
class WithdrawButtonHook : public engine::Component {
 public:
  void Start() override;
  WithdrawButtonAction action = WithdrawButtonAction::Continue;
};

class WithdrawFlowController : public PaymentMethodChooser {
 public:
  static constexpr float kSubmitSeconds = 8;
  // The value colour of the after-withdrawal amount and the review.
  static constexpr engine::Color kValueGreen{0.30f, 0.85f, 0.45f, 1};

  static BuiltWithdraw Build(engine::GameObject* panel, MenuManager* menu);

  void OnShow() override;
  void OnHide() override;
  bool OnBack() override;

  void SelectPaymentMethod(PaymentMethodType method) override;
  void ApplyPaymentMethodVisibility();
  void ShowScreen(int index);
  int shownScreen() const { return shown_; }

  void OnContinueFromPaymentMethod() { ShowScreen(1); }
  void OnContinueFromEnterDetails();
  void OnBackToPaymentMethod() { ShowScreen(0); }
  void OnBackToEnterDetails() { ShowScreen(1); }
  void OnGoToWallet();
  void OnSubmitRequest();
  void ResetFlow();
  void UpdateBalanceLabels();

  // The checks of the details, in order: the refusal shown, or "" when they pass.
  std::string ValidateEnterDetails() const;
  const std::string& lastOrderId() const { return _lastOrderId; }
  bool isSubmitting() const { return _isSubmitting; }

  engine::Handle<MenuManager> menu;
  BuiltWithdraw built;

 private:
  static engine::Routine Submission(engine::Handle<WithdrawFlowController> self, int amount);
  void UpdateFieldsForMethod();
  void PopulateReviewScreen();
  void ShowSuccess(int amount);
  std::string BankNameText() const;
  net::Json WithdrawPayload(int amount);
  void Say(const std::string& text);

  std::string _lastOrderId;
  bool _isSubmitting = false;
  int _pendingWithdrawAmount = 0;
  engine::RoutineHandle submission_;
  int availabilityId_ = 0;
  int shown_ = 0;
};
