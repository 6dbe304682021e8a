// The identity check by taps through the front end's input code: the real client (the program's
// StartApp, headless) against the real ludo-server on loopback. A new player signs up, fills the
// identity card form, chooses both photos in the in-window chooser, submits; the operator approves
// with `ludo-server admin approve-kyc`; the profile's badge then says VERIFIED and the identity
// check no longer opens.
#include <SDL.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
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
#include "engine/Base64.h"
#include "profile/FileChooser.h"
#include "wallet/HistoryControllers.h"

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
const std::string kMenu = "UI Root/Camera/MenuManager/";
const std::string kChooser = "UI Root/Camera/FileChooser/Popup/";

net::Json Config() {
  net::Json c = net::Json::object();
  c["password_hash"] = {{"opslimit", 1}, {"memlimit", 8192}};
  return c;
}

class IdentityJourneyTest : public ::testing::Test {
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

  void StartServer(const std::string& name, net::Json config = Config(), double classicPlaySeconds = 90) {
    dir = FreshDir(name);
    ServerSetup setup;
    setup.config = std::move(config);
    setup.classicPlaySeconds = classicPlaySeconds;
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
    if (!referral.empty()) ASSERT_TRUE(Type(form + "ReferCode", referral));
    ASSERT_TRUE(Tap(form + "Accept"));
    ASSERT_TRUE(Tap(form + "AgeConfirm"));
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


TEST_F(IdentityJourneyTest, KycByTapsWithTwoPhotosApprovedByTheOperatorShowsVerified) {
  StartServer("identity_journey");
  const std::filesystem::path pictures = dir / "Pictures";
  std::filesystem::create_directories(pictures);
  for (auto [name, red] : {std::pair<const char*, uint8_t>{"card-front.png", 220}, {"card-back.png", 40}}) {
    const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(64, 40, red, 120, 60));
    std::ofstream(pictures / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  }
  std::ofstream(pictures / "readme.txt") << "not a picture";
  FileChooser::StartFolder() = pictures;
  StartClient();
  ReachStartPanel();
  SignUp("03004440001", "Nadia");
  const std::string userid = GameManager::Instance()->UserID;

  // The profile tab, then only taps.
  MenuManager::Instance()->SwitchScreen(1);
  Step(0.5f);
  Shot("profile_not_verified");
  EXPECT_EQ(LabelText(kMenu + "ProfileScreen/Kyc/KycStatus/Base/Status"), "NOT VERIFIED");
  ASSERT_TRUE(Tap(kMenu + "ProfileScreen/Kyc/KycStatus/Action"));
  Step(0.2f);
  ASSERT_TRUE(Shown((kMenu + "KycScreen").c_str()));
  Shot("kyc_screen");
  ASSERT_TRUE(Tap(kMenu + "KycScreen/Documents/CninCardButton"));
  ASSERT_TRUE(Shown((kMenu + "IdCardScreen").c_str()));
  const std::string form = kMenu + "IdCardScreen/Form/";
  ASSERT_TRUE(Type(form + "FirstName", "Nadia"));
  ASSERT_TRUE(Type(form + "LastName", "Qureshi"));
  ASSERT_TRUE(Type(form + "AadharCardNumber", "3520298765431"));
  ASSERT_TRUE(Type(form + "DOB", "1996-11-30"));
  for (auto [tile, file] : {std::pair<std::string, std::string>{"FrontImage", "card-front.png"}, {"BackImage", "card-back.png"}}) {
    ASSERT_TRUE(Tap(form + tile));
    Step(0.4f);
    ASSERT_TRUE(Shown("UI Root/Camera/FileChooser"));
    if (tile == "FrontImage") Shot("chooser");
    int row = -1;
    for (int i = 0; i < FileChooser::kRows; ++i)
      if (Shown((kChooser + "Row" + std::to_string(i)).c_str()) &&
          LabelText(kChooser + "Row" + std::to_string(i) + "/Text") == file)
        row = i;
    ASSERT_GE(row, 0) << file;
    ASSERT_TRUE(Tap(kChooser + "Row" + std::to_string(row)));
    ASSERT_TRUE(Tap(kChooser + "Open"));
    EXPECT_FALSE(Shown("UI Root/Camera/FileChooser"));
  }
  EXPECT_EQ(MessageLine(), "Back CNIC image selected.");
  Step(0.2f);
  Shot("id_card_filled");
  ASSERT_TRUE(Tap(form + "SubmitButton"));
  ASSERT_TRUE(WaitFor([] { return GameManager::Instance()->KYCStatus == "0"; })) << MessageLine();
  EXPECT_EQ(MessageLine(), "You proceed your KYC successfully");
  EXPECT_TRUE(Shown((kMenu + "ProfileScreen").c_str()));

  // The operator's side: both photos, then the approval.
  const std::string pending = server->Admin({"kyc", "pending"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pending, m, std::regex("kyc (\\d+) account=" + userid))) << pending;
  server->Admin({"approve-kyc", m[1].str()});
  const std::string ledger = server->Admin({"ledger", userid});
  EXPECT_NE(ledger.find("kyc"), std::string::npos) << ledger;

  // Back to the profile by its tab: the badge asks the server again.
  ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Home"));
  Step(0.3f);
  ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Profile"));
  ASSERT_TRUE(WaitFor([&] { return LabelText(kMenu + "ProfileScreen/Kyc/KycStatus/Base/Status") == "VERIFIED"; }));
  Step(0.5f);
  Shot("profile_verified");
  EXPECT_EQ(GameManager::Instance()->KYCStatus, "1");
  EXPECT_FALSE(GameObject::Find(kMenu + "ProfileScreen/Kyc/KycStatus/Action")->GetComponent<engine::Button>()->isEnabled);
  EXPECT_EQ(server->Log().find("3520298765431"), std::string::npos) << "no document number in the server's log";
}

// Sends an event on the client's own socket and waits for its answer (what the add-money screen
// sends; that screen is not this test's).
net::Json AskOnClientSocket(const std::function<bool(const std::function<bool()>&)>& waitFor, const std::string& event,
                            const net::Json& payload, const std::string& answer) {
  auto socket = SocketManager::Instance()->GetSocketIOComponent();
  std::optional<net::Json> got;
  auto id = socket->On(answer, [&got](const net::Json& evt) { got = evt; });
  socket->Emit(event, payload);
  waitFor([&] { return got.has_value(); });
  socket->Off(answer, id);
  return got.value_or(net::Json());
}

TEST_F(IdentityJourneyTest, DepositHistoryAfterTheOperatorsApprovalAndTheLeaderboardAfterAWonMatch) {
  StartServer("records_journey", Config(), 80);
  // Two players play a staked classic match to its end on the server.
  auto players = Players(2);
  e2e::SignUp(*server, players, "100");
  {
    Client a(dir, {players[0], {}}, server->Url(), 1, "");
    Client b(dir, {players[1], {}}, server->Url(), 1, "");
    ASSERT_EQ(a.Wait(100), 0) << a.LogText().substr(0, 4000);
    ASSERT_EQ(b.Wait(20), 0);
  }
  const std::string ledgerA = server->Admin({"ledger", players[0].userid});
  const std::string winner = server->Money(players[0].userid) > server->Money(players[1].userid) ? players[0].name
                                                                                                 : players[1].name;

  // The first player signs in by taps, sees the match in the game history and files a deposit that
  // the operator approves.
  StartClient();
  ReachStartPanel();
  SignIn(players[0].phone, players[0].password);
  ReachHome();
  const std::string userid = GameManager::Instance()->UserID;
  ASSERT_EQ(userid, players[0].userid);
  const bool won = winner == players[0].name;
  MenuManager::Instance()->SwitchScreen(18);
  const std::string games = kMenu + "GameHistoryScreen/List/Content/Rows/GameHistoryItem/";
  ASSERT_TRUE(WaitFor([&] { return Shown((kMenu + "GameHistoryScreen/List/Content/Rows/GameHistoryItem").c_str()); }));
  Step(0.3f);
  Shot("game_history");
  EXPECT_EQ(LabelText(games + "playerNumberText"), "2Player");
  EXPECT_EQ(LabelText(games + "entryText"), "-PKR 10");
  EXPECT_EQ(LabelText(games + "statusText"), won ? "Win" : "Lose");
  EXPECT_EQ(LabelText(games + "winAmountText"), won ? "18" : "0");
  EXPECT_EQ(GameObject::Find(games + "statusText")->GetComponent<engine::Label>()->color,
            won ? wallet::Colours().green : wallet::Colours().red);
  auto wait = [this](const std::function<bool()>& done) { return WaitFor(done); };
  const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(30, 50, 10, 200, 10));
  net::Json up = AskOnClientSocket(wait, "UPLOAD_LIC_PHOTO",
                                   net::Request({{"userid", userid}, {"photo_data", engine::Base64Encode(png)}}),
                                   "UPLOAD_LIC_PHOTO_RESULT");
  ASSERT_TRUE(up.contains("photo_url")) << up.dump();
  net::Json deposit = AskOnClientSocket(
      wait, "REQ_ADD_DEPOSITE",
      net::Request({{"userid", userid}, {"order_id", "ORD-77"}, {"txn_id", "EP-5551"}, {"amount", "250"},
                    {"deposit_method", "EasyPaisa"}, {"sender_account_title", players[0].name},
                    {"sender_account_number", players[0].phone}, {"payment_screenshot", up["photo_url"].get<std::string>()}}),
      "REQ_ADD_DEPOSITE_RESULT");
  ASSERT_EQ(deposit.value("result", ""), "success") << deposit.dump();
  server->Admin({"approve-deposit", deposit.value("deposit_id", "")});

  MenuManager::Instance()->SwitchScreen(17);
  const std::string rows = kMenu + "DepositHistoryScreen/List/Content/Rows/";
  ASSERT_TRUE(WaitFor([&] { return Shown((rows + "DepositHistoryItem").c_str()); }));
  Step(0.3f);
  Shot("deposit_history");
  EXPECT_EQ(LabelText(rows + "DepositHistoryItem/transactionIdText"), "EP-5551");
  EXPECT_EQ(LabelText(rows + "DepositHistoryItem/amountText"), "PKR250");
  EXPECT_EQ(LabelText(rows + "DepositHistoryItem/statusText"), "Approved");
  EXPECT_EQ(GameObject::Find(rows + "DepositHistoryItem/statusText")->GetComponent<engine::Label>()->color,
            wallet::Colours().green);
  EXPECT_NE(server->Admin({"ledger", userid}).find("deposit"), std::string::npos);

  // The leaderboard tab: the match's winner first, with the prize the server paid.
  ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Leaderboard"));
  const std::string top = kMenu + "LeaderboardScreen/Top/Top1/";
  ASSERT_TRUE(WaitFor([&] { return Shown((kMenu + "LeaderboardScreen/Top/Top1").c_str()); })) << ledgerA;
  Step(0.5f);
  Shot("leaderboard");
  EXPECT_EQ(LabelText(top + "rankText"), "1");
  EXPECT_EQ(LabelText(top + "userNameText"), winner);
  EXPECT_EQ(LabelText(top + "amountText"), "PKR18");
  EXPECT_FALSE(Shown((kMenu + "LeaderboardScreen/Top/Top2").c_str())) << "the loser won no prize";
  (void)ledgerA;

  // Refer and earn: the player's own code, and the download address as a QR code.
  ASSERT_TRUE(Tap(kMenu + "footer/Tabs/Refer"));
  Step(0.3f);
  EXPECT_EQ(LabelText(kMenu + "ReferScreen/CodeBox/ReferCode"), GameManager::Instance()->Referral_code);
  Shot("refer");
  ASSERT_TRUE(Tap(kMenu + "ReferScreen/ShareButton"));
  EXPECT_NE(platform->Clipboard().find("Referral Code: " + GameManager::Instance()->Referral_code), std::string::npos);
  EXPECT_EQ(MessageLine(), "Copied to the clipboard: paste it wherever you want to share it.");
}

}  // namespace
}  // namespace e2e
