// LoginManager: sign-in by phone number and password, registration, the automatic sign-in from the
// stored credentials, the push token's updates and sign-out; it also asks for the server's settings
// blocks when the menu starts.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/GoogleSignIn.h"
#include "lobby/kit/AnswerReader.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"
#include "net/Json.h"
#include "net/SocketIOClient.h"

class GameManager;
class LoginManager;
class MenuManager;

// ---- Answers

// "GET_LOGIN_RESULT". On success every field below is read; the history records as whole numbers.
struct LoginAnswer {
  std::string result, message;
  std::string username, userid, google_id, userphone, photo;
  float points = 0, ant = 0;
  int banned = 0, level = 0, referral_count = 0, bonus = 0, added = 0;
  std::string referral_code, kyc_status;
  std::string bank_id, upi_id, upi_name, acc_number, bank_name, acc_holder, ifsc;
  int onlinePlayed = 0, onlineWon = 0, friendPlayed = 0, friendWon = 0;
  int tokensMine = 0, tokensOpponents = 0, streakCurrent = 0, streakBest = 0;
  bool success() const { return result == "success"; }
};
LoginAnswer ReadLoginAnswer(kit::AnswerReader& r);

// "GET_REGISTER_RESULT".
struct RegisterAnswer {
  std::string result, loginMode, username, userid, referral_code;
  int points = 0, banned = 0;
  bool success() const { return result == "success"; }
};
RegisterAnswer ReadRegisterAnswer(kit::AnswerReader& r);

// ---- Named writes to the app state

// Copies a successful sign-in into the app state, field by field in the answer's order.
void ApplyLogin(GameManager& gm, const LoginAnswer& answer);
// Empties every field a sign-in fills (name, ids, picture, balances, statistics, payout details)
// and the typed sign-up fields and password: what a signed-out device keeps of no player.
void ForgetPlayer(GameManager& gm);
// Copies a successful registration into the app state.
void ApplyRegister(GameManager& gm, const RegisterAnswer& answer);

// Title case as the en-US culture writes it: each word's first letter upper case and the rest
// lower case; a word written entirely in capitals stays as it is.
std::string ToTitleCase(const std::string& text);

// The sign-in panels as built: the navigator's panels (StartPanel, PhoneLoginPanel, OTP_Panel,
// InputNamePanel, ForgotPassword under LoginPanel; LoginLoading over everything), their fields and
// buttons, and the popup for refused sign-ins.
struct BuiltLoginPanels {
  engine::Handle<engine::GameObject> loginPanel, startPanel, phonePanel, otpPanel, namePanel, forgotPanel, loading;
  engine::Handle<engine::Button> startPhone, startGoogle, startFacebook;
  engine::Handle<engine::Input> phone;
  engine::Handle<engine::Button> phoneContinue, phoneBack;
  engine::Handle<engine::Input> loginPassword;
  engine::Handle<engine::Button> loginButton, forgot, otpBack;
  engine::Handle<engine::Label> otpWarning;  // "OTPWarningMessage", shown after a wrong password
  engine::Handle<engine::Input> name, mail, signupPassword, state;
  engine::Handle<engine::Toggle> checkBox, ageCheckBox;
  engine::Handle<engine::Button> signupContinue, nameBack;
  // The sign-up form's referral button, and ReferralCodePanel over the form with the code's field.
  engine::Handle<engine::Button> referralButton;
  engine::Handle<engine::GameObject> referralPanel;
  engine::Handle<engine::Label> referralText;
  engine::Handle<engine::Input> referCode;
  engine::Handle<engine::Button> referralApply, referralBack;
  engine::Handle<engine::Label> offertext, forgotText;
  engine::Handle<engine::Button> forgotBack;
  kit::BuiltModal alreadyLogin;
  engine::Handle<engine::Label> alreadyLoginText;
  // On the loading cover while the browser has the Google sign-in.
  engine::Handle<engine::Label> loadingText;
  engine::Handle<engine::Button> googleCancel;
  engine::Handle<LoginManager> manager;
};

// One step of the sign-in (phone number, password, sign-up form, forgotten password): the back key
// while it is in front does what its BACK button does.
class SignInStep : public kit::Screen {
 public:
  std::function<void()> back;
  bool OnBack() override {
    if (back) back();
    return true;
  }
};

// On an always-active object "LoginManager" under the scene root, beside the navigator; it looks
// after the panels under LoginPanel.
class LoginManager : public engine::Component {
 public:
  // Text inputs, labels and the popup of the panels (the builder sets them).
  engine::Handle<engine::Input> inputPhone, inputLoginPassword, inputSignupPassword, inputName, inputReferCode,
      inputMail, inputState;
  engine::Handle<engine::Label> offertext;
  engine::Handle<engine::GameObject> AlreadyLoginPopup;
  engine::Handle<engine::Label> AlreadtLoginTxt;
  // Looked up below InputNamePanel when unset (OnSignupPanelOpened). Both must be ticked.
  engine::Handle<engine::Toggle> checkBox, ageCheckBox;
  engine::Handle<engine::Button> signupContinueButton;
  // The sign-up form's referral button and the referral panel's line (the builder sets them).
  engine::Handle<engine::Button> referralButton;
  engine::Handle<engine::Label> referralText;
  // The loading cover's text and its cancel button for the Google sign-in (the builder sets them).
  engine::Handle<engine::Label> loadingText;
  engine::Handle<engine::Button> googleCancel;

  // Delays of the start, in seconds: the settings chain and the automatic sign-in.
  static constexpr float kGameSettingsDelay = 1, kSupportLinksDelay = 2, kChainStep = 1.5f;
  static constexpr float kAutoSignInDelay = 1;
  // After a successful sign-in the home panel opens this much later.
  static constexpr float kHomeDelay = 2;
  // The longest wait for the push token before a registration.
  static constexpr float kPushTokenWait = 10;
  // The automatic sign-in after a lost answer waits for the next connection and at least this long,
  // doubled after each further loss up to kRetryMaxSeconds.
  static constexpr float kRetryFirstSeconds = 1, kRetryMaxSeconds = 30;

  static constexpr const char* kNoAnswerMessage = "No answer from the server. Please try again.";
  static constexpr const char* kRetryMessage = "No connection to the server. Signing in again when it is back.";
  static constexpr const char* kGoogleNotSetUp = "Google sign-in is not set up on this build.";
  static constexpr const char* kUnreadableMessage = "The server's answer could not be read.";
  static constexpr const char* kConfirmAgeMessage = "Please confirm that you are 18 or older.";
  static constexpr const char* kSigningIn = "Signing in...";
  static constexpr const char* kNoReferralCode = "HAVE A REFERRAL CODE?";
  static constexpr const char* kInTheBrowser = "Finish signing in with Google in your web browser.";

  // Finds the panels by name (anywhere under the scene root of `camera`, inactive ones included)
  // and fills them in place of what they held; a panel that does not exist yet is made under
  // `camera`, hidden. Sets the navigator's panel fields, LoginbuttonButton, OTPWarningMessage and
  // onSignupPanelOpened when a navigator exists.
  static BuiltLoginPanels Build(engine::GameObject* camera);
  // The scene's login component ("LoginManager" under the scene root), or null.
  static LoginManager* Find();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // ---- Button operations
  // Google's sign-in in the system browser (GoogleSignIn, configured by GoogleSignInSettings), then
  // "REQ_LOGIN" with the identity token; an account the server does not know yet goes on to the
  // sign-up form, filled from the Google profile and without a password. With no client id
  // configured it only says that Google sign-in is not set up.
  void Login_Google();
  // Ends a Google sign-in that waits for the browser.
  void CancelGoogle();
  void Login_Phone();
  // Signs in with the phone number and this password (the password field's text when empty).
  void SubmitLoginPassword(std::string password);
  void SubmitTypedPassword() { SubmitLoginPassword(""); }
  void Input_ProfileName();
  void Register(std::string stateName);
  void LogOut();
  void Login_Facebook();
  void CloseAlreadyLogin();
  // Resets the acceptance box and disables the continue button (the navigator calls it one frame
  // after the sign-up panel opens).
  void OnSignupPanelOpened();
  bool IsSignupCheckboxAccepted() const;
  bool IsAgeConfirmed() const;
  // The sign-up's referral code: ReferralCodePanel over the form, its field checked as the form
  // checks it (empty or 6 characters) when applied, the form's button showing the code.
  void OpenReferralCode();
  void ApplyReferralCode();
  void CloseReferralCode();

  // ---- The settings chain (game settings, 1.5 s later payment accounts, 1.5 s later support
  // links). Without a connection at its time the chain runs when the connection comes.
  void LoadGameSettings();
  void LoadBankDetails();
  void LoadSupportSettings();

  // Signs in with the stored credentials, when there are any.
  void AutoLogin();
  // Signs in with this type ("Phone", "Google", or a stored text passed on as it is).
  void Login(std::string logtype);

  // A request of this screen is waiting for its answer (taps that would send another do nothing).
  bool busy() const { return busy_; }

 private:
  static engine::Routine SignIn(engine::Handle<LoginManager> self, std::string logtype, bool automatic);
  static engine::Routine CheckPhone(engine::Handle<LoginManager> self, std::string phone);
  static engine::Routine Registration(engine::Handle<LoginManager> self, std::string stateName);
  static engine::Routine OpenHome(engine::Handle<LoginManager> self);
  static engine::Routine SignInAgain(engine::Handle<LoginManager> self);

  net::Json LoginRequest(const std::string& logtype) const;
  net::Json RegisterRequest(const std::string& stateName) const;
  void OnLoginAnswer(const LoginAnswer& answer, const std::string& logtype);
  void OnGoogleSignIn(const GoogleSignInResult& result);
  void ShowGoogleWait(bool on);
  void OpenGoogleSignUp();
  void StoreCredentials();
  void OnRegisterAnswer(const RegisterAnswer& answer);
  void SignedIn();
  void OnLost(bool automatic);
  void OnConnected();
  void OnReferralResult(const net::Json& payload);
  void OnGameSettings(const net::Json& payload);
  void OnBankDetails(const net::Json& payload);
  void OnSupportLinks(const net::Json& payload);
  void OnFcmTokenRefreshed(const std::string& token);
  void OnCheckBox(bool on);
  void ShowReferralCode();
  // Subscribes OnCheckBox to the acceptance box once.
  void BindCheckBox();
  void ShowLoading(bool on);
  bool LoadingShown() const;
  void Message(const std::string& text);
  MenuManager* menu() const;
  void Listen(const char* event, void (LoginManager::*handler)(const net::Json&));

  std::shared_ptr<net::SocketIOClient> socket_;
  std::unique_ptr<GoogleSignIn> google_;
  std::vector<std::pair<std::string, net::HandlerId>> handlers_;
  int tokenSubscription_ = 0;
  engine::Handle<engine::Toggle> boundCheckBox_, boundAgeCheckBox_;
  bool busy_ = false;
  // The automatic sign-in waits for the next connection.
  bool retryOnConnect_ = false;
  float retryDelay_ = kRetryFirstSeconds;
  float retryNotBefore_ = 0;
  // The settings chain found no connection and runs on the next one.
  bool settingsWaitForConnection_ = false;
};

// The one sign-out, of home's sign-out button and the settings screen: every stored setting and the
// stored password deleted (the first-start mark too), the app state's sign-in flags cleared,
// "REQ_LOGOUT" sent when connected, the player forgotten (ForgetPlayer), and "MenuScene" loaded
// again, which opens on the start panel.
void SignOut();

// The object of that name anywhere under the scene root of `parent` (inactive ones included), or a
// new hidden one under `parent` (then *made is set).
engine::GameObject* FindOrMakePanel(engine::GameObject* parent, const std::string& name, bool* made = nullptr);
// FindOrMakePanel, its former contents gone (the menu's placeholder title and background): the
// panel object, its name and its place stay for the builder to fill.
engine::GameObject* FillPanel(engine::GameObject* parent, const std::string& name, bool* made = nullptr);
