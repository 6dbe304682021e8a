// SubmitButton: the compact card form.
#include "wallet/SubmitButton.h"

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"
#include "profile/ImagePicker.h"
#include "wallet/KycForms.h"

// Builds a compact card form and carries its submission over the app's socket. Build lays out the
// inputs, photo tile and buttons, then attaches this component to the submit button's object and
// hands it the fields. The photo travels through the game manager: Update mirrors the picked image
// into the preview, and the upload answer stores the address that the request later sends. A click
// checks the form, sends the request and marks an answer as awaited; the result handler acts only
// while that mark is set, then reports the outcome.
BuiltCardForm SubmitButton::Build(engine::GameObject* panel, MenuManager* menu, const std::string& proofName) {
  BuiltCardForm b;
  if (!panel) return b;
  if (engine::GameObject* line = panel->child("Line")) engine::GameObject::Destroy(line);
  ImagePicker::Ensure();
  const kit::Theme& t = kit::theme();
  engine::GameObject* form = kit::MakeNode("Form", panel);
  b.fullNameInput = kit::MakeInput(form, {.name = "fullNameInput", .placeholder = "Full name as on the card",
                                          .characterLimit = 60, .y = t.Top(390)});
  b.aadharNumberInput = kit::MakeInput(form, {.name = "aadharNumberInput", .placeholder = "Card number",
                                              .characterLimit = 20, .validation = engine::Input::Validation::Alphanumeric,
                                              .y = t.Top(510)});
  b.dateOfBirthInput = kit::MakeInput(form, {.name = "dateOfBirthInput", .placeholder = "Date of birth (YYYY-MM-DD)",
                                             .characterLimit = 10, .y = t.Top(630)});
  engine::GameObject* tile = kit::MakeNode("CardPhoto", form, 0, t.Top(860));
  auto* picture = tile->AddComponent<engine::Texture>();
  picture->width = 480;
  picture->height = 300;
  picture->placeholder = "rounded";
  picture->color = {0.82f, 0.86f, 0.95f, 1};
  b.preview = picture;
  b.photo = kit::MakeButton(form, {.name = "PhotoButton", .style = kit::Style::Secondary, .text = "CHOOSE PHOTO",
                                   .width = 480, .height = 96, .fontSize = 32, .y = t.Top(1080),
                                   .onClick = [] { ImagePicker::Ensure().PUTImageForKyc(); }});
  b.button = kit::MakeButton(form, {.name = "SubmitButton", .style = kit::Style::Primary, .text = "SUBMIT",
                                    .width = 520, .height = 110, .y = t.Top(1230)});
  // It must sit on the button's own object, because Start looks for the Button component there to
  // attach the click.
  auto* submit = b.button->gameObject()->AddComponent<SubmitButton>();
  submit->menu = menu;
  submit->fullNameInput = b.fullNameInput;
  submit->aadharNumberInput = b.aadharNumberInput;
  submit->dateOfBirthInput = b.dateOfBirthInput;
  submit->preview = b.preview;
  submit->proofName = proofName;
  b.submit = submit;
  return b;
}

void SubmitButton::Start() {
  if (auto* button = gameObject()->GetComponent<engine::Button>()) button->AddOnClick(engine::Bind(this, &SubmitButton::OnClick));
  // The callbacks hold a handle instead of a bare this and test it first, so an answer that
  // arrives after the component is gone does nothing.
  engine::Handle<SubmitButton> self(this);
  listeners_.Listen("REQ_KYC_RESULT", [self](const net::Json& answer) {
    if (self) self->OnKycResult(answer);
  });
  listeners_.Listen("UPLOAD_LIC_PHOTO_RESULT", [self](const net::Json& answer) {
    if (self) self->OnUploadResult(answer);
  });
}

void SubmitButton::Update() {
  // The picked document photo, as the picker keeps it.
  GameManager* gm = GameManager::Instance();
  // Compares the image pointers, so the texture is touched only on a change. It also empties the
  // preview when the game manager's image becomes null.
  if (gm && preview && preview->image != gm->KYCImage) preview->image = gm->KYCImage;
}

// Takes the handlers off the socket at destruction. The listener's own destructor clears again,
// which does nothing because the list is then empty.
void SubmitButton::OnDestroy() { listeners_.Clear(); }

void SubmitButton::Say(const std::string& text) const {
  if (menu) menu->On_MessagePanel(text);
}

void SubmitButton::OnClick() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // The checks run photo, fields, connection, and the first failure is the only one told. Each
  // returns before the awaited mark is set, so a rejected click sends nothing.
  if (!gm->KYCImage) return Say("Please Upload the Image");
  // The handles are tested before their values are read; the order within this condition matters.
  if (!aadharNumberInput || !fullNameInput || !dateOfBirthInput || aadharNumberInput->value.empty() ||
      fullNameInput->value.empty() || dateOfBirthInput->value.empty())
    return Say("Please Check the Input Field Again");
  auto client = wallet::SocketListeners::Client();
  if (!client || !client->IsConnected()) return Say("Not connected to server. Please try again.");
  // Set before sending, so the answer cannot arrive ahead of the mark. Two clicks before an answer
  // share this one mark: the first result is handled and the second ignored.
  awaitingResult_ = true;
  client->Emit("REQ_KYC_INFO", wallet::CardKycRequest(gm->UserID, aadharNumberInput->value, fullNameInput->value,
                                                      dateOfBirthInput->value, proofName, gm->KYCImageURL)
                                   .json());
}

void SubmitButton::OnUploadResult(const net::Json& answer) {
  // Other screens upload photos too: only a pick made while this form shows is taken.
  if (!gameObject()->activeInHierarchy()) return;
  // Each upload answer taken here replaces the stored address, so the request carries the latest
  // one.
  if (GameManager* gm = GameManager::Instance()) gm->KYCImageURL = TrimText(AnswerText(answer, "photo_url"));
}

void SubmitButton::OnKycResult(const net::Json& answer) {
  if (!awaitingResult_) return;  // an answer to another form's request
  // Cleared before the outcome is examined, so a refusal ends the wait as well and the next click
  // starts afresh.
  awaitingResult_ = false;
  // A refusal is told as the server gives it, never as an update; the form stays as filled.
  if (TrimText(AnswerText(answer, "result")) != "success") {
    // The server's own words are preferred; the fixed sentence stands in when the message is
    // empty.
    const std::string message = AnswerMessage(answer);
    return Say(message.empty() ? "Unable to submit KYC. Please try again." : message);
  }
  Say("KYC data updated successfully.");
  // Only the three text fields are emptied; the picked photo and its address stay in the game
  // manager.
  for (auto* field : {&fullNameInput, &aadharNumberInput, &dateOfBirthInput})
    if (*field) (*field)->SetValue("");
  // Reached only on success; a refusal has returned above and leaves the stored status alone.
  if (GameManager* gm = GameManager::Instance()) gm->KYCStatus = "0";
}
