// WithdrawFlowController: the sub-screens, the checks in their order, the identity gate on Submit
// and the request with its timer.
#include "wallet/WithdrawFlowController.h"

#include <cmath>

#include "appstate/GameManager.h"
#include "appstate/UserDataUpdater.h"
#include "engine/Bind.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "wallet/WalletPieces.h"

namespace {

using engine::GameObject;
using engine::Handle;
using wallet::FlowButton;

const kit::Theme& T() { return kit::theme(); }

void Texts(GameObject* s, const char* section) {
  kit::MakeLabel(s, {.name = "SectionTitle", .text = section, .style = kit::TextStyle::Heading, .y = T().Top(390)});
}

// The row starts empty: each builder adds its buttons and then calls Reposition, so a button added
// later needs another Reposition.
GameObject* ButtonRow(GameObject* s) {
  return kit::MakeRow(s, {.name = "Buttons", .spacing = 40, .y = T().Bottom(330)})->gameObject();
}

// Builds step 1. The option widgets are kept in b.paymentOptions, which SelectPaymentMethod
// repaints and ApplyPaymentMethodVisibility filters. BACK leaves the flow for the wallet, as no
// earlier step exists.
void BuildMethod(GameObject* panel, WithdrawFlowController* c, BuiltWithdraw& b) {
  GameObject* s = wallet::SubScreen(panel, "PaymentMethod", "Step 1 of 4");
  b.screenPaymentMethod = s;
  Texts(s, "Select Payment Method");
  Handle<engine::Layout> list = kit::MakeColumn(s, {.name = "Options", .spacing = 24, .y = T().Top(820)});
  for (PaymentMethodType m : {PaymentMethodType::EasyPaisa, PaymentMethodType::JazzCash, PaymentMethodType::SadaPay,
                              PaymentMethodType::BankTransfer})
    b.paymentOptions.push_back(PaymentMethodOption::Build(list->gameObject(), m, c));
  list->Reposition();
  GameObject* row = ButtonRow(s);
  b.methodBack = FlowButton(row, "BackButton", "BACK", kit::Style::Neutral,
                            engine::Bind(c, &WithdrawFlowController::OnGoToWallet), 320);
  b.methodContinue = FlowButton(row, "ContinueButton", "CONTINUE", kit::Style::Primary,
                                engine::Bind(c, &WithdrawFlowController::OnContinueFromPaymentMethod));
  row->GetComponent<engine::Layout>()->Reposition();
}

// Builds step 2 with one form for all methods. The captions given here are placeholders:
// UpdateFieldsForMethod rewrites them and hides the IFSC pair for the wallet methods, which is why
// the caption handles are kept beside the inputs.
void BuildDetails(GameObject* panel, WithdrawFlowController* c, BuiltWithdraw& b) {
  GameObject* s = wallet::SubScreen(panel, "EnterDetails", "Step 2 of 4");
  b.screenEnterDetails = s;
  Texts(s, "Enter Withdrawal Details");
  GameObject* card = kit::MakeNode("AccountCard", s, 0, T().Top(510));
  kit::MakeSprite(card, {.name = "Bg", .sprite = "rounded", .width = 940, .height = 150, .colour = {0.12f, 0.14f, 0.22f, 1}});
  kit::MakeLabel(card, {.name = "AccountTitleLabel", .text = "Available Balance:", .style = kit::TextStyle::Caption,
                        .fontSize = 30, .width = 420, .x = -220, .y = 35, .align = engine::Label::Align::Left});
  b.availableBalanceLabel = kit::MakeLabel(card, {.name = "AvailableBalanceValue", .style = kit::TextStyle::Heading,
                                                  .fontSize = 34, .width = 420, .x = 220, .y = 35,
                                                  .align = engine::Label::Align::Right});
  kit::MakeLabel(card, {.name = "AccountNumberLabel", .text = "After Withdrawal:", .style = kit::TextStyle::Caption,
                        .fontSize = 30, .width = 420, .x = -220, .y = -35, .align = engine::Label::Align::Left});
  b.afterWithdrawalLabel = kit::MakeLabel(card, {.name = "AfterWithdrawalValue", .style = kit::TextStyle::Heading,
                                                 .fontSize = 34, .colour = WithdrawFlowController::kValueGreen,
                                                 .width = 420, .x = 220, .y = -35, .align = engine::Label::Align::Right});
  Handle<engine::Layout> form = kit::MakeColumn(s, {.name = "Form", .spacing = 10, .y = T().Top(900)});
  GameObject* f = form->gameObject();
  b.amountInput = wallet::Field(f, "Amount(PKR)Input", "Amount (PKR)", "Amount to withdraw", engine::Input::Validation::None, 12);
  using V = engine::Input::Validation;
  b.accountTitleInput = wallet::Field(f, "SenderAccountTitleInput", "Sender Account Title", "", V::None, 64, &b.titleCaption);
  // One input serves two purposes: the account title for the wallet methods and the bank name for
  // a bank transfer. Clearing or changing either handle's value changes both.
  b.bankNameInput = b.accountTitleInput;
  b.accountOrWalletInput = wallet::Field(f, "SenderAccountNumberInput", "Sender Account Number", "", V::None, 34,
                                         &b.numberCaption);
  b.ifscCodeInput = wallet::Field(f, "TransactionReferenceNumberInput", "Transaction Reference Number", "", V::None, 34,
                                  &b.ifscCaption);
  // Recomputes "After Withdrawal" whenever the amount changes, so the player sees the remainder
  // before continuing.
  b.amountInput->onChange.push_back(engine::Bind(c, &WithdrawFlowController::UpdateBalanceLabels));
  form->Reposition();
  kit::MakeLabel(s, {.name = "InstructionsTitle", .text = "Important", .style = kit::TextStyle::Heading, .y = T().Top(1330)});
  Handle<engine::Label> note = kit::MakeLabel(s, {.name = "Instructions",
      .text = "Please ensure that the account details are correct. We are not responsible for wrong information.",
      .style = kit::TextStyle::Caption, .fontSize = 30, .y = T().Top(1400)});
  note->width = 920;
  note->maxLines = 3;
  GameObject* row = ButtonRow(s);
  b.detailsBack = FlowButton(row, "BackButton", "BACK", kit::Style::Neutral,
                             engine::Bind(c, &WithdrawFlowController::OnBackToPaymentMethod), 320);
  b.detailsContinue = FlowButton(row, "ContinueButton", "CONTINUE", kit::Style::Primary,
                                 engine::Bind(c, &WithdrawFlowController::OnContinueFromEnterDetails));
  row->GetComponent<engine::Layout>()->Reposition();
}

// Builds step 3 with the rows of both kinds of method; PopulateReviewScreen fills them all and
// hides those that don't fit the chosen one.
void BuildReview(GameObject* panel, WithdrawFlowController* c, BuiltWithdraw& b) {
  GameObject* s = wallet::SubScreen(panel, "Review", "Step 3 of 4");
  b.screenReview = s;
  Texts(s, "Review Your Request");
  Handle<engine::Layout> card = kit::MakeColumn(s, {.name = "ReviewCard", .spacing = 16, .y = T().Top(700)});
  GameObject* r = card->gameObject();
  b.reviewPaymentMethodLabel = wallet::ValueRow(r, "PaymentMethod", "Payment Method");
  b.reviewAmountLabel = wallet::ValueRow(r, "Amount", "Amount");
  b.reviewAccountTitleLabel = wallet::ValueRow(r, "AccountTitle", "Account Title");
  b.reviewBankNameLabel = wallet::ValueRow(r, "BankName", "Bank Name");
  b.reviewAccountNumberLabel = wallet::ValueRow(r, "AccountNumber", "Account Number");
  b.reviewIfscCodeLabel = wallet::ValueRow(r, "IfscCode", "IFSC Code");
  card->Reposition();
  kit::MakeLabel(s, {.name = "NoteTitle", .text = "Note", .style = kit::TextStyle::Heading, .y = T().Top(1120)});
  Handle<engine::Label> note = kit::MakeLabel(s, {.name = "NoteBody",
      .text = "Your withdrawal request will be reviewed and processed within 24 hours.",
      .style = kit::TextStyle::Caption, .fontSize = 30, .y = T().Top(1190)});
  note->width = 920;
  note->maxLines = 3;
  GameObject* row = ButtonRow(s);
  b.reviewBack = FlowButton(row, "BackButton", "BACK", kit::Style::Neutral,
                            engine::Bind(c, &WithdrawFlowController::OnBackToEnterDetails), 320);
  b.submit = FlowButton(row, "SubmitButton", "SUBMIT", kit::Style::Primary,
                        engine::Bind(c, &WithdrawFlowController::OnSubmitRequest));
  row->GetComponent<engine::Layout>()->Reposition();
}

void BuildSuccess(GameObject* panel, WithdrawFlowController* c, BuiltWithdraw& b) {
  GameObject* s = wallet::SubScreen(panel, "Success", "Step 4 of 4");
  b.screenSuccess = s;
  kit::MakeLabel(s, {.name = "Subtitle", .text = "Your withdrawal request has been submitted successfully.",
                     .style = kit::TextStyle::Body, .fontSize = 32, .colour = WithdrawFlowController::kValueGreen,
                     .width = 940, .y = T().Top(420)});
  Handle<engine::Layout> card = kit::MakeColumn(s, {.name = "SummaryCard", .spacing = 16, .y = T().Top(800)});
  GameObject* r = card->gameObject();
  b.successPaymentMethodLabel = wallet::ValueRow(r, "PaymentMethod", "Payment Method");
  b.successAmountLabel = wallet::ValueRow(r, "Amount", "Amount");
  b.successAccountTitleLabel = wallet::ValueRow(r, "AccountTitle", "Account Title");
  // Found by name in the row that ValueRow has just made, without a null check, so the row's name
  // and this path must change together. The handle is kept because ShowSuccess switches this
  // caption between "Account Title" and "Bank Name".
  b.successAccountTitleCaption = r->child("AccountTitleRow")->child("Caption")->GetComponent<engine::Label>();
  b.successAccountNumberLabel = wallet::ValueRow(r, "AccountNumber", "Account Number");
  b.successDateTimeLabel = wallet::ValueRow(r, "DateTime", "Date & Time");
  b.successStatusLabel = wallet::ValueRow(r, "StatusBadge", "Status");
  card->Reposition();
  kit::MakeLabel(s, {.name = "Footer", .text = "You will be notified once your request is approved.",
                     .style = kit::TextStyle::Caption, .fontSize = 30, .width = 940, .y = T().Top(1180)});
  b.goToWallet = FlowButton(s, "GoToWalletButton", "GO TO WALLET", kit::Style::Primary,
                            engine::Bind(c, &WithdrawFlowController::OnGoToWallet));
  // This button sits directly on the screen, not in a ButtonRow, so its height is set by hand to
  // match the button rows of the other steps.
  b.goToWallet->gameObject()->transform().localPosition.y = T().Bottom(330);
}

// Switches the label's parent, the whole row, so that the caption disappears together with its
// value.
void ShowRow(const Handle<engine::Label>& value, bool shown) {
  if (value && value->gameObject()->parent()) value->gameObject()->parent()->SetActive(shown);
}

}  // namespace

// Wires a button by its action value to the controller found among its parents. Without a button
// or a controller, the existing click handlers stay untouched.
void WithdrawButtonHook::Start() {
  auto* button = gameObject()->GetComponent<engine::Button>();
  WithdrawFlowController* c = gameObject()->GetComponentInParent<WithdrawFlowController>();
  if (!button || !c) return;
  using A = WithdrawButtonAction;
  using F = WithdrawFlowController;
  void (F::*op)() = nullptr;
  switch (action) {
    case A::Continue: op = &F::OnContinueFromPaymentMethod; break;
    case A::ContinueFromDetails: op = &F::OnContinueFromEnterDetails; break;
    case A::BackToWallet: case A::GoToWallet: op = &F::OnGoToWallet; break;
    case A::BackToPaymentMethod: op = &F::OnBackToPaymentMethod; break;
    case A::BackToEnterDetails: op = &F::OnBackToEnterDetails; break;
    case A::Submit: op = &F::OnSubmitRequest; break;
  }
  if (!op) return;
  // Replaces earlier handlers rather than adding to them; a button already bound by a builder
  // would otherwise run its step twice for each press.
  button->onClick.clear();
  button->AddOnClick(engine::Bind(c, op));
}

// Builds the whole flow on the panel. The controller is added before the sub-screens because their
// buttons bind to it, and the older popup forms come after them because their openers go on the
// step 1 screen. A null panel gives back empty handles.
BuiltWithdraw WithdrawFlowController::Build(GameObject* panel, MenuManager* menu) {
  BuiltWithdraw b;
  if (!panel) return b;
  wallet::ClearStandIn(panel);
  auto* c = panel->AddComponent<WithdrawFlowController>();
  c->menu = menu;
  b.controller = c;
  BuildMethod(panel, c, b);
  BuildDetails(panel, c, b);
  BuildReview(panel, c, b);
  BuildSuccess(panel, c, b);
  b.legacy = WalletManager::Build(panel, menu);
  b.bankDetails = BankManager::Build(panel, menu);
  GameObject* older = kit::MakeRow(b.screenPaymentMethod.get(), {.name = "OlderForms", .spacing = 30, .y = T().Top(1270)})->gameObject();
  auto opener = [](Handle<GameObject> popup) {
    // Captures the handle by value, so the click still works after Build returns and does nothing
    // once the popup is gone.
    return [popup] {
      if (popup) popup->SetActive(true);
    };
  };
  b.openLegacy = FlowButton(older, "UpiOrBankIdButton", "UPI / BANK ID", kit::Style::Secondary, opener(b.legacy.modal.root), 400);
  b.openBankDetails = FlowButton(older, "BankDetailsButton", "BANK DETAILS", kit::Style::Secondary,
                                 opener(b.bankDetails.modal.root), 400);
  older->GetComponent<engine::Layout>()->Reposition();
  // This is a copy, so it must come after every handle is filled: a later change to b would not
  // reach the controller. ResetFlow below already reads it.
  c->built = b;
  if (menu) menu->AddScreen(c);
  // A panel that is already visible is put on step 1 at once; otherwise all four steps could stay
  // in the state the builders left them in.
  if (panel->activeInHierarchy()) c->ResetFlow();
  return b;
}

void WithdrawFlowController::OnShow() {
  if (menu) menu->EnableHeaderAndFooter();
  // Dropping the old subscription first keeps a single one even if the screen is shown twice
  // without being hidden between.
  PaymentMethodAvailability::Changed().Unsubscribe(availabilityId_);
  availabilityId_ = PaymentMethodAvailability::Changed().Subscribe(
      engine::Bind(this, &WithdrawFlowController::ApplyPaymentMethodVisibility));
  // Each showing starts over at step 1 with empty fields, so no half-filled request carries over
  // from an earlier visit.
  ResetFlow();
}

void WithdrawFlowController::OnHide() {
  PaymentMethodAvailability::Changed().Unsubscribe(availabilityId_);
  availabilityId_ = 0;
  // Stopping the routine also ends the wait for the server's answer. The routine can then no
  // longer clear _isSubmitting itself, so the next line does; otherwise Submit would stay blocked.
  StopRoutine(submission_);
  _isSubmitting = false;
}

// Steps back from review to details and from details to the method. On step 1 and on the success
// step it returns false and leaves the press to the caller, so a submitted request can't be
// stepped back into.
bool WithdrawFlowController::OnBack() {
  if (shown_ == 1 || shown_ == 2) {
    ShowScreen(shown_ - 1);
    return true;
  }
  return false;
}

void WithdrawFlowController::ResetFlow() {
  // Must come before the fields are cleared: a routine still waiting for its answer would fill the
  // success screen from emptied inputs.
  StopRoutine(submission_);
  _isSubmitting = false;
  _pendingWithdrawAmount = 0;
  for (const auto& input : {built.amountInput, built.accountTitleInput, built.accountOrWalletInput, built.ifscCodeInput})
    if (input) input->SetValue("");
  ApplyPaymentMethodVisibility();
  UpdateFieldsForMethod();
  ShowScreen(0);
}

// Only the choice, the highlight and the captions change; typed text stays. A title typed for a
// wallet method is therefore the bank name after switching to a bank transfer, as both share one
// input.
void WithdrawFlowController::SelectPaymentMethod(PaymentMethodType method) {
  _selectedMethod = method;
  PaintOptions(built.paymentOptions, method);
  UpdateFieldsForMethod();
}

void WithdrawFlowController::ApplyPaymentMethodVisibility() { ApplyMethodVisibility(built.paymentOptions, *this); }

// Takes 0 to 3 and leaves just that sub-screen active. Every step change goes through here, so the
// balances and the review are refreshed on each entry, including when the player goes back to
// correct something.
void WithdrawFlowController::ShowScreen(int index) {
  const Handle<GameObject> screens[] = {built.screenPaymentMethod, built.screenEnterDetails, built.screenReview,
                                        built.screenSuccess};
  shown_ = index;
  for (int i = 0; i < 4; ++i)
    if (screens[i]) screens[i]->SetActive(i == index);
  if (GameObject* title = gameObject()->child("Title"))
    if (auto* label = title->GetComponent<engine::Label>()) label->text = index == 3 ? "Request Submitted" : "Withdraw Money";
  // The balance may have changed since the screen was built, and the method since the last visit.
  if (index == 1) {
    UpdateBalanceLabels();
    UpdateFieldsForMethod();
  }
  // Filled from the inputs on every entry, so the review shows the latest edits.
  if (index == 2) PopulateReviewScreen();
}

void WithdrawFlowController::UpdateFieldsForMethod() {
  const bool bank = _selectedMethod == PaymentMethodType::BankTransfer;
  if (built.titleCaption) built.titleCaption->text = bank ? "Bank Name" : "Account Title";
  if (built.numberCaption) built.numberCaption->text = "Account Number";
  if (built.ifscCaption) {
    built.ifscCaption->text = "IFSC Code";
    // Caption and input are separate objects in the form, so each is switched on its own, the
    // input just below.
    built.ifscCaption->gameObject()->SetActive(bank);
  }
  if (built.ifscCodeInput) built.ifscCodeInput->gameObject()->SetActive(bank);
  // The column is laid out again after the IFSC pair is shown or hidden, so that no gap or overlap
  // remains.
  if (built.screenEnterDetails)
    if (GameObject* form = built.screenEnterDetails->child("Form"))
      if (auto* layout = form->GetComponent<engine::Layout>()) layout->Reposition();
}

// Shows the balance and what would be left of it. With 1000.5 points and 500.25 winnings the sum
// 1500.75 shows as "PKR 1,500"; typing 400 then gives "PKR 1,100", and typing 2000 gives "PKR 0".
void WithdrawFlowController::UpdateBalanceLabels() {
  const GameManager* gm = GameManager::Instance();
  // Rounded down so that the label never promises a rupee the player doesn't fully have;
  // ValidateEnterDetails refuses 1501 for the same 1500.75.
  const long long available = gm ? static_cast<long long>(std::floor(gm->Points + gm->WinningAmount)) : 0;
  if (built.availableBalanceLabel) built.availableBalanceLabel->text = "PKR " + WithThousands(available);
  std::optional<int> amount = built.amountInput ? WholeAmount(TrimText(built.amountInput->value)) : std::nullopt;
  // Text that is not a whole number, such as "4a" or an empty field, leaves the full balance
  // showing instead of an error while the player is still typing.
  const long long after = amount ? std::max(0LL, available - *amount) : available;
  if (built.afterWithdrawalLabel) {
    built.afterWithdrawalLabel->text = "PKR " + WithThousands(after);
    built.afterWithdrawalLabel->color = kValueGreen;
  }
}

std::string WithdrawFlowController::BankNameText() const {
  std::string name = built.bankNameInput ? TrimText(built.bankNameInput->value) : "";
  // With both handles on the same input, as Build sets them, this fallback reads the same text
  // again; it matters only when they are wired to different inputs.
  if (name.empty() && built.accountTitleInput) name = TrimText(built.accountTitleInput->value);
  return name;
}

// Returns the first problem as the message to show, or an empty string when the form is good. The
// order matters: the references are checked before anything reads through them.
// OnContinueFromEnterDetails and OnSubmitRequest both call it, and the latter relies on a good
// result to use the game manager and the amount without further checks.
std::string WithdrawFlowController::ValidateEnterDetails() const {
  if (!built.amountInput || !built.accountOrWalletInput) {
    engine::LogError("WithdrawFlowController: required input references are missing.");
    return "Withdraw form is not configured.";
  }
  const bool bank = _selectedMethod == PaymentMethodType::BankTransfer;
  if (bank && (!built.bankNameInput || !built.ifscCodeInput)) {
    engine::LogError("WithdrawFlowController: bank input references are missing.");
    return "Withdraw form is not configured.";
  }
  const GameManager* gm = GameManager::Instance();
  if (!gm) return "GameManager not available.";
  const std::string text = TrimText(built.amountInput->value);
  if (text.empty()) return "Please enter amount.";
  // Only plain digits pass: "1,500" and "1500.50" are both refused here, before any limit is
  // compared.
  const std::optional<int> amount = WholeAmount(text);
  if (!amount) return "Please enter a valid amount.";
  // Both limits are inclusive: an amount equal to MinWithdraw or MaxWithdraw is accepted.
  if (*amount < gm->MinWithdraw) return "* Min Withdraw Amount is " + std::to_string(gm->MinWithdraw);
  if (*amount > gm->MaxWithdraw) return "* Max Withdraw Amount is " + std::to_string(gm->MaxWithdraw);
  // Compares with points and winnings together, unrounded, so a balance of 1500.75 covers 1500 but
  // not 1501.
  if (gm->Points + gm->WinningAmount < static_cast<float>(*amount)) return "* Insufficient balance (points + winnings).";
  // The wallet methods need a title and a number, each with its own message; the IFSC code is
  // ignored for them.
  if (!bank) {
    if (built.accountTitleInput && TrimText(built.accountTitleInput->value).empty()) return "Please enter account title.";
    if (TrimText(built.accountOrWalletInput->value).empty()) return "Please enter your account number.";
    return "";
  }
  // A bank transfer needs all three values, and one message covers whichever is missing.
  if (BankNameText().empty() || TrimText(built.accountOrWalletInput->value).empty() ||
      TrimText(built.ifscCodeInput->value).empty())
    return "Please fill bank name, account number, and IFSC code.";
  return "";
}

void WithdrawFlowController::OnContinueFromEnterDetails() {
  if (const std::string problem = ValidateEnterDetails(); !problem.empty()) return Say(problem);
  ShowScreen(2);
}

void WithdrawFlowController::PopulateReviewScreen() {
  const bool bank = _selectedMethod == PaymentMethodType::BankTransfer;
  // The amount was checked before this step is reached by CONTINUE; the zero used below only
  // covers text that can't be read as a number.
  std::optional<int> amount = built.amountInput ? WholeAmount(TrimText(built.amountInput->value)) : std::nullopt;
  auto set = [](const Handle<engine::Label>& l, const std::string& text) {
    if (!l) return;
    l->text = text;
    l->color = kValueGreen;
  };
  set(built.reviewPaymentMethodLabel, GetPaymentMethodName(_selectedMethod));
  set(built.reviewAmountLabel, "PKR " + WithThousands(amount.value_or(0)));
  set(built.reviewAccountTitleLabel, built.accountTitleInput ? TrimText(built.accountTitleInput->value) : "");
  set(built.reviewAccountNumberLabel, built.accountOrWalletInput ? TrimText(built.accountOrWalletInput->value) : "");
  set(built.reviewBankNameLabel, BankNameText());
  set(built.reviewIfscCodeLabel, built.ifscCodeInput ? TrimText(built.ifscCodeInput->value) : "");
  // The title and bank name rows show the same shared input, so exactly one of them is visible:
  // for a bank transfer "Bank Name" and "IFSC Code" appear and "Account Title" goes.
  ShowRow(built.reviewAccountTitleLabel, !bank);
  ShowRow(built.reviewBankNameLabel, bank);
  ShowRow(built.reviewIfscCodeLabel, bank);
  if (built.screenReview)
    if (GameObject* card = built.screenReview->child("ReviewCard")) card->GetComponent<engine::Layout>()->Reposition();
}

void WithdrawFlowController::OnGoToWallet() {
  if (menu) menu->SwitchScreen(2);
}

// Runs the checks in order and starts the request only when all pass. Each failure shows its
// message and leaves the player on the review, with nothing marked as in progress, so Submit can
// be pressed again.
void WithdrawFlowController::OnSubmitRequest() {
  // A second press while an answer is awaited is dropped, so one request can't be sent twice.
  if (_isSubmitting) return;
  // Checked again because the balance or the limits may have changed since step 2. Passing also
  // guarantees a game manager and a readable amount for the lines below.
  if (const std::string problem = ValidateEnterDetails(); !problem.empty()) return Say(problem);
  const GameManager* gm = GameManager::Instance();
  // Only a normalized status of "1" gets through. The identity check sits here and not in
  // ValidateEnterDetails, so an unverified player can still fill in and review the form.
  if (gm->GetNormalizedKycStatus() != "1") return Say("Please verify KYC first.");
  std::shared_ptr<net::SocketIOClient> socket = wallet::GameSocket();
  if (!socket) return Say("Unable to connect. Please try again.");
  if (!socket->IsConnected()) return Say("Not connected to server. Please try again.");
  const int amount = *WholeAmount(TrimText(built.amountInput->value));
  // Set before the routine starts, since the routine is what clears it: setting it afterwards
  // could overwrite a result that had already arrived.
  _isSubmitting = true;
  _pendingWithdrawAmount = amount;
  StopRoutine(submission_);
  // The routine gets a handle rather than a bare pointer so that it can notice the controller
  // being destroyed while it waits. The amount is passed by value, fixed at the moment of the
  // press.
  submission_ = StartRoutine(Submission(Handle<WithdrawFlowController>(this), amount));
}

// Builds the request from the current inputs, so it must run before they are cleared. The amount
// travels as text, and the number's key depends on the method: "wallet_number" for the wallet
// methods, "account_number" for a bank transfer. The fields are read without null checks, relying
// on ValidateEnterDetails having passed.
net::Json WithdrawFlowController::WithdrawPayload(int amount) {
  const GameManager* gm = GameManager::Instance();
  _lastOrderId = MakeOrderId("WDR");
  const bool bank = _selectedMethod == PaymentMethodType::BankTransfer;
  net::Json p = net::Json::object();
  p["userid"] = gm ? gm->UserID : "";
  p["amount"] = std::to_string(amount);
  p["payment_method"] = GetPaymentMethodName(_selectedMethod);
  if (!bank) {
    p["account_title"] = built.accountTitleInput ? TrimText(built.accountTitleInput->value) : "";
    p["wallet_number"] = TrimText(built.accountOrWalletInput->value);
  } else {
    p["bank_name"] = BankNameText();
    p["account_number"] = TrimText(built.accountOrWalletInput->value);
    p["ifsc_code"] = TrimText(built.ifscCodeInput->value);
    p["status"] = "0";
  }
  return p;
}

engine::Routine WithdrawFlowController::Submission(Handle<WithdrawFlowController> self, int amount) {
  net::Json request = self->WithdrawPayload(amount);
  engine::Log("[Withdraw] Socket emit | event=REQ_ADD_WITHDRAW | connected=True | payload=" + request.dump());
  engine::Log("[Withdraw] Socket.Emit completed for REQ_ADD_WITHDRAW");
  self->Say("Submitting withdrawal request...");
  // Suspends until the result event arrives or kSubmitSeconds run out; an empty value means that
  // no answer came.
  std::optional<net::Json> answer =
      co_await kit::Ask(self, "REQ_ADD_WITHDRAW", request, "REQ_ADD_WITHDRAW_RESULT", kSubmitSeconds);
  // The controller may have been destroyed during the wait, so the handle is tested before
  // anything else is touched.
  if (!self) co_return;
  // Cleared before the outcome is examined, so every path below, failure included, lets the player
  // submit again.
  self->_isSubmitting = false;
  if (!answer) {
    // The socket is looked up afresh, because the connection may have dropped during the wait;
    // this tells a silent server from a lost connection.
    std::shared_ptr<net::SocketIOClient> socket = wallet::GameSocket();
    co_return self->Say(socket && socket->IsConnected() ? "No response from server. Please try again."
                                                        : "Not connected to server. Please try again.");
  }
  engine::Log("[Withdraw] OnSubmitWithdrawResult: " + answer->dump());
  if (IsSuccessAnswer(*answer)) co_return self->ShowSuccess(amount);
  // The server's own reason is preferred; the general text appears only when the answer has no
  // message.
  const std::string message = AnswerMessage(*answer);
  self->Say(message.empty() ? "Unable to submit withdrawal request. Please try again." : message);
}

void WithdrawFlowController::ShowSuccess(int amount) {
  // Takes away the "Submitting withdrawal request..." line, which would otherwise stay over the
  // success screen.
  wallet::HideMessageLine(menu.get());
  // Shown at once; the server's next balance answer replaces it with what it holds.
  if (GameManager* gm = GameManager::Instance()) gm->WinningAmount -= static_cast<float>(amount);
  // The change is passed as signed text: a withdrawal of 400 sends "-400", not the new balance.
  if (UserDataUpdater* updater = UserDataUpdater::Instance()) updater->UpdateWinningAmount("-" + std::to_string(amount));
  // The summary reads the method and the inputs as they stand now, while the amount is the one
  // that was sent. For a bank transfer the title row carries the bank name under the caption "Bank
  // Name".
  const bool bank = _selectedMethod == PaymentMethodType::BankTransfer;
  auto set = [](const Handle<engine::Label>& l, const std::string& text) {
    if (l) l->text = text;
  };
  set(built.successPaymentMethodLabel, GetPaymentMethodName(_selectedMethod));
  set(built.successAmountLabel, "PKR " + WithThousands(amount));
  set(built.successAccountTitleLabel, bank ? BankNameText() : TrimText(built.accountTitleInput->value));
  set(built.successAccountTitleCaption, bank ? "Bank Name" : "Account Title");
  set(built.successAccountNumberLabel, TrimText(built.accountOrWalletInput->value));
  set(built.successDateTimeLabel, SuccessDateText(engine::EpochMillis()));
  set(built.successStatusLabel, "Pending");
  // Shown last, once all labels are filled. The panel's title becomes "Request Submitted", and
  // OnBack no longer steps back through the flow.
  ShowScreen(3);
}

void WithdrawFlowController::Say(const std::string& text) { wallet::Say(menu.get(), text); }
