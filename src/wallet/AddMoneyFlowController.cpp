// AddMoneyFlowController: the four sub-screens, the checks of a submission, the screenshot upload
// and the deposit request, each with its timer.
#include "wallet/AddMoneyFlowController.h"

#include <algorithm>
#include <fstream>
#include <utility>
#include <iterator>

#include "appstate/GameManager.h"
#include "engine/Base64.h"
#include "engine/Bind.h"
#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "wallet/WalletPieces.h"

namespace {

using engine::GameObject;
using engine::Handle;
using wallet::FlowButton;

// Leads a deposit through four sub-screens: method, transfer details, the sender's form and
// success. Build makes them under one panel and binds their buttons to the controller; ShowScreen
// shows one at a time. OnSubmitRequest checks the form and starts Submission, which uploads the
// screenshot, sends the deposit with the address it got back, and ends in ShowSuccess or
// EndSubmission, both of which clear _isSubmitting. The picture, its uploaded address and the
// unanswered deposit outlast a failed try, so a second SUBMIT can skip the upload and, after no
// answer, keep the order id.
const kit::Theme& T() { return kit::theme(); }

// A field of the app state shown on the transfer details ("N/A" when there is none).
std::string OrNotAvailable(const std::string& value) { return value.empty() ? "N/A" : value; }

// The account to pay into for one method, in the form PopulateTransferDetails shows it; the
// strings are copies of the app state's fields.
struct MethodAccount {
  std::string logoName, title, number, remarks;
};

// There is no default branch, so a compiler can warn about a method without a case; a value that
// matches none gets the empty account below.
MethodAccount AccountOf(const GameManager& gm, PaymentMethodType method) {
  switch (method) {
    case PaymentMethodType::EasyPaisa: return {"easypaisa", gm.EasypaisaTitle, gm.EasypaisaMobile, gm.EasypaisaRemarks};
    case PaymentMethodType::JazzCash: return {"JazzCash", gm.JazzcashTitle, gm.JazzcashMobile, gm.JazzcashRemarks};
    case PaymentMethodType::SadaPay: return {"SadaPay", gm.SadapayTitle, gm.SadapayAccountNumber, gm.SadapayRemarks};
    case PaymentMethodType::BankTransfer: return {"Bank Transfer", gm.BankAccountTitle, gm.BankAccountNumber, gm.BankRemarks};
  }
  return {};
}

// Like the other three builders, this one stores its handles in b and binds its buttons to c, so
// the controller must exist before it is called.
void BuildPaymentMethod(GameObject* panel, AddMoneyFlowController* c, BuiltAddMoney& b) {
  GameObject* s = wallet::SubScreen(panel, "PaymentMethod", "Step 1 of 3");
  b.screenPaymentMethod = s;
  kit::MakeLabel(s, {.name = "SectionTitle", .text = "Select Payment Method", .style = kit::TextStyle::Heading,
                     .y = T().Top(400)});
  Handle<engine::Layout> list = kit::MakeColumn(s, {.name = "Options", .spacing = 24, .y = T().Top(820)});
  for (PaymentMethodType m : {PaymentMethodType::EasyPaisa, PaymentMethodType::JazzCash, PaymentMethodType::SadaPay,
                              PaymentMethodType::BankTransfer})
    b.paymentOptions.push_back(PaymentMethodOption::Build(list->gameObject(), m, c));
  // Laid out once, after the last option is in the column.
  list->Reposition();
  GameObject* row = kit::MakeRow(s, {.name = "Buttons", .spacing = 40, .y = T().Bottom(330)})->gameObject();
  b.methodBack = FlowButton(row, "BackButton", "BACK", kit::Style::Neutral,
                            engine::Bind(c, &AddMoneyFlowController::OnGoToWallet), 320);
  b.methodContinue = FlowButton(row, "ContinueButton", "CONTINUE", kit::Style::Primary,
                                engine::Bind(c, &AddMoneyFlowController::OnContinueFromPaymentMethod));
  row->GetComponent<engine::Layout>()->Reposition();
}

// The account texts stay blank here. They depend on the method picked, so PopulateTransferDetails
// writes them each time this sub-screen is shown.
void BuildTransferDetails(GameObject* panel, AddMoneyFlowController* c, BuiltAddMoney& b) {
  GameObject* s = wallet::SubScreen(panel, "TransferDetails", "Step 2 of 3");
  b.screenTransferDetails = s;
  kit::MakeLabel(s, {.name = "SectionTitle", .text = "Send the money to this account", .style = kit::TextStyle::Heading,
                     .y = T().Top(400)});
  b.transferLogoLabel = kit::MakeLabel(s, {.name = "CurrentMethodLogo", .style = kit::TextStyle::Title, .fontSize = 56,
                                           .colour = T().gold, .width = 900, .y = T().Top(500)});
  GameObject* card = kit::MakeNode("AccountCard", s, 0, T().Top(720));
  kit::MakeSprite(card, {.name = "Bg", .sprite = "rounded", .width = 940, .height = 300, .colour = {0.12f, 0.14f, 0.22f, 1}});
  kit::MakeLabel(card, {.name = "AccountTitleLabel", .text = "Account Title:", .style = kit::TextStyle::Caption,
                        .fontSize = 30, .width = 400, .x = -230, .y = 90, .align = engine::Label::Align::Left});
  b.accountTitleLabel = kit::MakeLabel(card, {.name = "AccountTitle", .style = kit::TextStyle::Heading, .fontSize = 36,
                                              .width = 640, .x = -110, .y = 40, .align = engine::Label::Align::Left});
  kit::MakeLabel(card, {.name = "AccountNumberLabel", .text = "Account Number:", .style = kit::TextStyle::Caption,
                        .fontSize = 30, .width = 400, .x = -230, .y = -40, .align = engine::Label::Align::Left});
  b.accountNumberLabel = kit::MakeLabel(card, {.name = "AccountNumber", .style = kit::TextStyle::Heading, .fontSize = 36,
                                               .width = 640, .x = -110, .y = -90, .align = engine::Label::Align::Left});
  b.copyTitle = kit::MakeButton(card, {.name = "CopyTitle", .style = kit::Style::Secondary, .text = "COPY", .width = 170,
                                       .height = 80, .fontSize = 28, .x = 350, .y = 40,
                                       .onClick = engine::Bind(c, &AddMoneyFlowController::CopyAccountTitle)});
  b.copyNumber = kit::MakeButton(card, {.name = "CopyNumber", .style = kit::Style::Secondary, .text = "COPY", .width = 170,
                                        .height = 80, .fontSize = 28, .x = 350, .y = -90,
                                        .onClick = engine::Bind(c, &AddMoneyFlowController::CopyAccountNumber)});
  kit::MakeLabel(s, {.name = "InstructionsTitle", .text = "Instructions", .style = kit::TextStyle::Heading,
                     .y = T().Top(940)});
  b.InstructionLebel = kit::MakeLabel(s, {.name = "Instructions", .style = kit::TextStyle::Body, .fontSize = 32,
                                          .colour = T().white, .y = T().Top(1040)});
  // The remarks come from the app state and may run long, so the text gets a fixed width and at
  // most five lines.
  b.InstructionLebel->width = 900;
  b.InstructionLebel->maxLines = 5;
  GameObject* row = kit::MakeRow(s, {.name = "Buttons", .spacing = 40, .y = T().Bottom(330)})->gameObject();
  b.transferBack = FlowButton(row, "BackButton", "BACK", kit::Style::Neutral,
                              engine::Bind(c, &AddMoneyFlowController::OnBackToPaymentMethod), 320);
  b.transferred = FlowButton(row, "TransferredButton", "I HAVE TRANSFERRED", kit::Style::Primary,
                             engine::Bind(c, &AddMoneyFlowController::OnTransferred), 520);
  row->GetComponent<engine::Layout>()->Reposition();
}

void BuildShareDetails(GameObject* panel, AddMoneyFlowController* c, BuiltAddMoney& b) {
  GameObject* s = wallet::SubScreen(panel, "ShareDetails", "Step 3 of 3");
  b.screenShareDetails = s;
  using V = engine::Input::Validation;
  Handle<engine::Layout> form = kit::MakeColumn(s, {.name = "Form", .spacing = 10, .y = T().Top(760)});
  GameObject* f = form->gameObject();
  b.senderTitleInput = wallet::Field(f, "SenderAccountTitleInput", "Sender Account Title", "Name on the sending account");
  b.senderAccountInput = wallet::Field(f, "SenderAccountNumberInput", "Sender Account Number", "Number you sent from", V::None, 34);
  b.transactionRefInput = wallet::Field(f, "TransactionReferenceNumberInput", "Transaction Reference Number",
                                        "As on your receipt");
  // The limits 20 and 10,000 stand as plain text here and in the message of OnSubmitRequest, while
  // the check there uses kMinAmount and kMaxAmount; a change has to reach all of them.
  b.amountInput = wallet::Field(f, "Amount(PKR)Input", "Amount (PKR)", "20 to 10,000", V::None, 12);
  b.remarksInput = wallet::Field(f, "Remarks(Optional)Input", "Remarks (Optional)", "Anything the operator should know");
  form->Reposition();
  GameObject* box = kit::MakeNode("UploadBox", s, 0, T().Top(1330));
  b.uploadBox = kit::MakeButton(box, {.name = "UploadButton", .style = kit::Style::Neutral, .width = 880, .height = 150,
                                      .onClick = engine::Bind(c, &AddMoneyFlowController::OnUploadScreenshot)});
  b.uploadHint = kit::MakeLabel(box, {.name = "Hint", .text = "Tap to upload the payment screenshot (PNG or JPEG, 5 MB)",
                                      .style = kit::TextStyle::Body, .fontSize = 30, .width = 820});
  GameObject* preview = kit::MakeNode("Preview", box);
  auto* texture = preview->AddComponent<engine::Texture>();
  // A starting size only: ApplyScreenshotBytes replaces it with the picture's fitted size and then
  // makes the preview visible.
  texture->width = AddMoneyFlowController::kPreviewWidth;
  texture->height = AddMoneyFlowController::kPreviewHeight;
  preview->transform().depth = 20;
  preview->SetActive(false);
  b.uploadPreview = texture;
  GameObject* row = kit::MakeRow(s, {.name = "Buttons", .spacing = 40, .y = T().Bottom(330)})->gameObject();
  b.shareBack = FlowButton(row, "BackButton", "BACK", kit::Style::Neutral,
                           engine::Bind(c, &AddMoneyFlowController::OnBackToTransferDetails), 320);
  b.submit = FlowButton(row, "SubmitButton", "SUBMIT", kit::Style::Primary,
                        engine::Bind(c, &AddMoneyFlowController::OnSubmitRequest));
  row->GetComponent<engine::Layout>()->Reposition();
}

// The value rows are filled by ShowSuccess. "Pending" is fixed text and matches the status that
// DepositPayload sends.
void BuildSuccess(GameObject* panel, AddMoneyFlowController* c, BuiltAddMoney& b) {
  GameObject* s = wallet::SubScreen(panel, "Success", "");
  b.screenSuccess = s;
  kit::MakeLabel(s, {.name = "Heading", .text = "Deposit request submitted", .style = kit::TextStyle::Heading,
                     .fontSize = 46, .colour = engine::Color{0.30f, 0.85f, 0.45f, 1}, .y = T().Top(420)});
  kit::MakeLabel(s, {.name = "Subtitle", .text = "Your balance is credited once the operator has checked the transfer.",
                     .style = kit::TextStyle::Caption, .fontSize = 30, .width = 940, .y = T().Top(500)});
  Handle<engine::Layout> card = kit::MakeColumn(s, {.name = "SummaryCard", .spacing = 16, .y = T().Top(720)});
  b.successPaymentMethodLabel = wallet::ValueRow(card->gameObject(), "PaymentMethod", "Payment Method");
  b.successAmountLabel = wallet::ValueRow(card->gameObject(), "Amount", "Amount");
  b.successTransactionIdLabel = wallet::ValueRow(card->gameObject(), "TransactionId", "Transaction ID");
  b.successDateTimeLabel = wallet::ValueRow(card->gameObject(), "DateTime", "Date & Time");
  kit::MakeLabel(s, {.name = "Status", .text = "Pending", .style = kit::TextStyle::Heading, .colour = T().gold,
                     .y = T().Top(1000)});
  card->Reposition();
  b.goToWallet = FlowButton(s, "GoToWalletButton", "GO TO WALLET", kit::Style::Primary,
                            engine::Bind(c, &AddMoneyFlowController::OnGoToWallet));
  // The other sub-screens place their buttons through a row's layout; this one stands alone, so
  // its height is set by hand.
  b.goToWallet->gameObject()->transform().localPosition.y = T().Bottom(330);
}

}  // namespace

// ---- Building and showing

void AddMoneyButtonHook::Start() {
  // The hook needs a button on its own object and a controller on it or above it; if either is
  // missing, the button is left as it is.
  auto* button = gameObject()->GetComponent<engine::Button>();
  AddMoneyFlowController* c = gameObject()->GetComponentInParent<AddMoneyFlowController>();
  if (!button || !c) return;
  using A = AddMoneyButtonAction;
  using F = AddMoneyFlowController;
  void (F::*op)() = nullptr;
  switch (action) {
    case A::Continue: op = &F::OnContinueFromPaymentMethod; break;
    case A::Transferred: op = &F::OnTransferred; break;
    case A::BackToWallet: case A::GoToWallet: op = &F::OnGoToWallet; break;
    case A::BackToPaymentMethod: op = &F::OnBackToPaymentMethod; break;
    case A::BackToTransferDetails: op = &F::OnBackToTransferDetails; break;
    case A::Submit: op = &F::OnSubmitRequest; break;
    case A::CopyAccountTitle: op = &F::CopyAccountTitle; break;
    case A::CopyAccountNumber: op = &F::CopyAccountNumber; break;
    case A::UploadScreenshot: op = &F::OnUploadScreenshot; break;
  }
  // op is still null for an action without a case. The test comes before the clearing, so such a
  // button keeps the handlers it had.
  if (!op) return;
  // Earlier handlers go first, so one press runs the action once even when the button was already
  // bound to it.
  button->onClick.clear();
  button->AddOnClick(engine::Bind(c, op));
}

// The order matters: the controller is added first, because the builders bind buttons to it, and
// `built` is copied last, because the methods find their widgets through it. A null panel gives an
// empty result with no controller.
BuiltAddMoney AddMoneyFlowController::Build(GameObject* panel, MenuManager* menu) {
  BuiltAddMoney b;
  if (!panel) return b;
  wallet::ClearStandIn(panel);
  auto* c = panel->AddComponent<AddMoneyFlowController>();
  c->menu = menu;
  b.controller = c;
  BuildPaymentMethod(panel, c, b);
  BuildTransferDetails(panel, c, b);
  BuildShareDetails(panel, c, b);
  BuildSuccess(panel, c, b);
  c->built = b;
  if (menu) menu->AddScreen(c);
  // A panel that is already visible gets its starting state at once: an empty form and the first
  // sub-screen on show.
  if (panel->activeInHierarchy()) c->ResetFlow();
  return b;
}

void AddMoneyFlowController::OnShow() {
  if (menu) menu->EnableHeaderAndFooter();
  // The offer is taken out of the app state as it is read, so it serves this showing and isn't
  // filled in again at the next one.
  if (GameManager* gm = GameManager::Instance()) {
    // An offer's text ("500 PKR"): its whole rupees.
    const std::string offer = TrimText(std::exchange(gm->deposit_amount, ""));
    // Keeps the leading digits: "500 PKR" gives "500", and "500" is kept whole because npos takes
    // the rest of the string. "PKR 500" gives an empty text, which leaves the amount field blank.
    offerAmount_ = offer.substr(0, offer.find_first_not_of("0123456789"));
  }
  // Dropping the old subscription first keeps a single one, even if OnShow runs twice without an
  // OnHide between.
  PaymentMethodAvailability::Changed().Unsubscribe(availabilityId_);
  availabilityId_ = PaymentMethodAvailability::Changed().Subscribe(
      engine::Bind(this, &AddMoneyFlowController::ApplyPaymentMethodVisibility));
  // ResetFlow doesn't touch offerAmount_, so the offer read above is still there when the form
  // opens.
  ResetFlow();
}

void AddMoneyFlowController::OnHide() {
  PaymentMethodAvailability::Changed().Unsubscribe(availabilityId_);
  // OnShow passes whatever stands here to Unsubscribe, so an id already given up isn't kept.
  availabilityId_ = 0;
  // A request under way belongs to this showing: its answer, when it comes, is ignored.
  StopRoutine(submission_);
  // The stopped routine can't reach the lines that clear these flags, and a leftover _isSubmitting
  // would make OnSubmitRequest drop every press. unanswered_ is kept: the same deposit entered
  // again later still gets its old order id.
  _isSubmitting = _awaitingScreenshotUpload = false;
}

// Steps from the form to the transfer details and from there to the methods. On the first
// sub-screen and on success it returns false, having done nothing.
bool AddMoneyFlowController::OnBack() {
  if (shown_ == 1 || shown_ == 2) {
    ShowScreen(shown_ - 1);
    return true;
  }
  return false;
}

// The routine is stopped before anything is cleared, so a late answer can't bring up the success
// screen over a fresh flow. offerAmount_ and unanswered_ survive the reset.
void AddMoneyFlowController::ResetFlow() {
  StopRoutine(submission_);
  _isSubmitting = _awaitingScreenshotUpload = false;
  _pendingDepositAmount = 0;
  ClearShareDetails();
  ApplyPaymentMethodVisibility();
  ShowScreen(0);
}

// The address goes together with the bytes, since it belongs to that one picture; left behind, it
// would attach the old screenshot to the next deposit.
void AddMoneyFlowController::ClearShareDetails() {
  _screenshotBytes.reset();
  _uploadedAddress.clear();
  for (const auto& input : {built.amountInput, built.senderTitleInput, built.senderAccountInput,
                            built.transactionRefInput, built.remarksInput})
    if (input) input->SetValue("");
  if (built.uploadPreview) {
    built.uploadPreview->image.reset();
    built.uploadPreview->gameObject()->SetActive(false);
  }
  // The hint and the preview take turns in the upload box: here the hint returns, and
  // ApplyScreenshotBytes hides it again.
  if (built.uploadHint) built.uploadHint->gameObject()->SetActive(true);
}

// The choice is read later by PopulateTransferDetails, DepositPayload and ShowSuccess, so the
// account shown, the request and the summary all follow this one field.
void AddMoneyFlowController::SelectPaymentMethod(PaymentMethodType method) {
  _selectedMethod = method;
  PaintOptions(built.paymentOptions, method);
}

void AddMoneyFlowController::ApplyPaymentMethodVisibility() { ApplyMethodVisibility(built.paymentOptions, *this); }

void AddMoneyFlowController::ShowScreen(int index) {
  // The position in this array is the sub-screen's number, used by OnBack and by the calls of
  // ShowScreen: 0 method, 1 transfer details, 2 form, 3 success. A new step put in the middle
  // shifts them.
  const Handle<GameObject> screens[] = {built.screenPaymentMethod, built.screenTransferDetails,
                                        built.screenShareDetails, built.screenSuccess};
  shown_ = index;
  for (int i = 0; i < 4; ++i)
    if (screens[i]) screens[i]->SetActive(i == index);
  if (index == 1) PopulateTransferDetails();
  // The form starts empty each time it is entered, also when the player went back a step and came
  // forward again; the amount of an offer is then put in anew.
  if (index == 2) {
    ClearShareDetails();
    if (built.amountInput && !offerAmount_.empty()) built.amountInput->SetValue(offerAmount_);
  }
}

void AddMoneyFlowController::PopulateTransferDetails() {
  const GameManager* gm = GameManager::Instance();
  // Title and number are blanked before the app state is tested, so without one the screen can't
  // go on showing another method's account, to which money might then be sent.
  if (built.accountTitleLabel) built.accountTitleLabel->text.clear();
  if (built.accountNumberLabel) built.accountNumberLabel->text.clear();
  if (!gm) return;
  const MethodAccount a = AccountOf(*gm, _selectedMethod);
  if (built.transferLogoLabel) built.transferLogoLabel->text = a.logoName;
  if (built.accountTitleLabel) built.accountTitleLabel->text = OrNotAvailable(a.title);
  if (built.accountNumberLabel) built.accountNumberLabel->text = OrNotAvailable(a.number);
  if (built.InstructionLebel) built.InstructionLebel->text = OrNotAvailable(a.remarks);
}

// ---- Actions

void AddMoneyFlowController::OnGoToWallet() {
  if (menu) menu->SwitchScreen(2);
}

void AddMoneyFlowController::CopyAccountTitle() {
  if (built.accountTitleLabel) engine::Platform::Get().SetClipboard(built.accountTitleLabel->text);
  Say("Copied to clipboard.");
}

void AddMoneyFlowController::CopyAccountNumber() {
  if (built.accountNumberLabel) engine::Platform::Get().SetClipboard(built.accountNumberLabel->text);
  Say("Copied to clipboard.");
}

void AddMoneyFlowController::OnUploadScreenshot() {
  engine::Log("OnUploadScreenshot");
  // The picker answers through a callback, perhaps after the controller is gone, so the callback
  // holds a handle and tests it before use.
  engine::Platform::Get().PickImage([self = Handle<AddMoneyFlowController>(this)](std::optional<std::filesystem::path> path) {
    if (!self) return;
    if (!path) return self->Say("Unable to load selected image.");
    std::error_code ec;
    // With an error code the call reports an unreadable file through ec instead of throwing out of
    // the callback.
    const auto size = std::filesystem::file_size(*path, ec);
    if (ec) return self->Say("Unable to load selected image.");
    // A file too large is refused without reading it whole.
    if (size > kMaxScreenshotBytes) return self->Say("Image must be 5MB or less.");
    std::ifstream in(*path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that can't be opened gives an empty vector, which is left to
    // ScreenshotProblem.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    self->ApplyScreenshotBytes(std::move(bytes));
  });
}

void AddMoneyFlowController::ApplyScreenshotBytes(std::vector<std::uint8_t> bytes) {
  // A refused picture returns before anything changes, so one chosen earlier stays selected
  // together with its uploaded address.
  if (const std::string problem = ScreenshotProblem(bytes); !problem.empty()) {
    engine::LogWarning("[AddMoney] screenshot refused: " + problem);
    return Say(problem);
  }
  // Decoded before the move below, which takes the bytes away. The decoded image serves only the
  // preview: if decoding fails, the bytes are still kept for the upload and the preview has no
  // picture.
  std::optional<engine::Image> image = engine::DecodeImage(bytes);
  _screenshotBytes = std::move(bytes);
  // The new picture needs an upload of its own; with the old address kept, Submission would skip
  // it and send the earlier screenshot.
  _uploadedAddress.clear();
  if (built.uploadPreview) {
    built.uploadPreview->image.reset();
    if (image) {
      // Fitted inside the upload box, its shape kept.
      const float scale = std::min(kPreviewWidth / static_cast<float>(image->width), kPreviewHeight / static_cast<float>(image->height));
      // The smaller of the two ratios decides. For a box of 200 by 100, say, an image of 400 by
      // 400 has ratios 0.5 and 0.25, so it is shown at 100 by 100.
      built.uploadPreview->width = image->width * scale;
      built.uploadPreview->height = image->height * scale;
      // The image is moved away here, so this comes after its width and height have been read.
      built.uploadPreview->image = std::make_shared<engine::Image>(std::move(*image));
    }
    built.uploadPreview->gameObject()->SetActive(true);
  }
  if (built.uploadHint) built.uploadHint->gameObject()->SetActive(false);
  Say("Screenshot selected.");
}

// The checks stop at the first failure with one message for it. No state is changed until all have
// passed, so the player can correct the field and press SUBMIT again.
void AddMoneyFlowController::OnSubmitRequest() {
  // A second press while a submission is under way is dropped without a message, so it can't start
  // a second deposit.
  if (_isSubmitting) return;
  if (!built.amountInput || !built.senderTitleInput || !built.senderAccountInput || !built.transactionRefInput) {
    engine::LogError("AddMoneyFlowController: required input references are missing.");
    return Say("Add Money form is not configured.");
  }
  const std::string amountText = TrimText(built.amountInput->value);
  if (amountText.empty()) return Say("Please enter amount.");
  const std::optional<int> amount = WholeAmount(amountText);
  // The empty optional is tested first, since reading *amount without a value is undefined; both
  // limits are themselves allowed.
  if (!amount || *amount < kMinAmount || *amount > kMaxAmount) return Say("Amount must be between 20 and 10,000 PKR.");
  if (TrimText(built.senderTitleInput->value).empty() || TrimText(built.senderAccountInput->value).empty() ||
      TrimText(built.transactionRefInput->value).empty())
    return Say("Please fill all required fields.");
  if (!_screenshotBytes) return Say("Please upload payment screenshot.");
  // The connection is looked at after the form, in two steps: there may be no socket at all, or
  // one that isn't connected.
  std::shared_ptr<net::SocketIOClient> socket = wallet::GameSocket();
  if (!socket) return Say("Unable to connect. Please try again.");
  if (!socket->IsConnected()) return Say("Not connected to server. Please try again.");
  // Raised before the routine starts, because the routine lowers it at its end; set afterwards, it
  // could stay up if the routine ended at once.
  _isSubmitting = true;
  _pendingDepositAmount = *amount;
  StopRoutine(submission_);
  submission_ = StartRoutine(Submission(Handle<AddMoneyFlowController>(this), *amount));
}

// ---- The submission

engine::Routine AddMoneyFlowController::Submission(Handle<AddMoneyFlowController> self, int amount) {
  // A filled address means that this picture was uploaded in an earlier try. If the upload worked
  // and the deposit then timed out, the next SUBMIT goes straight to the deposit.
  std::string address = self->_uploadedAddress;
  if (address.empty()) {
    self->_awaitingScreenshotUpload = true;
    const GameManager* gm = GameManager::Instance();
    net::Json upload = net::Json::object();
    upload["userid"] = gm ? gm->UserID : "";
    // OnSubmitRequest refuses a form without a screenshot, so the optional has a value here.
    // Base64 writes four characters for every three bytes, so a picture of 3 MB becomes about 4 MB
    // of text in the payload.
    upload["photo_data"] = engine::Base64Encode(*self->_screenshotBytes);
    self->LogEmit("UPLOAD_LIC_PHOTO", upload, true);
    self->Say("Uploading payment screenshot...");
    std::optional<net::Json> answer =
        co_await kit::Ask(self, "UPLOAD_LIC_PHOTO", upload, "UPLOAD_LIC_PHOTO_RESULT", kUploadSeconds);
    // The controller may have been destroyed during the wait; the same test follows the second
    // wait, and nothing of self may be used before it.
    if (!self) co_return;
    self->_awaitingScreenshotUpload = false;
    // Ask gives no value when no answer came. The state of the socket then picks the message:
    // still connected means a timeout, otherwise the connection is named as the cause.
    if (!answer) {
      std::shared_ptr<net::SocketIOClient> socket = wallet::GameSocket();
      co_return self->EndSubmission(socket && socket->IsConnected() ? "Screenshot upload timed out. Please try again."
                                                                    : "Not connected to server. Please try again.");
    }
    engine::Log("[AddMoney] Socket response UPLOAD_LIC_PHOTO_RESULT: " + answer->dump());
    address = UploadedAddress(*answer);
    // An answer without an address counts as a failed upload, whatever else it says; its own
    // message is shown if it has one.
    if (address.empty()) {
      const std::string message = AnswerMessage(*answer);
      co_return self->EndSubmission(message.empty() ? "Screenshot upload failed. Please try again." : message);
    }
    engine::Log("[AddMoney] Screenshot uploaded successfully: " + address);
    // Stored before the deposit is sent, so that a failure from here on doesn't cost a second
    // upload.
    self->_uploadedAddress = address;
  }
  net::Json deposit = self->DepositPayload(amount, address);
  self->LogEmit("REQ_ADD_DEPOSITE", deposit, true);
  self->Say("Submitting deposit request...");
  std::optional<net::Json> result =
      co_await kit::Ask(self, "REQ_ADD_DEPOSITE", deposit, "REQ_ADD_DEPOSITE_RESULT", kSubmitSeconds);
  if (!self) co_return;
  // unanswered_ stays set on this path, because the deposit may have reached the server although
  // no answer came back; a repeat then carries the same order id.
  if (!result) {
    std::shared_ptr<net::SocketIOClient> socket = wallet::GameSocket();
    co_return self->EndSubmission(socket && socket->IsConnected() ? "No response from server. Please try again."
                                                                  : "Not connected to server. Please try again.");
  }
  engine::Log("[AddMoney] Socket response REQ_ADD_DEPOSITE_RESULT: " + result->dump());
  // A clear answer: the next deposit is a new order.
  self->unanswered_.reset();
  // A refusal is an answer too: by this point unanswered_ is already cleared, so sending the same
  // details after a refusal makes a new order id.
  if (IsSuccessAnswer(*result)) co_return self->ShowSuccess(amount);
  const std::string message = AnswerMessage(*result);
  self->EndSubmission(message.empty() ? "Unable to submit deposit request. Please try again." : message);
}

// Besides building the request, this records it in unanswered_ before it is sent, so the order id
// is already remembered if the answer never comes.
net::Json AddMoneyFlowController::DepositPayload(int amount, const std::string& screenshotAddress) {
  const GameManager* gm = GameManager::Instance();
  UnansweredDeposit now{"", TrimText(built.transactionRefInput->value), GetPaymentMethodName(_selectedMethod),
                        TrimText(built.senderTitleInput->value), TrimText(built.senderAccountInput->value), amount};
  // The same deposit sent again after no answer keeps its order id; anything else is a new order.
  const bool again = unanswered_ && unanswered_->txnId == now.txnId && unanswered_->amount == now.amount &&
                     unanswered_->method == now.method && unanswered_->senderTitle == now.senderTitle &&
                     unanswered_->senderNumber == now.senderNumber;
  // If a deposit of 500 with reference "A1" got no answer, sending it again unchanged reuses its
  // id, while changing the amount to 600 makes a new one. The screenshot isn't compared, so
  // another picture alone keeps the id.
  now.orderId = again ? unanswered_->orderId : MakeOrderId("DEP");
  unanswered_ = now;
  _lastOrderId = now.orderId;
  net::Json p = net::Json::object();
  p["userid"] = gm ? gm->UserID : "";
  p["order_id"] = now.orderId;
  p["txn_id"] = now.txnId;
  p["amount"] = std::to_string(amount);
  p["status"] = "Pending";
  p["deposit_method"] = now.method;
  p["sender_account_title"] = now.senderTitle;
  p["sender_account_number"] = now.senderNumber;
  p["payment_screenshot"] = screenshotAddress;
  return p;
}

void AddMoneyFlowController::ShowSuccess(int amount) {
  _isSubmitting = false;
  wallet::HideMessageLine(menu.get());
  if (built.successPaymentMethodLabel) built.successPaymentMethodLabel->text = GetPaymentMethodName(_selectedMethod);
  if (built.successAmountLabel) built.successAmountLabel->text = "PKR " + WithThousands(amount);
  // The reference is read back from the form, which is still filled: moving to the success screen
  // doesn't clear it, only entering the form again or a reset does.
  if (built.successTransactionIdLabel && built.transactionRefInput)
    built.successTransactionIdLabel->text = built.transactionRefInput->value;
  if (built.successDateTimeLabel) built.successDateTimeLabel->text = SuccessDateText(engine::EpochMillis());
  // Shown last, when the summary rows already hold this deposit's values.
  ShowScreen(3);
}

// The failed ends of Submission come through here. Only the flags are lowered; the fields, the
// picture and its address stay, so the player can try again without filling in the form anew.
void AddMoneyFlowController::EndSubmission(const std::string& message) {
  _isSubmitting = false;
  _awaitingScreenshotUpload = false;
  Say(message);
}

void AddMoneyFlowController::Say(const std::string& text) { wallet::Say(menu.get(), text); }

// The payload is written through PayloadForLog and not dumped directly, since an upload carries a
// whole picture as text and a deposit carries the sender's account details.
void AddMoneyFlowController::LogEmit(const std::string& event, const net::Json& payload, bool connected) {
  engine::Log("[AddMoney] Socket emit | event=" + event + " | connected=" + (connected ? "True" : "False") +
              " | payload=" + PayloadForLog(payload));
  engine::Log("[AddMoney] Socket.Emit completed for " + event);
}
