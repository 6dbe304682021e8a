// The reality check against the real game server in this process, on loopback: staked game time
// in the game scene is counted, the menu scene that comes after the interval shows the session's
// figures from the server's ledger, and "Keep playing" starts the count again. A shorter stay
// shows nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "appstate/GameManager.h"
#include "AnswerProbe.h"
#include "InProcessServer.h"
#include "appstate/Global.h"
#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/TestPlatform.h"
#include "lobby/kit/Ask.h"
#include "profile/RealityCheck.h"
#include "server/Ledger.h"
#include "server/LudoServer.h"
#include "server/OpenStore.h"
#include "server/ServerClock.h"
#include "server/ServerConfig.h"

namespace {

// Runs a client and a live server in one process, with one server shared by the suite and a fresh
// engine for each test. SignUp makes the client's lasting objects and a new account, PostMatchRows
// writes that account's match money straight into the server's database, and PlayThenMenu spends
// game time and then builds the reminder in the menu. Two clocks are at work: Step advances game
// time in frames of a sixtieth of a second, while RunUntil waits in real time for the network and
// ticks the engine by zero seconds, so waiting adds no staked play.
class RealityCheckServerTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  static void SetUpTestSuite() {
    std::string error;
    host_ = testsupport::InProcessServer::Start("reality", nullptr, &error);
    ASSERT_TRUE(host_) << error;
    server_ = &host_->server();
    // Kept so that PostMatchRows can open the same database the running server uses.
    data_ = host_->DataDir();
  }
  static void TearDownTestSuite() {
    // The engine goes first, so the client's objects are gone before the server they talk to.
    // server_ points into host_ and is cleared with it.
    engine::Engine::Get().Reset();
    host_.reset();
    server_ = nullptr;
  }
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server_->Port()));
    // The scene builders are empty: a load still changes the current scene, and the test creates
    // the objects it needs itself.
    engine::SceneManager::Register("GameScene", [] {});
    engine::SceneManager::Register("MenuScene", [] {});
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    SocketManager::OverrideServerUrl("");
  }

  // Polls until done() holds or ten real seconds have passed. The condition is tested before the
  // first tick, so one that already holds returns at once. The engine must keep ticking here,
  // since the client handles its side of the exchange on this thread.
  template <class F>
  static bool RunUntil(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  static void Step(float seconds) { engine::Engine::Get().TickFor(seconds, kFrame); }

  // Sends one request and waits for the named answer event. The probe is made on first use and
  // kept across scene loads, so later calls reuse it. If the probe disappears the wait ends early,
  // and without an answer the result is a default Json.
  net::Json Ask(const std::string& event, const std::string& answer, net::Json payload) {
    if (!probe) {
      engine::GameObject* o = engine::GameObject::Create("AnswerProbe");
      engine::GameObject::DontDestroyOnLoad(o);
      probe = o->AddComponent<testsupport::AnswerProbe>();
    }
    probe->Ask(event, std::move(payload), answer);
    EXPECT_TRUE(RunUntil([&] { return !probe || probe->done; })) << event;
    return probe && probe->answer ? *probe->answer : net::Json();
  }

  // The app's singletons, kept across scenes, connected and signed up.
  GameManager* SignUp(const std::string& phone) {
    for (const char* name : {"GameManager", "Global", "SocketManager"}) {
      engine::GameObject* o = engine::GameObject::Create(name);
      engine::GameObject::DontDestroyOnLoad(o);
      if (std::string(name) == "GameManager") o->AddComponent<GameManager>();
      else if (std::string(name) == "Global") o->AddComponent<Global>();
      else o->AddComponent<SocketManager>();
    }
    engine::Engine::Get().Tick(0);
    SocketManager::Instance()->GetSocketIOComponent()->Connect();
    EXPECT_TRUE(RunUntil([] { return SocketManager::Instance()->GetSocketIOComponent()->IsConnected(); }));
    net::Json reg = Ask("REQ_REGISTER", "GET_REGISTER_RESULT",
                        {{"username", "Rani"}, {"loginMode", "phone"}, {"google_id", ""}, {"userphone", phone},
                         {"referral", ""}, {"useremail", ""}, {"userphoto", ""}, {"device_token", "reality-" + phone},
                         {"userState", ""}, {"password", "secret123"}, {"age_confirmed", "1"}});
    EXPECT_EQ(reg.value("result", ""), "success") << reg.dump();
    StakedPlayClock::Ensure();  // as the menu scene makes it before any match
    GameManager* gm = GameManager::Instance();
    // The id comes from the server's reply. Later requests carry it, and PostMatchRows turns it
    // into the account number.
    gm->UserID = reg.value("userid", "");
    gm->isLogin = true;
    return gm;
  }

  // Match rows of the session as the match service writes them.
  void PostMatchRows(const std::string& userid) {
    auto store = server::OpenStore("", server::DatabasePath(data_));
    ASSERT_TRUE(store) << store.reason();
    // std::stoll throws on text that does not start with a number, so the sign-up must have
    // succeeded before this is called.
    const server::AccountId id = std::stoll(userid);
    const server::EpochSeconds now = server::SystemClock()();
    server::Status s = server::WriteMoney(*store.value(), [&](server::StoreTxn& txn, server::LedgerWriter& ledger) {
      server::Status ok = server::Status::Ok();
      // The credit of 1000 points comes first, so the entry fee of 1000 has a balance to draw on.
      // The reminder's net result leaves this credit out: 1800 in prizes less 1000 in fees is 800,
      // shown as 8 PKR. The user id in the references keeps them distinct between accounts.
      txn.AppendLedger({0, id, server::BalanceKind::Points, 1000, "admin_credit: test", "admin:t", "admin:t-" + userid, now});
      for (const server::LedgerEntry& e :
           {server::LedgerEntry{0, id, server::BalanceKind::Points, -1000, "entry_fee", "match:7", "match:7:" + userid + ":entry", now},
            server::LedgerEntry{0, id, server::BalanceKind::Winnings, 1800, "prize", "match:7", "match:7:" + userid + ":prize", now}})
        if (ok) ok = ledger.Post(e).status();
      return ok;
    });
    ASSERT_TRUE(s.ok()) << s.reason();
  }

  // A staked match's time in the game scene, then the menu scene with its reminder.
  BuiltRealityCheck PlayThenMenu(float seconds) {
    // The mode is set before the scene loads, so the time that follows counts as a staked match
    // from its first frame.
    GameManager::Instance()->_Wifi = WIFI::online;
    engine::SceneManager::Load("GameScene");
    // Load takes effect during a frame, so this tick brings the game scene in before the long step
    // begins.
    engine::Engine::Get().Tick(kFrame);
    Step(seconds);
    engine::SceneManager::Load("MenuScene");
    engine::Engine::Get().Tick(kFrame);
    // Built after the menu scene is in, because objects not marked to survive a load belong to the
    // scene they were made in.
    engine::GameObject* root = engine::GameObject::Create("UI Root");
    BuiltRealityCheck check = RealityCheck::Build(engine::GameObject::Create("Camera", root), nullptr);
    engine::Engine::Get().Tick(kFrame);
    return check;
  }

  engine::Handle<testsupport::AnswerProbe> probe;
  static inline std::filesystem::path data_;
  static inline server::LudoServer* server_ = nullptr;
  static inline std::unique_ptr<testsupport::InProcessServer> host_;
};

TEST_F(RealityCheckServerTest, ShownInTheMenuAfterTheIntervalOfStakedPlayWithTheLedgersResult) {
  GameManager* gm = SignUp("03004440001");
  ASSERT_TRUE(gm);
  // The interval is 15 minutes, or 900 seconds of staked play. The first stay gives 840 and shows
  // nothing; the second adds 90, and 930 passes the mark.
  net::Json every = Ask("REQ_SET_REALITY_CHECK", "REQ_SET_REALITY_CHECK_RESULT", {{"userid", gm->UserID}, {"minutes", "15"}});
  ASSERT_EQ(every.value("result", ""), "success") << every.dump();
  PostMatchRows(gm->UserID);

  // Fourteen minutes of a staked match: back in the menu, nothing yet.
  BuiltRealityCheck early = PlayThenMenu(14 * 60);
  ASSERT_TRUE(early.check);
  EXPECT_FALSE(early.modal.box->activeInHierarchy());
  ASSERT_TRUE(StakedPlayClock::Instance());
  // The tolerance of a second leaves room for the extra frames around the loads and for rounding
  // over 50400 frame steps.
  EXPECT_NEAR(StakedPlayClock::Instance()->playedSeconds, 14 * 60, 1);

  // Another match passes the interval; the next menu shows the reminder with the session's figures.
  BuiltRealityCheck due = PlayThenMenu(90);
  // The figures come from the server, so the reminder appears some real time after the menu is
  // built.
  ASSERT_TRUE(RunUntil([&] { return due.check && due.check->shown.has_value(); })) << "no reality check";
  EXPECT_TRUE(due.modal.box->activeInHierarchy());
  // The match starts at "this session", leaving the played time before it unchecked.
  EXPECT_NE(due.text->text.find("this session. Net result: 8 PKR (prizes 18 PKR, entry fees 10 PKR)."), std::string::npos)
      << due.text->text;
  EXPECT_TRUE(due.keepPlaying->gameObject()->activeInHierarchy());
  EXPECT_TRUE(due.stop->gameObject()->activeInHierarchy());
  due.keepPlaying->Click();
  engine::Engine::Get().Tick(kFrame);
  EXPECT_FALSE(due.modal.box->activeInHierarchy());
  EXPECT_FLOAT_EQ(StakedPlayClock::Instance()->playedSeconds, 0);

  // Play against the computer counts for nothing.
  gm->_Wifi = WIFI::vsComputer;
  engine::SceneManager::Load("GameScene");
  engine::Engine::Get().Tick(kFrame);
  // Twenty minutes is longer than the interval, so play counted by mistake would show up clearly.
  Step(20 * 60);
  EXPECT_FLOAT_EQ(StakedPlayClock::Instance()->playedSeconds, 0);
}

}  // namespace
