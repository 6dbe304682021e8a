// Google sign-in through the system browser: the test is the browser (it opens the address the
// platform was asked to open and comes back to the redirect as a browser does), a loopback identity
// provider is the token endpoint and key set, and the real game server verifies what came out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "IdentityProviderStandIn.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "lobby/GoogleSignIn.h"
#include "net/HttpClient.h"
#include "net/OAuth.h"
#include "net/server/HttpText.h"
#include "server/LudoServer.h"
#include "server/ServerConfig.h"

namespace {

using net::Json;

// Used on both sides: the sign-in sends it, and the provider's token names it as audience, which
// the game server compares with its own list.
constexpr const char* kDesktopClient = "5678-desktop.apps.googleusercontent.com";
constexpr const char* kIssuedCode = "4/0Ad-code-from-the-provider";

// Real time only carries bytes: frames of no game time until `done`, capped at 10 s of wall time.
bool Settle(const std::function<bool()>& done) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > cap) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine::Engine::Get().Tick(0);
  }
  return true;
}

std::map<std::string, std::string> QueryOf(const std::string& url) {
  std::string path, query;
  net::server::SplitTarget(url, path, query);
  return net::server::ParseQuery(query);
}

// The browser: one GET at a time on a client of its own, its answer kept.
class Browser {
 public:
  // Drops the previous page first; otherwise Answered would report the old answer as the new one.
  void Get(const std::string& url) {
    page_.reset();
    http_.Get(url, [this](const net::HttpResult& r) { page_ = r; });
  }
  // Has to be called repeatedly, as Settle does, because polling is what moves this client's
  // request along. A failed connection also counts as an answer, with ok false and status 0.
  bool Answered() {
    http_.Poll();
    return page_.has_value();
  }
  // Valid only after Answered has returned true; before that the optional is empty and must not be
  // read.
  const net::HttpResult& page() const { return *page_; }

 private:
  net::HttpClient http_;
  std::optional<net::HttpResult> page_;
};

// Plays both outside parties of the sign-in. Begin starts it and notes what the opened address
// showed, ComeBack returns to the redirect as the browser would, and Done waits for the result.
// TokenAnswer, as the provider, compares the later token request with the values Begin noted, so
// Begin has to run before ComeBack.
class GoogleSignInTest : public ::testing::Test {
 protected:
  GoogleSignInTest() : key_("desktop-key-1") { provider_.Publish({&key_}); }

  void SetUp() override {
    engine::Engine::Get().Reset();
    platform_ = &engine::Platform::UseTestPlatform();
    // The provider issues its code for the challenge it was shown, and trades it for an ID token.
    provider_.AnswerTokens([this](const oidctest::TokenForm& form) { return TokenAnswer(form); });
  }
  void TearDown() override { engine::Engine::Get().Reset(); }

  // A fresh copy for each caller, so a test can change one field without touching the others. The
  // authorization address is never fetched: the test platform only records it, and the test goes
  // straight to the redirect.
  GoogleSignInSettings Settings() const {
    GoogleSignInSettings s;
    s.clientId = kDesktopClient;
    s.authorizationEndpoint = "https://accounts.example.test/o/oauth2/v2/auth";
    s.tokenEndpoint = provider_.TokenUrl();
    return s;
  }

  // Times are taken from the real clock because the game server checks them too. With now at 1000
  // the token is issued at 998 and expires at 4598, a lifetime of 3600 s that began slightly in
  // the past.
  Json Claims() const {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    return {{"iss", "https://accounts.google.com"}, {"aud", kDesktopClient}, {"azp", kDesktopClient},
            {"sub", "110248495921238986420"}, {"email", "gul.khan@example.com"}, {"email_verified", true},
            {"name", "Gul Khan"}, {"picture", "https://lh3.example.test/a/photo=s96-c"},
            {"iat", now - 2}, {"exp", now + 3598}};
  }

  // Trades the code only if the request matches what the browser was shown. Any field that is
  // missing reads as empty and fails the comparison, which gives the 400 answer.
  oidctest::TokenReply TokenAnswer(const oidctest::TokenForm& form) {
    auto field = [&form](const char* key) { return form.count(key) ? form.at(key) : std::string(); };
    const bool valid = field("grant_type") == "authorization_code" && field("code") == kIssuedCode &&
                       field("client_id") == kDesktopClient && field("redirect_uri") == shownRedirect_ &&
                       net::oauth::CodeChallengeS256(field("code_verifier")) == shownChallenge_;
    if (!valid) return {400, R"({"error":"invalid_grant","error_description":"Bad Request"})"};
    // The claims pass through text because the signer takes a different JSON type. The token is
    // kept so tests can compare it with the result and search the log for it.
    idToken_ = oidctest::SignToken(key_, nlohmann::json::parse(Claims().dump()));
    return {200, Json{{"access_token", "ya29.access"}, {"expires_in", 3599}, {"scope", "openid email profile"},
                      {"token_type", "Bearer"}, {"id_token", idToken_}}.dump()};
  }

  // Starts the sign-in and reads what the platform was asked to open.
  void Begin(GoogleSignIn& signIn) {
    signIn.Start([this](const GoogleSignInResult& r) { result_ = r; });
    // Expects exactly one address, so a test that begins more than once must clear openedURLs
    // before each round.
    ASSERT_EQ(platform_->openedURLs.size(), 1u);
    opened_ = QueryOf(platform_->openedURLs[0]);
    // Copies, because the sign-in empties its own redirect address once it has ended, and later
    // requests still need it.
    shownRedirect_ = opened_["redirect_uri"];
    shownChallenge_ = opened_["code_challenge"];
  }

  // The browser comes back to the redirect with these query fields.
  void ComeBack(const net::HttpFields& fields) {
    browser_.Get(net::oauth::WithQuery(shownRedirect_, fields));
    ASSERT_TRUE(Settle([this] { return browser_.Answered(); })) << "the browser got its page";
  }
  // Waits in real time with the game clock still. False means no result came within the cap, so
  // callers assert on it before reading result_.
  bool Done() { return Settle([this] { return result_.has_value(); }); }

  // No code, verifier, state or token in any log line.
  void ExpectNothingSecretLogged() {
    for (const std::string& secret : {std::string(kIssuedCode), opened_["state"], idToken_}) {
      // The token is empty when no exchange took place; an empty text would be found in any log
      // line and fail the check for nothing.
      if (secret.empty()) continue;
      // Even the failure message shows just the first twelve characters, so a failing run does not
      // print the whole value.
      EXPECT_FALSE(log_.Contains(secret)) << "logged: " << secret.substr(0, 12);
    }
    // The verifier never appears in the opened address, so it is read from the forms the provider
    // received.
    for (const auto& form : provider_.TokenForms()) {
      if (!form.count("code_verifier")) continue;
      EXPECT_FALSE(log_.Contains(form.at("code_verifier")));
    }
  }

  // Declared first, so capturing begins before the other members exist and ends after they are
  // gone.
  engine::LogCapture log_;
  engine::TestPlatform* platform_ = nullptr;
  // Declared before the provider, which is handed a pointer to it, so the key outlives its user.
  oidctest::SigningKey key_;
  oidctest::IdentityProvider provider_;
  Browser browser_;
  std::optional<GoogleSignInResult> result_;
  std::map<std::string, std::string> opened_;
  std::string shownRedirect_, shownChallenge_, idToken_;
};

// ----------------------------------------------------------------------------- the pieces

TEST(OAuthPieces, TheS256ChallengeAndTheVerifier) {
  // RFC 7636, appendix B.
  EXPECT_EQ(net::oauth::CodeChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const std::string a = net::oauth::MakeCodeVerifier(), b = net::oauth::MakeCodeVerifier();
  // 43 is the shortest verifier the standard allows, and the length that 32 bytes take in unpadded
  // base64url: 256 bits at 6 per character, rounded up.
  EXPECT_EQ(a.size(), 43u);
  EXPECT_NE(a, b);
  // These characters need no escaping in an address or a form.
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
}

TEST(OAuthPieces, Base64UrlAndUnverifiedClaims) {
  // Lengths of zero to three bytes cover every remainder of the three-byte groups. The explicit
  // lengths keep zero bytes in the string, which a plain literal would cut at the first one.
  for (std::string bytes : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"),
                            std::string("\xfb\xff\xfe", 3), std::string("\0\0", 2)}) {
    EXPECT_EQ(net::oauth::DecodeBase64Url(net::oauth::EncodeBase64Url(bytes)), bytes);
  }
  // The bits 11111011 11111111 split into 62, 63 and, padded with two zero bits, 60, which are
  // '-', '_' and '8'. The first two are where this alphabet differs from ordinary base64.
  EXPECT_EQ(net::oauth::EncodeBase64Url("\xfb\xff"), "-_8");
  // Padding is refused, and so are the '+' and '/' of the ordinary alphabet.
  EXPECT_FALSE(net::oauth::DecodeBase64Url("ab=="));
  EXPECT_FALSE(net::oauth::DecodeBase64Url("a+b/"));

  const std::string claims = net::oauth::EncodeBase64Url(R"({"sub":"42","name":"Gul"})");
  // The last part is no real signature, and the claims are read all the same: this reader checks
  // form only, and the verifying is left to the game server.
  auto read = net::oauth::ReadUnverifiedClaims("e30." + claims + ".c2ln");
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["sub"], "42");
  // In turn: nothing at all, two parts, four parts, a middle part that does not decode, and one
  // that decodes to a JSON array instead of an object.
  for (const std::string& bad : {std::string(""), "e30." + claims, "e30." + claims + ".x.y", std::string("e30.!!.x"),
                                "e30." + net::oauth::EncodeBase64Url("[1]") + ".x"}) {
    EXPECT_FALSE(net::oauth::ReadUnverifiedClaims(bad)) << bad;
  }
}

// ----------------------------------------------------------------------------- the flow

TEST_F(GoogleSignInTest, SignsInEndToEndAndTheServerAcceptsTheToken) {
  GoogleSignIn signIn(Settings());
  Begin(signIn);
  const std::string& authorize = platform_->openedURLs[0];
  EXPECT_EQ(authorize.rfind("https://accounts.example.test/o/oauth2/v2/auth?", 0), 0u) << authorize;
  EXPECT_EQ(opened_["client_id"], kDesktopClient);
  EXPECT_EQ(opened_["response_type"], "code");
  EXPECT_EQ(opened_["scope"], "openid email profile");
  EXPECT_EQ(opened_["code_challenge_method"], "S256");
  // A SHA-256 hash is 32 bytes, which makes 43 characters without padding.
  EXPECT_EQ(shownChallenge_.size(), 43u);
  EXPECT_GE(opened_["state"].size(), 43u);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // address begins with this text.
  EXPECT_EQ(shownRedirect_.rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(shownRedirect_, signIn.redirectUri());
  EXPECT_TRUE(signIn.running());

  // A browser's stray request is no answer: the wait goes on.
  browser_.Get(shownRedirect_ + "favicon.ico");
  ASSERT_TRUE(Settle([this] { return browser_.Answered(); }));
  EXPECT_EQ(browser_.page().status, 404);
  // A second of game time gives a wrongly accepted request the chance to produce a result before
  // the check.
  engine::Engine::Get().TickFor(1);
  EXPECT_FALSE(result_);

  // The provider also returns the granted scope; the extra field and the changed order must not
  // disturb the sign-in.
  ComeBack({{"state", opened_["state"]}, {"code", kIssuedCode}, {"scope", "email profile openid"}});
  EXPECT_EQ(browser_.page().status, 200);
  EXPECT_NE(browser_.page().body.find("You can close this window"), std::string::npos);
  ASSERT_TRUE(Done());
  ASSERT_TRUE(result_->ok()) << result_->message;
  EXPECT_FALSE(signIn.running());
  EXPECT_EQ(result_->account.idToken, idToken_);
  EXPECT_EQ(result_->account.subject, "110248495921238986420");
  EXPECT_EQ(result_->account.name, "Gul Khan");
  EXPECT_EQ(result_->account.email, "gul.khan@example.com");
  EXPECT_EQ(result_->account.picture, "https://lh3.example.test/a/photo=s96-c");
  ASSERT_EQ(provider_.TokenForms().size(), 1u);
  EXPECT_EQ(provider_.TokenForms()[0].count("client_secret"), 0u) << "no secret configured, none sent";
  ExpectNothingSecretLogged();

  // Into the app state as the login screens read it.
  auto* gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  // Copies the account into the state shared by the login screens, where the ID token becomes
  // GoogleID. The registration and login below read it from there.
  ApplyGoogleSignIn(*gm, result_->account);
  EXPECT_EQ(gm->GoogleID, idToken_);
  EXPECT_EQ(gm->UserName, "Gul Khan");
  EXPECT_EQ(gm->UserEmail, "gul.khan@example.com");
  EXPECT_EQ(gm->AvatarURL, "https://lh3.example.test/a/photo=s96-c");
  EXPECT_EQ(gm->_Login_Mode, LOGIN_MODE::google);
  EXPECT_TRUE(gm->GoogleLogined);
  EXPECT_TRUE(platform_->memorySettings().values().empty()) << "nothing stored on the device";

  // The real game server, verifying ID tokens against the provider's key set, registers the account
  // and then signs it in with the same token.
  std::string pattern = (std::filesystem::temp_directory_path() / "ludo-google-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so from here on pattern holds the real directory,
  // used as the server's data directory and removed at the end.
  ASSERT_TRUE(mkdtemp(pattern.data()));
  server::ServerConfig config = server::DefaultConfig();
  // Keeps password hashing cheap; the account here registers with an empty password, so its
  // strength plays no part.
  config.passwordOpslimit = 1;
  config.passwordMemlimit = 8192;
  config.googleVerifier = "oidc";
  // The token's audience is the second entry, which shows that the server accepts any client in
  // the list and not just the first.
  config.googleClientIds = {"1234-web.apps.googleusercontent.com", kDesktopClient};
  config.googleJwksUrl = provider_.JwksUrl();
  // Port 0 lets the system choose a free one, so parallel runs do not collide; Port() tells which
  // it was.
  auto created = server::LudoServer::Create(config, pattern, 0);
  ASSERT_TRUE(created) << created.reason();
  std::unique_ptr<server::LudoServer> game = std::move(created.value());
  ASSERT_TRUE(game->Start());
  // Run occupies this thread until the stop request. It uses game by reference, so the thread must
  // be joined before game is reset.
  std::thread serving([&game] { game->Run(); });
  ASSERT_TRUE(provider_.WaitServed(1)) << "the server fetched the keys";

  // Set before the socket component is created, so it connects to this server and not to its usual
  // address.
  SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(game->Port()));
  engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
  auto client = SocketManager::Instance()->GetSocketIOComponent();
  client->Connect();
  ASSERT_TRUE(Settle([&client] { return client->IsConnected(); }));
  // Both handlers write to this one slot, so only one request may be under way at a time.
  std::optional<Json> answer;
  client->On("GET_REGISTER_RESULT", [&answer](const Json& a) { answer = a; });
  client->On("GET_LOGIN_RESULT", [&answer](const Json& a) { answer = a; });
  // Sends the same request again until it succeeds or the cap passes. Repeating is harmless here
  // because a refused registration creates no account. If no answer arrives at all it returns an
  // empty value, whose "result" then fails the caller's check.
  const auto askUntilSuccess = [&](const char* event, const Json& payload) {
    // The server takes sign-ins once its first key fetch is in; until then it refuses them.
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      answer.reset();
      client->Emit(event, payload);
      if (!Settle([&answer] { return answer.has_value(); })) return Json();
    } while ((*answer)["result"] != "success" && std::chrono::steady_clock::now() < cap);
    return *answer;
  };
  Json registration = askUntilSuccess(
      "REQ_REGISTER", net::Request({{"username", gm->UserName}, {"loginMode", "google"}, {"google_id", gm->GoogleID},
                                    {"userphone", ""}, {"referral", ""}, {"useremail", gm->UserEmail},
                                    {"userphoto", gm->AvatarURL}, {"device_token", "device-g"},
                                    {"userState", "Punjab"}, {"password", ""}, {"age_confirmed", "1"}}));
  EXPECT_EQ(registration["result"], "success") << registration.dump();
  Json login = askUntilSuccess(
      "REQ_LOGIN", net::Request({{"logintype", "Google"}, {"device_token", "device-g"}, {"google_id", gm->GoogleID}}));
  EXPECT_EQ(login["result"], "success") << login.dump();
  EXPECT_EQ(login["username"], "Gul Khan");
  // The same token finds the account just registered instead of making another.
  EXPECT_EQ(login["userid"], registration["userid"]);
  // Asked again because the token has since travelled in the registration and login requests,
  // which could have logged it.
  ExpectNothingSecretLogged();

  engine::Engine::Get().Reset();  // the client before the server
  SocketManager::OverrideServerUrl("");
  // The order matters: the stop lets Run return, the join waits for it, and only then is the
  // server destroyed and its directory removed.
  game->RequestStop();
  serving.join();
  game.reset();
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
}

TEST_F(GoogleSignInTest, TheClientSecretGoesToTheTokenEndpointOnlyWhenConfigured) {
  GoogleSignInSettings s = Settings();
  s.clientSecret = "GOCSPX-desktop-not-secret";
  GoogleSignIn signIn(s);
  Begin(signIn);
  ComeBack({{"code", kIssuedCode}, {"state", opened_["state"]}});
  ASSERT_TRUE(Done());
  EXPECT_TRUE(result_->ok()) << result_->message;
  // Checked before indexing the list; the fixture's provider ignores the secret, so only the
  // recorded form shows that it was sent.
  ASSERT_EQ(provider_.TokenForms().size(), 1u);
  EXPECT_EQ(provider_.TokenForms()[0].at("client_secret"), "GOCSPX-desktop-not-secret");
}

TEST_F(GoogleSignInTest, AnAnswerWithAnotherStateIsRefusedAndNoCodeIsExchanged) {
  struct Case {
    const char* name;
    // A function, because one case is derived from the state of the running attempt, which is
    // known only after Begin.
    std::function<net::HttpFields(const std::string& state)> fields;
  } cases[] = {
      {"another state", [](const std::string&) { return net::HttpFields{{"state", "c3RhdGUtb2YtYW5vdGhlcg"}, {"code", kIssuedCode}}; }},
      {"no state", [](const std::string&) { return net::HttpFields{{"code", kIssuedCode}}; }},
      {"one character short", [](const std::string& state) { return net::HttpFields{{"state", state.substr(1)}, {"code", kIssuedCode}}; }},
      {"an error without the state", [](const std::string&) { return net::HttpFields{{"error", "access_denied"}}; }},
  };
  GoogleSignIn signIn(Settings());
  for (const Case& c : cases) {
    // One object serves all the rounds, which also shows that a refused sign-in can be started
    // again. The old result has to go, or Done would return at once with it.
    result_.reset();
    platform_->openedURLs.clear();
    Begin(signIn);
    ComeBack(c.fields(opened_["state"]));
    // Unlike the stray request, which gets 404 and leaves the wait running, an answer at the
    // redirect address with a wrong or absent state ends the attempt.
    EXPECT_EQ(browser_.page().status, 400) << c.name;
    EXPECT_NE(browser_.page().body.find("You can close this window"), std::string::npos) << c.name;
    ASSERT_TRUE(Done()) << c.name;
    EXPECT_EQ(result_->outcome, GoogleSignInOutcome::Failed) << c.name;
    EXPECT_EQ(result_->message, "Google sign-in was refused: the browser's answer did not belong to this sign-in");
  }
  // Checked after all rounds: three of the four answers carried the valid code, and it still never
  // left for the token endpoint.
  EXPECT_TRUE(provider_.TokenForms().empty()) << "no code was exchanged";
}

TEST_F(GoogleSignInTest, TheBrowsersErrorEndsTheSignInWithItsMessage) {
  struct Case {
    const char* error;
    GoogleSignInOutcome outcome;
    const char* message;
  } cases[] = {
      {"access_denied", GoogleSignInOutcome::Declined, "Google sign-in was cancelled in the browser"},
      {"invalid_scope", GoogleSignInOutcome::Failed, "Google sign-in failed: invalid_scope"},
      {"<script>x</script>", GoogleSignInOutcome::Failed, "Google sign-in failed: scriptxscript"},
  };
  GoogleSignIn signIn(Settings());
  for (const Case& c : cases) {
    result_.reset();
    platform_->openedURLs.clear();
    Begin(signIn);
    // The state is the right one here, so the error is taken as the provider's own answer and not
    // refused as foreign.
    ComeBack({{"error", c.error}, {"state", opened_["state"]}});
    EXPECT_NE(browser_.page().body.find("did not complete"), std::string::npos);
    ASSERT_TRUE(Done());
    EXPECT_EQ(result_->outcome, c.outcome) << c.error;
    // Only harmless characters of the error reach the player: "<script>x</script>" loses its
    // brackets and slash and becomes "scriptxscript".
    EXPECT_EQ(result_->message, c.message);
  }
  EXPECT_TRUE(provider_.TokenForms().empty());
}

TEST_F(GoogleSignInTest, ATokenEndpointThatFailsGivesAClearMessage) {
  struct Case {
    const char* name;
    std::function<oidctest::TokenReply()> reply;  // empty: the endpoint is unreachable
    const char* message;
  } cases[] = {
      {"code refused", [] { return oidctest::TokenReply{400, R"({"error":"invalid_grant"})"}; },
       "Google refused the sign-in (invalid_grant)"},
      {"server error without JSON", [] { return oidctest::TokenReply{503, "<html>busy</html>"}; },
       "Google refused the sign-in (HTTP/1.1 503 Service Unavailable)"},
      {"no ID token", [] { return oidctest::TokenReply{200, R"({"access_token":"ya29.x"})"}; },
       "Google's answer held no identity token"},
      {"no JSON", [] { return oidctest::TokenReply{200, "id_token=abc"}; }, "Google's answer held no identity token"},
      {"unreadable ID token", [] { return oidctest::TokenReply{200, R"({"id_token":"not.a-token"})"}; },
       "Google's identity token could not be read"},
      {"unreachable", nullptr, "Could not reach Google to finish signing in ("},
  };
  for (const Case& c : cases) {
    result_.reset();
    platform_->openedURLs.clear();
    // Replaces the fixture's answer for this row. The empty reply of the last row would throw if
    // called, but that row's endpoint is changed below, so the provider is never asked.
    provider_.AnswerTokens([&c](const oidctest::TokenForm&) { return c.reply(); });
    GoogleSignInSettings s = Settings();
    // Port 1 on the local machine, where normally nothing listens, so the connection fails quickly
    // without leaving the machine.
    if (!c.reply) s.tokenEndpoint = "http://127.0.0.1:1/token";
    GoogleSignIn signIn(s);
    Begin(signIn);
    ComeBack({{"state", opened_["state"]}, {"code", kIssuedCode}});
    ASSERT_TRUE(Done()) << c.name;
    EXPECT_EQ(result_->outcome, GoogleSignInOutcome::Failed) << c.name;
    // Compares the beginning only, because the unreachable case ends with a reason in brackets
    // that depends on the system.
    EXPECT_EQ(result_->message.rfind(c.message, 0), 0u) << c.name << ": " << result_->message;
  }
  ExpectNothingSecretLogged();
}

TEST_F(GoogleSignInTest, APlayerWhoNeverComesBackTimesOutInGameTime) {
  GoogleSignIn signIn(Settings());
  Begin(signIn);
  // Steps of one second: 299 s pass without a result and two more bring the total to 301 s, so the
  // limit lies between the two. No real waiting is involved.
  engine::Engine::Get().TickFor(299, 1);
  EXPECT_FALSE(result_);
  EXPECT_TRUE(signIn.running());
  engine::Engine::Get().TickFor(2, 1);
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->outcome, GoogleSignInOutcome::TimedOut);
  EXPECT_EQ(result_->message, "Google sign-in took too long; please try again");
  EXPECT_FALSE(signIn.running());
  // An empty address shows that no redirect is being listened for any more.
  EXPECT_EQ(signIn.redirectUri(), "");

  // Coming back afterwards reaches no one: the listener is closed.
  browser_.Get(net::oauth::WithQuery(shownRedirect_, {{"state", opened_["state"]}, {"code", kIssuedCode}}));
  ASSERT_TRUE(Settle([this] { return browser_.Answered(); }));
  EXPECT_FALSE(browser_.page().ok);
  EXPECT_EQ(browser_.page().status, 0) << "connection refused";
  EXPECT_TRUE(provider_.TokenForms().empty());
}

TEST_F(GoogleSignInTest, WithoutAClientIdItSaysSoAndOpensNothing) {
  GoogleSignInSettings s = Settings();
  s.clientId = "";
  GoogleSignIn signIn(s);
  signIn.Start([this](const GoogleSignInResult& r) { result_ = r; });
  // Even a failure known at once is delivered on the next tick, so the caller's callback never
  // runs while Start is still on the stack.
  EXPECT_FALSE(result_) << "never inside Start";
  engine::Engine::Get().Tick(0);
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->outcome, GoogleSignInOutcome::NotSetUp);
  EXPECT_EQ(result_->message, "Google sign-in is not set up on this build");
  EXPECT_TRUE(platform_->openedURLs.empty());
  EXPECT_FALSE(signIn.running());
}

TEST_F(GoogleSignInTest, CancelBusyAndAnOwnerThatGoesAway) {
  // Held by pointer so the test can destroy it in the middle of a sign-in.
  auto signIn = std::make_unique<GoogleSignIn>(Settings());
  Begin(*signIn);
  std::optional<GoogleSignInResult> second;
  // The second caller has a result slot of its own: Busy goes to that caller, while the first
  // one's callback stays in place and receives the cancellation later.
  signIn->Start([&second](const GoogleSignInResult& r) { second = r; });
  engine::Engine::Get().Tick(0);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->outcome, GoogleSignInOutcome::Busy);
  EXPECT_EQ(second->message, "Google sign-in is already under way");
  EXPECT_EQ(platform_->openedURLs.size(), 1u) << "the browser opened once";
  EXPECT_TRUE(signIn->running());

  signIn->Cancel();
  engine::Engine::Get().Tick(0);
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->outcome, GoogleSignInOutcome::Cancelled);
  EXPECT_EQ(result_->message, "Google sign-in was cancelled");

  // A sign-in whose owner is destroyed midway calls no one, even when the browser comes back.
  result_.reset();
  // The same object starts again after a cancel; Begin needs the list empty to find its one
  // address.
  platform_->openedURLs.clear();
  Begin(*signIn);
  signIn.reset();
  browser_.Get(net::oauth::WithQuery(shownRedirect_, {{"state", opened_["state"]}, {"code", kIssuedCode}}));
  ASSERT_TRUE(Settle([this] { return browser_.Answered(); }));
  // 400 s is well past the time limit, so a timer left behind by the destroyed sign-in would have
  // fired by now.
  engine::Engine::Get().TickFor(400, 1);
  EXPECT_FALSE(result_);
  EXPECT_TRUE(provider_.TokenForms().empty());
}

TEST_F(GoogleSignInTest, NoBrowserOrAnUnsafeAddressFailsAtOnce) {
  // Makes the platform report that no browser started. The sign-in then has to end with a result,
  // since nobody could ever come back to the redirect.
  platform_->browserStarts = false;
  {
    GoogleSignIn signIn(Settings());
    signIn.Start([this](const GoogleSignInResult& r) { result_ = r; });
    engine::Engine::Get().Tick(0);
    ASSERT_TRUE(result_);
    EXPECT_EQ(result_->message, "No web browser could be opened for Google sign-in");
    EXPECT_FALSE(signIn.running());
  }
  platform_->browserStarts = true;
  platform_->openedURLs.clear();
  // Plain http to a remote host, a scheme that is not http, and text that is no address. Plain
  // http is accepted on the local machine, as the unreachable case above relies on.
  for (const char* address : {"http://oauth2.example.com/token", "ws://127.0.0.1/token", "not an address"}) {
    result_.reset();
    GoogleSignInSettings s = Settings();
    s.tokenEndpoint = address;
    GoogleSignIn signIn(s);
    signIn.Start([this](const GoogleSignInResult& r) { result_ = r; });
    engine::Engine::Get().Tick(0);
    ASSERT_TRUE(result_) << address;
    EXPECT_EQ(result_->outcome, GoogleSignInOutcome::NotSetUp) << address;
    // The token address is checked before the browser opens, so the player is not sent through a
    // sign-in that could not finish.
    EXPECT_TRUE(platform_->openedURLs.empty()) << address;
  }
}

TEST_F(GoogleSignInTest, SettingsComeFromTheEnvironmentThenTheStoredSettings) {
  // Clears what the machine running the tests may have set, since the environment takes precedence
  // over the stored settings and the defaults.
  unsetenv("LUDO_GOOGLE_CLIENT_ID");
  unsetenv("LUDO_GOOGLE_TOKEN_URL");
  GoogleSignInSettings defaults = GoogleSignInSettings::FromConfiguration();
  EXPECT_EQ(defaults.authorizationEndpoint, "https://accounts.google.com/o/oauth2/v2/auth");
  EXPECT_EQ(defaults.tokenEndpoint, "https://oauth2.googleapis.com/token");

  auto& stored = engine::Platform::Get().settings();
  stored.SetString("GoogleClientId", "stored-client");
  stored.SetString("GoogleTokenUrl", "https://token.example.test/token");
  EXPECT_EQ(GoogleSignInSettings::FromConfiguration().clientId, "stored-client");
  EXPECT_EQ(GoogleSignInSettings::FromConfiguration().tokenEndpoint, "https://token.example.test/token");
  // The final 1 overwrites an existing value. The stored client is still there, so reading
  // "env-client" proves the order of precedence.
  setenv("LUDO_GOOGLE_CLIENT_ID", "env-client", 1);
  EXPECT_EQ(GoogleSignInSettings::FromConfiguration().clientId, "env-client");
  // The environment belongs to the whole process, so a value left here would reach tests that run
  // later.
  unsetenv("LUDO_GOOGLE_CLIENT_ID");
}

}  // namespace
