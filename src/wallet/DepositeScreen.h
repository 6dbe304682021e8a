// DepositeScreen: the older ways to pay, in the add-money popup over home: an amount (typed or
// from a preset chip) paid on the operator's web payment page, the QR pay screen that hands a UPI
// payment link to the device's payment apps, and the card checkout of a payment gateway. The
// gateway's merchant credentials never reach the client: it asks the game server for the order
// and gets back only the checkout session.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class DepositeScreen;
class QrCodeScreen;

// A preset amount: shows it and writes it into the linked amount input when tapped.
class DefaultButtonItem : public engine::Component {
 public:
  void Start() override;
  void OnClick();
  int amount = 0;
  engine::Handle<engine::Label> amountText;
  engine::Handle<engine::Input> inputField;
};

struct BuiltDeposite {
  engine::Handle<DepositeScreen> screen;
  engine::Handle<engine::Input> amountInput;
  std::vector<engine::Handle<DefaultButtonItem>> chips;
  engine::Handle<engine::Button> SubmitButton, CheckoutButton;
};

class DepositeScreen : public kit::Screen {
 public:
  static constexpr int kMinAmount = 20, kMaxAmount = 10000;
  static constexpr float kAnswerSeconds = 15;
  // Fills the add-money popup's body (its title and close stay).
  static BuiltDeposite Build(engine::GameObject* popup, MenuManager* menu);
  void OnShow() override;

  // The web payment page for the amount typed, in the platform's browser tab.
  void OnSubmit();
  // The gateway's checkout for the amount typed: the order comes from the game server.
  void OnCheckout();
  // The in-app browser finished loading `url`: the payment site's success or failure page closes
  // it and returns to home. True when it was one of them.
  bool OnWebPageLoaded(const std::string& url);
  // The web payment address for an amount, or "" when the payment site is not set up.
  static std::string PaymentPageUrl(int amount);

  engine::Handle<MenuManager> menu;
  BuiltDeposite built;

 private:
  static engine::Routine Checkout(engine::Handle<DepositeScreen> self, int amount);
  std::optional<int> AmountInRange();
};

// The QR pay screen's address: drawn as a QR code on qrCodeDisplay (the fixed 480 x 480 drawing),
// and paid by the device's payment apps with Pay now.
class QrCodeScreen : public engine::Component {
 public:
  engine::Handle<engine::Texture> qrCodeDisplay;

  void SetPaymentUrlAndGenerateQrCode(const std::string& url);
  const std::string& GetPaymentUrl() const { return _paymentUrl; }
  void PayNow();

 private:
  std::string _paymentUrl;
};

// The one bridge to the platform's payment apps and the gateway's checkout.
class UpiPaymentController : public engine::Singleton<UpiPaymentController> {
 public:
  // Asks the platform to open the payment address with an app of the player's choice.
  void PayViaUpi(const std::string& upiUri);
  // Starts the gateway's checkout for a session the game server created. The desktop has no
  // native checkout: it is logged and reported as failed.
  void OpenCashFreeIntent(const std::string& sessionId, const std::string& orderId);
  void OnCashFreePaymentSuccessful(const std::string& orderId);
  void OnCashFreePaymentFailed(const std::string& orderId);
  // The app's instance, made when missing.
  static UpiPaymentController& Get();
};
