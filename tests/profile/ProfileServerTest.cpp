// The profile against the real game server in this process, on loopback: a name edit reaches the
// public profile other players read; a forged report of wins changes nothing they see; sign-out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "appstate/AppPrefs.h"
#include "AnswerProbe.h"
#include "InProcessServer.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "appstate/UserDataUpdater.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/TestPlatform.h"
#include "lobby/DebugEntry.h"
#include "lobby/LoginManager.h"
#include "lobby/kit/Ask.h"
#include "profile/EditProfileScreen.h"
#include "server/LudoServer.h"
#include "server/ServerConfig.h"

namespace {

// Plays real client sessions against one game server shared by the whole suite. Each test resets
// the engine, points the client at the server's port and signs in through the debug entry.
// RunUntil drives the client frame by frame until an answer arrives. To become another player, or
// the same one again, a test resets the engine and signs in anew while the server keeps its
// accounts. What the server stored is read back with PublicProfile or by comparing user ids.
class ProfileServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    host_ = testsupport::InProcessServer::Start("profile", nullptr, &error);
    ASSERT_TRUE(host_) << error;
    // Borrowed from host_, which owns the server, so it is cleared together with host_ in
    // TearDownTestSuite.
    server_ = &host_->server();
    data_ = host_->DataDir();
  }
  static void TearDownTestSuite() {
    engine::Engine::Get().Reset();  // clients before the server
    host_.reset();
    server_ = nullptr;
  }
  void SetUp() override {
    engine::Engine::Get().Reset();
    platform = &engine::Platform::UseTestPlatform();
    // A failed start in SetUpTestSuite leaves this null. The check fails the test before the port
    // is read through it.
    ASSERT_TRUE(server_);
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server_->Port()));
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    SocketManager::OverrideServerUrl("");
  }

  // Frames of no game time until done() holds; false after 10 s of wall time.
  template <class F>
  static bool RunUntil(F done) {
    // The limit is in wall time because the frames below advance no game time and could never
    // reach a limit measured in it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // A step of 0 processes frames and network answers without moving game timers, so a slow
      // server cannot trigger a timeout inside the client.
      engine::Engine::Get().Tick(0);
    }
    return true;
  }

  // Signs up (or in) through the debug entry; the signed-in app state.
  static GameManager* SignIn(const std::string& phone, const std::string& name) {
    DebugEntryOptions o;
    o.phone = phone;
    o.password = "Profile-Secret-1";
    o.registerName = name;
    o.table = 1;
    engine::Handle<DebugEntry> entry = StartDebugEntry(o);
    entry->answerTimeoutSeconds = 600;
    // Waits until the entry has left its three waiting stages, or no longer exists. Neither
    // outcome proves success, so isLogin decides below, and a null result means that the sign-in
    // failed or timed out.
    if (!RunUntil([&] {
          return !entry || (entry->stage != DebugEntryStage::Connecting &&
                            entry->stage != DebugEntryStage::Registering && entry->stage != DebugEntryStage::SigningIn);
        }))
      return nullptr;
    GameManager* gm = GameManager::Instance();
    return gm && gm->isLogin ? gm : nullptr;
  }

  static std::optional<net::Json> PublicProfile(const std::string& userid) {
    // The probe is a temporary object that sends one request and holds the answer. It is destroyed
    // after use, so repeated calls do not pile up.
    engine::Handle<testsupport::AnswerProbe> probe =
        engine::GameObject::Create("Probe")->AddComponent<testsupport::AnswerProbe>();
    probe->Ask("REQ_USER_INFO", {{"userid", userid}}, "GET_USERINFO_RESULT");
    // The wait also ends when the probe itself has gone, so the handle is tested again before it
    // is used.
    if (!RunUntil([&] { return !probe || probe->done; }) || !probe) return std::nullopt;
    // Copied out before the probe that holds it is destroyed.
    std::optional<net::Json> a = probe->answer;
    engine::GameObject::Destroy(probe->gameObject());
    return a;
  }

  engine::TestPlatform* platform = nullptr;
  static inline std::filesystem::path data_;
  static inline server::LudoServer* server_ = nullptr;
  static inline std::unique_ptr<testsupport::InProcessServer> host_;
};

TEST_F(ProfileServerTest, ANameEditIsWhatOthersSeeAndForgedWinsAreNot) {
  GameManager* gm = SignIn("0300555201", "Asad");
  ASSERT_TRUE(gm);
  // Copied because the engine reset below ends the session that gm belongs to, while the id is
  // still needed to look this player up.
  const std::string userid = gm->UserID;
  // The forged report is sent through this component, so one is created if the sign-in did not
  // bring it along.
  if (!UserDataUpdater::Instance()) engine::GameObject::Create("UserDataUpdater")->AddComponent<UserDataUpdater>();
  // Kept while the entry goes on loading its scenes.
  engine::GameObject* root = engine::GameObject::Create("Profile Root");
  engine::GameObject::DontDestroyOnLoad(root);
  engine::GameObject* camera = engine::GameObject::Create("Camera", root);
  engine::GameObject* panel = engine::GameObject::Create("EditProfileScreen", camera);
  // Built without a menu: the test sets the field and calls the screen's method directly instead
  // of tapping through the interface.
  BuiltEditProfile edit = EditProfileScreen::Build(panel, nullptr);
  ASSERT_TRUE(edit.screen) << "screen";
  ASSERT_TRUE(edit.userNameInputField) << "input";
  edit.userNameInputField->SetValue("Asad Khan");
  edit.screen->ChangeProfileName();
  // A forged report: a thousand online wins.
  gm->Online_Multiplayer = {1000, 1000};
  gm->WonStreaks = {1000, 1000};
  UserDataUpdater::Instance()->UpdateUserData();

  // Another player reads the profile.
  engine::Engine::Get().Reset();
  // The platform pointer is fetched again after the reset, as in SetUp.
  platform = &engine::Platform::UseTestPlatform();
  ASSERT_TRUE(SignIn("0300555202", "Bilal"));
  std::optional<net::Json> seen;
  // Asks again on each pass, because the name edit may not have been applied when the first answer
  // is made. The last answer is kept for the checks and the failure message.
  ASSERT_TRUE(RunUntil([&] {
    seen = PublicProfile(userid);
    return seen && seen->value("username", "") == "Asad Khan";
  })) << (seen ? seen->dump() : "no answer");
  // Neither player has finished a game, so the public counters must still be 0 despite the
  // reported 1000.
  EXPECT_EQ((*seen)["online_multiplayer"]["won"], 0) << seen->dump();
  EXPECT_EQ((*seen)["online_multiplayer"]["played"], 0) << seen->dump();
  EXPECT_EQ((*seen)["won_streaks"]["best"], 0) << seen->dump();
}

TEST_F(ProfileServerTest, SignOutThenSignInAgain) {
  // An empty scene stands in for the menu, so that the load requested by SignOut has a registered
  // target.
  engine::SceneManager::Register("MenuScene", [] {});
  GameManager* gm = SignIn("0300555203", "Chand");
  ASSERT_TRUE(gm);
  const std::string userid = gm->UserID;
  SignOut();
  EXPECT_FALSE(gm->isLogin);
  // Signing out must also forget the saved password, not just clear the login flag.
  EXPECT_FALSE(AppPrefs::GetStoredPassword());
  // True only if a scene load was pending, which shows that SignOut asked for one.
  EXPECT_TRUE(engine::SceneManager::RunPendingLoad());
  engine::Engine::Get().Reset();
  platform = &engine::Platform::UseTestPlatform();
  GameManager* again = SignIn("0300555203", "Chand");
  ASSERT_TRUE(again);
  // The same id shows that the second sign-in found the existing account and did not register a
  // new one.
  EXPECT_EQ(again->UserID, userid);
}

}  // namespace
