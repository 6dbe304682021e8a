// One history entry per player and match, as the real server records it: our real client (app
// state, game scene, round) in this process, signed in to a ludo-server process on loopback.
#include <functional>

#include "E2eHarness.h"
#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "net/SocketIOClient.h"
#include "round/LudoRoundController.h"
#include "round/OnlineSignIn.h"
#include "scenes/GameScene.h"

namespace e2e {
namespace {

// What the player does after the match has begun, in order.
enum class Step { Win, LeaveByTheLeaveControl, QuitTheApp };

struct HistoryCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> recorded;  // game_status of the server's history rows
};

void PrintTo(const HistoryCase& c, std::ostream* out) { *out << c.name; }

class E2eHistory : public ::testing::TestWithParam<HistoryCase> {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    engine::SetLogToStderr(false);
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    SocketManager::OverrideServerUrl("");
  }

  static std::shared_ptr<net::SocketIOClient> Socket() { return SocketManager::Instance()->GetSocketIOComponent(); }

  // Delivers what the network brought in frames of no game time until `done` holds; false after
  // 10 s of wall time.
  static bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }

  // Sends `event` and waits for its answer; the answer, or null on time-out.
  static net::Json Ask(const std::string& event, const net::Json& payload, const std::string& answer) {
    std::optional<net::Json> got;
    auto id = Socket()->On(answer, [&got](const net::Json& evt) { got = evt; });
    Socket()->Emit(event, payload);
    const bool ok = PumpUntil([&] { return got.has_value(); });
    Socket()->Off(answer, id);
    return ok ? *got : net::Json();
  }

  // The app signed in as `player` and a match against the computer on its game scene.
  void SignInAndStartAMatchAgainstTheComputer(const std::string& url, const Player& player) {
    SocketManager::OverrideServerUrl(url);
    auto* gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
    engine::GameObject::Create("Global")->AddComponent<Global>();
    engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    Socket()->Connect();
    ASSERT_TRUE(PumpUntil([] { return Socket()->IsConnected(); }));
    gm->_Login_Mode = LOGIN_MODE::phone;
    gm->UserPhone = player.phone;
    gm->UserPassword = player.password;
    std::optional<JsonRequest> signIn = SignInRequest(*gm);
    ASSERT_TRUE(signIn);
    net::Json login = Ask("REQ_LOGIN", signIn->json(), "GET_LOGIN_RESULT");
    ASSERT_EQ(login.value("result", ""), "success") << login.dump();
    gm->isLogin = true;
    gm->UserID = player.userid;
    gm->UserName = player.name;
    gm->_Wifi = WIFI::vsComputer;
    gm->_GamePlayType = GamePlayType::two;
    gm->playerNames = {player.name, "Computer"};
    engine::SceneManager::Register("MenuScene", [] {});
    scenes::RegisterGameScene();
    engine::SceneManager::Load("GameScene");
    engine::Engine::Get().Tick(1.0f / 60);  // the scene is built
    engine::Engine::Get().Tick(1.0f / 60);  // the round has started
    ASSERT_NE(LudoRoundController::Instance(), nullptr);
  }
};

TEST_P(E2eHistory, LeavingAfterTheResultRecordsNothingMore) {
  const HistoryCase& c = GetParam();
  const auto dir = FreshDir(std::string("history-") + c.name);
  Server server(dir, ServerSetup{});
  std::vector<Player> players = Players(1);
  players[0].userid = server.Register(players[0].name, players[0].phone, players[0].password);
  ASSERT_FALSE(players[0].userid.empty());
  ASSERT_NO_FATAL_FAILURE(SignInAndStartAMatchAgainstTheComputer(server.Url(), players[0]));

  int answers = 0;
  Socket()->On("REQ_GAME_HIST_RESULT", [&answers](const net::Json&) { ++answers; });
  for (Step step : c.steps) {
    switch (step) {
      case Step::Win:
        // The local seat brought its last pawn home first.
        LudoRoundController::Instance()->OnRank(0);
        ASSERT_TRUE(LudoRoundController::Instance()->matchOver());
        break;
      case Step::LeaveByTheLeaveControl:
        LudoRoundController::Instance()->UserForceLeaveGame();
        break;
      case Step::QuitTheApp:
        engine::Engine::Get().Quit();
        break;
    }
    engine::Engine::Get().Tick(1.0f / 60);
  }
  ASSERT_TRUE(PumpUntil([&] { return answers >= 1; }));
  // The server takes one connection's events in order: this answer comes after every report sent
  // before it has been stored.
  net::Json history =
      Ask("REQ_GET_GAME_HISTORY", net::Json{{"userId", players[0].userid}}, "RES_GET_GAME_HISTORY");
  ASSERT_TRUE(history.contains("responseData")) << history.dump();
  std::vector<std::string> recorded;
  for (const net::Json& row : history["responseData"]) recorded.push_back(row.value("game_status", ""));
  EXPECT_EQ(recorded, c.recorded);
  EXPECT_EQ(answers, static_cast<int>(c.recorded.size()));
  for (const net::Json& row : history["responseData"]) EXPECT_EQ(row.value("type", ""), "vsComputer");
}

INSTANTIATE_TEST_SUITE_P(
    OneEntryPerMatch, E2eHistory,
    ::testing::Values(HistoryCase{"WinThenQuit", {Step::Win, Step::QuitTheApp}, {"Win"}},
                      HistoryCase{"WinThenLeaveThenQuit", {Step::Win, Step::LeaveByTheLeaveControl, Step::QuitTheApp}, {"Win"}},
                      HistoryCase{"LeaveMidMatchThenQuit", {Step::LeaveByTheLeaveControl, Step::QuitTheApp}, {"Lose"}},
                      HistoryCase{"QuitMidMatch", {Step::QuitTheApp}, {"Lose"}}),
    [](const ::testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
