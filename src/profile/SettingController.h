// SettingController: the settings popup over home: music and sound, the player's own screens, the
// pages, the jackpot scores, the referral code and its share, the language and privacy panels and
// the sign-out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Layout.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/AnswerReader.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class SettingController;

// One of the player's jackpot scores.
struct JackpotScore {
  std::string jackpotid;
  float score = 0;
};
struct JackpotScores {
  std::string result;
  std::vector<JackpotScore> rows;
};
// REQ_JACKPOT_MYINFO_RESULT: only the first "length" entries of "myJackpot" (never more than it has).
JackpotScores ReadJackpotScores(kit::AnswerReader& r);

// The referral text the share sheet gets.
std::string ReferralShareText(int referBonus, const std::string& code, const std::string& mainDomain);

struct BuiltSettings {
  engine::Handle<SettingController> screen;
  // The on marks are the buttons shown while the feature is on (a tap turns it off), and the off marks
  // the reverse.
  engine::Handle<engine::Button> OnMusic, OffMusic, OnSound, OffSound;
  engine::Handle<engine::Button> soundSettings, myProfile, notifications, language, privacy, terms, faq, aboutUs,
      support, gameRules, share, logOut, responsiblePlay;
  engine::Handle<engine::Label> lbRefer;
  engine::Handle<engine::Layout> myJackpotTrans;
  kit::BuiltModal LanguagePanel, PrivacyPolicyPanel;
  engine::Handle<engine::Button> privacyRead;
};

class SettingController : public kit::Screen {
 public:
  // Fills the navigator's settings popup (its stand-in content goes). The rules open from here, and
  // the settings come back when they close.
  static BuiltSettings Build(MenuManager* menu);

  void Start() override;
  void OnShow() override;
  void OnHide() override;

  void TurnON_Music();
  void TurnOFF_Music();
  void TurnON_Sound();
  void TurnOFF_Sound();
  void OnExit();
  void On_Language();
  void On_PrivacyPolicy();
  void Off_PrivacyPolicy();
  void LogOut();
  void Share_Refferal();
  void OnClick_MyBalance();
  void On_Click_TermsCondition();
  void On_Click_Privacy();
  void On_Click_FAQ();
  void closeSettingScreen();
  // Rows of scores now in the grid.
  int jackpotRows() const;

  engine::Handle<MenuManager> menu;
  BuiltSettings built;

 private:
  void ShowMarks();
  void AddJackpotRows(const JackpotScores& scores);
  static engine::Routine AskJackpots(engine::Handle<SettingController> self);
  engine::RoutineHandle jackpots_;
  bool rulesOpen_ = false;
};
