// MyProfileManager: the my-profile popup: name, phone and amount, the payout UPI details, and the
// game history and FAQ pages.
#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/AnswerReader.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class MyProfileManager;

struct UpiAnswer {
  std::string result, upi_id, upi_name;
};
// REQ_UPI_RESULT: on "success" also "upi_id" and "upi_name" (JSON strings).
UpiAnswer ReadUpiAnswer(kit::AnswerReader& r);
// The game history page: WebsiteURL without surrounding white space, quotes and trailing "/",
// then "/gamehistory/" and the user id.
std::string GameHistoryUrl(const std::string& websiteUrl, const std::string& userId);

struct BuiltMyProfile {
  engine::Handle<MyProfileManager> screen;
  engine::Handle<engine::Label> labelName, labelPhoneNumber, labelAmount, bankinfo;
  engine::Handle<engine::Input> inputUPI, inputUPIName;
  engine::Handle<engine::Button> sendUpi, gameHistory, faq, editProfile;
};

class MyProfileManager : public kit::Screen {
 public:
  // Fills the navigator's my-profile popup (its stand-in content goes).
  static BuiltMyProfile Build(MenuManager* menu);
  void OnShow() override;

  void Send_UPI_ID();
  void CheckGameHistory();
  void OpenFAQ();

  engine::Handle<MenuManager> menu;
  BuiltMyProfile built;

 private:
  static engine::Routine SendUpi(engine::Handle<MyProfileManager> self, std::string id, std::string name);
};
