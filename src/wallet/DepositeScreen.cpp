// DepositeScreen: the web payment page, the gateway checkout asked of the server, the QR pay
// screen and the bridge to the platform's payment apps.
#include "wallet/DepositeScreen.h"

#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/WidgetSpecs.h"
#include "wallet/WalletPieces.h"
#include "wallet/WalletSettings.h"
#include "wallet/WalletText.h"
#include "wallet/QRCodeShare.h"

namespace {
using engine::GameObject;
using engine::Handle;

// With neither mark present find_first_of returns npos and substr keeps the whole text.
// "/payment/success?id=7#top" becomes "/payment/success".
std::string WithoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }
}  // namespace

// ---- Preset chips

void DefaultButtonItem::Start() {
  // Reads amount and amountText, so both must be set on the item before Start runs; Build does so
  // right after adding it.
  if (amountText) amountText->text = "PKR " + WithThousands(amount);
}

void DefaultButtonItem::OnClick() {
  // Replaces whatever was typed, and writes bare digits without the label's "PKR", as the input is
  // later read back as a whole number.
  if (inputField) inputField->SetValue(std::to_string(amount));
}

// ---- The screen

BuiltDeposite DepositeScreen::Build(GameObject* popup, MenuManager* menu) {
  // Adds to an existing popup instead of making one. Without its "Popup/Body" node nothing is
  // created and all returned handles stay empty.
  BuiltDeposite b;
  GameObject* body = popup ? popup->child("Popup/Body") : nullptr;
  if (!body) return b;
  for (const char* standIn : {"Line", "Jumps"})
    if (GameObject* o = body->child(standIn)) {
      o->SetActive(false);  // takes no room in the layout until it is gone at the frame's end
      GameObject::Destroy(o);
    }
  // The component sits on the popup itself, while the widgets go into its body.
  auto* screen = popup->AddComponent<DepositeScreen>();
  screen->menu = menu;
  b.screen = screen;
  kit::MakeLabel(body, {.name = "Explain", .text = "Pay online, then your balance follows the payment.",
                        .style = kit::TextStyle::Caption, .fontSize = 30, .width = 860});
  b.amountInput = kit::MakeInput(body, {.name = "AmountInput", .placeholder = "Amount (20 to 10,000)",
                                        .characterLimit = 9, .width = 760});
  GameObject* chips = kit::MakeRow(body, {.name = "DefaultButtonController", .spacing = 16})->gameObject();
  for (int amount : {100, 500, 1000, 2000}) {
    // The blank text only gives the chip a label to fill: the item takes hold of that label below
    // and writes the amount into it in Start.
    Handle<engine::Button> chip = kit::MakeButton(chips, {.name = "Amount" + std::to_string(amount),
                                                          .style = kit::Style::Secondary, .text = " ", .width = 190,
                                                          .height = 84, .fontSize = 28});
    auto* item = chip->gameObject()->AddComponent<DefaultButtonItem>();
    item->amount = amount;
    item->inputField = b.amountInput;
    if (GameObject* label = chip->gameObject()->child("Label")) item->amountText = label->GetComponent<engine::Label>();
    chip->AddOnClick(engine::Bind(item, &DefaultButtonItem::OnClick));
    b.chips.push_back(item);
  }
  // The row was laid out while it had no chips, so it is arranged again now that all four are in
  // it.
  chips->GetComponent<engine::Layout>()->Reposition();
  b.SubmitButton = kit::MakeButton(body, {.name = "SubmitButton", .style = kit::Style::Primary, .text = "PAY ONLINE",
                                          .width = 520, .height = 100,
                                          .onClick = engine::Bind(screen, &DepositeScreen::OnSubmit)});
  b.CheckoutButton = kit::MakeButton(body, {.name = "CheckoutButton", .style = kit::Style::Secondary,
                                            .text = "CARD CHECKOUT", .width = 520, .height = 100,
                                            .onClick = engine::Bind(screen, &DepositeScreen::OnCheckout)});
  // Gathers the popup's existing box, body and close button into the form FitModal takes, after
  // the body has all its new widgets.
  kit::BuiltModal modal;
  modal.box = popup->child("Popup");
  modal.body = body->GetComponent<engine::Layout>();
  if (GameObject* close = popup->child("Popup/Close")) modal.close = close->GetComponent<engine::Button>();
  kit::FitModal(modal);
  screen->built = b;
  return b;
}

void DepositeScreen::OnShow() {
  if (built.amountInput) built.amountInput->SetValue("");
}

// Gives an amount only from 20 to 10,000, both ends included: 20 passes, 19 brings up the message.
// An input WholeAmount can't read ends here with no message from this method. Both ways to pay go
// through this check first.
std::optional<int> DepositeScreen::AmountInRange() {
  const std::optional<int> amount = built.amountInput ? WholeAmount(TrimText(built.amountInput->value)) : std::nullopt;
  if (!amount) return std::nullopt;
  if (*amount < kMinAmount || *amount > kMaxAmount) {
    wallet::Say(menu.get(), "Amount must be between 20 and 10,000 PKR.");
    return std::nullopt;
  }
  return amount;
}

std::string DepositeScreen::PaymentPageUrl(int amount) {
  const std::string host = wallet::PaymentHost();
  const GameManager* gm = GameManager::Instance();
  // The empty result is the signal OnSubmit turns into its "not set up" message, so no browser
  // opens without a host and a user.
  if (host.empty() || !gm) return "";
  return wallet::QueryUrl(host, "/admin/cashfree/payment",
                          {{"amount", std::to_string(amount)}, {"userid", gm->UserID},
                           {"phone", gm->UserPhone + "1"}, {"name", gm->UserName}});
}

void DepositeScreen::OnSubmit() {
  const std::optional<int> amount = AmountInRange();
  if (!amount) return;
  const std::string url = PaymentPageUrl(*amount);
  if (url.empty()) return wallet::Say(menu.get(), "Online payment is not set up yet.");
  engine::Log("Final Url is " + url);
  engine::Platform::Get().OpenInAppBrowser(url);
}

// Compares the full address, without query or fragment, with the two result pages. The host must
// carry no trailing slash, or the joined address would hold two and match neither page.
bool DepositeScreen::OnWebPageLoaded(const std::string& url) {
  const std::string host = wallet::PaymentHost();
  if (host.empty()) return false;
  const std::string page = WithoutQuery(url);
  const bool success = page == host + "/payment/success";
  // Other pages loaded on the way through the payment leave the menu where it is.
  if (!success && page != host + "/payment/failed") return false;
  if (success) engine::Log("Add money ");
  // Success and failure both lead home, and no balance is changed here.
  if (menu) menu->On_Home();
  return true;
}

void DepositeScreen::OnCheckout() {
  const std::optional<int> amount = AmountInRange();
  if (!amount) return;
  StartRoutine(Checkout(Handle<DepositeScreen>(this), *amount));
}

// Static and given a handle because the screen can be gone before the answer arrives. The amount
// is taken by value, so the routine keeps its own copy across the wait.
engine::Routine DepositeScreen::Checkout(Handle<DepositeScreen> self, int amount) {
  const GameManager* gm = GameManager::Instance();
  net::Json request = net::Json::object();
  request["userid"] = gm ? gm->UserID : "";
  request["order_id"] = MakeOrderId("DEP");
  request["order_amount"] = std::to_string(amount);
  std::optional<net::Json> answer = co_await kit::Ask(self, "REQ_CREATE_PAYMENT_ORDER", request,
                                                      "REQ_CREATE_PAYMENT_ORDER_RESULT", kAnswerSeconds);
  if (!self) co_return;
  if (!answer) co_return wallet::Say(self->menu.get(), "No response from server. Please try again.");
  const std::string session = AnswerText(*answer, "payment_session_id");
  // A successful answer without a session is treated as a refusal, since the checkout can't start
  // without one. The server's own message is preferred, with the general text for an empty one.
  if (!IsSuccessAnswer(*answer) || session.empty()) {
    const std::string message = AnswerMessage(*answer);
    co_return wallet::Say(self->menu.get(), message.empty() ? "Unable to start the payment. Please try again." : message);
  }
  // Passes on the order number from the answer, not the one made for the request.
  UpiPaymentController::Get().OpenCashFreeIntent(session, AnswerText(*answer, "order_id"));
}

// ---- QR pay screen

void QrCodeScreen::SetPaymentUrlAndGenerateQrCode(const std::string& url) {
  // Kept before the display is checked, so PayNow has its address even when there is no picture to
  // draw on.
  _paymentUrl = url;
  if (!qrCodeDisplay) return;
  if (std::optional<engine::Image> code = wallet::PolaroidQRCode(url))
    qrCodeDisplay->image = std::make_shared<engine::Image>(std::move(*code));
}

// With no address set yet this ends in the warning of PayViaUpi and opens nothing.
void QrCodeScreen::PayNow() { UpiPaymentController::Get().PayViaUpi(_paymentUrl); }

// ---- The bridge

UpiPaymentController& UpiPaymentController::Get() {
  // The instance is read again straight after AddComponent, so adding the component must register
  // it at once. DontDestroyOnLoad keeps the object through scene changes, which lets later calls
  // find the same one.
  if (!Instance()) {
    GameObject* o = GameObject::Create("UpiPaymentController");
    GameObject::DontDestroyOnLoad(o);
    o->AddComponent<UpiPaymentController>();
  }
  return *Instance();
}

void UpiPaymentController::PayViaUpi(const std::string& upiUri) {
  if (upiUri.empty()) return engine::LogWarning("UPI Payment Error: no payment address");
  // The desktop's stand-in for the chooser of payment apps ("Pay with").
  engine::Platform::Get().OpenURL(upiUri);
}

void UpiPaymentController::OpenCashFreeIntent(const std::string& sessionId, const std::string& orderId) {
  // Only the session's length is written to the log, not its text.
  engine::Log("[Wallet] checkout session for order " + orderId + " (" + std::to_string(sessionId.size()) +
              " chars): no native checkout on this device");
  // Reported as failed at once, so a checkout begun on this device still reaches an outcome
  // handler.
  OnCashFreePaymentFailed(orderId);
}

// Like its failure counterpart, it only logs the order; no balance moves here.
void UpiPaymentController::OnCashFreePaymentSuccessful(const std::string& orderId) {
  engine::Log("Cash free payment successful with order ID " + orderId);
}

void UpiPaymentController::OnCashFreePaymentFailed(const std::string& orderId) {
  engine::Log("Cash free payment failed with order ID " + orderId);
}
