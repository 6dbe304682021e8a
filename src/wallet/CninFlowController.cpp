// CninFlowController: the identity card form, its photo checks, the two uploads and the request.
#include "wallet/CninFlowController.h"

#include <utility>

#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "engine/Base64.h"
#include "engine/Bind.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"
#include "profile/ImagePicker.h"
#include "profile/ProfileText.h"

namespace {

using engine::GameObject;
using engine::Handle;

constexpr float kTileWidth = 440, kTileHeight = 280;

// A photo tile: the picture (a placeholder until a photo is picked), the button that picks it, a
// hint on it and a caption under it.
Handle<engine::Texture> MakeTile(GameObject* parent, const std::string& name, const std::string& caption, float x,
                                 float y) {
  // The node sits at (x, y), and the picture and its button share one size so that the whole
  // picture takes the tap. The caption hangs on the parent, not on the tile, at y - 280 / 2 - 34,
  // which is 174 below the tile's own y.
  GameObject* tile = kit::MakeNode(name, parent, x, y);
  auto* picture = tile->AddComponent<engine::Texture>();
  picture->width = kTileWidth;
  picture->height = kTileHeight;
  picture->placeholder = "rounded";
  picture->color = {0.82f, 0.86f, 0.95f, 1};
  auto* button = tile->AddComponent<engine::Button>();
  button->width = kTileWidth;
  button->height = kTileHeight;
  kit::MakeLabel(tile, {.name = "Hint", .text = "TAP TO ADD PHOTO", .style = kit::TextStyle::Heading, .fontSize = 30,
                        .colour = kit::theme().dark, .width = kTileWidth - 40});
  kit::MakeLabel(parent, {.name = name + "Caption", .text = caption, .style = kit::TextStyle::Caption, .fontSize = 30,
                          .width = kTileWidth, .x = x, .y = y - kTileHeight / 2 - 34});
  return picture;
}

// Depth-first search: a child's whole subtree is looked through before its next sibling, and the
// first exact match wins. The root itself is not tested, and null means no match. Exact comparison
// keeps "FrontImage" from matching "FrontImageCaption".
GameObject* FindBelow(GameObject* root, const std::string& name) {
  for (GameObject* child : root->children()) {
    if (child->name() == name) return child;
    if (GameObject* found = FindBelow(child, name)) return found;
  }
  return nullptr;
}

// Does nothing when the tile handle is empty or the tile has no "Hint" child.
void ShowHint(const Handle<engine::Texture>& tile, bool on) {
  if (tile)
    if (GameObject* hint = tile->gameObject()->child("Hint")) hint->SetActive(on);
}

}  // namespace

BuiltCninForm CninFlowController::Build(GameObject* panel, MenuManager* menu) {
  BuiltCninForm b;
  // Without a panel the caller gets a struct of empty handles and no controller.
  if (!panel) return b;
  if (GameObject* line = panel->child("Line")) GameObject::Destroy(line);
  // The photo buttons go through ImagePicker::Instance(), so the picker is set up along with the
  // form.
  ImagePicker::Ensure();
  const kit::Theme& t = kit::theme();
  GameObject* form = kit::MakeNode("Form", panel);
  // The inset is a distance passed to the theme's Top(); the four fields use 390, 510, 630 and
  // 750, an even step of 120. The node names given here are the ones Awake searches for, so a
  // rename has to be made in both places.
  auto input = [&](const char* name, const char* placeholder, float inset, int limit,
                   engine::Input::Validation v = engine::Input::Validation::None) {
    return kit::MakeInput(form, {.name = name, .placeholder = placeholder, .characterLimit = limit, .validation = v,
                                 .y = t.Top(inset)});
  };
  b.firstNameInput = input("FirstName", "First name", 390, 40);
  b.lastNameInput = input("LastName", "Last name", 510, 40);
  b.cninNumberInput = input("AadharCardNumber", "CNIC number", 630, 15, engine::Input::Validation::Integer);
  b.dateOfBirthInput = input("DOB", "Date of birth (YYYY-MM-DD)", 750, 16);
  // The tiles are placed 480 apart and are 440 wide, which leaves a gap of 40 between them.
  b.frontPreview = MakeTile(form, "FrontImage", "FRONT SIDE", -240, t.Top(970));
  b.backPreview = MakeTile(form, "BackImage", "BACK SIDE", 240, t.Top(970));
  b.frontButton = b.frontPreview->gameObject()->GetComponent<engine::Button>();
  b.backButton = b.backPreview->gameObject()->GetComponent<engine::Button>();
  b.submit = kit::MakeButton(form, {.name = "SubmitButton", .style = kit::Style::Primary, .text = "SUBMIT",
                                    .width = 520, .height = 110, .y = t.Top(1230)});
  if (GameObject* back = panel->child("Back")) b.back = back->GetComponent<engine::Button>();
  // Added after the widgets exist, because Awake looks them up by name under this panel. Awake
  // fills only empty fields, so the handles assigned below and its own lookup lead to the same
  // widgets.
  auto* controller = panel->AddComponent<CninFlowController>();
  controller->menu = menu;
  controller->firstNameInput = b.firstNameInput;
  controller->lastNameInput = b.lastNameInput;
  controller->cninNumberInput = b.cninNumberInput;
  controller->dateOfBirthInput = b.dateOfBirthInput;
  controller->frontPreview = b.frontPreview;
  controller->backPreview = b.backPreview;
  b.controller = controller;
  if (menu) menu->AddScreen(controller);
  return b;
}

void CninFlowController::Awake() {
  // Missing references are found by name under the screen; the buttons are wired by name.
  auto find = [this](const char* name) { return FindBelow(gameObject(), name); };
  // A field that was already assigned is kept. One whose object is not found stays empty, and
  // OnSubmit then refuses to go on.
  auto inputNamed = [&](Handle<engine::Input>& field, const char* name) {
    if (field) return;
    if (GameObject* o = find(name)) field = o->GetComponent<engine::Input>();
  };
  inputNamed(firstNameInput, "FirstName");
  inputNamed(lastNameInput, "LastName");
  inputNamed(cninNumberInput, "AadharCardNumber");
  inputNamed(dateOfBirthInput, "DOB");
  auto tileNamed = [&](Handle<engine::Texture>& tile, const char* name) {
    if (tile) return;
    if (GameObject* o = find(name)) tile = o->GetComponent<engine::Texture>();
  };
  tileNamed(frontPreview, "FrontImage");
  tileNamed(backPreview, "BackImage");
  // Remembered before a pick can replace the pictures; ResetFlow puts these back.
  if (frontPreview) _defaultFrontTexture = frontPreview->image;
  if (backPreview) _defaultBackTexture = backPreview->image;
  // Earlier click handlers are cleared first, so one tap runs the method once. A name with no
  // object or no button is skipped.
  auto wire = [&](const char* name, void (CninFlowController::*method)()) {
    GameObject* o = find(name);
    auto* button = o ? o->GetComponent<engine::Button>() : nullptr;
    if (!button) return;
    button->onClick.clear();
    button->AddOnClick(engine::Bind(this, method));
  };
  wire("FrontImage", &CninFlowController::OnUploadFrontImage);
  wire("BackImage", &CninFlowController::OnUploadBackImage);
  wire("SubmitButton", &CninFlowController::OnSubmit);
}

void CninFlowController::Start() { RegisterHandlers(); }

// Each showing starts from an empty form: typed text and picked photos from an earlier visit are
// dropped.
void CninFlowController::OnShow() {
  RegisterHandlers();
  ResetFlow();
}

void CninFlowController::OnDestroy() {
  StopTimers();
  listeners_.Clear();
}

bool CninFlowController::OnBack() {
  if (menu) menu->SwitchScreen(3);
  return true;
}

// Runs from Start, from each OnShow and from a submit that finds no client, so the old listeners
// are cleared first; otherwise one answer would be handled several times. The callbacks hold a
// handle, not a bare pointer, and drop answers that come after the controller is gone.
void CninFlowController::RegisterHandlers() {
  listeners_.Clear();
  Handle<CninFlowController> self(this);
  listeners_.Listen("UPLOAD_LIC_PHOTO_RESULT", [self](const net::Json& answer) {
    if (self) self->OnUploadResult(answer);
  });
  listeners_.Listen("REQ_KYC_RESULT", [self](const net::Json& answer) {
    if (self) self->OnKycResult(answer);
  });
}

// Without a menu the message is dropped.
void CninFlowController::Say(const std::string& text) const {
  if (menu) menu->On_MessagePanel(text);
}

void CninFlowController::StopTimers() {
  StopRoutine(uploadTimer_);
  StopRoutine(submitTimer_);
}

// Returns the form to its first state. The timers stop before the flags are cleared, so neither
// can later report a timeout for an abandoned attempt. _awaitingResult is left alone, so the
// answer to a request already sent is still handled.
void CninFlowController::ResetFlow() {
  StopTimers();
  _frontImageBytes.clear();
  _backImageBytes.clear();
  _frontImageUrl.clear();
  _backImageUrl.clear();
  _isSubmitting = _awaitingUpload = false;
  _uploadTarget = UploadTarget::None;
  for (auto* field : {&firstNameInput, &lastNameInput, &cninNumberInput, &dateOfBirthInput})
    if (*field) (*field)->SetValue("");
  // Both the member and the tile share ownership of a picked picture; it is released once the tile
  // is given its default image as well.
  _frontUserTexture.reset();
  _backUserTexture.reset();
  if (frontPreview) frontPreview->image = _defaultFrontTexture;
  if (backPreview) backPreview->image = _defaultBackTexture;
  ShowHint(frontPreview, true);
  ShowHint(backPreview, true);
}

// ---- Photos

void CninFlowController::OnUploadFrontImage() {
  ImagePicker* picker = ImagePicker::Instance();
  if (!picker) return Say("Image picker is not available.");
  // The picker answers through a callback, and the handle is tested there in case the screen has
  // been destroyed in the meantime.
  picker->PUTImage(
      [self = Handle<CninFlowController>(this)](std::vector<uint8_t> bytes) {
        if (self) self->TryValidateImageBytes(bytes, UploadTarget::Front);
      },
      false);
}

void CninFlowController::OnUploadBackImage() {
  ImagePicker* picker = ImagePicker::Instance();
  if (!picker) return Say("Image picker is not available.");
  picker->PUTImage(
      [self = Handle<CninFlowController>(this)](std::vector<uint8_t> bytes) {
        if (self) self->TryValidateImageBytes(bytes, UploadTarget::Back);
      },
      false);
}

// Both photo buttons end here. A refused pick returns before anything is assigned, and a target
// other than Front is treated as the back.
bool CninFlowController::TryValidateImageBytes(const std::vector<uint8_t>& bytes, UploadTarget target) {
  if (const std::string problem = wallet::PhotoProblem(bytes); !problem.empty()) {
    Say(problem);
    return false;
  }
  // The decoded result is dereferenced without a test, so this line relies on the PhotoProblem
  // check above and must stay after it.
  auto picture = std::make_shared<engine::Image>(*engine::DecodeImage(bytes));
  const bool front = target == UploadTarget::Front;
  (front ? _frontImageBytes : _backImageBytes) = bytes;
  (front ? _frontUserTexture : _backUserTexture) = picture;  // the earlier one is released
  // With no tile to show it on, the photo is still kept and can be submitted.
  if (Handle<engine::Texture>& tile = front ? frontPreview : backPreview) {
    tile->image = picture;
    ShowHint(tile, false);
  }
  Say(front ? "Front CNIC image selected." : "Back CNIC image selected.");
  return true;
}

// ---- Submission

void CninFlowController::OnSubmit() {
  // A second tap during a running submission is ignored, so only one chain of uploads runs at a
  // time.
  if (_isSubmitting) return;
  if (!firstNameInput || !lastNameInput || !cninNumberInput || !dateOfBirthInput)
    return Say("CNIN form is not configured.");
  wallet::CninForm form{Trimmed(firstNameInput->value), Trimmed(lastNameInput->value),
                        Trimmed(cninNumberInput->value), Trimmed(dateOfBirthInput->value)};
  if (const std::string problem = wallet::CninFormProblem(form); !problem.empty()) return Say(problem);
  if (_frontImageBytes.empty() || _backImageBytes.empty()) return Say("Please upload front and back CNIC images.");
  // The request goes out only after both uploads, so the checked, trimmed values are copied now;
  // typing in the fields meanwhile does not change what is sent.
  _pendingFirstName = form.firstName;
  _pendingLastName = form.lastName;
  _pendingDocumentNumber = form.documentNumber;
  _pendingDob = form.dob;
  std::shared_ptr<net::SocketIOClient> client = wallet::SocketListeners::Client();
  if (!client) {
    RegisterHandlers();
    return Say("Unable to connect. Please try again.");
  }
  if (!client->IsConnected()) return Say("Not connected to server. Please try again.");
  // Set only once all checks have passed, since an early return after this point would leave the
  // button blocked.
  _isSubmitting = true;
  // Addresses from an earlier attempt are not reused: if the front went up and the back failed,
  // the next submit uploads both again.
  _frontImageUrl.clear();
  _backImageUrl.clear();
  // Starts the chain: the front's answer starts the back upload, and the back's answer sends the
  // verification request.
  StartUpload(UploadTarget::Front);
}

// Used for each photo in turn. The timer is restarted each time, so each upload has its own 15
// seconds; with the 8 for the request, the waits add up to 38 at most.
void CninFlowController::StartUpload(UploadTarget target) {
  _uploadTarget = target;
  _awaitingUpload = true;
  StopRoutine(uploadTimer_);
  uploadTimer_ = StartRoutine(UploadTimer(Handle<CninFlowController>(this)));
  const std::vector<uint8_t>& bytes = target == UploadTarget::Front ? _frontImageBytes : _backImageBytes;
  GameManager* gm = GameManager::Instance();
  // If the client has gone since the check in OnSubmit, nothing is sent and the timer started
  // above ends the attempt.
  if (auto client = wallet::SocketListeners::Client())
    client->Emit("UPLOAD_LIC_PHOTO",
                 JsonRequest().Add("userid", gm ? gm->UserID : "").Add("photo_data", engine::Base64Encode(bytes)).json());
  Say(target == UploadTarget::Front ? "Uploading front CNIC image..." : "Uploading back CNIC image...");
}

engine::Routine CninFlowController::UploadTimer(Handle<CninFlowController> self) {
  co_await engine::WaitSeconds(kUploadSeconds);
  // The controller may be gone after the wait, or the answer may already have been taken; both end
  // the routine quietly.
  if (!self || !self->_awaitingUpload) co_return;
  self->EndSubmission("Image upload timed out. Please try again.");
}

void CninFlowController::OnUploadResult(const net::Json& answer) {
  if (!_awaitingUpload) return;  // another screen's upload, or one whose timer has fired
  // Cleared before the next step, because StartUpload sets it again for the back photo; clearing
  // it afterwards would make the back's answer be ignored.
  _awaitingUpload = false;
  StopRoutine(uploadTimer_);
  // A null answer counts as one without an address and ends the submission with the standard
  // message. Otherwise the server's own message is preferred when it has one.
  const std::string address = answer.is_null() ? "" : UploadedAddress(answer);
  if (address.empty()) {
    const std::string message = answer.is_null() ? "" : AnswerMessage(answer);
    return EndSubmission(message.empty() ? "Image upload failed. Please try again." : message);
  }
  // The answer is matched to a photo by _uploadTarget alone, which is why the two uploads run one
  // after the other and not together.
  if (_uploadTarget == UploadTarget::Front) {
    _frontImageUrl = address;
    StartUpload(UploadTarget::Back);
  } else if (_uploadTarget == UploadTarget::Back) {
    _backImageUrl = address;
    SendVerification();
  }
}

void CninFlowController::SendVerification() {
  StopRoutine(submitTimer_);
  submitTimer_ = StartRoutine(SubmitTimer(Handle<CninFlowController>(this)));
  GameManager* gm = GameManager::Instance();
  wallet::CninForm form{_pendingFirstName, _pendingLastName, _pendingDocumentNumber, _pendingDob};
  // Set before the request is sent, because OnKycResult ignores answers while it is false.
  _awaitingResult = true;
  if (auto client = wallet::SocketListeners::Client())
    client->Emit("REQ_KYC_INFO", wallet::CninKycRequest(gm ? gm->UserID : "", form, _frontImageUrl, _backImageUrl).json());
  Say("Submitting CNIN verification...");
}

// Frees the form for another try after 8 seconds but leaves _awaitingResult set. An answer
// arriving after, say, 10 seconds therefore still reaches OnKycResult and can complete the flow.
engine::Routine CninFlowController::SubmitTimer(Handle<CninFlowController> self) {
  co_await engine::WaitSeconds(kSubmitSeconds);
  if (!self || !self->_isSubmitting) co_return;
  self->_isSubmitting = false;
  self->_uploadTarget = UploadTarget::None;
  self->Say("No response from server. Please try again.");
}

void CninFlowController::OnKycResult(const net::Json& answer) {
  // The other identity forms share the answer event: only an answer to this form's request counts.
  if (!_awaitingResult) return;
  _awaitingResult = false;
  StopRoutine(submitTimer_);
  _isSubmitting = false;
  if (answer.is_null()) return Say("Invalid server response. Please try again.");
  engine::Log("[CNIN] Socket response REQ_KYC_RESULT: " + Global::PrintJsonObject(answer));
  const std::string message = AnswerMessage(answer);
  // A refusal returns here with the fields and photos intact, so the player can correct them and
  // submit again.
  if (!IsSuccessAnswer(answer))
    return Say(message.empty() ? "Unable to submit CNIN verification. Please try again." : message);
  // Reached only on a success answer: the stored preference and the running game's status are
  // updated together, before the form is emptied and menu screen 1 is shown.
  AppPrefs::Set(AppPrefs::KYC_VERFIY, "PENDING");
  if (GameManager* gm = GameManager::Instance()) gm->KYCStatus = "0";
  Say(message.empty() ? "You proceed your KYC successfully" : message);
  ResetFlow();
  if (menu) menu->SwitchScreen(1);
}

// Ends an attempt during the upload stage. It keeps the text and the photos for a retry, and it
// leaves the submit timer alone because that one starts only after both uploads.
void CninFlowController::EndSubmission(const std::string& message) {
  _isSubmitting = _awaitingUpload = false;
  _uploadTarget = UploadTarget::None;
  StopRoutine(uploadTimer_);
  Say(message);
}
