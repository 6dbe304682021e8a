// E2eAppFixture: the real client program (the program's StartApp, headless) in this process,
// driven by taps through the front end's input code against the real ludo-server on loopback.
//
// Game time is stepped explicitly; the network is waited for with frames of no game time and a
// real-time cap. A restart is the engine's reset and the program's start again, with the device's
// stored settings and credential store kept as a device keeps them.
#pragma once

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "E2eHarness.h"
#include "../support/AnswerProbe.h"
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
#include "lobby/kit/Ask.h"
#include "profile/FileChooser.h"

namespace e2e {
namespace app {

using engine::GameObject;

inline constexpr float kFrame = 1.0f / 60;
inline constexpr double kNetworkCap = 20;  // seconds of real time for any one answer

inline const std::string kMenu = "UI Root/Camera/MenuManager/";
inline const std::string kStart = kMenu + "LoginPanel/StartPanel";
inline const std::string kPhonePanel = kMenu + "LoginPanel/PhoneLoginPanel";
inline const std::string kOtpPanel = kMenu + "LoginPanel/OTP_Panel";
inline const std::string kNamePanel = kMenu + "LoginPanel/InputNamePanel";
inline const std::string kHome = kMenu + "HomePanel";

// A server settings file with the cheapest password hashing, for tests that sign up and in.
inline net::Json QuickHashing() {
  net::Json c = net::Json::object();
  c["password_hash"] = {{"opslimit", 1}, {"memlimit", 8192}};
  return c;
}

}  // namespace app

using namespace app;

class AppJourneyTest : public ::testing::Test {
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

  void StartServer(const std::string& name, net::Json config) {
    ServerSetup setup;
    setup.config = std::move(config);
    StartServer(name, std::move(setup));
  }
  void StartServer(const std::string& name, ServerSetup setup) {
    dir = FreshDir(name);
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
  static bool Shown(const std::string& path) {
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
      ASSERT_TRUE(Shown(panel));
      ASSERT_TRUE(Type(panel + "/Form/ReferCode", referral));
      Shot("referral");
      ASSERT_TRUE(Tap(panel + "/Form/Apply"));
      ASSERT_FALSE(Shown(panel));
      EXPECT_EQ(LabelText(form + "ReferralButton/Label"), "REFERRAL CODE: " + referral);
    }
    ASSERT_TRUE(Tap(form + "Accept"));
    EXPECT_FALSE(GameObject::Find(std::string(kNamePanel) + "/Continue")->GetComponent<engine::Button>()->isEnabled)
        << "the age box is needed as well";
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

  // In the in-window file chooser, open now: the row that lists `file`, then Open.
  void ChooseFile(const std::string& file, const std::string& shot = "") {
    const std::string chooser = "UI Root/Camera/FileChooser/Popup/";
    ASSERT_TRUE(Shown("UI Root/Camera/FileChooser"));
    int row = -1;
    for (int i = 0; i < FileChooser::kRows; ++i)
      if (Shown(chooser + "Row" + std::to_string(i)) && LabelText(chooser + "Row" + std::to_string(i) + "/Text") == file)
        row = i;
    ASSERT_GE(row, 0) << file << " is listed";
    ASSERT_TRUE(Tap(chooser + "Row" + std::to_string(row)));
    if (!shot.empty()) Shot(shot);
    ASSERT_TRUE(Tap(chooser + "Open"));
    EXPECT_FALSE(Shown("UI Root/Camera/FileChooser"));
  }

  // One request on the client's connection and its answer; none when it did not come in time.
  std::optional<net::Json> AskServer(const std::string& request, const net::Json& payload, const std::string& answer) {
    if (!probe_) {
      GameObject* o = GameObject::Create("JourneyProbe");
      GameObject::DontDestroyOnLoad(o);
      probe_ = o->AddComponent<testsupport::AnswerProbe>();
    }
    testsupport::AnswerProbe* p = probe_.get();
    p->Ask(request, payload, answer);
    if (!WaitFor([&] { return !probe_ || p->done; }) || !probe_) return std::nullopt;
    return p->answer;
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
  engine::Handle<testsupport::AnswerProbe> probe_;
};

}  // namespace e2e
