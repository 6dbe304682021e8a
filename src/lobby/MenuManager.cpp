// MenuManager: panel switching, the first start, the screens' header and footer, the back key, the
// message line and the links of the menu scene.
#include "lobby/MenuManager.h"

#include <algorithm>
#include <utility>

#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/ExitPanelManager.h"
#include "lobby/MenuLinks.h"
#include "lobby/UIPopup.h"
#include "lobby/kit/WidgetSpecs.h"

#ifndef LUDO_INFO_SITE
// Runs the menu scene by switching panels on and off through handles, where Show skips a panel
// that is not set. Build creates the message line and registers the exit popup; Start then chooses
// the opening view from GameManager's sign-in flags and last of all serves a request stored by
// OpenDirectly. Tab screens change through SwitchScreen, while other panels have their own open
// and close methods. Delayed steps carry a handle to the manager and test it when they wake.
// LateUpdate records the shown screens front to back, and Update offers the back key to that
// record.
#define LUDO_INFO_SITE ""
#endif

namespace {

// Where an object comes in the draw order (see engine::WidgetsInDrawOrder): from its root down,
// each level's draw depth and place among its siblings. A greater key is drawn later, on top.
std::vector<std::pair<int, int>> DrawKey(const engine::GameObject* o) {
  std::vector<std::pair<int, int>> key;
  for (; o; o = o->parent()) {
    // A root has no parent to give it a sibling index, so its position in Roots() stands in, which
    // keeps keys from different roots comparable.
    const int place = o->parent() ? o->siblingIndex()
                                  : static_cast<int>(std::find(engine::GameObject::Roots().begin(),
                                                               engine::GameObject::Roots().end(), o) -
                                                     engine::GameObject::Roots().begin());
    // Depth comes before place in the pair, so siblings are ordered by depth first and by position
    // only when their depths are equal.
    key.emplace_back(o->transform().depth, place);
  }
  // The walk collects leaf to root, but vectors compare from the front, so the outermost level
  // must come first. {(0,1),(5,0)} is greater than {(0,1),(0,7)} because depth 5 beats 0, and a
  // child's key, which extends its parent's, is greater than the parent's.
  std::reverse(key.begin(), key.end());
  return key;
}

void Show(const engine::Handle<engine::GameObject>& panel, bool on) {
  if (panel) panel->SetActive(on);
}

// Reads the panel's own flag, so a panel switched on under a hidden parent still counts as shown
// here.
bool Shown(const engine::Handle<engine::GameObject>& panel) { return panel && panel->activeSelf(); }

}  // namespace

BuiltMenuManager MenuManager::Build(engine::GameObject* camera, const BuiltExitPanel& exit) {
  BuiltMenuManager b;
  engine::GameObject* root = kit::MakeNode("MenuManager", camera);
  auto* manager = root->AddComponent<MenuManager>();
  b.manager = manager;
  engine::GameObject* panel = kit::MakeNode("messagePanel", root, 0, kit::theme().Bottom(260));
  panel->transform().depth = 90;  // over the screens and popups, under the exit popup
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "rounded", .width = 900, .height = 120,
                          .colour = {0.05f, 0.05f, 0.15f, 0.88f}});
  // The name "message" must stay as it is: On_MessagePanel and HideMessage find the label by it.
  b.message = kit::MakeLabel(panel, {.name = "message", .style = kit::TextStyle::Body, .fontSize = 38, .width = 840});
  b.messagePanel = panel;
  panel->SetActive(false);
  manager->messagePanel = panel;
  manager->exitPopUp = exit.modal.root;
  // Registering the exit popup's manager as a screen lets Back offer it the key while the popup is
  // shown.
  manager->AddScreen(exit.manager.get());
  // The slots start as empty handles, which Show skips. Switching to a slot not yet filled
  // therefore just hides the other screens.
  manager->allScreens.resize(kScreenCount);
  return b;
}

void MenuManager::Awake() {
  // The result is kept because Update ignores the back key in an instance whose claim did not
  // succeed.
  claimed_ = ClaimSingleton(false);
  infoSite = LUDO_INFO_SITE;
}

// ---- Start

void MenuManager::Start() {
  // From here on OpenDirectly acts at once; a name it stored before this point is served at the
  // end of Start.
  started_ = true;
  if (SocketManager* sockets = SocketManager::Instance())
    if (auto client = sockets->GetSocketIOComponent()) client->Connect();
  Roommanager = gameObject()->child("RoomManager");
  GameManager* gm = GameManager::Instance();
  if (gm) {
    if (!gm->isLogin && !gm->isOnApp) RunFirstStart();
    // isOnApp turns true near the end of Start, so a later Start that finds it set without a login
    // skips the first-start path and goes straight to sign-in. A Google login outside EndGame
    // takes this branch too.
    if ((gm->isLogin && gm->GoogleLogined && !gm->EndGame) || (!gm->isLogin && gm->isOnApp)) ShowSignIn();
    // Home is opened once for this flag; clearing it keeps the next Start from taking the branch
    // again.
    if (gm->EndGame) {
      engine::Log("hello1111111");
      Show(HomePanel, true);
      gm->EndGame = false;
    }
    // A signed-in player never meets an empty menu: home, when nothing else opened.
    if (gm->isLogin && !Shown(HomePanel) && !Shown(LoginPanel)) Show(HomePanel, true);
  } else {
    // Without a GameManager there is no sign-in state to read, so the player is treated as not
    // signed in.
    RunFirstStart();
  }
  Show(SettingPanel, false);
  Show(MultiplayerModePanel, false);
  ApplyStoredSound();
  // Must stay after the branches above, which read the old value to tell the first Start from a
  // later one.
  if (gm) gm->isOnApp = true;
  // Runs last so that the requested panel replaces whatever the branches above opened. The
  // exchange empties directPanel_ before the call, so the request is served once.
  if (!directPanel_.empty()) OpenDirectlyNow(std::exchange(directPanel_, {}));
}

// On a first run the path is the responsibility panel, OnClick_Agree, the tutorial,
// MoveToGamePlayScreen, then the splash and sign-in. Later runs go straight to the splash.
void MenuManager::RunFirstStart() {
  // Only the presence of the key counts; its stored text is not looked at.
  if (AppPrefs::Has(AppPrefs::FirstUser)) {
    Show(ResponsibilityPanel, false);
    RunSplash();
    return;
  }
  AppPrefs::Set(AppPrefs::FirstUser, "true");
  Show(ResponsibilityPanel, true);
}

void MenuManager::RunSplash() {
  // A second call during the splash is dropped; otherwise two routines would each hide the splash
  // and open sign-in at their own time.
  if (splash_.running()) return;
  splash_ = StartRoutine(Splash(engine::Handle<MenuManager>(this)));
}

engine::Routine MenuManager::Splash(engine::Handle<MenuManager> self) {
  Show(self->splashPanel, true);
  co_await engine::WaitSeconds(kSplashSeconds);
  // The manager can be destroyed during the wait, so the handle is tested before any member is
  // touched.
  if (!self) co_return;
  Show(self->splashPanel, false);
  self->ShowSignIn();
}

void MenuManager::ShowSignIn() {
  Show(LoginPanel, true);
  Show(StartPanel, true);
}

void MenuManager::ApplyStoredSound() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  auto music = AppPrefs::Get(AppPrefs::Music), sound = AppPrefs::Get(AppPrefs::Sound);
  // With neither key stored both settings default to on. Once one exists, a missing one counts as
  // off: music "True" with no sound key gives music on and sound off.
  if (!music && !sound) {
    gm->settingData.music = gm->settingData.sound = true;
    return;
  }
  // The comparison is exact, so "true" in lower case would read as off.
  gm->settingData.music = music && *music == "True";
  gm->settingData.sound = sound && *sound == "True";
}

// ---- The back key

void MenuManager::Update() {
  if (claimed_ && engine::Engine::Get().backKeyPressed()) Back();
}

// Rebuilds seen_ from scratch each frame, so the order follows changes of depth, parent or sibling
// place as well as screens that open or close.
void MenuManager::LateUpdate() {
  std::vector<std::pair<std::vector<std::pair<int, int>>, engine::Handle<kit::Screen>>> shown;
  for (const engine::Handle<kit::Screen>& screen : screens_)
    if (screen && screen->shown()) shown.emplace_back(DrawKey(screen->gameObject()), screen);
  // Descending, so the screen drawn on top comes first. Equal keys keep the order in which
  // AddScreen registered them.
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  seen_.clear();
  for (const auto& entry : shown) seen_.push_back(entry.second);
}

void MenuManager::AddScreen(kit::Screen* screen) { screens_.push_back(screen); }

void MenuManager::Back() {
  // seen_ dates from an earlier LateUpdate, so each screen is checked again in case it has closed
  // or gone since. The first OnBack that returns true consumes the key; if none does, the exit
  // popup opens.
  for (const engine::Handle<kit::Screen>& screen : seen_)
    if (screen && screen->shown() && screen->OnBack()) return;
  On_Panel(exitPopUp.get());
}

// ---- The message line

void MenuManager::On_MessagePanel(const std::string& message) {
  if (!messagePanel) return;
  if (engine::GameObject* label = messagePanel->child("message"))
    if (auto* text = label->GetComponent<engine::Label>()) text->text = message;
  messagePanel->SetActive(true);
  StartRoutine(HideMessage(engine::Handle<MenuManager>(this)));
}

engine::Routine MenuManager::HideMessage(engine::Handle<MenuManager> self) {
  co_await engine::WaitSeconds(kMessageSeconds);
  if (!self || !self->messagePanel) co_return;
  if (engine::GameObject* label = self->messagePanel->child("message"))
    if (auto* text = label->GetComponent<engine::Label>()) text->text.clear();
  self->messagePanel->SetActive(false);
}

// ---- First start and sign-in panels

void MenuManager::OnClick_Agree() {
  Show(ResponsibilityPanel, false);
  Show(tutorialScreen, true);
}

void MenuManager::MoveToGamePlayScreen() {
  Show(tutorialScreen, false);
  RunSplash();
}

void MenuManager::On_StartPanel() { Show(StartPanel, true); }
// ShowSignIn turns on both LoginPanel and StartPanel. This and the two input methods below hide
// StartPanel alone, leaving LoginPanel as it is.
void MenuManager::Off_StartPanel() { Show(StartPanel, false); }
void MenuManager::On_RegisterInput() { Show(StartPanel, false); }
void MenuManager::On_LoginInput() { Show(StartPanel, false); }
void MenuManager::On_PhoneInput() { Show(PhoneLoginPanel, true); }
void MenuManager::Off_PhoneInput() { Show(PhoneLoginPanel, false); }

void MenuManager::On_NamePanel() {
  Show(InputNamePanel, true);
  StartRoutine(SignupPanelOpened(engine::Handle<MenuManager>(this)));
}

engine::Routine MenuManager::SignupPanelOpened(engine::Handle<MenuManager> self) {
  // The callback comes one frame after InputNamePanel is switched on, and by then the manager or
  // the callback may be gone, so both are tested.
  co_await engine::NextFrame();
  if (self && self->onSignupPanelOpened) self->onSignupPanelOpened();
}

void MenuManager::Off_NamePanel() { Show(InputNamePanel, false); }
void MenuManager::On_OTPPanel() { Show(OTP_Panel, true); }

// Also resets the warning and the login button, so the phone step starts from the same state
// whatever happened during the code step.
void MenuManager::Off_OTPPanel() {
  Show(OTP_Panel, false);
  Show(OTPWarningMessage, false);
  Show(LoginbuttonButton, true);
}

void MenuManager::On_ForgotPanel() {
  Show(ForgotPassword, true);
  Show(PhoneLoginPanel, false);
  Show(OTP_Panel, false);
  Show(OTPWarningMessage, false);
}

// Goes back to the phone panel even when On_ForgotPanel was called from the code step, which stays
// closed.
void MenuManager::Off_ForgotPanel() {
  Show(ForgotPassword, false);
  Show(PhoneLoginPanel, true);
}

void MenuManager::On_ReferralCode() {
  Show(ProfilePanel, true);
  Show(ReferralCodePanel, true);
}

// ---- Home and the panels over it

void MenuManager::On_Home() {
  Show(HomePanel, true);
  if (Shown(AddMoneyPanel)) Show(AddMoneyPanel, false);
}

void MenuManager::Return() { On_Home(); }
void MenuManager::On_Settings() { Show(SettingPanel, true); }

void MenuManager::On_MultiplayerModes() {
  Show(HomePanel, false);
  Show(MultiplayerModePanel, true);
}

void MenuManager::On_GameRules() { Show(SettingPanel, false); }

// Brings back the settings panel that On_GameRules closed, after kReturnSeconds; the handle covers
// a manager destroyed in the meantime.
void MenuManager::Off_GameRules() {
  Invoke([self = engine::Handle<MenuManager>(this)] {
    if (self) self->On_Settings();
  }, kReturnSeconds);
}

void MenuManager::On_PlayWithFriends() {
  Show(HomePanel, false);
  Show(PlayWithFriendsPanel, true);
}

void MenuManager::Off_PlayWithFriends() { ClosePopupToHome(PlayWithFriendsPanel.get()); }

void MenuManager::ClosePopupToHome(engine::GameObject* panel) {
  // With no panel nothing is scheduled either, so home is not reopened.
  if (!panel) return;
  // A UIPopup closes through its own Close only while it is active in the hierarchy. A panel
  // without one, or under a hidden parent, just has its flag cleared.
  if (auto* popup = panel->GetComponent<UIPopup>(); popup && panel->activeInHierarchy()) popup->Close();
  else panel->SetActive(false);
  Invoke([self = engine::Handle<MenuManager>(this)] {
    if (self) self->On_Home();
  }, kReturnSeconds);
}

void MenuManager::On_MyProfile() {
  // Remembers where the profile was opened from: Off_MyProfile returns home when this is false and
  // to the settings when On_MyProfile_Setting has set it.
  isOpenProfile = false;
  for (auto* panel : {&HomePanel, &SettingPanel, &MultiplayerModePanel, &PlayWithFriendsPanel, &CreateRoomPanel,
                      &JoinRoomLobbyPanel, &JoinRoomPanel})
    Show(*panel, false);
  Show(MYProfilePanel, true);
}

void MenuManager::On_MyProfile_Setting() {
  isOpenProfile = true;
  Show(SettingPanel, false);
  Show(MYProfilePanel, true);
}

void MenuManager::Off_MyProfile() {
  Show(MYProfilePanel, false);
  if (isOpenProfile) On_Settings();
  else On_Home();
}

void MenuManager::On_NotifyPanel() { Show(NotifyPanel, true); }
void MenuManager::Off_NotifyPanel() { Show(NotifyPanel, false); }
void MenuManager::On_HowToPlay() { Show(HowToPlayPanel, true); }
void MenuManager::Off_HowToPlay() { Show(HowToPlayPanel, false); }

void MenuManager::On_Panel(engine::GameObject* panel) {
  if (panel) panel->SetActive(true);
}

void MenuManager::Off_Panel(engine::GameObject* panel) {
  if (panel) panel->SetActive(false);
}

// ---- Identity check

bool MenuManager::TryOpenKycPanel() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return false;
  // The decision belongs to CanOpenKycPanel; the status is read only to explain a refusal. "0" and
  // "1" each have a message, any other status returns false without one.
  if (gm->CanOpenKycPanel()) return true;
  const std::string status = gm->GetNormalizedKycStatus();
  if (status == "0") On_MessagePanel("Your KYC verification is pending.");
  else if (status == "1") On_MessagePanel("Your KYC is already verified.");
  return false;
}

void MenuManager::On_KYCPanel() {
  if (!TryOpenKycPanel()) return;
  // The flag is raised only after the check has passed, and Off_KYCPanel lowers it again, so a
  // refused attempt leaves it untouched.
  if (GameManager* gm = GameManager::Instance()) gm->KYC = true;
  Show(KYCPanel, true);
}

void MenuManager::Off_KYCPanel() {
  if (GameManager* gm = GameManager::Instance()) gm->KYC = false;
  Show(HomePanel, true);
  Show(KYCPanel, false);
}

// ---- Bottom-tab screens

void MenuManager::SwitchScreen(int index) {
  // Checked before anything is hidden, so a refusal leaves the current screen in place.
  if (index == 3 && !TryOpenKycPanel()) return;
  // One pass hides the others and shows the chosen screen. An index outside the list, such as -1,
  // matches no slot and hides them all.
  for (int i = 0; i < static_cast<int>(allScreens.size()); ++i) Show(allScreens[i], i == index);
  // Only ever turns header and footer on. For the two full-screen indices and those above
  // kLastHeaderScreen they keep their present state, so hiding them takes a call to
  // DisableHeaderAndFooter.
  if (index != kFullScreenA && index != kFullScreenB && index <= kLastHeaderScreen) EnableHeaderAndFooter();
}

void MenuManager::ShowEditProfileScreen() { SwitchScreen(14); }

void MenuManager::EnableHeaderAndFooter() {
  Show(header, true);
  Show(footer, true);
  if (header)
    if (engine::GameObject* one = header->child("1")) one->SetActive(true);
}

void MenuManager::DisableHeaderAndFooter() {
  Show(header, false);
  Show(footer, false);
}

void MenuManager::ClickedOnJackpotMode() {
  // Returns before home is hidden, so the player keeps a usable screen behind the message.
  if (!JackpotPanel) return On_MessagePanel("Coming Soon ! ");
  Show(HomePanel, false);
  Show(JackpotPanel, true);
}

// ---- Links

void MenuManager::OpenLink(const std::string& url) {
  // A scheme with nothing after it counts as unset too, since a link built from a blank address or
  // number is not an empty string.
  if (url.empty() || url == "mailto:" || url == "tel:") {
    On_MessagePanel("This link is not set up yet.");
    return;
  }
  engine::Platform::Get().OpenURL(url);
}

void MenuManager::OpenInfoPage(const std::string& path) {
  if (infoSite.empty()) {
    On_MessagePanel("This page is not set up on this build.");
    return;
  }
  // Information pages open in the in-app browser, unlike OpenLink, which hands the address to the
  // platform. InfoPageUrl adds no slash, so each path passed in starts with one.
  engine::Platform::Get().OpenInAppBrowser(InfoPageUrl(infoSite, path));
}

void MenuManager::OnClick_PP() { OpenInfoPage("/privacy-policy"); }
void MenuManager::OnClickTC() { OpenInfoPage("/terms-service"); }
void MenuManager::OnClickFAQ() { OpenInfoPage("/faq"); }
void MenuManager::OnClickAboutUs() { OpenInfoPage("/about-us"); }

void MenuManager::SendEmail() {
  GameManager* gm = GameManager::Instance();
  if (!gm || gm->Perimarymail.empty()) return OpenLink("");
  OpenLink(MailLink(gm->Perimarymail, kBannedSubject, ""));
}

void MenuManager::SendSupportEmail() {
  GameManager* gm = GameManager::Instance();
  if (!gm || gm->Supportmail.empty()) return OpenLink("");
  OpenLink(MailLink(gm->Supportmail, kSupportSubject, kSupportBody));
}

void MenuManager::CallSupport() {
  const std::string number = SupportPhoneNumber();
  // TelLink always returns at least "tel:", so the number has to be tested before the link is
  // built.
  OpenLink(number.empty() ? "" : TelLink(number));
}

void MenuManager::NewinstagramLink() {
  GameManager* gm = GameManager::Instance();
  OpenLink(gm ? gm->NewinstagramLink : "");
}

void MenuManager::NewwhatsappLink() {
  GameManager* gm = GameManager::Instance();
  OpenLink(gm ? gm->NewwhatsappLink : "");
}

// ---- Scripted runs

engine::GameObject* MenuManager::PanelNamed(const std::string& name) {
  for (engine::Handle<engine::GameObject>* panel :
       {&splashPanel, &LoginLoading, &LoginPanel, &StartPanel, &PhoneLoginPanel, &OTP_Panel, &ForgotPassword,
        &InputNamePanel, &ProfilePanel, &HomePanel, &SettingPanel, &MultiplayerModePanel, &PlayWithFriendsPanel,
        &KYCPanel, &MYProfilePanel, &CreateRoomPanel, &JoinRoomLobbyPanel, &JoinRoomPanel, &ReferralCodePanel,
        &NotifyPanel, &HowToPlayPanel, &AddMoneyPanel, &ResponsibilityPanel, &tutorialScreen, &header, &footer,
        &exitPopUp, &messagePanel, &JackpotPanel, &ContestPanel})
    if (*panel && (*panel)->name() == name) return panel->get();
  for (const auto& screen : allScreens)
    if (screen && screen->name() == name) return screen.get();
  return nullptr;
}

// panel must not be null: a null pointer would equal the first empty slot and return its index.
// OpenDirectlyNow checks this before calling.
int MenuManager::ScreenIndexOf(const engine::GameObject* panel) const {
  for (int i = 0; i < static_cast<int>(allScreens.size()); ++i)
    if (allScreens[i].get() == panel) return i;
  return -1;
}

bool MenuManager::OpenDirectly(const std::string& name) {
  // The name is checked at once so the caller learns of an unknown one even before Start. True
  // means the name was found, not that the panel is open; the identity check can still refuse it.
  if (!PanelNamed(name)) return false;
  if (started_) OpenDirectlyNow(name);
  else directPanel_ = name;
  // Before Start only one name is held, so a later request replaces an earlier one.
  return true;
}

void MenuManager::OpenDirectlyNow(const std::string& name) {
  // Looked up again because a stored request may run long after OpenDirectly checked it.
  engine::GameObject* panel = PanelNamed(name);
  if (!panel) return;
  // A splash still running would open the sign-in panels over the requested one when its wait
  // ended.
  StopRoutine(splash_);
  for (auto* away : {&ResponsibilityPanel, &tutorialScreen, &splashPanel, &LoginPanel}) Show(*away, false);
  bool signIn = false;
  // Climbs from the panel to its root and notes whether LoginPanel is on the way, the panel itself
  // included. Without a LoginPanel the loop does not run and signIn stays false.
  for (engine::GameObject* o = panel; o && LoginPanel; o = o->parent()) signIn |= o == LoginPanel.get();
  if (signIn) {
    // The sign-in panel alone, as its own step of the sign-in shows it.
    for (engine::GameObject* child : LoginPanel->children()) child->SetActive(false);
    // Reactivates the whole chain up to the root, since LoginPanel and its children were just
    // switched off and a panel is visible only when its ancestors are active.
    for (engine::GameObject* o = panel; o; o = o->parent()) o->SetActive(true);
    return;
  }
  // Tested before the single panels, so one that is also in allScreens goes through SwitchScreen
  // and its checks. The panels below use their own methods because these also hide others or set
  // flags.
  if (const int index = ScreenIndexOf(panel); index >= 0) return SwitchScreen(index);
  if (panel == MultiplayerModePanel.get()) return On_MultiplayerModes();
  if (panel == PlayWithFriendsPanel.get()) return On_PlayWithFriends();
  if (panel == MYProfilePanel.get()) return On_MyProfile();
  if (panel == KYCPanel.get()) return On_KYCPanel();
  if (panel == messagePanel.get()) return On_MessagePanel("A message of the menu");
  if (panel == header.get() || panel == footer.get()) return SwitchScreen(0);
  // These are shown by themselves, without screen 0 being opened behind them.
  for (auto* alone : {&splashPanel, &ResponsibilityPanel, &tutorialScreen, &LoginLoading})
    if (panel == alone->get()) return panel->SetActive(true);
  // A popup over home (the exit popup among them).
  SwitchScreen(0);
  // Switched on after SwitchScreen, so that its hiding pass cannot undo this.
  panel->SetActive(true);
}
