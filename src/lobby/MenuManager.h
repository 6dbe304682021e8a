// MenuManager: the menu scene's navigator: which panels show, the first start, the bottom-tab
// screens with their header and footer, the back key, the message line and the external links.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

struct BuiltExitPanel;
class MenuManager;

// The navigator as built: its object ("MenuManager", the parent of the menu's panels) and the
// message line ("messagePanel" with its label "message").
struct BuiltMenuManager {
  engine::Handle<MenuManager> manager;
  engine::Handle<engine::GameObject> messagePanel;
  engine::Handle<engine::Label> message;
};

// One per menu scene, reachable through Instance; a second one destroys its object at once.
// Every panel field may be null: an operation on a missing panel skips it.
class MenuManager : public engine::Singleton<MenuManager> {
 public:
  // How long a message stays, in seconds.
  static constexpr float kMessageSeconds = 2;
  // How long the splash shows before the start panel.
  static constexpr float kSplashSeconds = 3;
  // From a panel's close to the panel shown after it (settings after the rules, home after a popup).
  static constexpr float kReturnSeconds = 0.4f;
  // allScreens has this many places (indices 0 .. 20); a place may be empty.
  static constexpr int kScreenCount = 21;
  // Indices of allScreens the header and footer rule leaves alone (scene settings: full-screen ones).
  static constexpr int kFullScreenA = 7, kFullScreenB = 15, kLastHeaderScreen = 20;
  // The subject and body of the support mail.
  static constexpr const char* kSupportSubject = "Support Request";
  static constexpr const char* kSupportBody = "Hi, I need help with...";
  static constexpr const char* kBannedSubject = "My Account Banned - Contact Us";

  // ---- Panels of the menu scene (set by the scene's builder)
  engine::Handle<engine::GameObject> splashPanel, LoginLoading, LoginPanel, StartPanel, PhoneLoginPanel, OTP_Panel,
      ForgotPassword, InputNamePanel, ProfilePanel, HomePanel, SettingPanel, MultiplayerModePanel,
      PlayWithFriendsPanel, KYCPanel, MYProfilePanel, CreateRoomPanel, JoinRoomLobbyPanel, JoinRoomPanel,
      ReferralCodePanel, NotifyPanel, HowToPlayPanel, AddMoneyPanel, ResponsibilityPanel, tutorialScreen;
  engine::Handle<engine::GameObject> messagePanel;  // with a child label "message"
  // The jackpot list and the contest rankings (popups over home).
  engine::Handle<engine::GameObject> JackpotPanel, ContestPanel;
  // Parts of the sign-in panels, set by their builder (null until then).
  engine::Handle<engine::GameObject> LoginbuttonButton, OTPWarningMessage;
  // The bottom-tab screens by index (kScreenCount places; 0 is the home panel).
  std::vector<engine::Handle<engine::GameObject>> allScreens;
  engine::Handle<engine::GameObject> header, footer, exitPopUp;
  // The child "RoomManager" of the navigator's object, found when the menu starts.
  engine::Handle<engine::GameObject> Roommanager;
  // The profile was opened from the settings panel (Off_MyProfile goes back there).
  bool isOpenProfile = false;
  // The operator's information site ("https://host"), a setting of the build (LUDO_INFO_SITE);
  // empty: its pages say that they are not set up.
  std::string infoSite;
  // Run one frame after the sign-up panel opens (the sign-in screens reset their form there).
  std::function<void()> onSignupPanelOpened;

  // Makes the navigator under camera, with its message line (hidden), and takes the exit panel as
  // its exitPopUp and a front screen. The scene's builder then makes the panels under it.
  static BuiltMenuManager Build(engine::GameObject* camera, const BuiltExitPanel& exit);

  void Awake() override;
  // Connects the Socket.IO client, runs the first-start sequence on the run's first menu, or
  // shows the start panel or home (back from a match), and applies the stored music and sound.
  void Start() override;
  // The back key (see Back).
  void Update() override;
  // Notes which screens the player sees now, for the next back key.
  void LateUpdate() override;

  // A screen the back key asks. The one drawn on top is the one in front.
  void AddScreen(kit::Screen* screen);
  // What the back key does: the screens the player saw in the last frame are asked, the front one
  // first, until one uses it (an open exit popup closes); when none does, exitPopUp is shown. So a
  // first press opens the exit popup and a second one closes it, whoever else opened it this frame.
  void Back();

  // ---- The message line
  // Shows the message line with this text; kMessageSeconds later that showing empties and hides
  // it. Each call counts its own time: an earlier message's end also ends a later one.
  void On_MessagePanel(const std::string& message);

  // ---- First start and sign-in panels
  void OnClick_Agree();          // notice → tutorial
  void MoveToGamePlayScreen();   // tutorial → splash
  void On_StartPanel();
  void Off_StartPanel();
  void On_RegisterInput();       // hides StartPanel
  void On_LoginInput();          // hides StartPanel
  void On_PhoneInput();
  void Off_PhoneInput();
  void On_NamePanel();           // and onSignupPanelOpened one frame later
  void Off_NamePanel();
  void On_OTPPanel();
  void Off_OTPPanel();           // also hides OTPWarningMessage, shows LoginbuttonButton
  void On_ForgotPanel();         // hides PhoneLoginPanel, OTP_Panel, OTPWarningMessage
  void Off_ForgotPanel();        // back to PhoneLoginPanel
  void On_ReferralCode();        // ProfilePanel and ReferralCodePanel

  // ---- Home and the panels over it
  void On_Home();                // HomePanel; AddMoneyPanel goes
  void Return();                 // On_Home
  void On_Settings();
  void On_MultiplayerModes();    // HomePanel → MultiplayerModePanel
  void On_GameRules();           // hides SettingPanel
  void Off_GameRules();          // SettingPanel again kReturnSeconds later
  void On_PlayWithFriends();     // HomePanel → PlayWithFriendsPanel
  void Off_PlayWithFriends();    // closes it as a popup, On_Home kReturnSeconds later
  void On_MyProfile();           // from home: every play panel goes, MYProfilePanel shows
  void On_MyProfile_Setting();   // from the settings panel
  void Off_MyProfile();          // back where it was opened from
  void On_NotifyPanel();
  void Off_NotifyPanel();
  void On_HowToPlay();
  void Off_HowToPlay();
  void On_Panel(engine::GameObject* panel);
  void Off_Panel(engine::GameObject* panel);
  // Closes a panel shown as a popup (its UIPopup, else at once) and goes home kReturnSeconds
  // later, under the closing popup.
  void ClosePopupToHome(engine::GameObject* panel);

  // ---- Identity check
  // The KYC gate: open when the app state allows it; else the message for the status under
  // review ("0") or done ("1"), nothing for another status, and closed.
  bool TryOpenKycPanel();
  void On_KYCPanel();            // through the gate: sets KYC, shows KYCPanel
  void Off_KYCPanel();           // clears KYC, home again

  // ---- Bottom-tab screens
  // Index 3 passes the KYC gate first. Then exactly the screen at index shows; for an index that
  // is neither kFullScreenA nor kFullScreenB and at most kLastHeaderScreen, the header (with its
  // child "1") and the footer show, otherwise they stay as they are.
  void SwitchScreen(int index);
  void ShowEditProfileScreen();  // SwitchScreen(14)
  void EnableHeaderAndFooter();
  void DisableHeaderAndFooter();
  void ClickedOnJackpotMode();   // JackpotPanel; "Coming Soon ! " when there is none

  // ---- Links
  void OnClick_PP();             // information site "/privacy-policy", in-app browser
  void OnClickTC();              // "/terms-service"
  void OnClickFAQ();             // "/faq"
  void OnClickAboutUs();         // "/about-us"
  void SendEmail();              // the banned-account mail to Perimarymail
  void SendSupportEmail();       // the support mail to Supportmail
  void CallSupport();            // "tel:" + phonenumber (the server's Phonenumber while unset)
  void NewinstagramLink();       // opens the app state's NewinstagramLink
  void NewwhatsappLink();        // opens the app state's NewwhatsappLink
  // Opens an address in the external browser; an empty one says that the link is not set up.
  void OpenLink(const std::string& url);
  // Opens a page of the information site in the in-app browser.
  void OpenInfoPage(const std::string& path);

  // ---- Scripted runs and screenshots
  // Opens the named panel (a field name above, or a screen's object name) at once, as the player
  // would reach it, with the first-start panels, the splash and the sign-in panels out of the way.
  // Before the menu has started, it is opened right after the start. False for an unknown name.
  bool OpenDirectly(const std::string& name);

 private:
  static engine::Routine HideMessage(engine::Handle<MenuManager> self);
  static engine::Routine Splash(engine::Handle<MenuManager> self);
  static engine::Routine SignupPanelOpened(engine::Handle<MenuManager> self);
  void RunFirstStart();
  void RunSplash();
  void ShowSignIn();
  void ApplyStoredSound();
  // The panel field or screen called name, null when there is none.
  engine::GameObject* PanelNamed(const std::string& name);
  int ScreenIndexOf(const engine::GameObject* panel) const;
  void OpenDirectlyNow(const std::string& name);

  std::vector<engine::Handle<kit::Screen>> screens_;
  std::vector<engine::Handle<kit::Screen>> seen_;  // shown at the end of the last frame, front first
  engine::RoutineHandle splash_;
  std::string directPanel_;  // asked for before the start
  bool claimed_ = false, started_ = false;
};
