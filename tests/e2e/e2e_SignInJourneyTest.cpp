// A new player's way in, by taps through the front end's input code: the client's own start-up
// (the program's StartApp, headless) against the real ludo-server on loopback: sign-up with and
// without a referral code, home with the sign-up bonus, a restart that signs in by itself, wrong
// passwords and the lockout, sign-out, maintenance, withdrawals switched off, a blocked account and
// a balance that follows an operator's credit; and the program started again as a new process on
// the device's own settings and credential files, signing in by itself.
#include <signal.h>

#include "E2eAppFixture.h"

namespace e2e {
namespace {

net::Json Config(std::function<void(net::Json&)> change = {}) {
  net::Json c = QuickHashing();
  c["game"] = {{"signup_bonus", 20}, {"refer_bonus", 10}};
  c["links"] = {{"telegram", "https://t.me/ludo"}};
  c["signin"] = {{"max_failures", 3}, {"window_seconds", 300}, {"lockout_seconds", 300}};
  if (change) change(c);
  return c;
}

class SignInJourneyTest : public AppJourneyTest {
 protected:
  void StartServer(const std::string& name, net::Json config = Config()) { AppJourneyTest::StartServer(name, std::move(config)); }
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
  EXPECT_EQ(GameManager::Instance()->Bonus, 0) << "nothing of the first player's is kept";
  EXPECT_EQ(GameManager::Instance()->UserName, "");

  // A second player signs up with the first one's referral code, on the same device: the sign-up
  // bonus is the device's once, so this one starts at 0 and the first player gets the referral's.
  SignUp("03007654321", "Bilal", referrerCode);
  const std::string bilal = GameManager::Instance()->UserID;
  PollOnce([&bilal](const GameManager& g) { return g.UserID == bilal && g.Bonus == 0; });
  EXPECT_EQ(LabelText(std::string(kHome) + "/Balances/Bonus/Value"), "0");
  EXPECT_EQ(LabelText(std::string(kHome) + "/Top/UserName"), "Bilal");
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

// The device's folders of one test: stored settings and the owner-only credential file on disk, as
// the desktop keeps them (no keyring: the user's own is never touched), for this process and for
// the programs it starts.
class DeviceFolders {
 public:
  explicit DeviceFolders(const std::filesystem::path& dir) : config_(dir / "device-config"), data_(dir / "device-data") {
    Keep("XDG_CONFIG_HOME", config_.string());
    Keep("XDG_DATA_HOME", data_.string());
    Keep("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    engine::Platform::UseDesktopPlatform();
  }
  ~DeviceFolders() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  const std::filesystem::path& config() const { return config_; }

 private:
  void Keep(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  std::filesystem::path config_, data_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(SignInJourneyTest, TheProgramStartedAgainAsANewProcessSignsInByItself) {
  StartServer("signin_process_restart");
  DeviceFolders device(dir);
  StartClient();
  ReachStartPanel();
  SignUp("03009990001", "Hina");
  const std::string userid = GameManager::Instance()->UserID;
  ASSERT_FALSE(userid.empty());
  engine::Engine::Get().Reset();  // the program ends
  fe_.reset();

  // On disk: the phone number in the settings, the password only in the owner-only credential file.
  std::string settings, credentials;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.path().string().find("device-") == std::string::npos) continue;
    if (!entry.is_regular_file()) continue;
    const std::string text = FileText(entry.path());
    if (text.find("\"LoginType\"") != std::string::npos) settings = text;
    if (text.find("secret123") != std::string::npos) {
      credentials = entry.path().string();
      EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) << credentials;
    }
  }
  EXPECT_NE(settings.find("03009990001"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("secret123"), std::string::npos) << "no password among the stored settings";
  EXPECT_FALSE(credentials.empty()) << "the password is in the credential file";

  // The ludo program, a new process on the same folders, in real time: it signs in by itself and
  // opens home; then it is closed as a window is.
  Process ludo({(BinaryDir() / "ludo").string(), "--headless", "--mute", "--server", server->Url(), "--quit-after", "60"},
               dir / "ludo.out", dir / "ludo.err");
  const std::string home = "[HOME] home shown for account " + userid;
  const auto log = [this] { return FileText(dir / "ludo.out") + FileText(dir / "ludo.err"); };
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (log().find(home) == std::string::npos && ludo.Running() && std::chrono::steady_clock::now() < cap)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ludo.Signal(SIGTERM);
  const std::optional<int> code = ludo.Wait(20);
  ASSERT_TRUE(code) << "the program did not end";
  EXPECT_EQ(*code, 0);
  const std::string text = log();
  EXPECT_NE(text.find("[LOGIN] sign-in (Phone, automatic)"), std::string::npos) << text.substr(0, 3000);
  EXPECT_NE(text.find("[LOGIN] signed in as account " + userid), std::string::npos);
  EXPECT_NE(text.find(home), std::string::npos);
  EXPECT_EQ(text.find("secret123"), std::string::npos) << "no password in the program's log";
}

}  // namespace
}  // namespace e2e
