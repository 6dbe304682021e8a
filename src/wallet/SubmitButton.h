// SubmitButton: the compact card form (menu screen 5): card number, full name, date of birth and one
// photo of the card, sent as the verification of the form's document kind (proofName).
#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "net/Json.h"
#include "wallet/SocketListeners.h"

class MenuManager;
class SubmitButton;

struct BuiltCardForm {
  engine::Handle<SubmitButton> submit;
  engine::Handle<engine::Button> button, photo;
  engine::Handle<engine::Input> fullNameInput, aadharNumberInput, dateOfBirthInput;
  engine::Handle<engine::Texture> preview;
};

// Sits on the form's submit button.
class SubmitButton : public engine::Component {
 public:
  // Fills the screen's panel with the form for the document kind proofName.
  static BuiltCardForm Build(engine::GameObject* panel, MenuManager* menu, const std::string& proofName);

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnClick();

  engine::Handle<MenuManager> menu;
  engine::Handle<engine::Input> fullNameInput, aadharNumberInput, dateOfBirthInput;
  engine::Handle<engine::Texture> preview;
  std::string proofName;

 private:
  void OnUploadResult(const net::Json& answer);
  void OnKycResult(const net::Json& answer);
  void Say(const std::string& text) const;
  bool awaitingResult_ = false;
  wallet::SocketListeners listeners_;
};
