// Accounts over real loopback sockets: our client against the running server.
#include <gtest/gtest.h>

#include "ServerTestKit.h"
#include "server/Secrets.h"

using namespace servertest;

namespace {

// Drives a server running inside the test process through real client connections, and checks its
// answers, its log and, through the admin command, its ledger. Tests that use this fixture each
// get a fresh data folder, a clock they move by hand and a server with a low sign-in limit; the
// tests that need other settings build their own server. A sign-in moves the account to the new
// connection, so the order of sign-ins and requests matters throughout.
class ServerAccounts : public ::testing::Test {
 protected:
  ServerAccounts() : server(dir.path(), Config(), clock.AsClock()) {}
  static server::ServerConfig Config() {
    server::ServerConfig c = FastConfig();
    // Three failures lock a phone number for 120 seconds; the rate limit test counts its wrong
    // passwords and its clock step by these two values.
    c.signinMaxFailures = 3;
    c.signinLockoutSeconds = 120;
    return c;
  }
  std::unique_ptr<TestClient> Connected() {
    auto c = std::make_unique<TestClient>(server.Port());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(c->Connect());
    return c;
  }

  // The order of these members matters: the server is constructed from the folder and the clock,
  // so it must come after them, and it is destroyed before them.
  TempDir dir;
  TestClock clock;
  InProcessServer server;
};

TEST_F(ServerAccounts, RegisterThenSignInAgainOnANewConnection) {
  // Created before the first request, so that the checks for leaked secrets at the end cover the
  // registration as well as the sign-ins.
  LogLines log;
  auto first = Connected();
  EXPECT_EQ(Text(first->Ask("REQ_VALID_PHONE", Fields({{"phone", "03001112223"}}), "REQ_VALID_PHONE_RESULT"), "result"),
            "success");
  Json reg = first->Ask("REQ_REGISTER", RegisterPayload("Asha", "03001112223", "secret123"), "GET_REGISTER_RESULT");
  ASSERT_EQ(Text(reg, "result"), "success") << reg.dump();
  std::string userid = Text(reg, "userid");
  EXPECT_EQ(Text(reg, "loginMode"), "phone");
  // A new account has no points; the sign-up gift of 20 is kept in the separate bonus balance,
  // read further down.
  EXPECT_EQ(Text(reg, "points"), "0");
  EXPECT_EQ(Text(reg, "referral_code").size(), 6u);
  EXPECT_TRUE(reg["banned"].is_number());
  // The same question that succeeded before registration now fails, because the number belongs to
  // an account.
  EXPECT_EQ(Text(first->Ask("REQ_VALID_PHONE", Fields({{"phone", "03001112223"}}), "REQ_VALID_PHONE_RESULT"), "result"),
            "failed");
  // Registration signs the connection in.
  EXPECT_EQ(Text(first->Ask("REQ_GET_COINS", Fields({{"userid", userid}}), "REQ_COIN_RESULT"), "bonus"), "20");

  // The next start of the app signs in automatically with the stored password.
  auto second = Connected();
  Json login = second->Ask("REQ_LOGIN", PhoneLogin("03001112223", "secret123"), "GET_LOGIN_RESULT");
  ASSERT_EQ(Text(login, "result"), "success") << login.dump();
  EXPECT_EQ(Text(login, "userid"), userid);
  EXPECT_EQ(Text(login, "username"), "Asha");
  EXPECT_EQ(Text(login, "points"), "0");
  EXPECT_EQ(Text(login, "ant"), "0");
  EXPECT_EQ(Text(login, "bonus"), "20");
  // The JSON types are checked as well as the values: balances travel as strings, flags and
  // counters as numbers.
  EXPECT_TRUE(login["points"].is_string());
  for (const char* bare : {"banned", "level", "referral_count", "added", "kyc_status"})
    EXPECT_TRUE(login[bare].is_number()) << bare;
  EXPECT_EQ(login["banned"], 0);
  EXPECT_TRUE(login["online_multiplayer"]["played"].is_number());
  EXPECT_TRUE(login["won_streaks"]["best"].is_number());
  // The old connection no longer acts for the account.
  Json old = first->Ask("REQ_GET_COINS", Fields({{"userid", userid}}), "REQ_COIN_RESULT");
  EXPECT_EQ(Text(old, "result"), "failed");
  EXPECT_EQ(Text(old, "message"), "Please sign in first");
  EXPECT_TRUE(log.Contains("[CONN] connection"));
  // The log may hold neither the password typed above nor a stored hash, which would show by its
  // Argon2id prefix.
  EXPECT_FALSE(log.Contains("secret123"));
  EXPECT_FALSE(log.Contains("device-1"));
  EXPECT_FALSE(log.Contains("$argon2id$"));
}

TEST_F(ServerAccounts, WrongPasswordsAreRateLimitedPerPhoneNumber) {
  Player p = NewPlayer(server.Port(), "Bilal", "03002223334");
  auto c = Connected();
  Json wrong = c->Ask("REQ_LOGIN", PhoneLogin(p.phone, "wrong-one"), "GET_LOGIN_RESULT");
  EXPECT_EQ(Text(wrong, "result"), "failed");
  EXPECT_EQ(Text(wrong, "message"), "Invalid password");
  c->Ask("REQ_LOGIN", PhoneLogin(p.phone, "wrong-two"), "GET_LOGIN_RESULT");
  c->Ask("REQ_LOGIN", PhoneLogin(p.phone, "wrong-three"), "GET_LOGIN_RESULT");
  // The password is right this time. It is refused because the three failures before it used up
  // the limit, so a lockout can't be ended by finding the password.
  Json locked = c->Ask("REQ_LOGIN", PhoneLogin(p.phone, p.password), "GET_LOGIN_RESULT");
  EXPECT_EQ(Text(locked, "result"), "failed");
  EXPECT_NE(Text(locked, "message").find("Too many sign-in attempts"), std::string::npos) << locked.dump();
  // One second past the 120-second lockout. Only the test clock moves, so nothing really waits.
  clock.Advance(121);
  EXPECT_EQ(Text(c->Ask("REQ_LOGIN", PhoneLogin(p.phone, p.password), "GET_LOGIN_RESULT"), "result"), "success");
  Json unknown = c->Ask("REQ_LOGIN", PhoneLogin("03009990000", "secret123"), "GET_LOGIN_RESULT");
  EXPECT_EQ(Text(unknown, "result"), "failed");
}

TEST_F(ServerAccounts, AReferralCodePaysTheReferrerThroughTheLedgerAndABadOneRegistersNobody) {
  Player referrer = NewPlayer(server.Port(), "Chand", "03003334445");
  // The code is read from a sign-in answer on a temporary connection, which takes the session away
  // from referrer.client.
  std::string code =
      Text(Connected()->Ask("REQ_LOGIN", PhoneLogin(referrer.phone, referrer.password), "GET_LOGIN_RESULT"),
           "referral_code");
  auto c = Connected();
  // Listening starts before the request because registration is answered by two events, and the
  // referral result may arrive while the test still waits for the other one.
  c->Listen("REQ_CHECK_REFFERAL_RESULT");
  Json reg = c->Ask("REQ_REGISTER", RegisterPayload("Dua", "03004445556", "secret123", code), "GET_REGISTER_RESULT");
  EXPECT_EQ(Text(reg, "result"), "success");
  EXPECT_EQ(Text(c->Wait("REQ_CHECK_REFFERAL_RESULT"), "result"), "success");
  auto bad = Connected();
  bad->Listen("REQ_CHECK_REFFERAL_RESULT");
  Json refused = bad->Ask("REQ_REGISTER", RegisterPayload("Eman", "03005556667", "secret123", "ZZZZZZ"), "GET_REGISTER_RESULT");
  // The text is compared letter by letter, so this spelling has to match the server's answer
  // exactly.
  EXPECT_EQ(Text(refused, "result"), "Inavlid Refer Code");
  EXPECT_EQ(Text(bad->Wait("REQ_CHECK_REFFERAL_RESULT"), "result"), "failed");
  // The number still counts as free, which shows that the refused registration left no account
  // behind.
  EXPECT_EQ(Text(bad->Ask("REQ_VALID_PHONE", Fields({{"phone", "03005556667"}}), "REQ_VALID_PHONE_RESULT"), "result"),
            "success");
  // The referrer's session was taken over by the login above: sign in again to read the balance.
  auto again = Connected();
  Json login = again->Ask("REQ_LOGIN", PhoneLogin(referrer.phone, referrer.password), "GET_LOGIN_RESULT");
  // 20 for the referrer's own sign-up plus 10 for the one accepted referral; the refused code
  // added nothing.
  EXPECT_EQ(Text(login, "bonus"), "30");
  EXPECT_EQ(login["referral_count"], 1);
  // The balance alone would not show where the 10 came from, so the ledger is read for the row
  // that explains it.
  auto [code2, ledger] = Admin(dir.path(), {"ledger", referrer.userid});
  EXPECT_EQ(code2, 0);
  EXPECT_NE(ledger.find("referral_bonus"), std::string::npos) << ledger;
}

TEST_F(ServerAccounts, GoogleSignInNeedsAVerifiedCredentialNeverABareId) {
  // A credential signed with the secret shared with the test server, naming the Google id g-1001.
  std::string credential = server::SignTestGoogleCredential(kGoogleSecret, "g-1001");
  auto c = Connected();
  Json reg = c->Ask("REQ_REGISTER",
                    Fields({{"username", "Gul"}, {"loginMode", "google"}, {"google_id", credential}, {"userphone", ""},
                            {"referral", ""}, {"useremail", "gul@example.com"}, {"userphoto", ""},
                            {"device_token", "d"}, {"userState", ""}, {"password", ""}, {"age_confirmed", "1"}}),
                    "GET_REGISTER_RESULT");
  ASSERT_EQ(Text(reg, "result"), "success") << reg.dump();
  // Keeps everything but google_id the same, so the different outcomes of the next two sign-ins
  // can only come from the id sent.
  auto google = [](const std::string& id) {
    return Fields({{"logintype", "Google"}, {"device_token", "d"}, {"google_id", id}});
  };
  // This is the very id the account was registered under, but without a signature to prove it.
  Json bare = Connected()->Ask("REQ_LOGIN", google("g-1001"), "GET_LOGIN_RESULT");
  EXPECT_EQ(Text(bare, "result"), "failed");
  Json verified = Connected()->Ask("REQ_LOGIN", google(credential), "GET_LOGIN_RESULT");
  EXPECT_EQ(Text(verified, "result"), "success");
  EXPECT_EQ(Text(verified, "userid"), Text(reg, "userid"));
  // Registering the same Google account again fails in the Google mode, so the client signs in.
  Json twice = Connected()->Ask("REQ_REGISTER",
                                Fields({{"username", "Gul"}, {"loginMode", "google"}, {"google_id", credential},
                                        {"userphone", ""}, {"referral", ""}, {"useremail", ""}, {"userphoto", ""},
                                        {"device_token", "d"}, {"userState", ""}, {"password", ""}, {"age_confirmed", "1"}}),
                                "GET_REGISTER_RESULT");
  EXPECT_EQ(Text(twice, "result"), "failed");
  EXPECT_EQ(Text(twice, "loginMode"), "google");
}

TEST(ServerWithoutGoogle, RefusesEveryGoogleSignIn) {
  TempDir dir;
  server::ServerConfig config = FastConfig();
  config.googleVerifier = "none";
  InProcessServer server(dir.path(), config, server::SystemClock());
  TestClient c(server.Port());
  ASSERT_TRUE(c.Connect());
  // Signed the same way as the credential accepted in the test above, so the refusal comes from
  // the verifier setting and not from a malformed credential.
  std::string credential = server::SignTestGoogleCredential(kGoogleSecret, "g-7");
  Json login = c.Ask("REQ_LOGIN", Fields({{"logintype", "Google"}, {"device_token", ""}, {"google_id", credential}}),
                     "GET_LOGIN_RESULT");
  EXPECT_EQ(Text(login, "result"), "failed");
}

TEST_F(ServerAccounts, SettingsBlocksAnswerBeforeSignIn) {
  auto c = Connected();
  Json game = c->Ask("REQ_GAME_SETTINGS", "REQ_GAMESETTINGS_RESULT");
  EXPECT_EQ(Text(game, "result"), "success");
  // The names are compared as the server sends them, odd spellings included. In the check,
  // contains has to come first: indexing a non-const JSON object with an absent key would add that
  // key as null.
  for (const char* key : {"commission", "min_withdraw", "max_withdraw", "refer_bonus", "signup_bonus", "whatsapp",
                          "telegram", "instagram", "linkedin", "pinterest", "github", "primarycontact",
                          "secondrycontact", "primarymail", "support_mail", "facebook", "youtube", "twitter",
                          "bot_status", "botmode", "killpoint", "homepoint", "appversion", "website_url",
                          "fivemingame", "classictime", "privatetime", "maintainance_mode", "withdrawal_method",
                          "website_name"})
    EXPECT_TRUE(game.contains(key) && game[key].is_string()) << key;
  EXPECT_EQ(Text(game, "signup_bonus"), "20");
  Json bank = c->Ask("REQ_BANKDETAILS", "REQ_BANKDETAILS_RESULT");
  EXPECT_EQ(Text(bank, "easypaisa_enabled"), "true");
  EXPECT_TRUE(bank.contains("sadapay_account_number"));
  EXPECT_TRUE(bank.contains("bank_iban"));
  Json links = c->Ask("REQ_GAME_SUPPORTLINK", "REQ_SUPPORTLINK_RESULT");
  EXPECT_TRUE(links.contains("website_url"));
  Json offers = c->Ask("REQ_GET_OFFER_AMOUNT", "REQ_OFFER_AMOUNT_RESULT");
  ASSERT_TRUE(offers["length"].is_number());
  // The answer carries its own element count, which has to agree with the array beside it.
  EXPECT_EQ(offers["length"], offers["OfferAmount"].size());
  EXPECT_EQ(Text(offers["OfferAmount"][0], "bid_value"), "500");
  Json ads = c->Ask("REQ_GET_IMAGE_ADMOB", "REQ_IMAGE_LINK_RESULT");
  EXPECT_EQ(ads["length"], 0);
}

TEST_F(ServerAccounts, ARequestNamingAnotherAccountIsRefusedAndChangesNothing) {
  // Player a sends each request below on a signed-in connection but puts b's id in it, so being
  // signed in is not enough to pass.
  Player a = NewPlayer(server.Port(), "Faiz", "03006667778");
  Player b = NewPlayer(server.Port(), "Hina", "03007778889");
  LogLines log;
  struct Case {
    const char* event;
    const char* answer;
    Json payload;
  } cases[] = {
      {"REQ_GET_COINS", "REQ_COIN_RESULT", Fields({{"userid", b.userid}})},
      {"REQ_GET_DEPOSITE_HISTORY", "RES_GET_DEPOSITE_HISTORY", Fields({{"userId", b.userid}})},
      {"REQ_UPI_ID", "REQ_UPI_RESULT", Fields({{"userid", b.userid}, {"upi_id", "thief@bank"}, {"upi_name", "T"}})},
      {"REQ_ADD_WITHDRAW", "REQ_ADD_WITHDRAW_RESULT",
       Fields({{"userid", b.userid}, {"amount", "100"}, {"payment_method", "JazzCash"}, {"account_title", "T"},
               {"wallet_number", "03000000000"}})},
      {"REQ_UPDATE_USERINFO", "REQ_UPDATE_USERINFO_RESULT",
       Fields({{"username", "Hacked"}, {"userid", b.userid}, {"points", "0"}, {"winning_amount", "0"}, {"level", "1"},
               {"online_played", "0"}, {"online_won", "0"}, {"friend_played", "0"}, {"friend_won", "0"},
               {"tokenscaptured_mine", "0"}, {"tokenscaptured_opponents", "0"}, {"wonstreaks_current", "0"},
               {"wonstreaks_best", "0"}, {"updatetype", "AfterPlay"}})},
      {"REQ_UPDATE_USERCOINS", "REQ_UPDATE_USERCOINS_RESULT",
       Fields({{"userId", b.userid}, {"points", "1"}, {"winningAmount", "1"}})},
  };
  for (const Case& c : cases) {
    Json answer = a.client->Ask(c.event, c.payload, c.answer);
    EXPECT_EQ(Text(answer, "result"), "failed") << c.event;
    EXPECT_EQ(Text(answer, "message"), "This request names another account") << c.event;
  }
  // Six cases, so at least six log lines: each refusal has to leave a trace, not just an answer.
  EXPECT_GE(log.Count("named another account"), 6);
  // Read back over b's own connection; the name would be "Hacked" had the profile update gone
  // through.
  Json info = b.client->Ask("REQ_USER_INFO", Fields({{"userid", b.userid}}), "GET_USERINFO_RESULT");
  EXPECT_EQ(Text(info, "username"), "Hina");
  // The payout id is read from a sign-in answer. This comes last because it takes the session away
  // from b.client.
  Json login = Connected()->Ask("REQ_LOGIN", PhoneLogin(b.phone, b.password), "GET_LOGIN_RESULT");
  EXPECT_EQ(Text(login, "upi_id"), "");
}

TEST_F(ServerAccounts, PlayerInfoShowsAnotherPlayersProfileButNotTheirBalance) {
  Player a = NewPlayer(server.Port(), "Iqra", "03008889990");
  Player b = NewPlayer(server.Port(), "Jawad", "03009990001");
  // Gives b a balance other than zero, so that the "0" shown to a below means hidden and not
  // simply empty.
  ASSERT_EQ(Admin(dir.path(), {"credit", b.userid, "points", "250", "--reason", "test"}).first, 0);
  Json other = a.client->Ask("REQ_USER_INFO", Fields({{"userid", b.userid}}), "GET_USERINFO_RESULT");
  EXPECT_EQ(Text(other, "result"), "success");
  EXPECT_EQ(Text(other, "username"), "Jawad");
  EXPECT_EQ(Text(other, "points"), "0");
  EXPECT_TRUE(other["level"].is_number());
  Json self = b.client->Ask("REQ_USER_INFO", Fields({{"userid", b.userid}}), "GET_USERINFO_RESULT");
  // The same request and the same account, but asked by its owner: the real 250 appears.
  EXPECT_EQ(Text(self, "points"), "250");
  // An id that isn't a number has to produce an ordinary failed answer.
  Json bot = a.client->Ask("REQ_USER_INFO", Fields({{"userid", "_BOT4524"}}), "GET_USERINFO_RESULT");
  EXPECT_EQ(Text(bot, "result"), "failed");
}

// Many accounts sign in from behind one address (a proxy, a café): failures there slow that
// address down, and lock out only the phone numbers that failed.
TEST(ServerSignInAddress, FailuresFromOneAddressSlowItDownButLockNoOtherAccountOut) {
  LogLines log;
  TempDir dir;
  server::ServerConfig config = FastConfig();
  // Two failures lock a phone number, four slow the address down by one second. The guesses below
  // are counted to reach both limits at once.
  config.signinMaxFailures = 2;
  config.signinAddressMaxFailures = 4;
  config.signinAddressDelaySeconds = 1;
  InProcessServer server(dir.path(), config, server::SystemClock());
  Player victim = NewPlayer(server.Port(), "Victim", "03004440001");
  Player other = NewPlayer(server.Port(), "Other", "03004440002");
  TestClient guesser(server.Port());
  ASSERT_TRUE(guesser.Connect());
  // One failure each for two numbers: the address count reaches 2 while neither number reaches its
  // own limit.
  for (const char* phone : {"03004449991", "03004449992"})
    EXPECT_EQ(Text(guesser.Ask("REQ_LOGIN", PhoneLogin(phone, "guess"), "GET_LOGIN_RESULT"), "result"), "failed");
  // Two more failures on one number bring it to its limit of 2 and the address to 4. Both still
  // answer "Invalid password", since the lock only applies to attempts after the limit is reached.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Text(guesser.Ask("REQ_LOGIN", PhoneLogin(other.phone, "guess"), "GET_LOGIN_RESULT"), "message"),
              "Invalid password");
  EXPECT_TRUE(log.Contains("its sign-ins are slowed down"));
  // The guessed number is locked; the victim behind the same address still signs in, slowed.
  Json locked = guesser.Ask("REQ_LOGIN", PhoneLogin(other.phone, other.password), "GET_LOGIN_RESULT");
  EXPECT_NE(Text(locked, "message").find("Too many sign-in attempts"), std::string::npos) << locked.dump();
  // A new connection from the same loopback address, which shows that the slowdown belongs to the
  // address and not to the connection that guessed.
  TestClient again(server.Port());
  ASSERT_TRUE(again.Connect());
  const auto t0 = std::chrono::steady_clock::now();
  Json login = again.Ask("REQ_LOGIN", PhoneLogin(victim.phone, victim.password), "GET_LOGIN_RESULT");
  EXPECT_EQ(Text(login, "result"), "success") << login.dump();
  // The delay is one second of real time; 900 ms leaves some room for timer differences.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900)) << "the address is slowed down";
}

TEST_F(ServerAccounts, PayoutPathsTellNobodyWhichAccountsExist) {
  Player p = NewPlayer(server.Port(), "Kiran", "03004450001");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  for (const char* path : {"/cashfree/add_beneficiary", "/cashfree/add_upi_beneficiary", "/cashfree/transfer_balance"}) {
    SCOPED_TRACE(path);
    // The answer for an existing player is the yardstick for the ids below, which cover an unused
    // number, zero, text and nothing at all.
    auto known = HttpGet(base + path + "?playerid=" + p.userid + "&name=K&upi=k%40bank&amount=10");
    EXPECT_EQ(known.first, 200);
    for (const std::string id : {"999999", "0", "abc", ""}) {
      auto answer = HttpGet(base + path + "?playerid=" + id + "&name=K&upi=k%40bank&amount=10");
      // Compares status and body together, so a difference in either would reveal which ids exist.
      EXPECT_EQ(answer, known) << "playerid=" << id;
    }
  }
}

}  // namespace
