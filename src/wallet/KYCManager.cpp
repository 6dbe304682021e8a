// KYCManager: the older document form.
#include "wallet/KYCManager.h"

#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"
#include "profile/ImagePicker.h"
#include "wallet/KycForms.h"

namespace {

using engine::GameObject;
using engine::Handle;

// Builds a form inside the menu's popup and carries one submission from the choice of a kind to
// the server's answer. Choosing a kind writes its name into a label and reveals the matching
// number field; pressing PROCEED reads that label back to learn the kind. The photo travels apart:
// the upload answer leaves its address in GameManager, and the submission picks it up from there.
// Both answers arrive through listeners set in Start, and a flag ties the result to a request sent
// from here. The hint and caption tables share the index order of kKinds, so a new or moved kind
// must change in all three.
constexpr const char* kUploadHints[] = {"*Please upload front driving license card image.",
                                        "*Please upload front PanCard image.", "*Please upload front VoterCard image.",
                                        "*Please upload front AadharCard image."};
constexpr const char* kKindTexts[] = {"DRIVING LICENCE", "PAN CARD", "VOTER CARD", "AADHAAR CARD"};

}  // namespace

BuiltKycPanel KYCManager::Build(MenuManager* menu) {
  BuiltKycPanel b;
  // Without a menu, popup or body, the caller gets a result whose handles are all empty, and
  // nothing has been changed yet.
  if (!menu || !menu->KYCPanel) return b;
  GameObject* panel = menu->KYCPanel.get();
  GameObject* body = panel->child("Popup/Body");
  if (!body) return b;
  for (const char* standIn : {"Line", "Jumps"})
    if (GameObject* o = body->child(standIn)) GameObject::Destroy(o);
  ImagePicker::Ensure();
  auto* manager = panel->AddComponent<KYCManager>();
  manager->menu = menu;
  b.manager = manager;
  // The popup's frame already exists, so its parts are collected by path into the modal record
  // that Refit hands to FitModal.
  manager->modal.root = panel;
  manager->modal.box = panel->child("Popup");
  manager->modal.body = body->GetComponent<engine::Layout>();
  if (GameObject* close = panel->child("Popup/Close")) manager->modal.close = close->GetComponent<engine::Button>();

  // The drop-down: the chosen kind, and the list of kinds under it.
  GameObject* select = kit::MakeNode("SelectType_1", body);
  auto* selectArea = select->AddComponent<engine::Widget>();
  selectArea->width = 720;
  selectArea->height = 100;
  b.documentType = kit::MakeButton(select, {.name = "DocumentType", .style = kit::Style::Secondary, .text = "...",
                                            .width = 720, .height = 100, .fontSize = 34,
                                            .onClick = engine::Bind(manager, &KYCManager::On_DocumentType)});
  // This label is more than a caption: On_Type stores the chosen kind's name in it and
  // Click_Proceed compares its text with kKinds. Rewording what is written here would break the
  // submission.
  manager->lbDocsType = b.documentType->gameObject()->child("Label")->GetComponent<engine::Label>();
  GameObject* arrow = kit::MakeSprite(select, {.name = "arrowBtm", .sprite = "icon_right", .width = 44, .height = 44,
                                               .x = 310})->gameObject();
  manager->arrowBtm = arrow;
  manager->SelectType_1 = select;
  engine::Handle<engine::Layout> list = kit::MakeColumn(body, {.name = "LicenseUI", .spacing = 10});
  // The row's object name is the link between a tap and a kind: On_TypeIndex finds the row by
  // kKinds[index], and On_Type compares names again. The caption from kKindTexts is for display
  // only.
  for (int i = 0; i < 4; ++i) {
    kit::BuiltListRow row = kit::MakeListRow(list->gameObject(), {.name = KYCManager::kKinds[i], .text = kKindTexts[i],
                                                                  .width = 720, .height = 84,
                                                                  .onClick = engine::Bind(manager, &KYCManager::On_TypeIndex, i)});
    // The check mark starts hidden, and both OnShow and On_Type look it up by the child name "On".
    kit::MakeSprite(row.root.get(), {.name = "On", .sprite = "icon_check", .width = 52, .height = 52, .x = 310})
        ->gameObject()
        ->SetActive(false);
    b.kinds[i] = row.button;
  }
  // LicenseUI and SelectType_2 are the same object: the first is used to reach the rows, the
  // second to open and close the list.
  manager->LicenseUI = list->gameObject();
  manager->SelectType_2 = list->gameObject();
  list->gameObject()->SetActive(false);

  // The input block, shown once a kind is chosen.
  engine::Handle<engine::Layout> inputs = kit::MakeColumn(body, {.name = "InputComponents", .spacing = 18});
  GameObject* in = inputs->gameObject();
  manager->typetext = kit::MakeLabel(in, {.name = "typetext", .text = "...", .style = kit::TextStyle::Heading,
                                          .fontSize = 34, .width = 720});
  manager->inputFirstName = kit::MakeInput(in, {.name = "inputFirstName", .placeholder = "First name", .characterLimit = 40});
  manager->inputLastName = kit::MakeInput(in, {.name = "inputLastName", .placeholder = "Last name", .characterLimit = 40});
  // Ten characters are exactly the length of YYYY-MM-DD: 4 + 1 + 2 + 1 + 2.
  manager->inputBirth = kit::MakeInput(in, {.name = "inputBirth", .placeholder = "Date of birth (YYYY-MM-DD)",
                                            .characterLimit = 10});
  // Each kind has its own number field, all hidden until On_Type shows one. For index 1 the object
  // is named "PanCardNumber" and the placeholder reads "PAN CARD number".
  for (int i = 0; i < 4; ++i) {
    manager->numberInputList[i] = kit::MakeInput(in, {.name = std::string(KYCManager::kKinds[i]) + "Number",
                                                      .placeholder = std::string(kKindTexts[i]) + " number",
                                                      .characterLimit = 20});
    manager->numberInputList[i]->gameObject()->SetActive(false);
  }
  manager->lbUploadDesc = kit::MakeLabel(in, {.name = "lbUploadDesc", .style = kit::TextStyle::Caption, .fontSize = 28,
                                              .width = 720});
  b.upload = kit::MakeButton(in, {.name = "UploadButton", .style = kit::Style::Secondary, .text = "CHOOSE PHOTO",
                                  .width = 520, .height = 96, .fontSize = 32,
                                  .onClick = engine::Bind(manager, &KYCManager::On_UploadPhoto)});
  manager->InputComponents = in;
  in->SetActive(false);
  // The button belongs to the body, not to the hidden input block, so it can be pressed before a
  // kind is chosen; Click_Proceed has to handle that case.
  b.proceed = kit::MakeButton(body, {.name = "Proceed", .style = kit::Style::Primary, .text = "PROCEED", .width = 520,
                                     .height = 110, .onClick = engine::Bind(manager, &KYCManager::Click_Proceed)});
  // Fits the popup only after the list and the input block are hidden, so it opens at its short
  // height.
  manager->Refit();
  menu->AddScreen(manager);
  return b;
}

// The callbacks hold a handle and test it before use, so an answer that comes after this component
// is gone does nothing. OnDestroy also drops the listeners.
void KYCManager::Start() {
  Handle<KYCManager> self(this);
  listeners_.Listen("UPLOAD_LIC_PHOTO_RESULT", [self](const net::Json& answer) {
    if (self) self->OnUploadResult(answer);
  });
  listeners_.Listen("REQ_KYC_RESULT", [self](const net::Json& answer) {
    if (self) self->OnKycResult(answer);
  });
}

void KYCManager::OnDestroy() { listeners_.Clear(); }

// Puts the form back to "no kind chosen" on each opening. The "..." in lbDocsType matches no entry
// of kKinds, so Click_Proceed refuses until a kind is picked again.
void KYCManager::OnShow() {
  if (lbDocsType) lbDocsType->text = "...";
  if (typetext) typetext->text = "...";
  if (lbUploadDesc) lbUploadDesc->text = "";
  if (InputComponents) InputComponents->SetActive(false);
  if (LicenseUI)
    for (GameObject* kind : LicenseUI->children())
      if (GameObject* on = kind->child("On")) on->SetActive(false);
  Refit();
}

// Must follow each change in what the body shows, since opening the list or revealing the inputs
// alters the height needed.
void KYCManager::Refit() {
  if (modal.box && modal.body) kit::FitModal(modal);
}

void KYCManager::Say(const std::string& text) const {
  if (menu) menu->On_MessagePanel(text);
}

// Reads the state before flipping it: a closed list gives open = true, which shows the list and
// hides the arrow. On_Type brings the arrow back when it closes the list.
void KYCManager::On_DocumentType() {
  if (!SelectType_2) return;
  const bool open = !SelectType_2->activeSelf();
  SelectType_2->SetActive(open);
  if (arrowBtm) arrowBtm->SetActive(!open);
  Refit();
}

// The range test guards the lookup in kKinds. A row that is not found may still be passed on, as
// On_Type accepts null.
void KYCManager::On_TypeIndex(int index) {
  if (LicenseUI && index >= 0 && index < 4) On_Type(LicenseUI->child(kKinds[index]));
}

// Closes the list and hides all number fields first, so at most one is visible afterwards. The row
// "VoterCard" gives index 2, which selects the third hint and the third number field. A null or
// unknown row leaves index at -1, and the labels keep their earlier text.
void KYCManager::On_Type(GameObject* kind) {
  if (SelectType_2) SelectType_2->SetActive(false);
  if (arrowBtm) arrowBtm->SetActive(true);
  for (auto& number : numberInputList)
    if (number) number->gameObject()->SetActive(false);
  int index = -1;
  for (int i = 0; i < 4; ++i)
    if (kind && kind->name() == kKinds[i]) index = i;
  if (index >= 0) {
    if (lbUploadDesc) lbUploadDesc->text = kUploadHints[index];
    // Stores the name from kKinds and not the caption from kKindTexts, because Click_Proceed
    // searches for this exact text.
    if (lbDocsType) lbDocsType->text = kKinds[index];
    if (typetext) typetext->text = kKinds[index];
    if (InputComponents) InputComponents->SetActive(true);
    if (LicenseUI)
      for (GameObject* k : LicenseUI->children())
        if (GameObject* on = k->child("On")) on->SetActive(k == kind);
    if (numberInputList[index]) numberInputList[index]->gameObject()->SetActive(true);
  }
  Refit();
}

void KYCManager::On_UploadPhoto() { ImagePicker::Ensure().PUTImageForKyc(); }

// Checks the photo first, then the kind and fields, then the connection, and stops at the first
// refusal with one message. Nothing is sent and the waiting flag is untouched unless all of them
// pass.
void KYCManager::Click_Proceed() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (!gm->KYCImage) return Say("Please Upload the License Image");
  // Recovers the kind from the label's text; "..." or a missing label leaves -1, which the check
  // below refuses before it can index numberInputList.
  int index = -1;
  for (int i = 0; i < 4; ++i)
    if (lbDocsType && lbDocsType->text == kKinds[i]) index = i;
  const bool empty = !inputFirstName || !inputLastName || !inputBirth || inputFirstName->value.empty() ||
                     inputLastName->value.empty() || inputBirth->value.empty();
  if (index < 0 || empty || !numberInputList[index] || numberInputList[index]->value.empty())
    return Say("Please Check the Input Field Again");
  // The values follow the field order of DocumentForm. All five are strings, so a swapped pair
  // would still compile and send the wrong data.
  wallet::DocumentForm form{inputFirstName->value, inputLastName->value, inputBirth->value, kKinds[index],
                            numberInputList[index]->value};
  auto client = wallet::SocketListeners::Client();
  if (!client || !client->IsConnected()) return Say("Not connected to server. Please try again.");
  // Set before the request goes out, so that its answer finds the flag already up.
  awaitingResult_ = true;
  client->Emit("REQ_KYC_INFO", wallet::DocumentKycRequest(gm->UserID, form, gm->KYCImageURL).json());
}

void KYCManager::OnUploadResult(const net::Json& answer) {
  // Other screens upload photos too: only a pick made from this form is taken.
  if (!gameObject()->activeInHierarchy()) return;
  engine::Log("Image Result is " + Global::PrintJsonObject(answer));
  if (GameManager* gm = GameManager::Instance()) gm->KYCImageURL = TrimText(AnswerText(answer, "photo_url"));
}

// The flag drops on the first answer, success or not, so a repeated answer is ignored and a new
// try must go through Click_Proceed. Any result other than "success" leaves the popup open and the
// stored state as it was.
void KYCManager::OnKycResult(const net::Json& answer) {
  if (!awaitingResult_) return;  // an answer to another form's request
  awaitingResult_ = false;
  if (TrimText(AnswerText(answer, "result")) != "success") return Say("You already proceed your KYC.");
  Say("You proceed your KYC successfully");
  // The saved preference and the running GameManager both hold the state, so they are changed
  // together.
  AppPrefs::Set(AppPrefs::KYC_VERFIY, "PENDING");
  if (GameManager* gm = GameManager::Instance()) gm->KYCStatus = "0";
  if (!menu) return;
  menu->Off_KYCPanel();
  menu->SwitchScreen(0);  // home alone, not over the screen the popup was opened from
}
