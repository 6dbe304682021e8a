// online_Fixture: the real game scene of an online match, its client connected to a scripted
// Socket.IO server on loopback that records every request and pushes whatever a test says.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/SocketManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "net/SocketIOClient.h"
#include "net/SocketIOServer.h"
#include "round/LudoRoundController.h"
#include "scenes/GameScene.h"

// The server end: records events in arrival order; pushes go to the one client connection.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::uint16_t port = 0) : server_(Settings(port)) {
    server_.OnConnect([this](const net::ConnectionInfo& info) {
      std::lock_guard lock(mutex_);
      conn_ = info.id;
      ++connections_;
    });
    server_.OnAny([this](const net::ServerEvent& e) {
      std::lock_guard lock(mutex_);
      events_.push_back({e.name, e.payload});
    });
    EXPECT_TRUE(server_.Start());
  }
  std::uint16_t Port() const { return server_.Port(); }
  int Connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
  }
  void Push(std::string_view event, const net::Json& payload) { server_.Emit(conn_, event, payload); }
  void Stop() { server_.Stop(); }

  struct Event {
    std::string name;
    net::Json payload;
  };
  std::vector<Event> Events(std::string_view name = {}) const {
    std::lock_guard lock(mutex_);
    std::vector<Event> out;
    for (const Event& e : events_)
      if (name.empty() || e.name == name) out.push_back(e);
    return out;
  }
  std::optional<Event> Last(std::string_view name) const {
    auto all = Events(name);
    if (all.empty()) return std::nullopt;
    return all.back();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  static net::SocketIOServerSettings Settings(std::uint16_t port) {
    net::SocketIOServerSettings s;
    s.port = port;
    s.post = net::RunInline;
    return s;
  }
  net::SocketIOServer server_;
  mutable std::mutex mutex_;
  net::ConnectionId conn_ = 0;
  int connections_ = 0;
  std::vector<Event> events_;
};

struct OnlineOptions {
  int players = 2;
  WIFI wifi = WIFI::online;
  GameMode mode = GameMode::classic;
  bool onlineBot = false;
  float winMoney = 180;
  float winAmt[3] = {200, 100, 50};
  int stake = 100;
};

class OnlineRoundTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;
  static inline const std::vector<std::string> kIds = {"11", "22", "33", "44"};
  static inline const std::vector<std::string> kNames = {"Asad", "Bilal", "Chand", "Dua"};

  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Platform::UseTestPlatform();
    engine::SetLogToStderr(false);
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    SocketManager::OverrideServerUrl("");
  }

  // Makes the app-wide objects, connects to the peer and loads the game scene of a match whose
  // server list is kIds/kNames (the local user is kIds[0]).
  void StartMatch(const OnlineOptions& o = {}) {
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(peer.Port()));
    auto* gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
    engine::GameObject::Create("Global")->AddComponent<Global>();
    engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    const int connections = peer.Connections();
    SocketManager::Instance()->GetSocketIOComponent()->Connect();
    ASSERT_TRUE(PumpUntil([&] { return Socket()->IsConnected() && peer.Connections() > connections; }));
    gm->_Wifi = o.wifi;
    gm->_GameMode = o.mode;
    gm->_GamePlayType = static_cast<GamePlayType>(o.players);
    gm->Online_Bot_Mode = o.onlineBot;
    gm->UserID = kIds[0];
    gm->UserName = kNames[0];
    gm->RoomID = 7;
    gm->RoomStakeMoney = o.stake;
    gm->RoomWinMoney = o.winMoney;
    gm->WinAmt_4_1 = o.winAmt[0];
    gm->WinAmt_4_2 = o.winAmt[1];
    gm->WinAmt_4_3 = o.winAmt[2];
    gm->Points = 500;
    gm->HomePoint = 20;
    gm->KillPoint = 10;
    gm->isLogin = true;
    for (int i = 0; i < o.players; ++i) gm->Users.push_back({kIds[i], kNames[i], 100, 1});
    engine::SceneManager::Register("MenuScene", [] {});
    scenes::RegisterGameScene();
    engine::SceneManager::Load("GameScene");
    Tick(2);
    ASSERT_NE(round(), nullptr);
  }

  static GameManager& gm() { return *GameManager::Instance(); }
  static LudoRoundController* round() { return LudoRoundController::Instance(); }
  static LudoPlayerController* seat(int i) { return round()->PlayerControllers.at(i); }
  static std::shared_ptr<net::SocketIOClient> Socket() { return SocketManager::Instance()->GetSocketIOComponent(); }

  // Game time: frames of kDt each, stepped by the test and by nothing else.
  static void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Tick(kDt);
  }
  static void TickSeconds(float seconds) { Tick(static_cast<int>(seconds / kDt + 0.5f)); }
  // One frame of no game time: what the network brought is delivered on this thread.
  static void Pump() { engine::Engine::Get().Tick(0); }
  // Waits (wall time, up to `realSeconds`) in frames of no game time until `done` holds; false on
  // time-out. However long the loopback takes, the match sees no time pass meanwhile.
  template <class F>
  static bool PumpUntil(F done, double realSeconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Pump();
    }
    return true;
  }
  // Pushes and waits until the client has run its handlers: a marker event follows on the same
  // connection, and events are handled in order. No game time passes.
  void PushAndSettle(std::string_view event, const net::Json& payload) {
    peer.Push(event, payload);
    ASSERT_TRUE(Settle()) << "no answer to " << event;
  }
  // Waits until everything the peer pushed so far has been handled by the client (a marker event
  // follows on the same connection). No game time passes.
  bool Settle() {
    int seen = 0;
    auto id = Socket()->On("TEST_MARK", [&seen](const net::Json&) { ++seen; });
    peer.Push("TEST_MARK", net::Json::object());
    const bool ok = PumpUntil([&] { return seen > 0; });
    Socket()->Off("TEST_MARK", id);
    return ok;
  }
  // Waits until the peer has received more than `before` requests of this name. No game time
  // passes: a test steps first the game time after which the client sends it.
  bool WaitForRequest(std::string_view event, size_t before) {
    return PumpUntil([&] { return peer.Events(event).size() > before; });
  }
  // Waits until every request the client has sent so far has reached the peer: they arrive in the
  // order sent, so a marker request sent now comes after all of them. No game time passes.
  void Flush() {
    const size_t marks = peer.Events("TEST_FLUSH").size();
    Socket()->Emit("TEST_FLUSH", net::Json::object());
    EXPECT_TRUE(WaitForRequest("TEST_FLUSH", marks)) << "the peer did not receive the client's requests";
  }

  // A turn announcement naming `holder` with `dice`; every seat on the start square unless given.
  static net::Json Announcement(const std::string& holder, int dice, int players = 2,
                                std::vector<std::string> moved = {}) {
    net::Json a = net::Json::object();
    a["result"] = "success";
    a["turnuser"] = holder;
    a["dice"] = std::to_string(dice);
    net::Json all = net::Json::array();
    for (int i = 0; i < players; ++i) {
      net::Json u = net::Json::object();
      u["userid"] = kIds[i];
      u["timechance"] = "0";
      u["moved"] = i < static_cast<int>(moved.size()) ? moved[i] : "0,0,0,0";
      u["statics"] = "";
      u["completed"] = "";
      all.push_back(u);
    }
    a["allusers"] = all;
    return a;
  }
  static net::Json Object(std::initializer_list<std::pair<const char*, net::Json>> fields) {
    net::Json o = net::Json::object();
    for (const auto& [k, v] : fields) o[k] = v;
    return o;
  }
  static std::vector<std::string> Keys(const net::Json& o) {
    std::vector<std::string> keys;
    for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
    return keys;
  }
  static std::vector<int> Positions(LudoPlayerController* s) {
    std::vector<int> out;
    for (LudoPawnController* p : s->PawnsMoved) out.push_back(p->currentPath);
    return out;
  }
  static void TapDie(int i) {
    if (engine::Button* b = seat(i)->DiceController->tapTarget()) b->Click();
  }
  static void TapSquareOf(LudoPawnController* pawn) {
    if (auto* b = pawn->CurrentSquare()->gameObject()->GetComponent<engine::Button>()) b->Click();
  }

  ScriptedPeer peer;
  engine::LogCapture log;
};
