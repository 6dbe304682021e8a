// CninFlowController: the identity card form (menu screen 4): names, card number and date of birth,
// the photos of the card's front and back, uploaded one after the other, then the verification
// request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"
#include "net/Json.h"
#include "wallet/KycForms.h"
#include "wallet/SocketListeners.h"

class MenuManager;
class CninFlowController;

struct BuiltCninForm {
  engine::Handle<CninFlowController> controller;
  engine::Handle<engine::Input> firstNameInput, lastNameInput, cninNumberInput, dateOfBirthInput;
  // The photo tiles, which are also the buttons that pick them.
  engine::Handle<engine::Texture> frontPreview, backPreview;
  engine::Handle<engine::Button> frontButton, backButton, submit, back;
};

class CninFlowController : public kit::Screen {
 public:
  static constexpr float kUploadSeconds = 15, kSubmitSeconds = 8;
  enum class UploadTarget { None = 0, Front = 1, Back = 2 };

  // Fills the screen's panel (its title and back button stay, its stand-in line goes).
  static BuiltCninForm Build(engine::GameObject* panel, MenuManager* menu);

  void Awake() override;
  void Start() override;
  void OnShow() override;
  void OnDestroy() override;
  bool OnBack() override;

  void OnUploadFrontImage();
  void OnUploadBackImage();
  void OnSubmit();
  // The photo check of a pick: refused with its message (the earlier photo kept), or kept and shown.
  bool TryValidateImageBytes(const std::vector<uint8_t>& bytes, UploadTarget target);
  void ResetFlow();

  engine::Handle<MenuManager> menu;
  engine::Handle<engine::Input> firstNameInput, lastNameInput, cninNumberInput, dateOfBirthInput;
  engine::Handle<engine::Texture> frontPreview, backPreview;

  // State, readable by tests.
  bool isSubmitting() const { return _isSubmitting; }
  bool awaitingUpload() const { return _awaitingUpload; }
  UploadTarget uploadTarget() const { return _uploadTarget; }
  const std::vector<uint8_t>& frontImageBytes() const { return _frontImageBytes; }
  const std::vector<uint8_t>& backImageBytes() const { return _backImageBytes; }

 private:
  void RegisterHandlers();
  void Say(const std::string& text) const;
  void StartUpload(UploadTarget target);
  void OnUploadResult(const net::Json& answer);
  void SendVerification();
  void OnKycResult(const net::Json& answer);
  void EndSubmission(const std::string& message);
  void StopTimers();
  static engine::Routine UploadTimer(engine::Handle<CninFlowController> self);
  static engine::Routine SubmitTimer(engine::Handle<CninFlowController> self);

  std::shared_ptr<engine::Image> _defaultFrontTexture, _defaultBackTexture;
  std::shared_ptr<engine::Image> _frontUserTexture, _backUserTexture;
  std::vector<uint8_t> _frontImageBytes, _backImageBytes;
  std::string _frontImageUrl, _backImageUrl;
  std::string _pendingFirstName, _pendingLastName, _pendingDocumentNumber, _pendingDob;
  bool _isSubmitting = false, _awaitingUpload = false;
  // A verification request was sent and its answer not handled yet (a late one is still shown).
  bool _awaitingResult = false;
  UploadTarget _uploadTarget = UploadTarget::None;
  engine::RoutineHandle uploadTimer_, submitTimer_;
  wallet::SocketListeners listeners_;
};
