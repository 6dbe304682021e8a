// The sign-in panels against a scripted server on loopback: the form checks and their messages,
// one request per double tap, what a sign-in copies and stores, refusals, an unreadable answer, a
// connection lost mid-sign-in and the automatic sign-in on the next connection, the push token.
#include <gtest/gtest.h>

#include "MenuStandIn.h"
#include "appstate/AppPrefs.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace {

// Numbers come partly as text ("120.5", "10.006") and partly as JSON numbers (3, 500), so reading
// the answer has to accept both. A new value is built on each call, so a test may change its copy.
net::Json SuccessfulLogin() {
  return net::Json{{"result", "success"},
                   {"username", "Asha"},
                   {"userid", "100001"},
                   {"google_id", ""},
                   {"userphone", "03001234567"},
                   {"photo", "http://x/a.png"},
                   {"points", "120.5"},
                   {"banned", 0},
                   {"level", 3},
                   {"referral_count", 2},
                   {"referral_code", "AB12CD"},
                   {"ant", "10.006"},
                   {"bonus", "20"},
                   {"added", 500},
                   {"kyc_status", -1},
                   {"bank_id", "b"},
                   {"upi_id", "u"},
                   {"upi_name", "un"},
                   {"acc_number", "123"},
                   {"bank_name", "bn"},
                   {"acc_holder", "ah"},
                   {"ifsc", "if"},
                   {"online_multiplayer", {{"played", 5}, {"won", 2}}},
                   {"friend_multiplayer", {{"played", 1}, {"won", 1}}},
                   {"tokens_captured", {{"mine", 7}, {"opponents", 4}}},
                   {"won_streaks", {{"current", 1}, {"best", 3}}}};
}

// The two To... helpers walk the real panels up to a form, and the answer to REQ_VALID_PHONE
// decides which one: "failed" means the number is registered and leads to the password, "success"
// leads to the sign-up. The menu must have been built before either is called.
class LoginManagerTest : public MenuStandInTest {
 protected:
  // Phone entered and found registered: the password panel shows.
  void ToPasswordPanel(const std::string& phone = "03001234567") {
    MenuManager::Instance()->On_LoginInput();
    MenuManager::Instance()->On_PhoneInput();
    Frame();
    ASSERT_TRUE(Type(login.phone, phone));
    ASSERT_TRUE(Tap(login.phoneContinue));
    ASSERT_TRUE(Received("REQ_VALID_PHONE"));
    Answer("REQ_VALID_PHONE_RESULT", {{"result", "failed"}, {"message", "This phone number is registered"}});
    Frame();
    ASSERT_TRUE(login.otpPanel->activeInHierarchy());
  }
  void ToSignUpPanel() {
    MenuManager::Instance()->On_PhoneInput();
    Frame();
    ASSERT_TRUE(Type(login.phone, "03007654321"));
    ASSERT_TRUE(Tap(login.phoneContinue));
    ASSERT_TRUE(Received("REQ_VALID_PHONE"));
    Answer("REQ_VALID_PHONE_RESULT", {{"result", "success"}});
    Frame();
    Frame();
    ASSERT_TRUE(login.namePanel->activeInHierarchy());
  }
  void SubmitPassword(const std::string& password) {
    // Typing adds to what the field holds, so text left by an earlier attempt is cleared first.
    login.loginPassword->SetValue("");
    ASSERT_TRUE(Type(login.loginPassword, password));
    ASSERT_TRUE(Tap(login.loginButton));
  }
};

TEST_F(LoginManagerTest, APhoneNumberNeedsTenCharactersAndADoubleTapChecksItOnce) {
  BuildMenu();
  MenuManager::Instance()->On_PhoneInput();
  Frame();
  // Nine characters, one short; the ten of the next number are just enough.
  ASSERT_TRUE(Type(login.phone, "030012345"));
  ASSERT_TRUE(Tap(login.phoneContinue));
  EXPECT_EQ(MessageLine(), "Please Input Corret Mobile Number.");
  EXPECT_EQ(login.phone->value, "") << "a short number is cleared";
  ASSERT_TRUE(Type(login.phone, "0300123456"));
  // The method is called directly, since a second tap on the button would land on the loading
  // cover.
  login.manager->Login_Phone();
  login.manager->Login_Phone();  // a second tap while the first waits
  ASSERT_TRUE(Received("REQ_VALID_PHONE"));
  // Half a second of game time gives a second request, if one was queued, the chance to go out
  // before the count.
  Step(0.5f);
  EXPECT_EQ(Requests("REQ_VALID_PHONE"), 1u);
  EXPECT_EQ(Last("REQ_VALID_PHONE").dump(), R"({"phone":"0300123456"})");
  EXPECT_TRUE(LoadingShown());
  Answer("REQ_VALID_PHONE_RESULT", {{"result", "failed"}});
  EXPECT_FALSE(LoadingShown());
  EXPECT_FALSE(login.phonePanel->activeSelf());
  EXPECT_TRUE(login.otpPanel->activeSelf());
}

// The checks run in a fixed order: terms, age, name, referral code, password. The cases below get
// the earlier checks right, so the message shows which check stopped the form.
TEST_F(LoginManagerTest, TheSignUpFormChecksInOrderAndItsButtonWaitsForTheTick) {
  BuildMenu();
  ToSignUpPanel();
  EXPECT_FALSE(login.signupContinue->isEnabled);
  EXPECT_FALSE(Tap(login.signupContinue)) << "disabled until the terms are accepted";
  // The disabled button takes no tap, so the method is called directly to see its message.
  login.manager->Input_ProfileName();
  EXPECT_EQ(MessageLine(), "Please accept Privacy policy and Terms & Conditions.");
  ASSERT_TRUE(Tap(login.checkBox));
  EXPECT_FALSE(login.signupContinue->isEnabled) << "the age box is needed too";
  login.manager->Input_ProfileName();
  EXPECT_EQ(MessageLine(), "Please confirm that you are 18 or older.");
  ASSERT_TRUE(Tap(login.ageCheckBox));
  EXPECT_TRUE(login.signupContinue->isEnabled);
  struct Case {
    std::string name, refer, password, message;
  };
  // A code of five characters and one of seven are both refused, and an empty one passes, as the
  // last case shows by getting as far as the password. The code is optional, but must have six
  // characters when given.
  for (const Case& c : {Case{"", "", "secret1", "Please Input Corret Name."},
                        Case{"Asha", "ABCDE", "secret1", "Please Input Valid Refer Code"},
                        Case{"Asha", "ABCDEFG", "secret1", "Please Input Valid Refer Code"},
                        Case{"Asha", "", "short", "Please enter a password (minimum 6 characters)."}}) {
    login.name->SetValue(c.name);
    // The field's own limit is set to 0 before the value goes in, so the seven-character code
    // reaches the form's length check uncut.
    login.referCode->characterLimit = 0;
    login.referCode->SetValue(c.refer);
    login.signupPassword->SetValue(c.password);
    ASSERT_TRUE(Tap(login.signupContinue));
    EXPECT_EQ(MessageLine(), c.message) << c.name << "/" << c.refer << "/" << c.password;
    EXPECT_EQ(Requests("REQ_REGISTER"), 0u);
  }
  login.name->SetValue("Asha");
  login.signupPassword->SetValue("secret1");
  // The referral code has its own panel over the form, checked as the form checks it.
  login.referCode->SetValue("");
  gm->ReferBonus = 10;
  ASSERT_TRUE(Tap(login.referralButton));
  ASSERT_TRUE(login.referralPanel->activeInHierarchy());
  EXPECT_EQ(login.referralText->text, "A friend's code gives you both 10 PKR.");
  ASSERT_TRUE(Type(login.referCode, "AB12C"));
  ASSERT_TRUE(Tap(login.referralApply));
  EXPECT_EQ(MessageLine(), "Please Input Valid Refer Code");
  EXPECT_TRUE(login.referralPanel->activeSelf()) << "a wrong length keeps the panel";
  // "D" is added to the "AB12C" still in the field, making the six characters AB12CD.
  ASSERT_TRUE(Type(login.referCode, "D"));
  ASSERT_TRUE(Tap(login.referralApply));
  EXPECT_FALSE(login.referralPanel->activeSelf());
  EXPECT_EQ(login.referralButton->gameObject()->child("Label")->GetComponent<engine::Label>()->text,
            "REFERRAL CODE: AB12CD");
  ASSERT_TRUE(Tap(login.referralButton));
  Frame();
  engine::Engine::Get().PressBackKey();  // the back key leaves the code's panel, not the form
  Frame();
  Frame();
  EXPECT_FALSE(login.referralPanel->activeSelf());
  EXPECT_TRUE(login.namePanel->activeSelf());
  login.state->SetValue("Punjab");
  ASSERT_TRUE(Tap(login.signupContinue));
  EXPECT_FALSE(Tap(login.signupContinue)) << "the loading cover takes a second tap";
  login.manager->Input_ProfileName();  // and a second press that reaches it sends nothing
  Step(0.2f);  // the push token is ready in the test platform
  ASSERT_TRUE(Received("REQ_REGISTER"));
  Step(0.5f);
  EXPECT_EQ(Requests("REQ_REGISTER"), 1u);
  net::Json sent = Last("REQ_REGISTER");
  std::vector<std::string> keys;
  // The keys are collected in the order they are iterated, so the request's field order is tested
  // along with its fields.
  for (auto it = sent.begin(); it != sent.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"username", "loginMode", "google_id", "userphone", "referral", "useremail",
                                            "userphoto", "device_token", "userState", "password",
                                            "age_confirmed"}));
  EXPECT_EQ(sent["age_confirmed"], "1");
  EXPECT_EQ(sent["loginMode"], "phone");
  EXPECT_EQ(sent["referral"], "AB12CD");
  EXPECT_EQ(sent["userState"], "Punjab");
  // This script answers about the referral code ahead of the registration itself. The first
  // refusal is enough to take the cover away, so the player can correct the form. The second shows
  // its result text just as it came.
  Answer("REQ_CHECK_REFFERAL_RESULT", {{"result", "failed"}});
  EXPECT_EQ(MessageLine(), "Invalid Refer Code");
  EXPECT_FALSE(LoadingShown());
  Answer("GET_REGISTER_RESULT", {{"result", "Inavlid Refer Code"}, {"loginMode", "phone"}});
  EXPECT_EQ(MessageLine(), "Inavlid Refer Code");
  EXPECT_FALSE(gm->isLogin);

  // Opened again after a tick, the form starts unticked.
  MenuManager::Instance()->Off_NamePanel();
  MenuManager::Instance()->On_NamePanel();
  Frame();
  Frame();
  EXPECT_FALSE(login.checkBox->value);
  EXPECT_FALSE(login.ageCheckBox->value);
  EXPECT_FALSE(login.signupContinue->isEnabled);
}

TEST_F(LoginManagerTest, ASignInCopiesEveryFieldAndKeepsThePasswordInTheCredentialStoreOnly) {
  BuildMenu();
  ToPasswordPanel();
  // Five characters are stopped by the form. The count of one request further down shows that this
  // attempt was not sent.
  SubmitPassword("12345");
  EXPECT_EQ(MessageLine(), "Please enter your password (minimum 6 characters).");
  SubmitPassword("sec123");
  login.manager->SubmitTypedPassword();  // a double tap
  ASSERT_TRUE(Received("REQ_LOGIN"));
  Step(0.5f);
  EXPECT_EQ(Requests("REQ_LOGIN"), 1u);
  net::Json sent = Last("REQ_LOGIN");
  EXPECT_EQ(sent["logintype"], "Phone");
  EXPECT_EQ(sent["userphone"], "03001234567");
  EXPECT_EQ(sent["password"], "sec123");
  EXPECT_FALSE(sent["device_token"].get<std::string>().empty());
  Answer("GET_LOGIN_RESULT", SuccessfulLogin());
  EXPECT_TRUE(gm->isLogin);
  EXPECT_EQ(gm->UserName, "Asha");
  EXPECT_EQ(gm->UserID, "100001");
  EXPECT_FLOAT_EQ(gm->Points, 120.5f);
  // The "10.006" of the answer arrives here rounded to two decimals, as 10.01.
  EXPECT_FLOAT_EQ(gm->WinningAmount, 10.01f);
  EXPECT_EQ(gm->Bonus, 20);
  EXPECT_EQ(gm->Added_Amount, 500);
  EXPECT_EQ(gm->Level, 3);
  EXPECT_EQ(gm->KYCStatus, "-1");
  EXPECT_EQ(gm->Premium, "-1");
  EXPECT_EQ(gm->AccName, "123");
  EXPECT_EQ(gm->Online_Multiplayer.played, 5);
  EXPECT_EQ(gm->TokensCaptued.opponents, 4);
  EXPECT_EQ(gm->WonStreaks.best, 3);
  EXPECT_EQ(AppPrefs::Get(AppPrefs::LoginType).value_or(""), "Phone");
  EXPECT_EQ(AppPrefs::Get(AppPrefs::UserPhone).value_or(""), "03001234567");
  EXPECT_EQ(platform->credentials().Get("UserPassword").value_or(""), "sec123");
  EXPECT_FALSE(platform->settings().HasKey("UserPassword"));
  // The sign-in has succeeded, but the cover stays until kHomeDelay has passed and the home panel
  // is open.
  EXPECT_TRUE(LoadingShown());
  Step(LoginManager::kHomeDelay + 0.1f);
  EXPECT_FALSE(LoadingShown());
  EXPECT_TRUE(home.panel->activeInHierarchy());
  EXPECT_FALSE(login.loginPanel->activeInHierarchy());
  // The password and the phone number must not show up in the log, so the lines written so far are
  // searched for both.
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find("sec123"), std::string::npos) << line;
    EXPECT_EQ(line.find("03001234567"), std::string::npos) << line;
  }
}

// A refusal goes to one of two places. The text about the password goes to the message line
// unchanged; the others go to the popup in title case. With an empty or absent message the result
// text takes its place: "already logged in" becomes "Already Logged In".
TEST_F(LoginManagerTest, RefusalsShowTheServersTextOnTheLineOrInThePopup) {
  BuildMenu();
  ToPasswordPanel();
  struct Case {
    net::Json answer;
    std::string line, popup;
  };
  for (const Case& c : {Case{{{"result", "failed"}, {"message", "Invalid PASSWORD for this number"}}, "Invalid PASSWORD for this number", ""},
                        Case{{{"result", "failed"}, {"message", "too many sign-in attempts. Try again in 300 seconds."}}, "",
                             "Too Many Sign-In Attempts. Try Again In 300 Seconds."},
                        Case{{{"result", "failed"}, {"message", "account USED on ANOTHER device"}}, "", "Account USED On ANOTHER Device"},
                        Case{{{"result", "already logged in"}, {"message", ""}}, "", "Already Logged In"},
                        Case{{{"result", "blocked"}}, "", "Blocked"}}) {
    // Clears what the case before left behind: the message line runs out, the popup is closed and
    // gets a second to go. Without this an old text could pass for the new one.
    Step(MenuManager::kMessageSeconds + 0.1f);
    login.manager->CloseAlreadyLogin();
    Step(1);
    const size_t before = Requests("REQ_LOGIN");
    SubmitPassword("secret1");
    ASSERT_TRUE(Received("REQ_LOGIN", before + 1));
    Answer("GET_LOGIN_RESULT", c.answer);
    EXPECT_FALSE(LoadingShown());
    EXPECT_FALSE(gm->isLogin);
    EXPECT_EQ(MessageLine(), c.line) << c.answer.dump();
    EXPECT_EQ(login.alreadyLogin.root->activeSelf(), !c.popup.empty()) << c.answer.dump();
    if (!c.popup.empty()) EXPECT_EQ(login.alreadyLoginText->text, c.popup);
  }
  // A refusal must not leave a sign-in type behind, because a stored type makes the next start
  // sign in by itself.
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::LoginType));
}

TEST_F(LoginManagerTest, AnUnreadableAnswerIsLoggedAndChangesNothing) {
  BuildMenu();
  ToPasswordPanel();
  gm->UserName = "before";
  SubmitPassword("secret1");
  ASSERT_TRUE(Received("REQ_LOGIN"));
  net::Json bad = SuccessfulLogin();
  // One field is spoiled and the others stay readable. The username keeping its old value shows
  // that a partly readable answer is not copied in part.
  bad["points"] = "lots";
  Answer("GET_LOGIN_RESULT", bad);
  EXPECT_FALSE(gm->isLogin);
  EXPECT_EQ(gm->UserName, "before");
  EXPECT_FLOAT_EQ(gm->Points, 0);
  EXPECT_FALSE(LoadingShown());
  EXPECT_EQ(MessageLine(), LoginManager::kUnreadableMessage);
  EXPECT_TRUE(log.Contains("GET_LOGIN_RESULT answer unreadable: points"));
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::LoginType));
}

TEST_F(LoginManagerTest, ALostConnectionMidSignInSaysSoAndTheNextConnectionSignsInAfterABackOff) {
  AppPrefs::Set(AppPrefs::LoginType, "Phone");
  AppPrefs::Set(AppPrefs::UserPhone, "03001234567");
  AppPrefs::SetStoredPassword("secret1");
  BuildMenu();
  EXPECT_TRUE(LoadingShown()) << "stored credentials: the cover from the start";
  Step(LoginManager::kAutoSignInDelay + 0.05f);
  ASSERT_TRUE(Received("REQ_LOGIN"));
  EXPECT_EQ(Last("REQ_LOGIN")["password"], "secret1");
  // The server goes down before it answers.
  const std::uint16_t port = server->Port();
  server.reset();
  ASSERT_TRUE(Settle([this] { return !LoadingShown(); }));
  EXPECT_EQ(MessageLine(), LoginManager::kRetryMessage);
  EXPECT_FALSE(gm->isLogin);
  // Up again on its port: the client reconnects by itself; the sign-in waits out its back-off in
  // game time.
  Restart(port);
  ASSERT_TRUE(Settle([] { return Client()->IsConnected(); }));
  EXPECT_EQ(Requests("REQ_LOGIN"), 1u);
  // The wait is cut in two: at half of kRetryFirstSeconds the count is still 1, and 0.1 s past the
  // full time the second request is due.
  Step(LoginManager::kRetryFirstSeconds / 2);
  EXPECT_EQ(Requests("REQ_LOGIN"), 1u) << "not before the back-off";
  Step(LoginManager::kRetryFirstSeconds / 2 + 0.1f);
  ASSERT_TRUE(Received("REQ_LOGIN", 2));
  Answer("GET_LOGIN_RESULT", SuccessfulLogin());
  EXPECT_TRUE(gm->isLogin);
}

TEST_F(LoginManagerTest, WithTheServerDownTheCoverGoesAndTheFirstConnectionSignsIn) {
  AppPrefs::Set(AppPrefs::LoginType, "Phone");
  AppPrefs::Set(AppPrefs::UserPhone, "03001234567");
  AppPrefs::SetStoredPassword("secret1");
  const std::uint16_t port = server->Port();
  server.reset();  // down before the start
  BuildMenu(false);
  // With nothing listening, this first attempt fails. The sign-in delay then passes without a
  // connection, so the cover has to go without any answer from a server.
  Client()->Connect();
  Step(LoginManager::kAutoSignInDelay + 0.05f);
  ASSERT_TRUE(Settle([this] { return !LoadingShown(); }));
  EXPECT_EQ(MessageLine(), LoginManager::kRetryMessage);
  // Up again on the same port: the client's own reconnection finds it.
  Restart(port);
  ASSERT_TRUE(Settle([] { return Client()->IsConnected(); }));
  Step(LoginManager::kRetryFirstSeconds + 0.1f);
  // No request could arrive while the server was down, so the one received here is the first.
  ASSERT_TRUE(Received("REQ_LOGIN"));
  Answer("GET_LOGIN_RESULT", SuccessfulLogin());
  EXPECT_TRUE(gm->isLogin);
}

TEST_F(LoginManagerTest, BackFromAMatchEachNewConnectionSignsInAgainBehindTheOpenScreen) {
  // The menu built again after a match: the player signed in during this run.
  gm->isLogin = true;
  // The credentials are put in gm by hand and not in AppPrefs: a menu built again in the same run
  // works from what gm still holds.
  gm->_Login_Mode = LOGIN_MODE::phone;
  gm->UserPhone = "03001234567";
  gm->UserPassword = "secret1";
  Connect();  // the connection the match used
  BuildMenu(false);
  EXPECT_EQ(gm->UserPassword, "secret1") << "kept for the next connection";
  MenuManager::Instance()->On_Home();
  Step(LoginManager::kAutoSignInDelay + 0.1f);
  EXPECT_EQ(Requests("REQ_LOGIN"), 0u) << "signed in already";
  // Brings the server down and up again on its port, and returns true once the client is connected
  // and the new server has noted the connection.
  auto restart = [this] {
    const std::uint16_t port = server->Port();
    server.reset();
    {
      std::lock_guard lock(mutex);
      // The number of the old connection is wiped after the old server is gone. If it stayed, the
      // wait below could end before the new server had seen the client.
      connection = 0;
    }
    Restart(port);
    return Settle([this] {
      std::lock_guard lock(mutex);
      return Client()->IsConnected() && connection != 0;
    });
  };
  // The server restarts: it knows the new connection's player only once it signs in.
  ASSERT_TRUE(restart());
  ASSERT_TRUE(Received("REQ_LOGIN"));
  EXPECT_EQ(Last("REQ_LOGIN")["userphone"], "03001234567");
  EXPECT_EQ(Last("REQ_LOGIN")["password"], "secret1");
  EXPECT_FALSE(LoadingShown()) << "no cover over the open screen";
  net::Json again = SuccessfulLogin();
  again["points"] = "99";
  Answer("GET_LOGIN_RESULT", again);
  EXPECT_FLOAT_EQ(gm->Points, 99);
  Step(LoginManager::kHomeDelay + 0.1f);
  EXPECT_TRUE(home.panel->activeInHierarchy());
  EXPECT_FALSE(LoadingShown());
  EXPECT_EQ(Requests("REQ_LOGIN"), 1u);
  // Refused the next time (the password changed meanwhile): the player is told so.
  ASSERT_TRUE(restart());
  ASSERT_TRUE(Received("REQ_LOGIN"));
  Answer("GET_LOGIN_RESULT", {{"result", "failed"}, {"message", "Invalid PASSWORD for this number"}});
  EXPECT_EQ(MessageLine(), "Invalid PASSWORD for this number");
  EXPECT_TRUE(home.panel->activeInHierarchy());
}

TEST_F(LoginManagerTest, AStoredTypeOfAnotherKindGoesOutAsItIsWithTheDeviceTokenOnly) {
  AppPrefs::Set(AppPrefs::LoginType, "Guest");
  BuildMenu();
  Step(LoginManager::kAutoSignInDelay + 0.05f);
  ASSERT_TRUE(Received("REQ_LOGIN"));
  net::Json sent = Last("REQ_LOGIN");
  // Two fields, the type and the device token, so no phone number or password went along.
  EXPECT_EQ(sent.size(), 2u) << sent.dump();
  EXPECT_EQ(sent["logintype"], "Guest");
}

TEST_F(LoginManagerTest, APushTokenGoesOutOnlyOnceSignedInAndARefusedGoogleSignUpSignsIn) {
  BuildMenu();
  // There is no UserID yet, so this token must not be sent. The count of 1 below proves it, after
  // 0.3 s in which a held-back one could still arrive.
  gm->OnFcmTokenRefreshed.Invoke("token-before");
  gm->UserID = "100001";
  gm->OnFcmTokenRefreshed.Invoke("token-after");
  ASSERT_TRUE(Received("REQ_UPDATE_TOKEN"));
  Step(0.3f);
  EXPECT_EQ(Requests("REQ_UPDATE_TOKEN"), 1u);
  EXPECT_EQ(Last("REQ_UPDATE_TOKEN").dump(), R"({"userid":"100001","device_token":"token-after"})");

  gm->_Login_Mode = LOGIN_MODE::google;
  gm->GoogleID = "google-credential";
  login.checkBox->Set(true);
  login.ageCheckBox->Set(true);
  login.manager->Register("");
  Step(0.2f);
  ASSERT_TRUE(Received("REQ_REGISTER"));
  // For Google, a refused sign-up is followed by a sign-in with the same credential. For a phone
  // sign-up the refusal text is shown and the player stays signed out.
  Answer("GET_REGISTER_RESULT", {{"result", "failed"}, {"loginMode", "google"}});
  ASSERT_TRUE(Received("REQ_LOGIN"));
  EXPECT_EQ(Last("REQ_LOGIN")["logintype"], "Google");
  EXPECT_EQ(Last("REQ_LOGIN")["google_id"], "google-credential");
}

TEST_F(LoginManagerTest, GoogleAndFacebookButtonsSayWhatTheyCannotDo) {
  BuildMenu();
  ASSERT_TRUE(Tap(login.startGoogle));
  EXPECT_EQ(MessageLine(), "Google sign-in is not set up on this build.");
  ASSERT_TRUE(Tap(login.startFacebook));
  EXPECT_EQ(MessageLine(), "Please use Phone or Google login");
  EXPECT_EQ(Requests("REQ_LOGIN"), 0u);
}

// A word wholly in capitals is kept; another has its first letter raised and the rest lowered, so
// "aCCOUNT" gives "Account". A hyphen starts a new word, as in "Sign-In", and digits and
// punctuation pass unchanged.
TEST(TitleCaseTest, EachWordCapitalisedAndAllCapitalWordsKept) {
  EXPECT_EQ(ToTitleCase("already logged in"), "Already Logged In");
  EXPECT_EQ(ToTitleCase("aCCOUNT on ANOTHER device"), "Account On ANOTHER Device");
  EXPECT_EQ(ToTitleCase("sign-in refused: 300 seconds."), "Sign-In Refused: 300 Seconds.");
  EXPECT_EQ(ToTitleCase(""), "");
}

}  // namespace

namespace {

TEST_F(LoginManagerTest, SignOutForgetsTheStoredKeysTellsTheServerAndReloadsTheMenu) {
  int menuLoads = 0;
  // A counter takes the place of the real menu scene, so the reload can be counted without
  // building a second menu.
  engine::SceneManager::Register("MenuScene", [&menuLoads] { ++menuLoads; });
  BuildMenu();
  ToPasswordPanel();
  SubmitPassword("secret1");
  ASSERT_TRUE(Received("REQ_LOGIN"));
  Answer("GET_LOGIN_RESULT", SuccessfulLogin());
  Step(LoginManager::kHomeDelay + 0.1f);
  ASSERT_TRUE(platform->credentials().Get("UserPassword"));
  // Set by the test so that its removal can be seen. A key that was absent beforehand would pass
  // the check below for nothing.
  AppPrefs::Set(AppPrefs::FirstUser, "true");
  ASSERT_TRUE(Tap(home.signOut));
  ASSERT_TRUE(Received("REQ_LOGOUT"));
  // The request carries the id that the sign-out also clears from gm, so the id has to be read
  // before the clearing.
  EXPECT_EQ(Last("REQ_LOGOUT").dump(), R"({"userid":"100001"})");
  EXPECT_FALSE(platform->credentials().Get("UserPassword"));
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::LoginType));
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::UserPhone));
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::FirstUser)) << "the first-start notice shows again";
  EXPECT_FALSE(gm->isLogin);
  // The next player on this device sees nothing of this one's.
  EXPECT_EQ(gm->UserName, "");
  EXPECT_EQ(gm->UserID, "");
  EXPECT_EQ(gm->AvatarURL, "");
  EXPECT_EQ(gm->Points, 0);
  EXPECT_EQ(gm->WinningAmount, 0);
  EXPECT_EQ(gm->Bonus, 0);
  EXPECT_EQ(gm->Online_Multiplayer.played, 0);
  EXPECT_EQ(gm->UPIID, "");
  Frame();
  EXPECT_EQ(menuLoads, 1);
}

}  // namespace

namespace {

// A press goes back one panel: password, phone, start. The exit popup comes up on the third press,
// when there is no step left. The frames after a press let the panels change before they are read.
TEST_F(LoginManagerTest, TheBackKeyGoesOneSignInStepBackAndOpensTheExitPopupOnTheStartPanel) {
  BuildMenu();
  ToPasswordPanel();
  engine::Engine::Get().PressBackKey();
  Frame();
  Frame();
  EXPECT_FALSE(login.otpPanel->activeSelf());
  EXPECT_TRUE(login.phonePanel->activeSelf());
  EXPECT_FALSE(MenuManager::Instance()->exitPopUp->activeSelf()) << "a step back is no exit question";
  engine::Engine::Get().PressBackKey();
  Frame();
  Frame();
  EXPECT_FALSE(login.phonePanel->activeSelf());
  EXPECT_TRUE(login.startPanel->activeSelf());
  EXPECT_FALSE(MenuManager::Instance()->exitPopUp->activeSelf());
  engine::Engine::Get().PressBackKey();
  Frame();
  Frame();
  EXPECT_TRUE(MenuManager::Instance()->exitPopUp->activeSelf());
}

}  // namespace
