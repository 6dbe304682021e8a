// The player's own controls by taps through the front end's input code (the program's StartApp,
// headless) against the real ludo-server on loopback: sign-up with both boxes ticked, the
// settings popup on to the responsible-play screen, a daily deposit limit of 500 that lets a
// deposit of 400 through and refuses one of 200 with its text, a cool-off behind its confirmation
// that refuses a table and a deposit, and the month's statement against the operator's ledger.
#include <SDL.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "E2eHarness.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "engine/Base64.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Platform.h"
#include "engine/TestPlatform.h"
#include "frontend/AppStart.h"
#include "frontend/FrontEnd.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "profile/RealityCheck.h"

namespace e2e {
namespace {

using engine::GameObject;

constexpr float kFrame = 1.0f / 60;
constexpr double kNetworkCap = 20;  // seconds of real time for any one answer

const char* kStart = "UI Root/Camera/MenuManager/LoginPanel/StartPanel";
const char* kPhonePanel = "UI Root/Camera/MenuManager/LoginPanel/PhoneLoginPanel";
const char* kNamePanel = "UI Root/Camera/MenuManager/LoginPanel/InputNamePanel";
const char* kHome = "UI Root/Camera/MenuManager/HomePanel";
const char* kPlay = "UI Root/Camera/MenuManager/ResponsiblePlayScreen";
const char* kStatement = "UI Root/Camera/MenuManager/ActivityStatementScreen";

// Requests of the signed-in app over its own connection, as the wallet screens send them.
class Probe : public engine::Component {
 public:
  std::optional<net::Json> answer;
  bool done = false;
  void Send(std::string event, net::Json payload) {
    done = false;
    answer.reset();
    StartRoutine(Run(engine::Handle<Probe>(this), std::move(event), std::move(payload)));
  }

 private:
  static engine::Routine Run(engine::Handle<Probe> self, std::string event, net::Json payload) {
    const std::string answerEvent = event == "REQ_ADD_DEPOSITE" ? "REQ_ADD_DEPOSITE_RESULT"
                                    : event == "UPLOAD_LIC_PHOTO" ? "UPLOAD_LIC_PHOTO_RESULT"
                                                                  : event + "_RESULT";
    std::optional<net::Json> a = co_await kit::Ask(self, event, payload, answerEvent, 600);
    if (!self) co_return;
    self->answer = std::move(a);
    self->done = true;
  }
};

class ResponsiblePlayJourneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    engine::Engine::Get().Reset();
    platform = &engine::Platform::UseTestPlatform();
    dir = FreshDir("responsible_play");
    ServerSetup setup;
    setup.config = net::Json::object();
    setup.config["password_hash"] = {{"opslimit", 1}, {"memlimit", 8192}};
    server = std::make_unique<Server>(dir, setup);
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    fe_.reset();
    SocketManager::OverrideServerUrl("");
  }

  void StartClient() {
    std::string error;
    fe_ = frontend::FrontEnd::Create(frontend::LaunchOptions::Video::Headless, 540, 960, error);
    ASSERT_TRUE(fe_) << error;
    frontend::LaunchOptions options;
    options.video = frontend::LaunchOptions::Video::Headless;
    options.mute = true;
    options.server = server->Url();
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
  bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kNetworkCap);
    while (std::chrono::steady_clock::now() < end) {
      Frame(0);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return false;
  }
  static bool Shown(const std::string& path) {
    GameObject* o = GameObject::Find(path);
    return o && o->activeInHierarchy();
  }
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
  void ReachStartPanel() {
    for (int i = 0; i < 40 && !Shown(kStart); ++i) {
      for (const char* panel : {"ResponsibilityPanel", "tutorialScreen"}) {
        GameObject* o = FindNamed(panel);
        if (!o || !o->activeInHierarchy()) continue;
        for (auto* b : o->GetComponentsInChildren<engine::Button>(true)) {
          const std::string name = b->gameObject()->name();
          if (!b->gameObject()->activeInHierarchy()) continue;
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
  void Shot(const std::string& name) {
    fe_->Redraw();
    if (auto img = fe_->Capture()) {
      std::vector<uint8_t> png = engine::EncodePNG(*img);
      std::ofstream(dir / (name + ".png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
  }

  void SignUp(const std::string& phone, const std::string& name) {
    ASSERT_TRUE(Tap(std::string(kStart) + "/Form/PhoneButton"));
    ASSERT_TRUE(Type(std::string(kPhonePanel) + "/Form/Phone", phone));
    ASSERT_TRUE(Tap(std::string(kPhonePanel) + "/Form/Continue"));
    ASSERT_TRUE(WaitFor([] { return Shown(kNamePanel); })) << "no sign-up form";
    Frame(kFrame);
    const std::string form = std::string(kNamePanel) + "/Form/";
    ASSERT_TRUE(Type(form + "Name", name));
    ASSERT_TRUE(Type(form + "Password", "secret123"));
    ASSERT_TRUE(Tap(form + "Accept"));
    ASSERT_TRUE(Tap(form + "AgeConfirm"));
    Shot("signup");
    ASSERT_TRUE(Tap(std::string(kNamePanel) + "/Continue"));
    ASSERT_TRUE(WaitFor([] { return GameManager::Instance() && GameManager::Instance()->isLogin; }))
        << "not signed in; message: " << MessageLine();
    Step(2.1f);
    ASSERT_TRUE(Shown(kHome));
  }

  // One request over the app's connection; its answer.
  net::Json Request(const std::string& event, net::Json payload) {
    payload["userid"] = GameManager::Instance()->UserID;
    if (!probe) probe = GameObject::Create("Probe")->AddComponent<Probe>();
    probe->Send(event, std::move(payload));
    EXPECT_TRUE(WaitFor([&] { return !probe || probe->done; })) << event;
    return probe && probe->answer ? *probe->answer : net::Json();
  }
  net::Json Deposit(const std::string& amount) {
    const engine::Image picture = engine::MakeImage(8, 8, 200, 40, 40);
    const std::vector<uint8_t> png = engine::EncodePNG(picture);
    net::Json up = Request("UPLOAD_LIC_PHOTO", {{"photo_data", engine::Base64Encode(std::span<const uint8_t>(png))}});
    const std::string n = std::to_string(++deposits);
    return Request("REQ_ADD_DEPOSITE", {{"order_id", "DEP-" + n}, {"txn_id", "TXN-E2E-" + n}, {"amount", amount},
                                        {"status", "Pending"}, {"deposit_method", "JazzCash"},
                                        {"sender_account_title", "Dua"}, {"sender_account_number", "03009876543"},
                                        {"payment_screenshot", up.value("photo_url", "")}});
  }

  engine::TestPlatform* platform = nullptr;
  std::filesystem::path dir;
  std::unique_ptr<Server> server;
  std::unique_ptr<frontend::FrontEnd> fe_;
  engine::Handle<Probe> probe;
  int deposits = 0;
};

TEST_F(ResponsiblePlayJourneyTest, ALimitACoolOffAndTheStatementSetByTaps) {
  StartClient();
  ReachStartPanel();
  SignUp("03009876543", "Dua");

  // Settings → responsible play. Home has no settings button of its own yet: the header's is
  // tapped where it shows, else the navigator's operation behind it opens the popup.
  if (Shown("UI Root/Camera/MenuManager/header/Settings")) ASSERT_TRUE(Tap("UI Root/Camera/MenuManager/header/Settings"));
  else MenuManager::Instance()->On_Settings();
  Step(0.5f);
  GameObject* open = FindNamed("ResponsiblePlay");
  ASSERT_TRUE(open);
  Shot("settings");
  ASSERT_TRUE(Tap(open->path()));
  ASSERT_TRUE(Shown(kPlay));
  const std::string day = std::string(kPlay) + "/Body/";
  ASSERT_TRUE(WaitFor([&] { return LabelText(day + "Line_day").rfind("No limit", 0) == 0; }))
      << LabelText(day + "Line_day");

  // A daily limit of 500.
  ASSERT_TRUE(Type(day + "Limit_day/Amount", "500"));
  ASSERT_TRUE(Tap(day + "Limit_day/Set"));
  ASSERT_TRUE(WaitFor([&] { return LabelText(day + "Line_day").rfind("Limit 500 PKR", 0) == 0; }))
      << LabelText(day + "Line_day");
  EXPECT_EQ(MessageLine(), "Your daily deposit limit is now 500 PKR.");
  Shot("limit");
  net::Json first = Deposit("400");
  EXPECT_EQ(first.value("result", ""), "success") << first.dump();
  net::Json second = Deposit("200");
  EXPECT_EQ(second.value("result", ""), "failed");
  EXPECT_NE(second.value("message", "").find("This deposit would pass your daily deposit limit of 500 PKR (400 PKR"),
            std::string::npos)
      << second.dump();

  // A cool-off of 24 hours, after its confirmation.
  ASSERT_TRUE(Tap(day + "CoolOff/Break_24h"));
  ASSERT_TRUE(Shown(std::string(kPlay) + "/ConfirmBreak"));
  EXPECT_NE(LabelText(std::string(kPlay) + "/ConfirmBreak/Popup/Body/Text").find("This cannot be undone early"),
            std::string::npos);
  Step(0.5f);
  Shot("confirm");
  ASSERT_TRUE(Tap(std::string(kPlay) + "/ConfirmBreak/Popup/Body/Answers/Confirm"));
  ASSERT_TRUE(WaitFor([&] { return LabelText(day + "BreakLine").rfind("Your break runs until", 0) == 0; }))
      << LabelText(day + "BreakLine");
  Shot("break");
  net::Json table = Request("REQ_CREATE_ROOM", {{"username", "Dua"}, {"refresh_time", "0"}, {"refresh_interval", "600"},
                                                {"room_title", ""}, {"seat_limit", "2"}, {"status", "ready"},
                                                {"game_mode", "classic"}, {"wifi_mode", "online"}, {"stake_money", "10"},
                                                {"win_money", "18"}, {"tournament_id", "1"}, {"jackpot_id", "-1"}});
  EXPECT_EQ(table.value("result", ""), "failed");
  EXPECT_NE(table.value("message", "").find("You are taking a break until"), std::string::npos) << table.dump();
  EXPECT_NE(Deposit("50").value("message", "").find("You are taking a break until"), std::string::npos);

  // The statement of this month once the operator approved the deposit.
  const std::string userid = GameManager::Instance()->UserID;
  server->Admin({"approve-deposit", "1"});
  ASSERT_TRUE(Tap(std::string(kPlay) + "/Foot/Statement"));
  ASSERT_TRUE(Shown(kStatement));
  const std::string rows = std::string(kStatement) + "/Rows/";
  ASSERT_TRUE(WaitFor([&] { return LabelText(rows + "Deposits/Value") == "400 PKR"; })) << LabelText(rows + "Deposits/Value");
  const std::string ledger = server->Admin({"ledger", userid});
  EXPECT_NE(ledger.find("+400 deposit deposit:1"), std::string::npos) << ledger;
  EXPECT_EQ(LabelText(rows + "Net/Value"), "0 PKR");
  Shot("statement");
  ASSERT_TRUE(Tap(std::string(kStatement) + "/Back"));
  EXPECT_TRUE(Shown(kPlay));
  // Back in the menu after an hour of staked play: the reminder with the session's figures. (The
  // clock is set as matches would leave it; RealityCheckServerTest counts the matches' game time.)
  ASSERT_TRUE(StakedPlayClock::Instance());
  StakedPlayClock::Instance()->playedSeconds = 61 * 60;
  GameObject* reminder = FindNamed("RealityCheck");
  ASSERT_TRUE(reminder);
  reminder->GetComponent<RealityCheck>()->CheckNow();
  ASSERT_TRUE(WaitFor([&] { return reminder->GetComponent<RealityCheck>()->shown.has_value(); }));
  Step(0.5f);
  EXPECT_NE(LabelText(reminder->path() + "/Popup/Body/Text").find("Net result: 0 PKR"), std::string::npos)
      << LabelText(reminder->path() + "/Popup/Body/Text");
  Shot("reality_check");
  ASSERT_TRUE(Tap(reminder->path() + "/Popup/Body/Answers/KeepPlaying"));
  EXPECT_FALSE(Shown(reminder->path() + "/Popup"));
  EXPECT_EQ(StakedPlayClock::Instance()->playedSeconds, 0);

  const std::string limits = server->Admin({"limits", userid});
  EXPECT_NE(limits.find("daily deposit limit: 500"), std::string::npos) << limits;
  EXPECT_NE(limits.find("in force: cool_off"), std::string::npos) << limits;
}

}  // namespace
}  // namespace e2e
