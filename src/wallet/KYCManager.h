// KYCManager: the older document form in the identity check's popup (KYCPanel): a choice of
// driving licence, PAN card, voter card or Aadhaar card, its number, the names and the date of
// birth, and one photo of the document picked in the picker's document mode.
#pragma once

#include <array>
#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"
#include "net/Json.h"
#include "wallet/SocketListeners.h"

class MenuManager;
class KYCManager;

struct BuiltKycPanel {
  engine::Handle<KYCManager> manager;
  engine::Handle<engine::Button> documentType, upload, proceed;
  // The kinds' buttons, in the order driving licence, PAN card, voter card, Aadhaar card.
  std::array<engine::Handle<engine::Button>, 4> kinds;
};

class KYCManager : public kit::Screen {
 public:
  // The kinds by object name; each name is also the "document_type" sent.
  static constexpr std::array<const char*, 4> kKinds = {"Driving License", "PanCard", "VoterCard", "AadharCard"};

  // Fills the navigator's KYCPanel popup (its title and close button stay).
  static BuiltKycPanel Build(MenuManager* menu);

  void Start() override;
  void OnShow() override;
  void OnDestroy() override;

  void On_DocumentType();
  void On_Type(engine::GameObject* kind);
  void On_TypeIndex(int index);
  void On_UploadPhoto();
  void Click_Proceed();

  engine::Handle<MenuManager> menu;
  engine::Handle<engine::Input> inputFirstName, inputLastName, inputBirth;
  engine::Handle<engine::Label> lbUploadDesc, lbDocsType, typetext;
  engine::Handle<engine::GameObject> LicenseUI, SelectType_1, SelectType_2, InputComponents, arrowBtm;
  std::array<engine::Handle<engine::Input>, 4> numberInputList;
  kit::BuiltModal modal;

 private:
  void OnUploadResult(const net::Json& answer);
  void OnKycResult(const net::Json& answer);
  void Say(const std::string& text) const;
  void Refit();

  bool awaitingResult_ = false;
  wallet::SocketListeners listeners_;
};
