// The settings popup and the sound-settings screen in the whole menu, headless: marks and stored
// values, the first start, a restart, the jackpot rows, the referral share and the sign-out.
#include <gtest/gtest.h>

#include "../lobby/MenuFixture.h"
#include "appstate/AppPrefs.h"
#include "engine/SceneManager.h"
#include "lobby/kit/AnswerReader.h"
#include "profile/SettingController.h"
#include "profile/ResponsiblePlayScreen.h"
#include "profile/SettingController2.h"
#include "wallet/ActivityStatementScreen.h"

namespace {

using engine::Handle;

// Drives the settings popup and the sound screen by taps and checks three places that must agree:
// the marks on screen, the stored text values and the flags in gm->settingData. BuildAll gets past
// the splash and builds both screens, and must run before a test uses their handles. After opening
// a panel the tests step half a second before tapping. Further tests cover the ways out of the
// popup and the reading of jackpot scores.
class SettingsScreensTest : public MenuTest {
 protected:
  void BuildAll() {
    PastTheSplash();
    settings = SettingController::Build(menu());
    // Screen 13 is the sound screen's place in the menu's list, the same index the tests pass to
    // SwitchScreen.
    sound = SettingController2::Build(menu()->allScreens[13].get());
    Frame();
  }
  // Gives no value when the key was never written, so comparing with "True" or "False" also proves
  // that something was stored.
  std::optional<std::string> Stored(const char* key) { return platform->settings().GetString(key); }
  // A setting is drawn as an On and an Off button, of which the visible one tells the state. A
  // missing button counts as not showing, so the tests check both halves of a pair.
  static bool Showing(const Handle<engine::Button>& b) { return b && b->gameObject()->activeInHierarchy(); }

  BuiltSettings settings;
  BuiltSoundSettings sound;
};

TEST_F(SettingsScreensTest, TheResponsiblePlayScreensAskTheServerOnlyWhenShown) {
  PastTheSplash();
  BuiltActivityStatement statement = ActivityStatementScreen::Build(menu()->gameObject(), menu(), {});
  BuiltResponsiblePlay play = ResponsiblePlayScreen::Build(menu()->gameObject(), menu(), {});
  Frame();
  EXPECT_FALSE(statement.root->activeSelf());
  EXPECT_FALSE(play.root->activeSelf());
  // Not connected here: each request the screens make says so in the log.
  EXPECT_FALSE(log.Contains("REQ_ACTIVITY_STATEMENT")) << "asked when built";
  // The log keeps growing, so these checks for silence have to come before the screens are opened.
  EXPECT_FALSE(log.Contains("REQ_RESPONSIBLE_PLAY")) << "asked when built";
  ResponsiblePlayScreen::Open(menu(), play.root.get());
  Frame();
  EXPECT_TRUE(log.Contains("REQ_RESPONSIBLE_PLAY"));
  ActivityStatementScreen::Open(menu(), statement.root.get());
  Frame();
  EXPECT_TRUE(log.Contains("REQ_ACTIVITY_STATEMENT"));
}

// No sound or music choice is stored by this test, so the marks come from the defaults.
TEST_F(SettingsScreensTest, FirstStartShowsMusicAndSoundOn) {
  BuildAll();
  menu()->On_Settings();
  Step(0.5f);
  EXPECT_TRUE(Showing(settings.OnMusic));
  EXPECT_FALSE(Showing(settings.OffMusic));
  EXPECT_TRUE(Showing(settings.OnSound));
  EXPECT_FALSE(Showing(settings.OffSound));
}

TEST_F(SettingsScreensTest, TurningSoundOffIsStoredAndShownNextTime) {
  BuildAll();
  menu()->On_Settings();
  Step(0.5f);
  // The visible button shows the present state, and tapping it switches to the other: OnSound
  // turns the sound off, and OffMusic further down turns the music on again.
  ASSERT_TRUE(Tap(settings.OnSound));
  EXPECT_TRUE(Showing(settings.OffSound));
  EXPECT_FALSE(Showing(settings.OnSound));
  EXPECT_EQ(Stored("Sound"), "False");
  EXPECT_FALSE(gm->settingData.sound);
  ASSERT_TRUE(Tap(settings.OnMusic));
  EXPECT_EQ(Stored("Music"), "False");
  EXPECT_FALSE(gm->settingData.music);  // the music player stops on this flag
  // Hiding and reopening the popup makes it draw its marks again, which shows that they follow the
  // changed values.
  menu()->SettingPanel->SetActive(false);
  Frame();
  menu()->On_Settings();
  Step(0.5f);
  EXPECT_TRUE(Showing(settings.OffSound));
  EXPECT_TRUE(Showing(settings.OffMusic));
  ASSERT_TRUE(Tap(settings.OffMusic));
  EXPECT_EQ(Stored("Music"), "True");
  EXPECT_TRUE(gm->settingData.music);
}

TEST_F(SettingsScreensTest, TheSoundScreenKeepsAFirstStartOnAndStoresVibration) {
  BuildAll();
  menu()->SwitchScreen(13);
  Step(0.5f);
  // Nothing has been tapped yet: opening the screen is enough to leave the three values stored,
  // and they must come out as on.
  EXPECT_EQ(Stored("Music"), "True");
  EXPECT_EQ(Stored("Sound"), "True");
  EXPECT_EQ(Stored("Vibrate"), "True");
  EXPECT_TRUE(sound.musicToggle.On->value);
  EXPECT_FALSE(sound.notifiToggle.On->value);
  // Unlike the popup, this screen has a separate On and Off toggle for each setting, and the tap
  // goes to the state wanted.
  ASSERT_TRUE(Tap(sound.vibratToggle.Off));
  EXPECT_EQ(Stored("Vibrate"), "False");
  EXPECT_FALSE(gm->settingData.vibration);
  ASSERT_TRUE(Tap(sound.notifiToggle.On));
  EXPECT_TRUE(gm->settingData.notification);
}

TEST_F(SettingsScreensTest, TogglesSurviveARestartOfTheMenu) {
  BuildAll();
  menu()->SwitchScreen(13);
  Step(0.5f);
  ASSERT_TRUE(Tap(sound.musicToggle.Off));
  ASSERT_TRUE(Tap(sound.vibratToggle.Off));
  // A new run: the same stored settings, a new menu.
  engine::GameObject::Destroy(camera);
  // The frame between Destroy and the new camera lets the old menu go before the next one is
  // built.
  Frame();
  camera = engine::GameObject::Create("Camera", engine::GameObject::Create("UI Root"));
  // Refills settings and sound with the new menu's widgets; the handles from the first run
  // belonged to the destroyed one.
  BuildAll();
  menu()->SwitchScreen(13);
  Step(0.5f);
  EXPECT_TRUE(sound.musicToggle.Off->value);
  EXPECT_TRUE(sound.vibratToggle.Off->value);
  // Sound was not touched before the restart, so it must still be on: the settings are stored
  // apart from each other.
  EXPECT_TRUE(sound.soundToggle.On->value);
  menu()->On_Settings();
  Step(0.5f);
  // The popup must show what was chosen on the sound screen, since both work from the same
  // settings.
  EXPECT_TRUE(Showing(settings.OffMusic));
  EXPECT_TRUE(Showing(settings.OnSound));
}

TEST_F(SettingsScreensTest, TheRulesComeBackToTheSettings) {
  BuildAll();
  menu()->On_Settings();
  Step(0.5f);
  ASSERT_TRUE(Tap(settings.gameRules));
  EXPECT_TRUE(On(menu()->HowToPlayPanel));
  EXPECT_FALSE(On(menu()->SettingPanel));
  Step(0.5f);
  ASSERT_TRUE(Tap(Handle<engine::Button>(menu()->HowToPlayPanel->child("Popup/Close")->GetComponent<engine::Button>())));
  // The popup returns after a delay of kReturnSeconds, so the step goes just past it.
  Step(MenuManager::kReturnSeconds + 0.05f);
  EXPECT_TRUE(On(menu()->SettingPanel));
}

TEST_F(SettingsScreensTest, ButtonsLeadOn) {
  BuildAll();
  // A pointer to member names the button, so one loop can tap a different button of settings in
  // each row.
  struct Jump {
    Handle<engine::Button> BuiltSettings::*button;
    std::string shows;
  };
  for (const Jump& j : std::vector<Jump>{{&BuiltSettings::soundSettings, "SoundSettingsScreen"},
                                         {&BuiltSettings::myProfile, "MYProfilePanel"},
                                         {&BuiltSettings::notifications, "NotifyPanel"},
                                         {&BuiltSettings::language, "LanguagePanel"},
                                         {&BuiltSettings::privacy, "PrivacyPolicyPanel"},
                                         {&BuiltSettings::aboutUs, "AboutUsScreen"},
                                         {&BuiltSettings::support, "CustomerSupportScreen"}}) {
    // Hides the panels left open by the previous row, keeping RoomManager, so that a target panel
    // can only be visible because this row's tap opened it.
    for (engine::GameObject* p : menu()->gameObject()->children()) p->SetActive(p->name() == "RoomManager");
    menu()->On_Settings();
    Step(0.5f);
    ASSERT_TRUE(Tap(settings.*j.button)) << j.shows;
    Step(0.5f);
    EXPECT_TRUE(menu()->gameObject()->child(j.shows)->activeInHierarchy()) << j.shows;
  }
}

TEST_F(SettingsScreensTest, TheLanguagePanelReturnsToTheSettings) {
  BuildAll();
  menu()->On_Settings();
  Step(0.5f);
  ASSERT_TRUE(Tap(settings.language));
  Step(0.5f);
  ASSERT_TRUE(Tap(settings.LanguagePanel.close));
  Step(0.5f);
  EXPECT_FALSE(settings.LanguagePanel.root->activeSelf());
  EXPECT_TRUE(On(menu()->SettingPanel));
}

TEST_F(SettingsScreensTest, TheReferralCodeIsSharedWithItsText) {
  // The referral values are set before the menu is built; the code, the bonus of 50 and the domain
  // must all turn up in the shared text.
  gm->Referral_code = "AB12";
  gm->ReferBonus = 50;
  gm->Maindomain = "https://ludo.example.pk";
  BuildAll();
  menu()->On_Settings();
  Step(0.5f);
  EXPECT_EQ(settings.lbRefer->text, "AB12");
  ASSERT_TRUE(Tap(settings.share));
  // Stops the test unless there is exactly one share, which also makes the index 0 below valid.
  ASSERT_EQ(platform->shares.size(), 1u);
  EXPECT_EQ(platform->shares[0].text,
            "Hi \xF0\x9F\x98\x83 ! Let's Tavu Ludo. For every friend sign up with your refer code, you both will get 50 "
            "Rupees, Your referral code is AB12 Download App Now :-https://ludo.example.pk");
  EXPECT_EQ(platform->shares[0].subject, "Referral Code");
  EXPECT_EQ(platform->shares[0].chooserTitle, "Share Via");
}

TEST_F(SettingsScreensTest, LogOutForgetsEverythingAndLoadsTheMenu) {
  engine::SceneManager::Register("MenuScene", [] {});
  platform->settings().SetString("LoginType", "Phone");
  platform->settings().SetString("UserPhone", "3001234567");
  // The password has its own accessor, so its removal is checked separately from the settings.
  ASSERT_TRUE(AppPrefs::SetStoredPassword("secret-1"));
  gm->isLogin = gm->GoogleLogined = gm->EndGame = true;
  gm->AvatarURL = "http://x/a.png";
  BuildAll();
  menu()->On_Settings();
  Step(0.5f);
  ASSERT_TRUE(Tap(settings.logOut));
  // The whole store must be empty, so sound and other choices go along with the login.
  EXPECT_TRUE(platform->memorySettings().values().empty());
  EXPECT_FALSE(AppPrefs::GetStoredPassword());
  EXPECT_FALSE(gm->isLogin || gm->GoogleLogined || gm->EndGame);
  EXPECT_TRUE(gm->AvatarURL.empty());
  // True here means the sign-out left a scene load waiting, which is why "MenuScene" is registered
  // at the start.
  EXPECT_TRUE(engine::SceneManager::RunPendingLoad());
}

TEST(JackpotScoresTest, ReadsOnlyWhatTheAnswerHolds) {
  struct Case {
    const char* what;
    const char* json;
    bool ok;
    size_t rows;
  };
  // The row count is the smaller of the stated length and the entries present: length 5 with one
  // entry gives 1, and length 1 with two entries gives 1. A failed result is a valid answer with
  // no rows. A missing list or a score of the wrong type fails the read and yields no rows.
  for (const Case& c : std::vector<Case>{
           {"two rows", R"({"result":"success","length":2,"myJackpot":[{"jackpotid":"7","score":12},
               {"jackpotid":"9","score":3.5}]})", true, 2},
           {"a length past the entries", R"({"result":"success","length":5,"myJackpot":[{"jackpotid":"7","score":1}]})",
            true, 1},
           {"a shorter length", R"({"result":"success","length":1,"myJackpot":[{"jackpotid":"7","score":1},
               {"jackpotid":"8","score":2}]})", true, 1},
           {"a failure", R"({"result":"failed"})", true, 0},
           {"a score that is not a number", R"({"result":"success","length":1,"myJackpot":[{"jackpotid":"7",
               "score":"lots"}]})", false, 0},
           {"no list", R"({"result":"success","length":1})", false, 0},
       }) {
    SCOPED_TRACE(c.what);
    const net::Json answer = net::Json::parse(c.json);
    // The reader remembers whether a field was missing or wrong, so ok() has a meaning only after
    // the scores have been read.
    kit::AnswerReader r(answer);
    JackpotScores s = ReadJackpotScores(r);
    EXPECT_EQ(r.ok(), c.ok);
    EXPECT_EQ(s.rows.size(), c.rows);
  }
}

}  // namespace
