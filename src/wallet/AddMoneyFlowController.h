// AddMoneyFlowController: the add-money screen (menu screen 8): choose a payment method, see the
// operator's receiving account, then give the sender, the reference, the amount and a screenshot
// of the transfer; the screenshot is uploaded and a deposit request filed for the operator's
// review. Crediting is the server's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"
#include "net/Json.h"
#include "wallet/PaymentMethods.h"

class MenuManager;
class AddMoneyFlowController;

struct BuiltAddMoney {
  engine::Handle<AddMoneyFlowController> controller;
  engine::Handle<engine::GameObject> screenPaymentMethod, screenTransferDetails, screenShareDetails, screenSuccess;
  std::vector<engine::Handle<PaymentMethodOption>> paymentOptions;
  // Payment method
  engine::Handle<engine::Button> methodBack, methodContinue;
  // Transfer details
  engine::Handle<engine::Label> transferLogoLabel, accountTitleLabel, accountNumberLabel, InstructionLebel;
  engine::Handle<engine::Button> transferBack, transferred, copyTitle, copyNumber;
  // Share details
  engine::Handle<engine::Input> amountInput, senderTitleInput, senderAccountInput, transactionRefInput, remarksInput;
  engine::Handle<engine::Button> shareBack, uploadBox, submit;
  engine::Handle<engine::Texture> uploadPreview;
  engine::Handle<engine::Label> uploadHint;
  // Success
  engine::Handle<engine::Label> successPaymentMethodLabel, successAmountLabel, successTransactionIdLabel,
      successDateTimeLabel;
  engine::Handle<engine::Button> goToWallet;
};

// What a button hook binds a button to.
enum class AddMoneyButtonAction {
  Continue = 0, Transferred = 1, BackToWallet = 2, BackToPaymentMethod = 3, BackToTransferDetails = 4, Submit = 5,
  GoToWallet = 6, CopyAccountTitle = 7, CopyAccountNumber = 8, UploadScreenshot = 9
};

// On a button under the add-money screen: when it starts, its clicks become `action` of the
// nearest flow controller among its parents (an unknown action binds nothing).
class AddMoneyButtonHook : public engine::Component {
 public:
  void Start() override;
  AddMoneyButtonAction action = AddMoneyButtonAction::Continue;
};

class AddMoneyFlowController : public PaymentMethodChooser {
 public:
  // Answer timers, in seconds of unscaled game time.
  static constexpr float kUploadSeconds = 15, kSubmitSeconds = 8;
  static constexpr int kMinAmount = 20, kMaxAmount = 10000;
  // The screenshot's preview box.
  static constexpr float kPreviewWidth = 820, kPreviewHeight = 130;

  // Fills the screen's panel (its title stays; the stand-in's line, buttons and back go).
  static BuiltAddMoney Build(engine::GameObject* panel, MenuManager* menu);

  void OnShow() override;
  void OnHide() override;
  bool OnBack() override;

  void SelectPaymentMethod(PaymentMethodType method) override;
  void ApplyPaymentMethodVisibility();
  void ShowScreen(int index);
  int shownScreen() const { return shown_; }

  void OnContinueFromPaymentMethod() { ShowScreen(1); }
  void OnTransferred() { ShowScreen(2); }
  void OnBackToPaymentMethod() { ShowScreen(0); }
  void OnBackToTransferDetails() { ShowScreen(1); }
  void OnGoToWallet();
  void CopyAccountTitle();
  void CopyAccountNumber();
  void OnUploadScreenshot();
  void ApplyScreenshotBytes(std::vector<std::uint8_t> bytes);
  void OnSubmitRequest();
  void ResetFlow();

  // The identifier of the last deposit request sent.
  const std::string& lastOrderId() const { return _lastOrderId; }
  bool isSubmitting() const { return _isSubmitting; }
  bool awaitingScreenshotUpload() const { return _awaitingScreenshotUpload; }

  engine::Handle<MenuManager> menu;
  BuiltAddMoney built;

 private:
  // A deposit whose request went unanswered (no answer in time, connection lost): sent again with
  // the same details it keeps its order id, so the server files it once.
  struct UnansweredDeposit {
    std::string orderId, txnId, method, senderTitle, senderNumber;
    int amount = 0;
  };

  static engine::Routine Submission(engine::Handle<AddMoneyFlowController> self, int amount);
  void PopulateTransferDetails();
  void ClearShareDetails();
  void ShowSuccess(int amount);
  void EndSubmission(const std::string& message);
  net::Json DepositPayload(int amount, const std::string& screenshotAddress);
  void Say(const std::string& text);
  void LogEmit(const std::string& event, const net::Json& payload, bool connected);

  std::optional<std::vector<std::uint8_t>> _screenshotBytes;
  // The address the kept screenshot was uploaded to, once it was.
  std::string _uploadedAddress;
  std::string _lastOrderId;
  std::optional<UnansweredDeposit> unanswered_;
  bool _isSubmitting = false;
  bool _awaitingScreenshotUpload = false;
  int _pendingDepositAmount = 0;
  engine::RoutineHandle submission_;
  int availabilityId_ = 0;
  int shown_ = 0;
  // The amount of the deposit offer the player came from, written into the form.
  std::string offerAmount_;
};
