// The built menu's navigator: the first start, the panel operations, the screens with their header
// and footer, the KYC gate, the bottom tabs, popups, the stand-in screens and the help desk.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "engine/Animator.h"
#include "lobby/MenuButtons.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "lobby/UIPopup.h"
#include "lobby/kit/WidgetSpecs.h"
#include "scenes/MenuScenePanels.h"

namespace {

using engine::GameObject;
using engine::Handle;

// Reads the title and the description line of a panel wherever its kind keeps them, so the tests
// below can treat plain panels, popups and the mode panel alike.
class MenuNavigatorTest : public MenuTest {
 protected:
  // The text of a panel's title: its "Title", a popup's, or the mode panel's logo.
  static std::string TitleOf(const GameObject* panel) {
    // The paths are tried in order and the first object that has a Label wins. An object without
    // one does not end the search, so a "Title" that is just a parent still leads on to
    // "Title/Logo".
    for (const char* path : {"Title", "Popup/Body/Title", "Title/Logo"})
      if (const GameObject* title = panel->child(path))
        if (auto* label = title->GetComponent<engine::Label>()) return label->text;
    return "";
  }
  // Looks in a plain panel first and then in a popup's body. A missing line gives an empty string,
  // but a line that is found must carry a Label, because its text is read without a check.
  static std::string LineOf(const GameObject* panel) {
    const GameObject* line = panel->child("Line");
    if (!line) line = panel->child("Popup/Body/Line");
    return line ? line->GetComponent<engine::Label>()->text : "";
  }
};

// ---- First start

TEST_F(MenuNavigatorTest, AFirstStartShowsTheNoticeThenTheTutorialThenTheSplashThenTheStartPanel) {
  BuildMenu();
  // Nothing is stored under FirstUser here, so the menu begins with the notice and the splash has
  // to wait.
  EXPECT_EQ(Shown(), (std::set<std::string>{"ResponsibilityPanel"}));
  // The key is written as soon as the notice shows, before the player agrees. A menu built after
  // this finds it already set.
  EXPECT_EQ(AppPrefs::Get(AppPrefs::FirstUser), "true");
  EXPECT_TRUE(gm->isOnApp);
  ASSERT_TRUE(Tap(built.firstStart.agree));
  Frame();
  EXPECT_EQ(Shown(), (std::set<std::string>{"tutorialScreen"}));
  const scenes::BuiltFirstStart& f = built.firstStart;
  // Two taps on the forward button lead from page 0 to page 2. In each round the current page's
  // dot is on and the last dot is still off.
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(f.indicator->page(), page);
    EXPECT_FALSE(f.next->gameObject()->activeSelf()) << "the next button waits for the third page";
    EXPECT_EQ(f.indicator->dots[page]->spriteName, f.indicator->onSprite);
    EXPECT_EQ(f.indicator->dots[2]->spriteName, f.indicator->offSprite);
    ASSERT_TRUE(Tap(f.forward)) << page;
    Frame();
  }
  EXPECT_EQ(f.indicator->page(), 2);
  // On the last page the two buttons change places: forward goes away and next, which leads to the
  // splash, is there instead.
  EXPECT_FALSE(f.forward->gameObject()->activeSelf());
  ASSERT_TRUE(Tap(f.next));
  Frame();
  EXPECT_EQ(Shown(), (std::set<std::string>{"splashPanel"}));
  // Stops 0.1 s short of the end to see the splash still up. The next step of 0.2 s goes 0.1 s
  // past it.
  Step(MenuManager::kSplashSeconds - 0.1f);
  EXPECT_TRUE(On(menu()->splashPanel));
  Step(0.2f);
  // StartPanel is a child of LoginPanel, so both names are listed when the start panel is visible.
  EXPECT_EQ(Shown(), (std::set<std::string>{"LoginPanel", "StartPanel"}));
}

TEST_F(MenuNavigatorTest, TheTutorialPageIsTheWholePartOfTheScrolledPages) {
  BuildMenu();
  menu()->OnClick_Agree();
  Frame();
  const scenes::BuiltFirstStart& f = built.firstStart;
  // The page is the scroll distance divided by the page width, rounded down: 0.99 of a page is
  // still page 0 and 1.5 pages is page 1. The next button shows at page 2 and not before.
  for (auto [pages, expected] : std::vector<std::pair<float, int>>{{0, 0}, {0.99f, 0}, {1, 1}, {1.5f, 1}, {2, 2}}) {
    f.pages->SetScroll(pages * f.pageWidth);
    Frame();
    EXPECT_EQ(f.indicator->page(), expected) << pages;
    EXPECT_EQ(f.next->gameObject()->activeSelf(), expected == 2) << pages;
  }
}

TEST_F(MenuNavigatorTest, WithFirstUserStoredTheSplashRunsAtOnce) {
  // Stored before the menu is built, because the navigator decides on the notice or the splash
  // when it starts.
  platform->settings().SetString("FirstUser", "true");
  BuildMenu();
  EXPECT_EQ(Shown(), (std::set<std::string>{"splashPanel"}));
  Step(MenuManager::kSplashSeconds + 0.1f);
  EXPECT_EQ(Shown(), (std::set<std::string>{"LoginPanel", "StartPanel"}));
}

TEST_F(MenuNavigatorTest, LaterMenusOfARunOpenOnTheStartPanelOrHome) {
  struct Case {
    const char* what;
    bool isLogin, isOnApp, google, endGame;
    std::set<std::string> shown;
  };
  // A player signed in by phone or by the debug entry lands on home, while a signed-out or Google
  // player gets the start panel. EndGame adds home to that, so a signed-out player back from a
  // match sees both. Either isLogin or isOnApp is enough to skip the notice and the splash.
  const std::vector<Case> cases = {
      {"signed out, later menu", false, true, false, false, {"LoginPanel", "StartPanel"}},
      {"signed in by phone: home rather than an empty menu", true, true, false, false, {"HomePanel"}},
      {"signed in by the debug entry, first menu", true, false, false, false, {"HomePanel"}},
      {"signed in by Google", true, true, true, false, {"LoginPanel", "StartPanel"}},
      {"back from a match", true, true, false, true, {"HomePanel"}},
      {"signed out, back from a match", false, true, false, true, {"LoginPanel", "StartPanel", "HomePanel"}},
  };
  for (const Case& c : cases) {
    // A fresh engine for each row, so no panel, setting or GameManager of the row before is left
    // over. The flags have to be set between SetUp, which creates the GameManager, and BuildMenu,
    // whose navigator reads them.
    engine::Engine::Get().Reset();
    SetUp();
    gm->isLogin = c.isLogin;
    gm->isOnApp = c.isOnApp;
    gm->GoogleLogined = c.google;
    gm->EndGame = c.endGame;
    BuildMenu();
    EXPECT_EQ(Shown(), c.shown) << c.what;
    // The flag is used up by the menu that reads it, so it does not send a later menu to home
    // again.
    EXPECT_FALSE(gm->EndGame) << c.what;
    EXPECT_FALSE(AppPrefs::Has(AppPrefs::FirstUser)) << c.what << ": no first start";
  }
}

// ---- Panel operations

TEST_F(MenuNavigatorTest, EachOperationShowsAndHidesItsPanels) {
  // One navigator method with the panels switched on before the call and those that must be on or
  // off after it. A row with nothing under shown, such as On_RegisterInput, checks just that its
  // panel goes away.
  struct Case {
    const char* what;
    std::function<void(MenuManager&)> op;
    std::vector<std::string> before, shown, hidden;
  };
  using M = MenuManager;
  const std::vector<Case> cases = {
      {"On_RegisterInput", &M::On_RegisterInput, {"StartPanel"}, {}, {"StartPanel"}},
      {"On_LoginInput", &M::On_LoginInput, {"StartPanel"}, {}, {"StartPanel"}},
      {"On_PhoneInput", &M::On_PhoneInput, {}, {"PhoneLoginPanel"}, {}},
      {"Off_PhoneInput", &M::Off_PhoneInput, {"PhoneLoginPanel"}, {}, {"PhoneLoginPanel"}},
      {"On_NamePanel", &M::On_NamePanel, {}, {"InputNamePanel"}, {}},
      {"Off_NamePanel", &M::Off_NamePanel, {"InputNamePanel"}, {}, {"InputNamePanel"}},
      {"On_OTPPanel", &M::On_OTPPanel, {}, {"OTP_Panel"}, {}},
      {"Off_OTPPanel", &M::Off_OTPPanel, {"OTP_Panel"}, {}, {"OTP_Panel"}},
      {"On_ForgotPanel", &M::On_ForgotPanel, {"PhoneLoginPanel", "OTP_Panel"}, {"ForgotPassword"},
       {"PhoneLoginPanel", "OTP_Panel"}},
      {"Off_ForgotPanel", &M::Off_ForgotPanel, {"ForgotPassword"}, {"PhoneLoginPanel"}, {"ForgotPassword"}},
      {"On_ReferralCode", &M::On_ReferralCode, {}, {"ProfilePanel", "ReferralCodePanel"}, {}},
      {"On_Home", &M::On_Home, {"AddMoneyPanel"}, {"HomePanel"}, {"AddMoneyPanel"}},
      {"Return", &M::Return, {}, {"HomePanel"}, {}},
      {"On_MultiplayerModes", &M::On_MultiplayerModes, {"HomePanel"}, {"MultiplayerModePanel"}, {"HomePanel"}},
      {"On_PlayWithFriends", &M::On_PlayWithFriends, {"HomePanel"}, {"PlayWithFriendsPanel"}, {"HomePanel"}},
      {"On_GameRules", &M::On_GameRules, {"SettingPanel"}, {}, {"SettingPanel"}},
      {"On_MyProfile", &M::On_MyProfile, {"HomePanel", "SettingPanel", "MultiplayerModePanel", "JoinRoomPanel"},
       {"MYProfilePanel"}, {"HomePanel", "SettingPanel", "MultiplayerModePanel", "JoinRoomPanel"}},
      {"On_MyProfile_Setting", &M::On_MyProfile_Setting, {"SettingPanel"}, {"MYProfilePanel"}, {"SettingPanel"}},
      {"On_NotifyPanel", &M::On_NotifyPanel, {}, {"NotifyPanel"}, {}},
      {"Off_NotifyPanel", &M::Off_NotifyPanel, {"NotifyPanel"}, {}, {"NotifyPanel"}},
      {"On_HowToPlay", &M::On_HowToPlay, {}, {"HowToPlayPanel"}, {}},
      {"Off_HowToPlay", &M::Off_HowToPlay, {"HowToPlayPanel"}, {}, {"HowToPlayPanel"}},
      {"EnableHeaderAndFooter", &M::EnableHeaderAndFooter, {}, {"header", "footer"}, {}},
      {"DisableHeaderAndFooter", &M::DisableHeaderAndFooter, {"header", "footer"}, {}, {"header", "footer"}},
  };
  PastTheSplash();
  for (const Case& c : cases) {
    // Panels that the call should hide are switched on first. Without this a call that does
    // nothing would pass.
    for (const std::string& name : c.before) scenes::MenuPanel(name)->SetActive(true);
    c.op(*menu());
    // Looks at the panel's own switch and not at its parents, so a panel such as StartPanel can be
    // checked whether or not LoginPanel is on.
    for (const std::string& name : c.shown) EXPECT_TRUE(scenes::MenuPanel(name)->activeSelf()) << c.what << ": " << name;
    for (const std::string& name : c.hidden) EXPECT_FALSE(scenes::MenuPanel(name)->activeSelf()) << c.what << ": " << name;
    Frame();
    // Switches off what this row opened, so a later row that expects the same panel sees its own
    // call's work.
    for (const std::string& name : c.shown) scenes::MenuPanel(name)->SetActive(false);
  }
}

// The panel opens at once, but the callback that resets the form waits for the next frame and then
// runs a single time per opening.
TEST_F(MenuNavigatorTest, TheSignUpFormIsResetOneFrameAfterItsPanelOpens) {
  PastTheSplash();
  int resets = 0;
  menu()->onSignupPanelOpened = [&] { ++resets; };
  menu()->On_NamePanel();
  EXPECT_EQ(resets, 0);
  Frame();
  EXPECT_EQ(resets, 1);
  // One more frame shows that the reset is not repeated while the panel stays open.
  Frame();
  EXPECT_EQ(resets, 1);
}

TEST_F(MenuNavigatorTest, PanelsThatComeBackLater) {
  PastTheSplash();
  menu()->On_GameRules();
  menu()->Off_GameRules();
  // Checks both sides of the delay: 0.05 s before kReturnSeconds the settings are still hidden,
  // and 0.05 s after it they are back.
  Step(MenuManager::kReturnSeconds - 0.05f);
  EXPECT_FALSE(On(menu()->SettingPanel));
  Step(0.1f);
  EXPECT_TRUE(On(menu()->SettingPanel)) << "the settings again 0.4 s after the rules";

  // The settings' rules button and the rules' close button, tapped.
  ASSERT_TRUE(menu()->OpenDirectly("SettingPanel"));
  // Gives the popup time to open before one of its buttons is tapped.
  Step(0.5f);
  ASSERT_TRUE(Tap(Handle<engine::Button>(
      menu()->SettingPanel->child("Popup/Body/Jumps/GameRules")->GetComponent<engine::Button>())));
  EXPECT_FALSE(On(menu()->SettingPanel));
  EXPECT_TRUE(On(menu()->HowToPlayPanel));
  Step(0.5f);
  ASSERT_TRUE(Tap(Handle<engine::Button>(menu()->HowToPlayPanel->child("Popup/Close")->GetComponent<engine::Button>())));
  EXPECT_FALSE(On(menu()->HowToPlayPanel));
  Step(MenuManager::kReturnSeconds + 0.05f);
  EXPECT_TRUE(On(menu()->SettingPanel)) << "back to the settings the rules were opened from";

  // Closing the profile leads back to where it was opened from: the settings after
  // On_MyProfile_Setting, home after On_MyProfile. The navigator has to remember which of the two
  // calls came last.
  for (bool fromSettings : {true, false}) {
    // Both possible targets start hidden, so the one visible afterwards was shown by
    // Off_MyProfile.
    menu()->HomePanel->SetActive(false);
    menu()->SettingPanel->SetActive(false);
    if (fromSettings) menu()->On_MyProfile_Setting();
    else menu()->On_MyProfile();
    menu()->Off_MyProfile();
    EXPECT_FALSE(On(menu()->MYProfilePanel)) << fromSettings;
    EXPECT_EQ(On(menu()->SettingPanel), fromSettings);
    EXPECT_EQ(On(menu()->HomePanel), !fromSettings);
  }
}

TEST_F(MenuNavigatorTest, PopupPanelsOpenAndCloseByTheirAnimationAndGoHome) {
  PastTheSplash();
  // The mode panel is built apart from the placeholder table, so its name is added by hand.
  std::vector<std::string> popups = {"MultiplayerModePanel"};
  for (const scenes::PlaceholderSpec& p : scenes::PlaceholderPanels()) popups.push_back(p.name);
  for (const std::string& name : popups) EXPECT_TRUE(scenes::MenuPanel(name)->GetComponent<UIPopup>()) << name;
  EXPECT_TRUE(menu()->exitPopUp->GetComponent<UIPopup>());

  menu()->On_PlayWithFriends();
  Step(0.5f);
  // Two timers start with this call: home returns after kReturnSeconds, and the panel goes off
  // when its closing animation ends after kCloseSeconds. Home comes first, so for a moment both
  // are visible.
  menu()->Off_PlayWithFriends();
  EXPECT_EQ(menu()->PlayWithFriendsPanel->child("Popup")->GetComponent<engine::Animator>()->currentState(),
            "PopupClose");
  Step(MenuManager::kReturnSeconds - 0.05f);
  EXPECT_FALSE(On(menu()->HomePanel));
  Step(0.1f);
  EXPECT_TRUE(On(menu()->HomePanel)) << "home 0.4 s after the close began";
  EXPECT_TRUE(On(menu()->PlayWithFriendsPanel)) << "still closing over it";
  // Already 0.45 s have passed since the close began (0.35 + 0.1). Adding kCloseSeconds less the
  // 0.4 s of kReturnSeconds brings the total to kCloseSeconds + 0.05, just past the end of the
  // animation.
  Step(UIPopup::kCloseSeconds - MenuManager::kReturnSeconds);
  EXPECT_FALSE(On(menu()->PlayWithFriendsPanel));

  // The mode panel's back button closes it the same way.
  menu()->On_MultiplayerModes();
  Step(0.5f);
  auto* panel = menu()->MultiplayerModePanel->GetComponent<MultiplayerModeSettings>();
  ASSERT_TRUE(Tap(Handle<engine::Button>(menu()->MultiplayerModePanel->child("Back")->GetComponent<engine::Button>())));
  // The panel is still there right after the tap, with its popup marked as closing. It is switched
  // off by the time checked below.
  EXPECT_TRUE(panel->gameObject()->GetComponent<UIPopup>()->closing());
  Step(UIPopup::kCloseSeconds + 0.1f);
  EXPECT_FALSE(On(menu()->MultiplayerModePanel));
  EXPECT_TRUE(On(menu()->HomePanel));
}

TEST_F(MenuNavigatorTest, TheModePanelOpensOnTheWayOfPlayHomeChose) {
  PastTheSplash();
  GameObject* panel = menu()->MultiplayerModePanel.get();
  auto on = [&](const char* path) { return panel->child(path)->GetComponent<engine::Toggle>()->value; };
  // Offline comes a second time to show that the panel also switches back, and does not just add
  // the computer's rows.
  for (WIFI wifi : {WIFI::offline, WIFI::vsComputer, WIFI::offline}) {
    menu()->On_Home();
    // Set before the panel is opened, because the opening is when the panel picks its tab from
    // this value.
    gm->_Wifi = wifi;  // as home's "pass and play" or "vs computer" entry sets it
    menu()->On_MultiplayerModes();
    Frame();
    const bool computer = wifi == WIFI::vsComputer;
    EXPECT_EQ(on("PlayTabs/Computer"), computer);
    EXPECT_EQ(on("PlayTabs/Offline"), !computer);
    EXPECT_EQ(panel->child("Difficulty")->activeSelf(), computer);
    EXPECT_EQ(panel->child("Modes/Groups/vscomputermodes")->activeSelf(), computer);
    EXPECT_EQ(panel->child("Modes/Groups/offlinemodes")->activeSelf(), !computer);
    // The mode rows sit 150 units higher when the difficulty row is hidden: -185 instead of -335.
    EXPECT_FLOAT_EQ(panel->child("Modes")->transform().localPosition.y, computer ? -335 : -185)
        << "the rows close up without the difficulty";
    // Closed so that the next round opens the panel anew and it reads the changed value.
    panel->SetActive(false);
  }
}

// ---- Screens, header and footer, the KYC gate

TEST_F(MenuNavigatorTest, SwitchScreenShowsOneScreenAndTheHeaderAndFooterByTheIndex) {
  struct Case {
    int index;
    bool headerBefore;
    bool headerAfter;
  };
  // Screens 0, 2, 14 and 20 bring the header and footer back when they were off. Screens 7, 15 and
  // 21 leave them as they were, so those appear twice, once from each state. The index -1 shows no
  // screen but still brings the header and footer back.
  const std::vector<Case> cases = {{0, false, true},  {2, false, true},  {14, false, true}, {20, false, true},
                                   {7, false, false}, {7, true, true},   {15, false, false}, {15, true, true},
                                   {21, false, false}, {21, true, true}, {-1, false, true}};
  PastTheSplash();
  for (const Case& c : cases) {
    if (c.headerBefore) menu()->EnableHeaderAndFooter();
    else menu()->DisableHeaderAndFooter();
    // Switched off by hand so the check below can see it come back on together with the header.
    menu()->header->child("1")->SetActive(false);
    menu()->SwitchScreen(c.index);
    // Places in allScreens without a screen are skipped. At most one screen may be on, and with -1
    // none is.
    for (int i = 0; i < MenuManager::kScreenCount; ++i)
      if (menu()->allScreens[i]) EXPECT_EQ(menu()->allScreens[i]->activeSelf(), i == c.index) << c.index << " " << i;
    EXPECT_EQ(menu()->header->activeSelf(), c.headerAfter) << c.index;
    EXPECT_EQ(menu()->footer->activeSelf(), c.headerAfter) << c.index;
    // The header's child is expected back when the header itself was just switched on. A header
    // that was already on makes no promise about it.
    if (c.headerAfter && !c.headerBefore) EXPECT_TRUE(menu()->header->child("1")->activeSelf()) << c.index;
  }
  // Leads to the same screen as SwitchScreen(14).
  menu()->ShowEditProfileScreen();
  EXPECT_TRUE(On(menu()->allScreens[14]));
}

TEST_F(MenuNavigatorTest, TheKycGateOpensByTheStatusOrSaysWhyNot) {
  struct Case {
    const char* status;
    bool opens;
    const char* message;
  };
  // Only the values 0 (pending) and 1 (verified) keep the gate shut in these rows. Spaces and
  // quote marks around the value are dropped, so a status that arrives as "0" in quotes counts as
  // 0.
  const std::vector<Case> cases = {{"", true, ""},
                                   {"2", true, ""},
                                   {"0", false, "Your KYC verification is pending."},
                                   {" \"0\" ", false, "Your KYC verification is pending."},
                                   {"1", false, "Your KYC is already verified."},
                                   {"\"1\"", false, "Your KYC is already verified."}};
  PastTheSplash();
  for (const Case& c : cases) {
    // Puts the wallet screen in front, so there is a current screen that must stay if the gate is
    // shut.
    menu()->SwitchScreen(2);
    // Lets the message of the row before run out. Otherwise its text would still be there when a
    // row expects none.
    Step(MenuManager::kMessageSeconds + 0.1f);
    gm->KYCStatus = c.status;
    menu()->SwitchScreen(3);
    EXPECT_EQ(On(menu()->allScreens[3]), c.opens) << c.status;
    EXPECT_EQ(On(menu()->allScreens[2]), !c.opens) << c.status << ": the current screen stays when closed";
    EXPECT_EQ(Message(), c.message) << c.status;
    // The panel goes through the same gate as screen 3, and gm->KYC is set when it opens and stays
    // false when it is refused.
    menu()->On_KYCPanel();
    EXPECT_EQ(On(menu()->KYCPanel), c.opens) << c.status;
    EXPECT_EQ(gm->KYC, c.opens) << c.status;
    // Also called when the gate refused. It must still leave KYC false and show home, whether or
    // not the panel was open.
    menu()->Off_KYCPanel();
    EXPECT_FALSE(On(menu()->KYCPanel));
    EXPECT_FALSE(gm->KYC);
    EXPECT_TRUE(On(menu()->HomePanel));
  }
}

TEST_F(MenuNavigatorTest, TheBottomTabsSwitchToTheirScreens) {
  PastTheSplash();
  menu()->SwitchScreen(0);
  Frame();
  // The tabs in the order they were built, with the screen each leads to. The indexes are places
  // in allScreens and not tab positions, so the fourth tab opens screen 6.
  const std::vector<std::pair<std::string, int>> tabs = {
      {"Home", 0}, {"Profile", 1}, {"Wallet", 2}, {"Leaderboard", 6}, {"Refer", 10}};
  // Stops here if a tab was added or removed, because the loop reads both lists by the same index.
  ASSERT_EQ(built.tabs.size(), tabs.size());
  for (size_t i = 0; i < tabs.size(); ++i) {
    ASSERT_EQ(built.tabs[i]->gameObject()->name(), tabs[i].first);
    ASSERT_TRUE(Tap(built.tabs[i])) << tabs[i].first;
    EXPECT_TRUE(On(menu()->allScreens[tabs[i].second])) << tabs[i].first;
    EXPECT_TRUE(On(menu()->footer));
  }
  // A lobby's game-type button opens its configured screen.
  engine::Handle<engine::Button> gameType = kit::MakeButton(camera, {.name = "GameType", .y = -300});
  // The index is the screen to open, here 7, a place in allScreens as for the tabs.
  gameType->gameObject()->AddComponent<GameTypeButton>()->index = 7;
  Frame();
  ASSERT_TRUE(Tap(gameType));
  EXPECT_TRUE(On(menu()->allScreens[7]));
  GameObject::Destroy(gameType->gameObject());
  // The balance is a second way to the screen of the Wallet tab.
  ASSERT_TRUE(Tap(built.walletBalance));
  EXPECT_TRUE(On(menu()->allScreens[2]));
  ASSERT_TRUE(Tap(built.settings));
  EXPECT_TRUE(On(menu()->SettingPanel));
}

// ---- Stand-ins of later screens

TEST_F(MenuNavigatorTest, EveryPanelIsBuiltHiddenNamedAndTitled) {
  // No first start is stored, so the notice is the one visible panel. That is why
  // ResponsibilityPanel is left out of the hidden check below.
  BuildMenu();
  for (const char* name : {"splashPanel", "LoginLoading", "LoginPanel", "StartPanel", "PhoneLoginPanel", "OTP_Panel",
                           "ForgotPassword", "InputNamePanel", "ProfilePanel", "HomePanel", "SettingPanel",
                           "MultiplayerModePanel", "PlayWithFriendsPanel", "KYCPanel", "MYProfilePanel",
                           "CreateRoomPanel", "JoinRoomLobbyPanel", "JoinRoomPanel", "ReferralCodePanel",
                           "messagePanel", "NotifyPanel", "HowToPlayPanel", "AddMoneyPanel", "ResponsibilityPanel",
                           "tutorialScreen", "header", "footer"}) {
    GameObject* panel = scenes::MenuPanel(name);
    ASSERT_TRUE(panel) << name;
    if (std::string(name) != "ResponsibilityPanel") EXPECT_FALSE(panel->activeInHierarchy()) << name;
    // The message line, the footer and the sign-in panel's parent have no title to look for.
    if (std::string(name) != "messagePanel" && std::string(name) != "footer" && std::string(name) != "LoginPanel")
      EXPECT_FALSE(TitleOf(panel).empty()) << name << " has a title";
  }
  EXPECT_EQ(menu()->exitPopUp->path(), "UI Root/Camera/ExitPanel");
  EXPECT_EQ(scenes::MenuPanel("StartPanel")->path(), "UI Root/Camera/MenuManager/LoginPanel/StartPanel");
  EXPECT_EQ(menu()->Roommanager->name(), "RoomManager");
}

TEST_F(MenuNavigatorTest, EveryStandInOpensWithItsTitleAndWhatItWillHold) {
  PastTheSplash();
  std::vector<scenes::PlaceholderSpec> all = scenes::PlaceholderPanels();
  const auto& screens = scenes::PlaceholderScreens();
  // Joins the panels and the screens into one list. The first entry of the screens is left out.
  all.insert(all.end(), screens.begin() + 1, screens.end());
  for (const scenes::PlaceholderSpec& spec : all) {
    // An entry without a name cannot be opened by name, so it is passed over.
    if (spec.name.empty()) continue;
    ASSERT_TRUE(menu()->OpenDirectly(spec.name)) << spec.name;
    Step(0.5f);
    GameObject* panel = scenes::MenuPanel(spec.name);
    ASSERT_TRUE(panel) << spec.name;
    EXPECT_TRUE(panel->activeInHierarchy()) << spec.name;
    EXPECT_EQ(TitleOf(panel), spec.title) << spec.name;
    EXPECT_EQ(LineOf(panel), spec.line) << spec.name;
    EXPECT_FALSE(spec.line.empty()) << spec.name;
    panel->SetActive(false);
  }
  // An unknown name is answered with false, which is what makes the checks on OpenDirectly above
  // mean something.
  EXPECT_FALSE(menu()->OpenDirectly("NoSuchPanel"));
}

// No silent button: every button of a stand-in (its jumps, its back) changes what the player sees.
TEST_F(MenuNavigatorTest, EveryButtonOfAStandInLeadsSomewhere) {
  PastTheSplash();
  std::vector<scenes::PlaceholderSpec> all = scenes::PlaceholderPanels();
  const auto& screens = scenes::PlaceholderScreens();
  all.insert(all.end(), screens.begin() + 1, screens.end());
  // An empty status leaves the KYC gate open, so a jump that leads through it is not turned away.
  gm->KYCStatus = "";
  int tapped = 0;
  for (const scenes::PlaceholderSpec& spec : all) {
    if (spec.name.empty()) continue;
    std::vector<std::string> buttons;
    for (const scenes::JumpSpec& jump : spec.jumps) buttons.push_back(jump.name);
    if (spec.back >= 0) buttons.push_back("Back");
    for (const std::string& name : buttons) {
      // Hides the navigator's panels before each tap, so that what an earlier button opened cannot
      // mask what this one does. RoomManager is no panel and stays on.
      for (GameObject* p : menu()->gameObject()->children()) p->SetActive(p->name() == "RoomManager");
      ASSERT_TRUE(menu()->OpenDirectly(spec.name));
      Step(0.5f);
      GameObject* panel = scenes::MenuPanel(spec.name);
      GameObject* o = panel->child("Jumps/" + name);
      if (!o) o = panel->child("Body/Jumps/" + name);
      if (!o) o = panel->child("Popup/Body/Jumps/" + name);
      if (!o) o = panel->child(name);
      ASSERT_TRUE(o) << spec.name << "/" << name;
      const std::set<std::string> before = Shown();
      ASSERT_TRUE(Tap(Handle<engine::Button>(o->GetComponent<engine::Button>()))) << spec.name << "/" << name;
      // Long enough for the panels that come back after a delay, such as home 0.4 s after a close
      // began.
      Step(1.0f);
      EXPECT_NE(Shown(), before) << spec.name << "/" << name << " changed nothing";
      ++tapped;
    }
  }
  // Guards the loop itself: with an empty table it would tap nothing and still pass.
  EXPECT_GT(tapped, 20);
}

// ---- Help desk

TEST_F(MenuNavigatorTest, TheHelpDeskOpensAndClosesItsIssuesWithOneSharedToggle) {
  PastTheSplash();
  menu()->SwitchScreen(12);
  Frame();
  TicketManager& desk = *built.helpDesk;
  // Two issues are needed to see how opening one affects the other.
  ASSERT_GE(desk.issues.size(), 2u);
  // An issue's "On" child is active while it is open. Its "DownArrow" is the opposite and shows
  // while it is closed.
  auto open = [&](int i) { return desk.issues[i]->child("On")->activeSelf(); };
  auto arrow = [&](int i) { return desk.issues[i]->child("DownArrow")->activeSelf(); };
  auto tap = [&](int i) {
    return Tap(Handle<engine::Button>(desk.issues[i]->child("Question")->GetComponent<engine::Button>()));
  };
  // The shared toggle goes from off to on, so issue 0 opens and loses its arrow while issue 1
  // keeps its own.
  ASSERT_TRUE(tap(0));
  Frame();
  EXPECT_TRUE(open(0));
  EXPECT_FALSE(arrow(0));
  EXPECT_TRUE(arrow(1));
  // This tap turns the shared toggle off again although issue 1 was closed. Both end up closed,
  // and a second tap on issue 1 is needed to open it. A toggle per issue would change this result.
  ASSERT_TRUE(tap(1));
  Frame();
  EXPECT_FALSE(open(0)) << "the other issue closes";
  EXPECT_FALSE(open(1)) << "the shared toggle flipped back: B stays closed";
  EXPECT_TRUE(arrow(0));
  EXPECT_TRUE(arrow(1));
  ASSERT_TRUE(tap(1));
  Frame();
  EXPECT_TRUE(open(1));
}

TEST_F(MenuNavigatorTest, TheBackKeyOverAnyScreenTogglesTheExitPopup) {
  PastTheSplash();
  // Takes a sign-in panel, a screen, a popup and the mode panel, since the exit popup has to come
  // up over these different kinds alike.
  for (const char* name : {"StartPanel", "WalletScreen", "SettingPanel", "MultiplayerModePanel"}) {
    ASSERT_TRUE(menu()->OpenDirectly(name));
    Step(0.5f);
    engine::Engine::Get().PressBackKey();
    Frame();
    EXPECT_TRUE(On(menu()->exitPopUp)) << name;
    Step(0.5f);
    engine::Engine::Get().PressBackKey();
    Frame();
    // Waits past the closing animation, because the popup stays active until it has ended.
    Step(UIPopup::kCloseSeconds + 0.1f);
    EXPECT_FALSE(On(menu()->exitPopUp)) << name;
    // The back key closes the exit popup and leaves the panel underneath open.
    EXPECT_TRUE(scenes::MenuPanel(name)->activeInHierarchy()) << name << " stays";
  }
}

}  // namespace
