// LoginManager: the sign-in and registration steps, their answers and the stored credentials.
#include "lobby/LoginManager.h"

#include <algorithm>
#include <cctype>

#include "appstate/AppPrefs.h"
#include "appstate/Enums.h"
#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/LogMask.h"
#include "appstate/SocketManager.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "lobby/HomeManager.h"
#include "lobby/MenuManager.h"
#include "lobby/ServerSettings.h"
#include "lobby/kit/Ask.h"

namespace {

// The cast to unsigned char in the lambda matters: std::tolower is undefined for negative values,
// which a plain char can hold for non-ASCII bytes. OnLoginAnswer matches server messages through
// this, so "Not Registered" and "not registered" compare equal.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A history record of two whole numbers, read from its own object.
std::pair<int, int> ReadPair(kit::AnswerReader& r, const char* key, const char* first, const char* second) {
  // The nested object gets a reader of its own, so its errors are collected apart and then passed
  // to r with the key in front, giving "won_streaks." followed by the inner error. If r is not ok
  // after the lookup, the object is not read and the pair is 0, 0.
  const net::Json& object = r.Object(key);
  if (!r.ok()) return {0, 0};
  kit::AnswerReader inner(object);
  int a = inner.Int(first), b = inner.Int(second);
  if (!inner.ok()) r.Fail(std::string(key) + "." + inner.error());
  return {a, b};
}

}  // namespace

// ---- Answers

LoginAnswer ReadLoginAnswer(kit::AnswerReader& r) {
  LoginAnswer a;
  // The result and message come first because a refusal needs just these two; the account fields
  // below are read on success, so a refusal that leaves them out is still a readable answer.
  a.result = r.Loose("result");
  a.message = r.Optional("message");
  if (!a.success()) return a;
  a.username = r.Text("username");
  a.userid = r.Text("userid");
  a.google_id = r.Text("google_id");
  a.userphone = r.Text("userphone");
  a.photo = r.Text("photo");
  a.points = r.Float("points");
  a.banned = r.Int("banned");
  a.level = r.Int("level");
  a.referral_count = r.Int("referral_count");
  a.referral_code = r.Text("referral_code");
  a.ant = r.Float("ant");
  a.bonus = r.Int("bonus");
  a.added = r.Int("added");
  a.kyc_status = r.Raw("kyc_status");
  a.bank_id = r.Text("bank_id");
  a.upi_id = r.Text("upi_id");
  a.upi_name = r.Text("upi_name");
  a.acc_number = r.Text("acc_number");
  a.bank_name = r.Text("bank_name");
  a.acc_holder = r.Text("acc_holder");
  a.ifsc = r.Text("ifsc");
  // Each std::tie spreads one pair over two fields, so the order of the key names must match the
  // order of the fields on the left.
  std::tie(a.onlinePlayed, a.onlineWon) = ReadPair(r, "online_multiplayer", "played", "won");
  std::tie(a.friendPlayed, a.friendWon) = ReadPair(r, "friend_multiplayer", "played", "won");
  std::tie(a.tokensMine, a.tokensOpponents) = ReadPair(r, "tokens_captured", "mine", "opponents");
  std::tie(a.streakCurrent, a.streakBest) = ReadPair(r, "won_streaks", "current", "best");
  return a;
}

// loginMode is read before the success test because OnRegisterAnswer looks at it on a refusal,
// where "google" leads to a sign-in instead of an error.
RegisterAnswer ReadRegisterAnswer(kit::AnswerReader& r) {
  RegisterAnswer a;
  a.result = r.Loose("result");
  a.loginMode = r.Optional("loginMode");
  if (!a.success()) return a;
  a.username = r.Loose("username");
  a.userid = r.Loose("userid");
  a.points = r.Int("points");
  a.referral_code = r.Loose("referral_code");
  a.banned = r.Int("banned");
  return a;
}

// Copies the whole answer without testing it, so callers check success() first. ForgetPlayer
// passes a default answer through here to wipe the account, which means a field added to this list
// is also reset at sign-out. It leaves isLogin and the password alone.
void ApplyLogin(GameManager& gm, const LoginAnswer& a) {
  gm.UserName = a.username;
  gm.UserID = a.userid;
  gm.GoogleID = a.google_id;
  gm.UserPhone = a.userphone;
  gm.AvatarURL = a.photo;
  gm.Points = a.points;
  gm.banned = a.banned;
  gm.Level = a.level;
  gm.Referral_count = a.referral_count;
  gm.Referral_code = a.referral_code;
  gm.WinningAmount = GameManager::ConvertToDecimal(a.ant);
  gm.Bonus = a.bonus;
  gm.Added_Amount = a.added;
  gm.KYCStatus = a.kyc_status;
  gm.Premium = a.kyc_status;
  gm.BankID = a.bank_id;
  gm.UPIID = a.upi_id;
  gm.UPIName = a.upi_name;
  gm.AccName = a.acc_number;
  gm.BankName = a.bank_name;
  gm.AccHolder = a.acc_holder;
  gm.IFSC = a.ifsc;
  gm.Online_Multiplayer.played = a.onlinePlayed;
  gm.Online_Multiplayer.won = a.onlineWon;
  gm.Friend_Multiplayer.played = a.friendPlayed;
  gm.Friend_Multiplayer.won = a.friendWon;
  gm.TokensCaptued.mine = a.tokensMine;
  gm.TokensCaptued.opponents = a.tokensOpponents;
  gm.WonStreaks.current = a.streakCurrent;
  gm.WonStreaks.best = a.streakBest;
}

// The default answer overwrites what ApplyLogin covers; the lines after it clear the player data
// that ApplyLogin does not touch. UserID is blank afterwards, so a logout request that needs it
// has to go out before this call.
void ForgetPlayer(GameManager& gm) {
  ApplyLogin(gm, LoginAnswer{});
  gm.usedReferCode.clear();
  gm.UserEmail.clear();
  gm.UserPassword.clear();
  gm.AvatarImage.reset();
}

// A registration answer carries fewer fields than a login answer, so the rest of the account in gm
// keeps the values it had.
void ApplyRegister(GameManager& gm, const RegisterAnswer& a) {
  gm.UserName = a.username;
  gm.UserID = a.userid;
  gm.Points = static_cast<float>(a.points);
  gm.Referral_code = a.referral_code;
  gm.banned = a.banned;
}

// Capitalises each run of letters and lowers the rest of it, but leaves a run that is all capitals
// as it is: "OTP sent to phone" becomes "OTP Sent To Phone". Anything that is not a letter ends a
// word, so "log-in" becomes "Log-In" and "don't" becomes "Don'T".
std::string ToTitleCase(const std::string& text) {
  std::string out = text;
  size_t i = 0;
  while (i < out.size()) {
    while (i < out.size() && !std::isalpha(static_cast<unsigned char>(out[i]))) ++i;
    // When trailing digits or punctuation carry i to the end of the text, the run is empty (end
    // equals i). The end > i tests then keep out[i] from being read past the end, and the loop
    // stops.
    size_t end = i;
    while (end < out.size() && std::isalpha(static_cast<unsigned char>(out[end]))) ++end;
    bool allCaps = end > i && std::all_of(out.begin() + i, out.begin() + end,
                                          [](unsigned char c) { return std::isupper(c); });
    if (!allCaps && end > i) {
      out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
      for (size_t k = i + 1; k < end; ++k) out[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[k])));
    }
    i = end;
  }
  return out;
}

// ---- Lifecycle

void LoginManager::Awake() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // A player signed in already (back from a match) is not signed in again, and keeps the
  // credentials a new connection signs in with.
  if (!gm->isLogin) {
    // The typed or remembered credentials start empty; AutoLogin fills them later from the stored
    // ones, if there are any.
    gm->UserPhone.clear();
    gm->UserPassword.clear();
  }
  // With a stored sign-in the cover goes up at once, before the delayed AutoLogin runs, so the
  // player does not start on the sign-in form. A player already signed in gets no cover.
  ShowLoading(!gm->isLogin && AppPrefs::Has(AppPrefs::LoginType));
}

void LoginManager::Start() {
  if (SocketManager* sm = SocketManager::Instance()) socket_ = sm->GetSocketIOComponent();
  if (socket_) {
    Listen("REQ_CHECK_REFFERAL_RESULT", &LoginManager::OnReferralResult);
    Listen("REQ_GAMESETTINGS_RESULT", &LoginManager::OnGameSettings);
    Listen("REQ_BANKDETAILS_RESULT", &LoginManager::OnBankDetails);
    Listen("REQ_SUPPORTLINK_RESULT", &LoginManager::OnSupportLinks);
    // The lambdas capture a handle instead of this, and test it before use, because the socket can
    // outlive this component. The ids go into handlers_ so that OnDestroy can take the listeners
    // off again.
    engine::Handle<LoginManager> self(this);
    handlers_.emplace_back("connect", socket_->On("connect", [self](const net::Json&) {
                             if (self) self->OnConnected();
                           }));
    handlers_.emplace_back("connect_error", socket_->On("connect_error", [self](const net::Json&) {
                             // Once per lost sign-in: while its cover is still up.
                             if (self && self->retryOnConnect_ && !self->busy_ && self->LoadingShown()) self->OnLost(true);
                           }));
  }
  GameManager* gm = GameManager::Instance();
  if (gm) tokenSubscription_ = gm->OnFcmTokenRefreshed.Subscribe(engine::Bind(this, &LoginManager::OnFcmTokenRefreshed));
  Invoke(engine::Bind(this, &LoginManager::LoadGameSettings), kGameSettingsDelay);
  Invoke(engine::Bind(this, &LoginManager::LoadSupportSettings), kSupportLinksDelay);
  // The stored sign-in is scheduled for a player who is not signed in; AutoLogin checks isLogin
  // again when the delay is over, since the state may have changed by then.
  if (gm && !gm->isLogin) Invoke(engine::Bind(this, &LoginManager::AutoLogin), kAutoSignInDelay);
  BindCheckBox();
}

// Called from Start and again at each opening of the sign-up form. The bound toggle is remembered,
// so a repeated call does not add a second callback, while a toggle found later or replaced by
// another gets its own.
void LoginManager::BindCheckBox() {
  if (checkBox && boundCheckBox_.get() != checkBox.get()) {
    checkBox->onChange.push_back(engine::Bind(this, &LoginManager::OnCheckBox));
    boundCheckBox_ = checkBox;
  }
  if (ageCheckBox && boundAgeCheckBox_.get() != ageCheckBox.get()) {
    ageCheckBox->onChange.push_back(engine::Bind(this, &LoginManager::OnCheckBox));
    boundAgeCheckBox_ = ageCheckBox;
  }
}

// Undoes what Start registered with the socket and the GameManager, both of which may live on
// after this component.
void LoginManager::OnDestroy() {
  if (GameManager* gm = GameManager::Instance(); gm && tokenSubscription_) gm->OnFcmTokenRefreshed.Unsubscribe(tokenSubscription_);
  if (socket_)
    for (const auto& [event, id] : handlers_) socket_->Off(event, id);
  handlers_.clear();
}

// Needs a non-null socket_, which Start has tested before calling it.
void LoginManager::Listen(const char* event, void (LoginManager::*handler)(const net::Json&)) {
  handlers_.emplace_back(event, socket_->On(event, engine::Bind(this, handler)));
}

// Looks the object up by its scene path, so renaming or moving it breaks the lookup. A null result
// is normal outside the menu, and SignOut uses it to choose how it tells the server.
LoginManager* LoginManager::Find() {
  engine::GameObject* o = engine::GameObject::Find("UI Root/LoginManager");
  return o ? o->GetComponent<LoginManager>() : nullptr;
}

MenuManager* LoginManager::menu() const { return MenuManager::Instance(); }

void LoginManager::ShowLoading(bool on) {
  if (MenuManager* m = menu(); m && m->LoginLoading) m->LoginLoading->SetActive(on);
}

// The connect_error handler uses the cover as its marker: OnLost hides it, so further failed
// attempts do not repeat the message or double the delay again.
bool LoginManager::LoadingShown() const {
  MenuManager* m = menu();
  return m && m->LoginLoading && m->LoginLoading->activeSelf();
}

void LoginManager::Message(const std::string& text) {
  if (MenuManager* m = menu()) m->On_MessagePanel(text);
}

// ---- Phone sign-in

void LoginManager::Login_Phone() {
  if (busy_ || !inputPhone) return;
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // This tests length and not digits: nine characters are refused and the field is emptied, ten or
  // more go on to the server.
  if (inputPhone->value.size() < 10) {
    inputPhone->SetValue("");
    return Message("Please Input Corret Mobile Number.");
  }
  // The number is kept in gm because the password step comes later and LoginRequest reads it from
  // there. The old password is cleared so that it cannot be paired with a new number.
  gm->UserPhone = inputPhone->value;
  gm->_Login_Mode = LOGIN_MODE::phone;
  gm->UserPassword.clear();
  StartRoutine(CheckPhone(engine::Handle<LoginManager>(this), gm->UserPhone));
}

// A static coroutine that takes a handle and a copy of the number, since both the component and
// the caller's string may be gone by the time it resumes. After the co_await, self is tested
// before anything else is touched, and busy_ and the cover are released ahead of the exits that
// follow.
engine::Routine LoginManager::CheckPhone(engine::Handle<LoginManager> self, std::string phone) {
  self->busy_ = true;
  self->ShowLoading(true);
  engine::Log("[LOGIN] phone check for " + MaskTyped(phone));
  net::Json request = net::Request({{"phone", phone}});
  std::optional<net::Json> answer =
      co_await kit::Ask(self, "REQ_VALID_PHONE", request, "REQ_VALID_PHONE_RESULT", kit::kAnswerSeconds);
  if (!self) co_return;
  self->busy_ = false;
  self->ShowLoading(false);
  if (!answer) co_return self->Message(kNoAnswerMessage);
  std::optional<kit::ResultAnswer> result = kit::ReadAnswer("REQ_VALID_PHONE_RESULT", *answer, kit::ReadResultAnswer);
  if (!result) co_return self->Message(kUnreadableMessage);
  MenuManager* m = self->menu();
  if (!m) co_return;
  m->Off_PhoneInput();
  if (result->success()) m->On_NamePanel();  // not registered yet: the sign-up form
  else m->On_OTPPanel();                     // registered: the password
}

void LoginManager::SubmitLoginPassword(std::string password) {
  if (busy_) return;
  // A password passed in takes precedence; the input field is read when the argument is empty. The
  // six-character minimum is the same one Input_ProfileName demands at sign-up.
  if (password.empty() && inputLoginPassword) password = inputLoginPassword->value;
  if (password.size() < 6) return Message("Please enter your password (minimum 6 characters).");
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  gm->UserPassword = password;
  Login("Phone");
}

// ---- Sign-in

void LoginManager::AutoLogin() {
  GameManager* gm = GameManager::Instance();
  std::optional<std::string> type = AppPrefs::Get(AppPrefs::LoginType);
  if (!gm || !type || gm->isLogin || busy_) return;
  // The stored credentials are put into gm before the connection is tested. On the waiting path
  // this function runs again from OnConnected and loads them afresh.
  if (*type == "Google") {
    gm->_Login_Mode = LOGIN_MODE::google;
    gm->GoogleID = AppPrefs::Get(AppPrefs::GoogleID).value_or("");
  } else if (*type == "Phone") {
    gm->_Login_Mode = LOGIN_MODE::phone;
    gm->UserPhone = AppPrefs::Get(AppPrefs::UserPhone).value_or("");
    gm->UserPassword = AppPrefs::GetStoredPassword().value_or("");
  }
  if (!socket_ || !socket_->IsConnected()) {
    // Still connecting: the next connection signs in (a failed attempt says so on the message line).
    retryOnConnect_ = true;
    return;
  }
  StartRoutine(SignIn(engine::Handle<LoginManager>(this), *type, true));
}

void LoginManager::Login(std::string logtype) {
  if (busy_) return;
  StartRoutine(SignIn(engine::Handle<LoginManager>(this), std::move(logtype), false));
}

// Reads the GameManager without a null test, so callers must make sure it exists, as SignIn does
// on its first line. The credentials sent depend on logtype: the Google id for "Google", the phone
// number and password for "Phone".
net::Json LoginManager::LoginRequest(const std::string& logtype) const {
  const GameManager& gm = *GameManager::Instance();
  JsonRequest r;
  r.Add("logintype", logtype).Add("device_token", gm.GetDeviceToken());
  if (logtype == "Google") r.Add("google_id", gm.GoogleID);
  if (logtype == "Phone") r.Add("userphone", gm.UserPhone).Add("password", gm.UserPassword);
  return r.json();
}

engine::Routine LoginManager::SignIn(engine::Handle<LoginManager> self, std::string logtype, bool automatic) {
  if (!GameManager::Instance()) co_return;
  self->busy_ = true;
  // This attempt takes over any pending retry; left set, the flag would let a new connection
  // schedule another sign-in.
  self->retryOnConnect_ = false;
  self->ShowLoading(true);
  engine::Log("[LOGIN] sign-in (" + logtype + (automatic ? ", automatic" : "") + ")");
  net::Json request = self->LoginRequest(logtype);
  std::optional<net::Json> answer = co_await kit::Ask(self, "REQ_LOGIN", request, "GET_LOGIN_RESULT", kit::kAnswerSeconds);
  if (!self) co_return;
  self->busy_ = false;
  // With no answer, the automatic flag decides what follows: an automatic attempt is armed for the
  // next connection, while one the player started just reports the failure.
  if (!answer) co_return self->OnLost(automatic);
  std::optional<LoginAnswer> login = kit::ReadAnswer("GET_LOGIN_RESULT", *answer, ReadLoginAnswer);
  if (!login) {
    self->ShowLoading(false);
    co_return self->Message(kUnreadableMessage);
  }
  // The cover is still up here. OnLoginAnswer lowers it on a refusal; on success it stays until
  // OpenHome has waited out its delay, so the sign-in form does not flash up in between.
  self->OnLoginAnswer(*login, logtype);
}

void LoginManager::OnLost(bool automatic) {
  ShowLoading(false);
  if (!automatic) return Message(kNoAnswerMessage);
  Message(kRetryMessage);
  retryOnConnect_ = true;
  // The current delay sets the earliest retry time and is doubled afterwards, up to
  // kRetryMaxSeconds. With a delay of 4 at time 100, the retry may start at 104 and the next delay
  // is 8, if the maximum allows it. SignedIn sets the delay back to its first value.
  retryNotBefore_ = static_cast<float>(engine::Time::unscaledTime()) + retryDelay_;
  retryDelay_ = std::min(retryDelay_ * 2, kRetryMaxSeconds);
}

void LoginManager::OnConnected() {
  // The settings chain waits for a connection independently of the sign-in, so it is restarted
  // first, whether or not a player is signed in.
  if (settingsWaitForConnection_) {
    settingsWaitForConnection_ = false;
    LoadGameSettings();
  }
  GameManager* gm = GameManager::Instance();
  if (gm && gm->isLogin) {
    // If another request is under way it is left to finish, since busy_ allows one exchange at a
    // time.
    if (!busy_) StartRoutine(SignInAgain(engine::Handle<LoginManager>(this)));
    return;
  }
  if (!retryOnConnect_ || !gm || gm->isLogin) return;
  // Cleared before the delayed call, so a connection that drops and returns during the wait does
  // not schedule a second AutoLogin.
  retryOnConnect_ = false;
  // Just the rest of the delay is waited out: with retryNotBefore_ at 104, connecting at 101 waits
  // 3 seconds and connecting at 110 waits none.
  const float wait = std::max(0.0f, retryNotBefore_ - static_cast<float>(engine::Time::unscaledTime()));
  ShowLoading(AppPrefs::Has(AppPrefs::LoginType));
  Invoke(engine::Bind(this, &LoginManager::AutoLogin), wait);
}

// The server knows a connection's player only once it signs in: after the old one dropped (the
// network, a server restart) the new one signs in again with the same credentials, behind the
// player's back: no cover, and whatever screen is open stays.
engine::Routine LoginManager::SignInAgain(engine::Handle<LoginManager> self) {
  GameManager* gm = GameManager::Instance();
  const bool google = gm->_Login_Mode == LOGIN_MODE::google;
  // The conditional takes in the whole expression: a Google player needs the Google id, a phone
  // player needs both number and password. gm is not tested here because OnConnected has done so
  // before starting this routine.
  if (google ? gm->GoogleID.empty() : gm->UserPhone.empty() || gm->UserPassword.empty()) {
    engine::LogWarning("[LOGIN] connected again, but no credentials to sign in with");
    co_return;
  }
  self->busy_ = true;
  engine::Log("[LOGIN] connected again: signing in again");
  const std::string logtype = google ? "Google" : "Phone";
  std::optional<net::Json> answer =
      co_await kit::Ask(self, "REQ_LOGIN", self->LoginRequest(logtype), "GET_LOGIN_RESULT", kit::kAnswerSeconds);
  if (!self) co_return;
  self->busy_ = false;
  // Lost again: the next connection tries again.
  if (!answer) co_return;
  std::optional<LoginAnswer> login = kit::ReadAnswer("GET_LOGIN_RESULT", *answer, ReadLoginAnswer);
  if (!login) co_return;
  // A refusal shows the server's message, or the bare result when there is none. isLogin is left
  // set and no screen changes.
  if (!login->success()) {
    engine::Log("[LOGIN] sign-in again refused: " + login->result);
    co_return self->Message(login->message.empty() ? login->result : login->message);
  }
  // The fresh account values are applied without calling SignedIn, which would start OpenHome and
  // pull the player away from the open screen.
  ApplyLogin(*gm, *login);
  engine::Log("[LOGIN] signed in again as account " + gm->UserID);
}

void LoginManager::OnLoginAnswer(const LoginAnswer& answer, const std::string& logtype) {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (answer.success()) {
    // ApplyLogin comes before StoreCredentials, so the phone number stored is the one the server
    // returned, together with the password still held in gm.
    ApplyLogin(*gm, answer);
    StoreCredentials();
    return SignedIn();
  }
  ShowLoading(false);
  engine::Log("[LOGIN] sign-in refused: " + answer.result);
  // A Google account the server has not met yet: the player signs up with it.
  if (logtype == "Google" && gm->_Login_Mode == LOGIN_MODE::google &&
      Lower(answer.message).find("not registered") != std::string::npos)
    return OpenGoogleSignUp();
  // Matched on a lower-cased copy, anywhere in the message; the player sees the original text. The
  // popup below serves the remaining refusals, so the more specific cases have to return before
  // it.
  if (!answer.message.empty() && Lower(answer.message).find("invalid password") != std::string::npos) {
    if (MenuManager* m = menu(); m && m->OTPWarningMessage) m->OTPWarningMessage->SetActive(true);
    return Message(answer.message);
  }
  if (AlreadtLoginTxt) AlreadtLoginTxt->text = ToTitleCase(answer.message.empty() ? answer.result : answer.message);
  if (AlreadyLoginPopup) AlreadyLoginPopup->SetActive(true);
}

// A Google identity token lives about an hour and is a credential: it is not kept on the device, so
// a Google player signs in through the browser again on the next start. A phone player's number is
// kept in the settings and the password in the credential store.
void LoginManager::StoreCredentials() {
  GameManager* gm = GameManager::Instance();
  if (gm->_Login_Mode == LOGIN_MODE::google) return;
  AppPrefs::StoreSignIn(gm->_Login_Mode, gm->UserPhone, gm->UserPassword, gm->GoogleID);
}

// Shared end of sign-in and registration. isLogin is set before the delayed OpenHome, so a
// connection that comes back during that delay goes through SignInAgain and not AutoLogin.
void LoginManager::SignedIn() {
  GameManager* gm = GameManager::Instance();
  gm->isLogin = true;
  retryDelay_ = kRetryFirstSeconds;
  engine::Log("[LOGIN] signed in as account " + gm->UserID);
  StartRoutine(OpenHome(engine::Handle<LoginManager>(this)));
}

engine::Routine LoginManager::OpenHome(engine::Handle<LoginManager> self) {
  // The component may be destroyed during the wait, hence the test of self before the panels are
  // touched.
  co_await engine::WaitSeconds(kHomeDelay);
  if (!self) co_return;
  self->ShowLoading(false);
  if (MenuManager* m = self->menu()) {
    m->Off_Panel(m->LoginPanel.get());  // the sign-in is over: its panels go
    m->On_Home();
  }
}

void LoginManager::CloseAlreadyLogin() {
  if (!AlreadyLoginPopup) return;
  // A popup with a UIPopup component is closed through that component; one without it is simply
  // switched off.
  if (auto* popup = AlreadyLoginPopup->GetComponent<UIPopup>()) popup->Close();
  else AlreadyLoginPopup->SetActive(false);
}

// ---- Sign-up

void LoginManager::OnSignupPanelOpened() {
  MenuManager* m = menu();
  engine::GameObject* panel = m ? m->InputNamePanel.get() : nullptr;
  // The widgets are looked up only where they are not already set, and BindCheckBox follows
  // because the toggle may have been found just now.
  if (!checkBox && panel) checkBox = panel->GetComponentInChildren<engine::Toggle>();
  if (!signupContinueButton && panel)
    if (engine::GameObject* c = panel->child("Continue")) signupContinueButton = c->GetComponent<engine::Button>();
  BindCheckBox();
  // Both boxes start unticked and the button disabled at each opening, so consent given on an
  // earlier visit does not carry over.
  if (checkBox) checkBox->Set(false);
  if (ageCheckBox) ageCheckBox->Set(false);
  if (signupContinueButton) signupContinueButton->isEnabled = false;
  ShowReferralCode();
  // A Google account needs no password of ours.
  GameManager* gm = GameManager::Instance();
  if (inputSignupPassword && gm) inputSignupPassword->gameObject()->SetActive(gm->_Login_Mode != LOGIN_MODE::google);
}

// A missing toggle counts as not accepted, so a form without its boxes cannot register anybody.
bool LoginManager::IsSignupCheckboxAccepted() const { return checkBox && checkBox->value; }
bool LoginManager::IsAgeConfirmed() const { return ageCheckBox && ageCheckBox->value; }

void LoginManager::OpenReferralCode() {
  MenuManager* m = menu();
  if (!m || !m->ReferralCodePanel) return;
  // The bonus text is replaced only when the settings give a bonus above 0; with 50 it reads "A
  // friend's code gives you both 50 PKR."
  if (GameManager* gm = GameManager::Instance(); gm && referralText && gm->ReferBonus > 0)
    referralText->text = "A friend's code gives you both " + std::to_string(gm->ReferBonus) + " PKR.";
  m->On_Panel(m->ReferralCodePanel.get());
}

void LoginManager::ApplyReferralCode() {
  const std::string code = inputReferCode ? inputReferCode->value : "";
  // The code is optional, but one that is entered must have exactly six characters. On an error
  // the panel stays open for a correction.
  if (!code.empty() && code.size() != 6) return Message("Please Input Valid Refer Code");
  CloseReferralCode();
}

void LoginManager::CloseReferralCode() {
  if (MenuManager* m = menu(); m && m->ReferralCodePanel) m->Off_Panel(m->ReferralCodePanel.get());
  ShowReferralCode();
}

// Puts the entered code on the referral button, so that "AB12CD" shows as "REFERRAL CODE: AB12CD";
// an empty field brings back the default label. It runs when the form opens and when the code
// panel closes.
void LoginManager::ShowReferralCode() {
  const std::string code = inputReferCode ? inputReferCode->value : "";
  engine::GameObject* label = referralButton ? referralButton->gameObject()->child("Label") : nullptr;
  if (auto* text = label ? label->GetComponent<engine::Label>() : nullptr)
    text->text = code.empty() ? std::string(kNoReferralCode) : "REFERRAL CODE: " + code;
}

void LoginManager::OnCheckBox(bool) {
  // The toggle's own value is ignored because the button depends on both boxes together.
  if (signupContinueButton) signupContinueButton->isEnabled = IsSignupCheckboxAccepted() && IsAgeConfirmed();
}

void LoginManager::Input_ProfileName() {
  if (busy_) return;
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (!IsSignupCheckboxAccepted()) return Message("Please accept Privacy policy and Terms & Conditions.");
  if (!IsAgeConfirmed()) return Message(kConfirmAgeMessage);
  if (!inputName || inputName->value.empty()) return Message("Please Input Corret Name.");
  const std::string refer = inputReferCode ? inputReferCode->value : "";
  if (!refer.empty() && refer.size() != 6) return Message("Please Input Valid Refer Code");
  const bool google = gm->_Login_Mode == LOGIN_MODE::google;
  // Besides the length, this guarantees that inputSignupPassword exists for a player without
  // Google, which the assignment of UserPassword below relies on.
  if (!google && (!inputSignupPassword || inputSignupPassword->value.size() < 6))
    return Message("Please enter a password (minimum 6 characters).");
  // gm is written once every check has passed, so a rejected form leaves the account data as it
  // was. RegisterRequest then picks the values up from there.
  gm->usedReferCode = refer;
  gm->UserName = inputName->value;
  gm->UserEmail = inputMail ? inputMail->value : "";
  gm->UserPassword = google ? "" : inputSignupPassword->value;
  Register(inputState ? inputState->value : "");
}

void LoginManager::Register(std::string stateName) {
  // The consent checks are repeated here so that a call to Register that does not come through
  // Input_ProfileName cannot skip them.
  if (!IsSignupCheckboxAccepted()) return Message("Please accept Privacy policy and Terms & Conditions.");
  if (!IsAgeConfirmed()) return Message(kConfirmAgeMessage);
  if (busy_) return;
  StartRoutine(Registration(engine::Handle<LoginManager>(this), std::move(stateName)));
}

net::Json LoginManager::RegisterRequest(const std::string& stateName) const {
  const GameManager& gm = *GameManager::Instance();
  JsonRequest r;
  r.Add("username", gm.UserName)
      .Add("loginMode", std::string(LoginModeName(gm._Login_Mode)))
      .Add("google_id", gm.GoogleID)
      .Add("userphone", gm.UserPhone)
      .Add("referral", gm.usedReferCode)
      .Add("useremail", gm.UserEmail)
      .Add("userphoto", gm.AvatarURL)
      .Add("device_token", gm.GetDeviceToken())
      .Add("userState", stateName)
      .Add("password", gm.UserPassword)
      .Add("age_confirmed", IsAgeConfirmed() ? "1" : "0");
  return r.json();
}

engine::Routine LoginManager::Registration(engine::Handle<LoginManager> self, std::string stateName) {
  self->busy_ = true;
  self->ShowLoading(true);
  // RegisterRequest sends the device token, so the routine waits for it first and builds the
  // request afterwards. The wait is a suspension like the one on the server, so self and the
  // GameManager are both tested again before use.
  if (GameManager* gm = GameManager::Instance()) co_await gm->WaitForFcmToken(kPushTokenWait);
  if (!self) co_return;
  if (!GameManager::Instance()) {
    self->busy_ = false;
    co_return;
  }
  engine::Log("[LOGIN] registration of " + MaskTyped(GameManager::Instance()->UserPhone));
  net::Json request = self->RegisterRequest(stateName);
  std::optional<net::Json> answer =
      co_await kit::Ask(self, "REQ_REGISTER", request, "GET_REGISTER_RESULT", kit::kAnswerSeconds);
  if (!self) co_return;
  self->busy_ = false;
  // A lost registration is reported as not automatic, so nothing is sent again without the player.
  if (!answer) co_return self->OnLost(false);
  std::optional<RegisterAnswer> registered = kit::ReadAnswer("GET_REGISTER_RESULT", *answer, ReadRegisterAnswer);
  if (!registered) {
    self->ShowLoading(false);
    co_return self->Message(kUnreadableMessage);
  }
  self->OnRegisterAnswer(*registered);
}

void LoginManager::OnRegisterAnswer(const RegisterAnswer& answer) {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (answer.success()) {
    ApplyRegister(*gm, answer);
    StoreCredentials();
    return SignedIn();
  }
  engine::Log("[LOGIN] registration refused: " + answer.result);
  // The comparison is exact, so this literal has to keep the server's spelling, and the same text
  // is shown to the player.
  if (answer.result == "Inavlid Refer Code") {
    ShowLoading(false);
    return Message(answer.result);
  }
  // Here a refused registration goes on to a Google sign-in. busy_ has been released by
  // Registration, otherwise Login would return at once. OpenGoogleSignUp ends the chain if that
  // sign-in reports the account as not registered.
  if (answer.loginMode == "google") return Login("Google");
  ShowLoading(false);
  Message("Server error!");
}

void LoginManager::OnReferralResult(const net::Json& payload) {
  std::optional<kit::ResultAnswer> result = kit::ReadAnswer("REQ_CHECK_REFFERAL_RESULT", payload, kit::ReadResultAnswer);
  // Just a readable "failed" is acted on; other results pass without a message.
  if (!result || result->result != "failed") return;
  ShowLoading(false);
  Message("Invalid Refer Code");
}

// ---- Other buttons

void LoginManager::Login_Google() {
  if (busy_ || !GameManager::Instance()) return;
  // The configuration is read at each tap, so a client id set meanwhile counts.
  if (!google_ || !google_->running()) google_ = std::make_unique<GoogleSignIn>();
  if (google_->settings().clientId.empty()) {
    ShowLoading(false);
    return Message(kGoogleNotSetUp);
  }
  // busy_ stays set while the browser step is open, which blocks the other sign-in buttons until
  // OnGoogleSignIn releases it.
  busy_ = true;
  ShowGoogleWait(true);
  google_->Start(engine::Bind(this, &LoginManager::OnGoogleSignIn));
}

void LoginManager::CancelGoogle() {
  if (google_ && google_->running()) google_->Cancel();
}

void LoginManager::ShowGoogleWait(bool on) {
  ShowLoading(on);
  // The cover and its text are shared with the ordinary sign-in, so the text is put back when the
  // Google wait ends.
  if (loadingText) loadingText->text = on ? kInTheBrowser : kSigningIn;
  if (googleCancel) googleCancel->gameObject()->SetActive(on);
}

void LoginManager::OnGoogleSignIn(const GoogleSignInResult& result) {
  // busy_ has to be released first, because Login at the end of this function does nothing while
  // it is set.
  busy_ = false;
  ShowGoogleWait(false);
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (!result.ok()) {
    ShowLoading(false);
    return Message(result.outcome == GoogleSignInOutcome::NotSetUp ? std::string(kGoogleNotSetUp) : result.message);
  }
  ApplyGoogleSignIn(*gm, result.account);
  // A phone number and password left from an earlier attempt are dropped, so RegisterRequest does
  // not send them along with the Google account.
  gm->UserPhone.clear();
  gm->UserPassword.clear();
  Login("Google");
}

void LoginManager::OpenGoogleSignUp() {
  MenuManager* m = menu();
  GameManager* gm = GameManager::Instance();
  if (!m || !gm) return;
  // With the sign-up form already open, the player has come here through a refused registration.
  // Opening it again would overwrite the typed name and mail and could go round in circles, so an
  // error is shown instead.
  if (m->InputNamePanel && m->InputNamePanel->activeSelf()) return Message("Server error!");
  if (inputName) inputName->SetValue(gm->UserName);
  if (inputMail) inputMail->SetValue(gm->UserEmail);
  m->Off_StartPanel();
  m->Off_PhoneInput();
  m->On_NamePanel();
}

void LoginManager::Login_Facebook() {
  ShowLoading(false);
  Message("Please use Phone or Google login");
}

void LoginManager::LogOut() {
  GameManager* gm = GameManager::Instance();
  if (!socket_ || !gm) return;
  // The request carries the current UserID and no answer is awaited. SignOut therefore calls this
  // before ForgetPlayer blanks the id.
  net::Json request = net::Request({{"userid", gm->UserID}});
  socket_->Emit("REQ_LOGOUT", request);
}

void LoginManager::OnFcmTokenRefreshed(const std::string& token) {
  GameManager* gm = GameManager::Instance();
  // Without a UserID there is no account to attach the token to; the token then reaches the server
  // with the next login or registration request.
  if (!gm || gm->UserID.empty() || !socket_) return;
  net::Json request = net::Request({{"userid", gm->UserID}, {"device_token", token}});
  socket_->Emit("REQ_UPDATE_TOKEN", request);
}

// ---- Settings chain

void LoginManager::LoadGameSettings() {
  // First step of a chain that goes on to the bank details and then the support links. The steps
  // are spaced by kChainStep and do not wait for the answers, which arrive through the listeners
  // set up in Start.
  if (!socket_) return;
  if (!socket_->IsConnected()) {
    // Not connected yet at the start: the chain runs when the connection comes.
    settingsWaitForConnection_ = true;
    return;
  }
  socket_->Emit("REQ_GAME_SETTINGS");
  Invoke(engine::Bind(this, &LoginManager::LoadBankDetails), kChainStep);
}

void LoginManager::LoadBankDetails() {
  if (!socket_) return;
  if (!socket_->IsConnected()) {
    // A connection lost in mid-chain is not resumed at this step: OnConnected starts again from
    // the game settings.
    settingsWaitForConnection_ = true;
    return;
  }
  socket_->Emit("REQ_BANKDETAILS");
  Invoke(engine::Bind(this, &LoginManager::LoadSupportSettings), kChainStep);
}

void LoginManager::LoadSupportSettings() {
  if (!socket_) return;
  if (!socket_->IsConnected()) {
    settingsWaitForConnection_ = true;
    return;
  }
  socket_->Emit("REQ_GAME_SUPPORTLINK");
}

void LoginManager::OnGameSettings(const net::Json& payload) {
  GameManager* gm = GameManager::Instance();
  // When the settings are not applied, the steps below are skipped, since they work from values
  // that ApplyGameSettings has put into gm.
  if (!gm || !settings::ApplyGameSettings(*gm, payload)) return;
  if (gm->maintainanceMode == 1)
    if (HomeManager* home = HomeManager::Find(); home && home->HomePanel && home->HomePanel->activeInHierarchy())
      home->ShowMaintenancePopup();
  settings::ApplyWithdrawalVisibility();
  if (offertext) offertext->text = settings::OfferText(gm->SignupBonus);
}

void LoginManager::OnBankDetails(const net::Json& payload) {
  // Listeners are told about payment accounts after the new details have been applied, and not at
  // all when ApplyBankDetails returns false.
  if (GameManager* gm = GameManager::Instance(); gm && settings::ApplyBankDetails(*gm, payload))
    settings::PaymentAccountsChanged().Invoke();
}

void LoginManager::OnSupportLinks(const net::Json& payload) {
  if (GameManager* gm = GameManager::Instance()) settings::ApplySupportLinks(*gm, payload);
}

// ---- Sign-out

void SignOut() {
  // The stored sign-in is cleared before the menu scene loads; otherwise its LoginManager would
  // find the login type and sign the same player in again.
  AppPrefs::ClearAll();
  if (GameManager* gm = GameManager::Instance()) {
    // isLogin must be false before the scene changes, because Awake treats a set flag as a player
    // coming back from a match and keeps the credentials.
    gm->GoogleLogined = gm->EndGame = gm->isLogin = false;
    if (LoginManager* login = LoginManager::Find()) {
      login->LogOut();
    } else if (SocketManager* sockets = SocketManager::Instance()) {
      // Outside the menu (no login panels built) the server is told directly.
      if (auto client = sockets->GetSocketIOComponent(); client && client->IsConnected() && !gm->UserID.empty())
        client->Emit("REQ_LOGOUT", net::Request({{"userid", gm->UserID}}));
    }
    // The next player on this device starts from nothing of this one's: no name, picture or balance.
    ForgetPlayer(*gm);
  }
  engine::Log("[LOGIN] signed out");
  engine::SceneManager::Load("MenuScene");
}
