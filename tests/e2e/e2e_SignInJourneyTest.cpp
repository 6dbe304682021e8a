// A new player's way in, by taps through the front end's input code: the client's own start-up
// (the program's StartApp, headless) against the real ludo-server on loopback: sign-up with and
// without a referral code, home with the sign-up bonus, a restart that signs in by itself, wrong
// passwords and the lockout, sign-out, maintenance, withdrawals switched off, a blocked account and
// a balance that follows an operator's credit.
//
// Game time is stepped explicitly; the network is waited for with frames of no game time and a
// real-time cap. A restart is the engine's reset and the program's start again, with the device's
// stored settings and credential store kept as a device keeps them.
#include <SDL.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "E2eHarness.h"
#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "frontend/AppStart.h"
#include "frontend/FrontEnd.h"
#include "lobby/MenuManager.h"

namespace e2e {
namespace {

using engine::GameObject;

constexpr float kFrame = 1.0f / 60;
constexpr double kNetworkCap = 20;  // seconds of real time for any one answer

const char* kStart = "UI Root/Camera/MenuManager/LoginPanel/StartPanel";
const char* kPhonePanel = "UI Root/Camera/MenuManager/LoginPanel/PhoneLoginPanel";
const char* kOtpPanel = "UI Root/Camera/MenuManager/LoginPanel/OTP_Panel";
const char* kNamePanel = "UI Root/Camera/MenuManager/LoginPanel/InputNamePanel";
const char* kHome = "UI Root/Camera/MenuManager/HomePanel";

net::Json Config(std::function<void(net::Json&)> change = {}) {
  net::Json c = net::Json::object();
  c["password_hash"] = {{"opslimit", 1}, {"memlimit", 8192}};
  c["game"] = {{"signup_bonus", 20}, {"refer_bonus", 10}};
  c["links"] = {{"telegram", "https://t.me/ludo"}};
  c["signin"] = {{"max_failures", 3}, {"window_seconds", 300}, {"lockout_seconds", 300}};
  if (change) change(c);
  return c;
}

class SignInJourneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    engine::Engine::Get().Reset();
    platform = &engine::Platform::UseTestPlatform();
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    fe_.reset();
    SocketManager::OverrideServerUrl("");
  }

  void StartServer(const std::string& name, net::Json config = Config()) {
    dir = FreshDir(name);
    ServerSetup setup;
    setup.config = std::move(config);
    server = std::make_unique<Server>(dir, setup);
  }

  // The program's start: the front end, the first scene, the connection to the server.
  void StartClient() {
    engine::Engine::Get().Reset();
    fe_.reset();
    std::string error;
    fe_ = frontend::FrontEnd::Create(frontend::LaunchOptions::Video::Headless, 540, 960, error);
    ASSERT_TRUE(fe_) << error;
    frontend::LaunchOptions options;
    options.video = frontend::LaunchOptions::Video::Headless;
    options.mute = true;
    options.server = server->Url();  // as --server gives it
    ASSERT_TRUE(frontend::StartApp(options));
    Frame(kFrame);
    ASSERT_TRUE(WaitFor([] {
      SocketManager* sm = SocketManager::Instance();
      return sm && sm->GetSocketIOComponent()->IsConnected();
    })) << "no connection to the server";
  }

  void Frame(float dt) { fe_->Frame(dt, false); }
  void Step(float seconds) {
    for (float t = 0; t < seconds; t += kFrame) Frame(kFrame);
  }
  // Frames of no game time until `done` holds, at most kNetworkCap seconds of real time.
  bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kNetworkCap);
    while (std::chrono::steady_clock::now() < end) {
      Frame(0);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return false;
  }
  static bool Shown(const char* path) {
    GameObject* o = GameObject::Find(path);
    return o && o->activeInHierarchy();
  }

  // A tap where the button is drawn, through the input code.
  ::testing::AssertionResult Tap(const std::string& path) {
    GameObject* o = GameObject::Find(path);
    if (!o) return ::testing::AssertionFailure() << path << " does not exist";
    if (!o->activeInHierarchy()) return ::testing::AssertionFailure() << path << " is hidden";
    auto* button = o->GetComponent<engine::Button>();
    if (!button) return ::testing::AssertionFailure() << path << " is no button";
    const engine::Rect r = button->clickRect();
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    if (engine::HitTest(x, y) != button) return ::testing::AssertionFailure() << path << " is covered";
    fe_->input().PointerDown(x, y);
    Frame(kFrame);
    fe_->input().PointerUp(x, y);
    Frame(kFrame);
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Type(const std::string& path, const std::string& text) {
    ::testing::AssertionResult tapped = Tap(path);
    if (tapped) {
      fe_->input().TypeText(text);
      Frame(kFrame);
    }
    return tapped;
  }

  // Whatever comes before the start panel on this build (a first-start notice, a tutorial, a
  // splash) is passed the way a player passes it; then the start panel shows.
  void ReachStartPanel() {
    for (int i = 0; i < 40 && !Shown(kStart); ++i) {
      for (const char* panel : {"ResponsibilityPanel", "tutorialScreen"}) {
        GameObject* o = FindNamed(panel);
        if (!o || !o->activeInHierarchy()) continue;
        for (auto* b : o->GetComponentsInChildren<engine::Button>(true)) {
          const std::string name = b->gameObject()->name();
          if (!b->gameObject()->activeInHierarchy()) continue;  // the tutorial's last button waits for its page
          if (name.find("Agree") != std::string::npos || name.find("Next") != std::string::npos ||
              name.find("Forward") != std::string::npos || name.find("Skip") != std::string::npos) {
            Tap(b->gameObject()->path());
            break;
          }
        }
      }
      Step(0.5f);
    }
    ASSERT_TRUE(Shown(kStart));
  }
  static GameObject* FindNamed(const std::string& name) {
    std::function<GameObject*(GameObject*)> walk = [&](GameObject* o) -> GameObject* {
      if (o->name() == name) return o;
      for (GameObject* c : o->children())
        if (GameObject* f = walk(c)) return f;
      return nullptr;
    };
    for (GameObject* root : GameObject::Roots())
      if (GameObject* f = walk(root)) return f;
    return nullptr;
  }

  std::string MessageLine() {
    MenuManager* m = MenuManager::Instance();
    if (!m || !m->messagePanel || !m->messagePanel->activeSelf()) return "";
    return m->messagePanel->child("message")->GetComponent<engine::Label>()->text;
  }
  std::string LabelText(const std::string& path) {
    GameObject* o = GameObject::Find(path);
    auto* l = o ? o->GetComponent<engine::Label>() : nullptr;
    return l ? l->text : "<none>";
  }

  // From the start panel to the phone check's answer.
  void EnterPhone(const std::string& phone) {
    ASSERT_TRUE(Tap(std::string(kStart) + "/Form/PhoneButton"));
    ASSERT_TRUE(Shown(kPhonePanel));
    ASSERT_TRUE(Type(std::string(kPhonePanel) + "/Form/Phone", phone));
    Shot("phone");
    ASSERT_TRUE(Tap(std::string(kPhonePanel) + "/Form/Continue"));
    ASSERT_TRUE(WaitFor([] { return Shown(kOtpPanel) || Shown(kNamePanel); })) << "no answer to the phone check";
    Frame(kFrame);  // the sign-up form resets one frame after it opens
  }

  void SignUp(const std::string& phone, const std::string& name, const std::string& referral = "") {
    EnterPhone(phone);
    ASSERT_TRUE(Shown(kNamePanel)) << "a new number leads to the sign-up form";
    const std::string form = std::string(kNamePanel) + "/Form/";
    EXPECT_FALSE(GameObject::Find(std::string(kNamePanel) + "/Continue")->GetComponent<engine::Button>()->isEnabled);
    ASSERT_TRUE(Type(form + "Name", name));
    ASSERT_TRUE(Type(form + "Password", "secret123"));
    if (!referral.empty()) {
      ASSERT_TRUE(Tap(form + "ReferralButton"));
      const std::string panel = "UI Root/Camera/MenuManager/LoginPanel/ReferralCodePanel";
      ASSERT_TRUE(Shown(panel.c_str()));
      ASSERT_TRUE(Type(panel + "/Form/ReferCode", referral));
      Shot("referral");
      ASSERT_TRUE(Tap(panel + "/Form/Apply"));
      ASSERT_FALSE(Shown(panel.c_str()));
      EXPECT_EQ(LabelText(form + "ReferralButton/Label"), "REFERRAL CODE: " + referral);
    }
    ASSERT_TRUE(Tap(form + "Accept"));
    Shot("signup");
    ASSERT_TRUE(Tap(std::string(kNamePanel) + "/Continue"));
    Shot("loading");
    ReachHome();
  }

  void SignIn(const std::string& phone, const std::string& password) {
    EnterPhone(phone);
    ASSERT_TRUE(Shown(kOtpPanel)) << "a registered number asks for the password";
    ASSERT_TRUE(Type(std::string(kOtpPanel) + "/Form/Password", password));
    Shot("password");
    ASSERT_TRUE(Tap(std::string(kOtpPanel) + "/Form/LoginbuttonButton"));
  }

  // After a sign-in or registration was sent: its answer, then the home panel 2 s later.
  void ReachHome() {
    ASSERT_TRUE(WaitFor([] { return GameManager::Instance() && GameManager::Instance()->isLogin; }))
        << "not signed in; message: " << MessageLine();
    Step(2.1f);
    ASSERT_TRUE(Shown(kHome));
    EXPECT_FALSE(Shown("UI Root/Camera/MenuManager/LoginLoading"));
  }

  // One balance poll after home opened (0.5 s), and its answer.
  void PollOnce(const std::function<bool(const GameManager&)>& until) {
    Step(0.6f);
    ASSERT_TRUE(WaitFor([&] { return until(*GameManager::Instance()); }));
    Frame(kFrame);
  }

  void Shot(const std::string& name) {
    fe_->Redraw();
    if (auto img = fe_->Capture()) {
      std::vector<uint8_t> png = engine::EncodePNG(*img);
      std::ofstream(dir / (name + ".png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
  }

  engine::TestPlatform* platform = nullptr;
  std::filesystem::path dir;
  std::unique_ptr<Server> server;
  std::unique_ptr<frontend::FrontEnd> fe_;
};

TEST_F(SignInJourneyTest, SignUpHomeWithBonusRestartSignsInAgainAndSignOutForgets) {
  StartServer("signin_journey");
  StartClient();
  ReachStartPanel();
  Shot("start");
  SignUp("03001234567", "Asha");
  GameManager& gm = *GameManager::Instance();
  PollOnce([](const GameManager& g) { return g.Bonus == 20; });
  EXPECT_EQ(LabelText(std::string(kHome) + "/Balances/Bonus/Value"), "20");
  EXPECT_EQ(LabelText(std::string(kHome) + "/Top/UserName"), "Asha");
  Step(1.1f);  // the status check asks for the offers and the advertisements
  ASSERT_TRUE(WaitFor([] { return GameObject::Find(std::string(kHome) + "/OfferTrans/0") != nullptr; }));
  Step(1);
  Shot("home");
  const std::string referrerCode = gm.Referral_code;
  ASSERT_EQ(referrerCode.size(), 6u);

  // The device keeps the phone number in the settings and the password in the credential store only.
  EXPECT_EQ(AppPrefs::Get(AppPrefs::LoginType).value_or(""), "Phone");
  EXPECT_EQ(AppPrefs::Get(AppPrefs::UserPhone).value_or(""), "03001234567");
  EXPECT_EQ(platform->credentials().Get("UserPassword").value_or(""), "secret123");
  EXPECT_FALSE(platform->settings().HasKey("UserPassword"));

  // A restart signs in by itself and reaches home with no tap.
  StartClient();
  EXPECT_TRUE(Shown("UI Root/Camera/MenuManager/LoginLoading")) << "stored credentials: the loading cover first";
  Step(1.1f);
  ReachHome();
  EXPECT_EQ(GameManager::Instance()->UserName, "Asha");

  // Sign-out forgets the stored keys and goes back to the start.
  ASSERT_TRUE(Tap(std::string(kHome) + "/Top/LogOutButton"));
  Step(0.1f);
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::LoginType));
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::UserPhone));
  EXPECT_FALSE(platform->credentials().Get("UserPassword"));
  ReachStartPanel();
  EXPECT_FALSE(GameManager::Instance()->isLogin);

  // A second player signs up with the first one's referral code.
  SignUp("03007654321", "Bilal", referrerCode);
  PollOnce([](const GameManager& g) { return g.Bonus == 20; });
  const std::string ledger = server->Admin({"accounts"});
  EXPECT_NE(ledger.find("Bilal"), std::string::npos);
  EXPECT_NE(server->Log().find("referral"), std::string::npos);
  EXPECT_EQ(server->Log().find("secret123"), std::string::npos) << "no password in the server's log";
}

TEST_F(SignInJourneyTest, WrongPasswordShowsTheServersTextAndTheLockoutComesInItsPopup) {
  StartServer("signin_wrong_password");
  server->Register("Chand", "03005550001", "secret123");
  StartClient();
  ReachStartPanel();
  SignIn("03005550001", "wrong-one");
  ASSERT_TRUE(WaitFor([&] { return !MessageLine().empty(); }));
  EXPECT_EQ(MessageLine(), "Invalid password");
  EXPECT_FALSE(Shown("UI Root/Camera/MenuManager/LoginLoading"));
  Shot("wrong_password");
  // Two more wrong tries reach the limit of three; the next one is locked out.
  const std::string field = std::string(kOtpPanel) + "/Form/Password";
  for (int i = 0; i < 3; ++i) {
    Step(2.1f);
    GameObject::Find(field)->GetComponent<engine::Input>()->SetValue("");
    ASSERT_TRUE(Type(field, "wrong-again"));
    ASSERT_TRUE(Tap(std::string(kOtpPanel) + "/Form/LoginbuttonButton"));
    ASSERT_TRUE(WaitFor([] { return !GameManager::Instance()->isLogin && !Shown("UI Root/Camera/MenuManager/LoginLoading"); }));
    ASSERT_TRUE(WaitFor([&] { return !MessageLine().empty() || Shown("UI Root/Camera/MenuManager/LoginPanel/AlreadyLoginPopup"); }));
  }
  ASSERT_TRUE(Shown("UI Root/Camera/MenuManager/LoginPanel/AlreadyLoginPopup"));
  const std::string text = LabelText("UI Root/Camera/MenuManager/LoginPanel/AlreadyLoginPopup/Popup/Body/AlreadtLoginTxt");
  EXPECT_NE(text.find("Too Many Sign-In Attempts"), std::string::npos) << text;
  Step(1);
  Shot("lockout");
  EXPECT_FALSE(GameManager::Instance()->isLogin);
  EXPECT_FALSE(AppPrefs::Has(AppPrefs::LoginType)) << "a refused sign-in stores nothing";
  // The forgotten-password panel says what to do, and leads back to the phone number.
  ASSERT_TRUE(Tap("UI Root/Camera/MenuManager/LoginPanel/AlreadyLoginPopup/Popup/Body/Ok"));
  Step(1);
  ASSERT_TRUE(Tap(std::string(kOtpPanel) + "/Form/Forgot"));
  ASSERT_TRUE(Shown("UI Root/Camera/MenuManager/LoginPanel/ForgotPassword"));
  Shot("forgot");
  ASSERT_TRUE(Tap("UI Root/Camera/MenuManager/LoginPanel/ForgotPassword/Back"));
  EXPECT_TRUE(Shown(kPhonePanel));
}

TEST_F(SignInJourneyTest, MaintenanceShowsItsPopupWithoutButtons) {
  StartServer("signin_maintenance", Config([](net::Json& c) { c["game"]["maintainance_mode"] = 1; }));
  StartClient();
  ReachStartPanel();
  Step(1.1f);  // the game settings are asked for 1 s after the start
  ASSERT_TRUE(WaitFor([] { return GameManager::Instance()->maintainanceMode == 1; }));
  SignUp("03001110001", "Dua");
  Step(1.1f);  // the home screen's status check
  GameObject* popup = FindNamed("MaintenancePanel");
  ASSERT_TRUE(popup && popup->activeInHierarchy());
  EXPECT_EQ(LabelText(popup->path() + "/Popup/Body/Title"), "Game Under Maintenance");
  for (auto* b : popup->GetComponentsInChildren<engine::Button>(true)) EXPECT_FALSE(b->gameObject()->activeSelf());
  Step(1);
  Shot("maintenance");
}

TEST_F(SignInJourneyTest, WithdrawalsOffHideEveryWithdrawControl) {
  StartServer("signin_no_withdrawals", Config([](net::Json& c) { c["game"]["withdrawal_method"] = 0; }));
  StartClient();
  ReachStartPanel();
  Step(1.1f);
  ASSERT_TRUE(WaitFor([] { return GameManager::Instance()->withdrawalMethod == 0; }));
  SignUp("03001110002", "Eman");
  ASSERT_TRUE(Tap(std::string(kHome) + "/Money/WalletButton"));
  ASSERT_TRUE(Shown("UI Root/Camera/WalletPanel"));
  ASSERT_TRUE(WaitFor([] { return Shown("UI Root/Camera/WalletPanel/EmptyHistory"); })) << "the history's answer";
  Step(1);
  int controls = 0;
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    if (o->name() == "Withdrawbtn") {
      ++controls;
      EXPECT_FALSE(o->activeSelf()) << o->path();
    }
    for (GameObject* c : o->children()) walk(c);
  };
  for (GameObject* root : GameObject::Roots()) walk(root);
  EXPECT_GE(controls, 2);
  Shot("wallet_no_withdrawals");
}

TEST_F(SignInJourneyTest, BlockedAccountSeesItsPopupAndBalancesFollowAnOperatorsCredit) {
  StartServer("signin_banned");
  const std::string userid = server->Register("Fiza", "03001110003", "secret123");
  server->Admin({"ban", userid});
  StartClient();
  ReachStartPanel();
  SignIn("03001110003", "secret123");
  ReachHome();
  EXPECT_EQ(GameManager::Instance()->banned, 1);
  Step(1.1f);
  EXPECT_TRUE(Shown("UI Root/Camera/AccountBlocked"));
  Step(1);
  Shot("blocked");

  PollOnce([](const GameManager& g) { return g.Bonus == 20; });
  const float before = GameManager::Instance()->Points;
  server->Credit(userid, "150");
  Step(5.0f);  // one poll
  ASSERT_TRUE(WaitFor([&] { return GameManager::Instance()->Points == before + 150; }));
  Frame(kFrame);
  EXPECT_EQ(LabelText(std::string(kHome) + "/Balances/Points/Value"), net::FloatText(before + 150));
}

}  // namespace
}  // namespace e2e
