// The start panel's Google button, end to end: the menu's sign-in panels built headless, the test
// as the system browser, a loopback identity provider as Google's token endpoint and key set, and
// the real game server verifying the identity tokens against that key set. A new Google account
// goes through the sign-up form (filled from its profile, without a password), a known one
// straight home; a token the server cannot verify, a cancelled sign-in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "IdentityProviderStandIn.h"
#include "ScreenFixture.h"
#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/SocketManager.h"
#include "lobby/HomeManager.h"
#include "lobby/LoginManager.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "net/HttpClient.h"
#include "net/OAuth.h"
#include "net/server/HttpText.h"
#include "scenes/MenuScenePanels.h"
#include "server/LudoServer.h"
#include "server/ServerConfig.h"

namespace {

using net::Json;

constexpr const char* kButtonClient = "5678-desktop.apps.googleusercontent.com";
constexpr const char* kButtonCode = "4/0Ad-code-for-the-button";

std::map<std::string, std::string> OpenedQuery(const std::string& url) {
  std::string path, query;
  net::server::SplitTarget(url, path, query);
  return net::server::ParseQuery(query);
}

class GoogleButtonTest : public ScreenTest {
 protected:
  GoogleButtonTest() : key_("button-key-1"), unpublished_("someone-elses-key") { provider_.Publish({&key_}); }

  void SetUp() override {
    ScreenTest::SetUp();
    for (const char* v : {"LUDO_GOOGLE_CLIENT_ID", "LUDO_GOOGLE_CLIENT_SECRET", "LUDO_GOOGLE_AUTH_URL", "LUDO_GOOGLE_TOKEN_URL"})
      unsetenv(v);
    provider_.AnswerTokens([this](const oidctest::TokenForm& form) {
      const bool valid = form.count("code") && form.at("code") == kButtonCode;
      if (!valid) return oidctest::TokenReply{400, R"({"error":"invalid_grant"})"};
      return oidctest::TokenReply{200, Json{{"token_type", "Bearer"}, {"id_token", Token()}}.dump()};
    });
    StartServer();
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(game_->Port()));
    StartDevice();
  }
  void TearDown() override {
    engine::Engine::Get().Reset();  // the client before the server
    SocketManager::OverrideServerUrl("");
    game_->RequestStop();
    serving_.join();
    game_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
    ScreenTest::TearDown();
  }

  void StartServer() {
    data_ = (std::filesystem::temp_directory_path() / "ludo-google-button-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(data_.data()));
    server::ServerConfig config = server::DefaultConfig();
    config.passwordOpslimit = 1;
    config.passwordMemlimit = 8192;
    config.googleVerifier = "oidc";
    config.googleClientIds = {kButtonClient};
    config.googleJwksUrl = provider_.JwksUrl();
    auto created = server::LudoServer::Create(config, data_, 0);
    ASSERT_TRUE(created) << created.reason();
    game_ = std::move(created.value());
    ASSERT_TRUE(game_->Start());
    serving_ = std::thread([this] { game_->Run(); });
    ASSERT_TRUE(provider_.WaitServed(1)) << "the server fetched the keys";
  }

  // The app-wide objects of a device; the Google client configured in its stored settings.
  void StartDevice() {
    engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
    engine::GameObject::Create("Global")->AddComponent<Global>();
    engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    gm = GameManager::Instance();
    auto& stored = platform->settings();
    stored.SetString("FirstUser", "true");
    stored.SetString("GoogleClientId", kButtonClient);
    stored.SetString("GoogleAuthUrl", "https://accounts.example.test/o/oauth2/v2/auth");
    stored.SetString("GoogleTokenUrl", provider_.TokenUrl());
  }

  // The menu as the scene builds it, on the start panel, connected.
  void BuildMenu() {
    scenes::BuiltMenu menu = Build(scenes::BuildMenu);
    menu.menu()->MultiplayerModePanel = MultiplayerModeSettings::Build(menu.menu()->gameObject()).root;
    login = LoginManager::Build(camera);
    home = HomeManager::Build(camera);
    Frame();
    MenuManager::Instance()->OpenDirectly("StartPanel");
    Frame();
    auto client = SocketManager::Instance()->GetSocketIOComponent();
    client->Connect();
    ASSERT_TRUE(Settle([&client] { return client->IsConnected(); }));
    WaitUntilTheServerVerifies();
  }

  // The server takes Google sign-ins once its first key fetch is read: until a valid token of an
  // unknown account is refused as unknown rather than unverified.
  void WaitUntilTheServerVerifies() {
    auto client = SocketManager::Instance()->GetSocketIOComponent();
    std::optional<Json> answer;
    auto id = client->On("GET_LOGIN_RESULT", [&answer](const Json& a) { answer = a; });
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < cap) {
      answer.reset();
      client->Emit("REQ_LOGIN", net::Request({{"logintype", "Google"}, {"device_token", ""},
                                              {"google_id", Token("probe-subject")}}));
      ASSERT_TRUE(Settle([&answer] { return answer.has_value(); }));
      ready = answer->value("message", "").find("not registered") != std::string::npos;
    }
    client->Off("GET_LOGIN_RESULT", id);
    ASSERT_TRUE(ready) << answer->dump();
  }

  std::string Token(const std::string& subject = "110248495921238986420") const {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    Json claims = {{"iss", "https://accounts.google.com"}, {"aud", kButtonClient}, {"sub", subject},
                   {"email", "gul.khan@example.com"}, {"name", "Gul Khan"},
                   {"picture", "https://lh3.example.test/a/photo=s96-c"}, {"iat", now - 2}, {"exp", now + 3598}};
    return oidctest::SignToken(forge_ ? unpublished_ : key_, nlohmann::json::parse(claims.dump()));
  }

  // The browser comes back from the provider to the address the game opened, with a code.
  void BrowserSaysYes() {
    ASSERT_FALSE(platform->openedURLs.empty());
    std::map<std::string, std::string> opened = OpenedQuery(platform->openedURLs.back());
    EXPECT_EQ(opened["client_id"], kButtonClient);
    std::optional<net::HttpResult> page;
    net::HttpClient browser;
    browser.Get(net::oauth::WithQuery(opened["redirect_uri"], {{"state", opened["state"]}, {"code", kButtonCode}}),
                [&page](const net::HttpResult& r) { page = r; });
    ASSERT_TRUE(Settle([&] {
      browser.Poll();
      return page.has_value();
    }));
    EXPECT_EQ(page->status, 200);
  }

  // Frames of no game time until done holds; false after a generous real-time cap.
  static bool Settle(const std::function<bool()>& done) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  std::string MessageLine() {
    MenuManager* m = MenuManager::Instance();
    if (!m->messagePanel->activeSelf()) return "";
    return m->messagePanel->child("message")->GetComponent<engine::Label>()->text;
  }
  // No stored setting holds the identity token.
  void ExpectNoTokenStored(const std::string& token) {
    for (const auto& [key, value] : platform->memorySettings().values())
      EXPECT_EQ(value.find(token.substr(0, 40)), std::string::npos) << key;
  }

  oidctest::SigningKey key_, unpublished_;
  oidctest::IdentityProvider provider_;
  bool forge_ = false;
  std::string data_;
  std::unique_ptr<server::LudoServer> game_;
  std::thread serving_;
  GameManager* gm = nullptr;
  BuiltLoginPanels login;
  BuiltHome home;
};

TEST_F(GoogleButtonTest, ANewAccountSignsUpFromItsProfileAndNextTimeGoesStraightHome) {
  BuildMenu();
  ASSERT_TRUE(Tap(login.startGoogle));
  ASSERT_EQ(platform->openedURLs.size(), 1u) << "the system browser opened";
  EXPECT_EQ(platform->openedURLs[0].rfind("https://accounts.example.test/o/oauth2/v2/auth?", 0), 0u);
  EXPECT_TRUE(login.loading->activeSelf());
  EXPECT_EQ(login.loadingText->text, LoginManager::kInTheBrowser);
  EXPECT_TRUE(login.googleCancel->gameObject()->activeInHierarchy());
  login.manager->Login_Google();  // a second tap while the browser has it
  EXPECT_EQ(platform->openedURLs.size(), 1u);

  BrowserSaysYes();
  ASSERT_TRUE(Settle([this] { return login.namePanel->activeSelf(); })) << "message: " << MessageLine();
  Frame();  // the sign-up form resets one frame after it opens
  Frame();
  EXPECT_FALSE(login.loading->activeSelf());
  EXPECT_FALSE(login.startPanel->activeSelf());
  EXPECT_EQ(login.name->value, "Gul Khan");
  EXPECT_EQ(login.mail->value, "gul.khan@example.com");
  EXPECT_FALSE(login.signupPassword->gameObject()->activeInHierarchy()) << "a Google account has no password of ours";
  EXPECT_FALSE(login.signupContinue->isEnabled);
  ASSERT_TRUE(Tap(login.checkBox));
  ASSERT_TRUE(Tap(login.ageCheckBox));
  ASSERT_TRUE(Tap(login.signupContinue));
  ASSERT_TRUE(Settle([this] { return gm->isLogin; })) << "message: " << MessageLine();
  Step(LoginManager::kHomeDelay + 0.1f);
  EXPECT_TRUE(home.panel->activeInHierarchy());
  EXPECT_EQ(gm->UserName, "Gul Khan");
  EXPECT_EQ(gm->_Login_Mode, LOGIN_MODE::google);
  const std::string userid = gm->UserID;
  EXPECT_FALSE(userid.empty());
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::LoginType)) << "nothing kept for an automatic sign-in";
  ExpectNoTokenStored(gm->GoogleID);
  EXPECT_FALSE(log.Contains(gm->GoogleID.substr(0, 40))) << "the token is never logged";

  // The next start: the same account signs in with Google again and reaches home with no form.
  engine::Engine::Get().Reset();
  platform->openedURLs.clear();
  camera = engine::GameObject::Create("Camera", engine::GameObject::Create("UI Root"));
  StartDevice();
  BuildMenu();
  ASSERT_TRUE(Tap(login.startGoogle));
  BrowserSaysYes();
  ASSERT_TRUE(Settle([this] { return gm->isLogin; })) << "message: " << MessageLine();
  Step(LoginManager::kHomeDelay + 0.1f);
  EXPECT_TRUE(home.panel->activeInHierarchy());
  EXPECT_FALSE(login.namePanel->activeSelf());
  EXPECT_EQ(gm->UserID, userid);
}

TEST_F(GoogleButtonTest, ATokenTheServerCannotVerifySignsNoOneInAndOpensNoForm) {
  BuildMenu();
  forge_ = true;  // the provider's answer is signed by a key it never published
  ASSERT_TRUE(Tap(login.startGoogle));
  BrowserSaysYes();
  ASSERT_TRUE(Settle([this] { return login.alreadyLogin.root->activeSelf(); }));
  EXPECT_EQ(login.alreadyLoginText->text, "Google Sign-In Could Not Be Verified");
  EXPECT_FALSE(login.namePanel->activeSelf());
  EXPECT_FALSE(login.loading->activeSelf());
  EXPECT_FALSE(gm->isLogin);
}

TEST_F(GoogleButtonTest, CancelEndsTheWaitAndTheButtonStartsAgain) {
  BuildMenu();
  ASSERT_TRUE(Tap(login.startGoogle));
  ASSERT_TRUE(Tap(login.googleCancel));
  ASSERT_TRUE(Settle([this] { return !login.loading->activeSelf(); }));
  EXPECT_EQ(MessageLine(), "Google sign-in was cancelled");
  EXPECT_FALSE(login.googleCancel->gameObject()->activeSelf());
  EXPECT_EQ(login.loadingText->text, LoginManager::kSigningIn);
  ASSERT_TRUE(Tap(login.startGoogle));
  EXPECT_EQ(platform->openedURLs.size(), 2u);
  BrowserSaysYes();
  ASSERT_TRUE(Settle([this] { return login.namePanel->activeSelf(); }));
}

TEST_F(GoogleButtonTest, WithoutAClientIdTheButtonSaysSoAndOpensNothing) {
  platform->settings().SetString("GoogleClientId", "");
  BuildMenu();
  ASSERT_TRUE(Tap(login.startGoogle));
  EXPECT_EQ(MessageLine(), LoginManager::kGoogleNotSetUp);
  EXPECT_TRUE(platform->openedURLs.empty());
  EXPECT_FALSE(login.loading->activeSelf());
}

}  // namespace
