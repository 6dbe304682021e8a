// LobbyServerFixture: the real game server in this process on loopback, the menu with the lobby's
// panels built headless and signed in as one funded player, and raw Socket.IO peers as the other
// players. The network is waited for with frames of no game time and a real-time cap.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MenuFixture.h"
#include "InProcessServer.h"
#include "appstate/SocketManager.h"
#include "lobby/ContestManager.h"
#include "lobby/JackpotPanel.h"
#include "lobby/PlayWithFriendsManager.h"
#include "lobby/RoomListScreen.h"
#include "lobby/RoomLobby.h"
#include "lobby/SearchUserManager.h"
#include "lobby/ShareCodeManager.h"
#include "net/Json.h"
#include "net/SocketIOClient.h"
#include "server/AdminCommands.h"
#include "server/LudoServer.h"
#include "server/ServerConfig.h"

// Another player: its own connection, signed in, its events kept.
class LobbyPeer {
 public:
  explicit LobbyPeer(const std::string& url) {
    net::SocketIOClientSettings settings;
    settings.url = url;
    client_ = std::make_unique<net::SocketIOClient>(settings);
    client_->Connect();
  }
  void Poll() { client_->Poll(); }
  bool connected() const { return client_->IsConnected(); }
  void Emit(const std::string& event, const net::Json& payload) { client_->Emit(event, payload); }
  // Keeps every payload of `event` from now on.
  void Keep(const std::string& event) {
    client_->On(event, [this, event](const net::Json& evt) { got[event].push_back(evt); });
  }
  std::map<std::string, std::vector<net::Json>> got;
  std::string userid, name;

 private:
  std::unique_ptr<net::SocketIOClient> client_;
};

class LobbyServerTest : public MenuTest {
 protected:
  static constexpr double kNetworkCap = 20;

  static void SetUpTestSuite() {
    net::Json match = {{"jackpots", net::Json::array({{{"id", 7}, {"entry", 20}, {"games", 2}, {"members", 5}}})}};
    std::string error;
    host_ = testsupport::InProcessServer::Start("lobby", match, &error);
    ASSERT_TRUE(host_) << error;
    server_ = &host_->server();
    data_ = host_->DataDir();
  }
  static void TearDownTestSuite() {
    engine::Engine::Get().Reset();  // clients before the server
    host_.reset();
    server_ = nullptr;
  }
  static std::string Url() { return "ws://127.0.0.1:" + std::to_string(server_->Port()); }

  void SetUp() override {
    MenuTest::SetUp();
    ASSERT_TRUE(server_);
    SocketManager::OverrideServerUrl(Url());
    engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    platform->settings().SetString("FirstUser", "true");
    BuildMenu();
    PlayWithFriendsManager::Build(menu());
    PlayWithFriendsManager::Build(menu(), true);
    PrivateJoinManager::Build(menu());
    tables = RoomListScreen::Build(menu()->allScreens[7].get(), menu());
    search = SearchUserManager::Build(menu()->gameObject(), menu());
    tables.rooms->search = search.screen;
    room = RoomLobby::Build(menu());
    jackpots = JackpotPanel::Build(menu());
    contest = ContestManager::Build(menu());
    Step(MenuManager::kSplashSeconds + 0.1f);
  }
  void TearDown() override {
    peers.clear();
    MenuTest::TearDown();
    SocketManager::OverrideServerUrl("");
  }

  // Frames of no game time (and the peers' events) until `done`; false after kNetworkCap s.
  bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kNetworkCap);
    while (std::chrono::steady_clock::now() < end) {
      engine::Engine::Get().Tick(0);
      for (auto& p : peers) p->Poll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  static std::string Admin(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--data", data_.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::ostringstream out, err;
    EXPECT_EQ(server::RunAdmin(all, out, err), 0) << err.str();
    return out.str();
  }

  static std::string NextPhone() { return "0311" + std::to_string(1000000 + ++phones_); }

  // A new account (signed up on a connection of its own) with `points`.
  struct Account {
    std::string userid, name, phone;
  };
  Account NewAccount(const std::string& name, int points) {
    Account a{"", name, NextPhone()};
    LobbyPeer reg(Url());
    reg.Keep("GET_REGISTER_RESULT");
    bool sent = false;
    EXPECT_TRUE(WaitFor([&] {
      reg.Poll();
      if (!sent && reg.connected()) {
        reg.Emit("REQ_REGISTER", net::Request({{"username", name}, {"loginMode", "phone"}, {"google_id", ""},
                                               {"userphone", a.phone}, {"referral", ""}, {"useremail", ""},
                                               {"userphoto", ""}, {"device_token", "lobby-" + a.phone},
                                               {"userState", "Punjab"}, {"password", kPassword}, {"age_confirmed", "1"}}));
        sent = true;
      }
      return !reg.got["GET_REGISTER_RESULT"].empty();
    }));
    if (!reg.got["GET_REGISTER_RESULT"].empty()) a.userid = reg.got["GET_REGISTER_RESULT"][0].value("userid", "");
    EXPECT_FALSE(a.userid.empty()) << "no account for " << name;
    if (points > 0) Admin({"credit", a.userid, "points", std::to_string(points), "--reason", "lobby test"});
    return a;
  }

  // A peer signed in as a new account with `points`.
  LobbyPeer& NewPeer(const std::string& name, int points) {
    Account a = NewAccount(name, points);
    peers.push_back(std::make_unique<LobbyPeer>(Url()));
    LobbyPeer& p = *peers.back();
    p.userid = a.userid;
    p.name = name;
    for (const char* e : {"GET_LOGIN_RESULT", "REQ_CREATE_ROOM_RESULT", "REQ_JOIN_ROOM_RESULT", "REQ_ROOM_INFO_RESULT",
                          "REQ_ENTER_ROOM_RESULT", "REQ_USERLIST_ROOM_RESULT"})
      p.Keep(e);
    bool sent = false;
    EXPECT_TRUE(WaitFor([&] {
      if (!sent && p.connected()) {
        p.Emit("REQ_LOGIN", net::Request({{"logintype", "Phone"}, {"device_token", "lobby-" + a.phone},
                                          {"userphone", a.phone}, {"password", kPassword}}));
        sent = true;
      }
      return !p.got["GET_LOGIN_RESULT"].empty();
    }));
    return p;
  }

  // The app signed in as a new account with `points`, its app state filled as the sign-in does.
  void SignInApp(const std::string& name, int points) {
    Account a = NewAccount(name, points);
    std::shared_ptr<net::SocketIOClient> socket = SocketManager::Instance()->GetSocketIOComponent();
    std::optional<net::Json> login;
    socket->On("GET_LOGIN_RESULT", [&login](const net::Json& evt) { login = evt; });
    ASSERT_TRUE(WaitFor([&] { return socket->IsConnected(); }));
    socket->Emit("REQ_LOGIN", net::Request({{"logintype", "Phone"}, {"device_token", "lobby-" + a.phone},
                                            {"userphone", a.phone}, {"password", kPassword}}));
    ASSERT_TRUE(WaitFor([&] { return login.has_value(); }));
    ASSERT_EQ(net::GetValueFromKey(*login, "result"), "success");
    gm->UserID = a.userid;
    gm->UserName = name;
    gm->Points = static_cast<float>(points);
    gm->isLogin = true;
    gm->Websitename = "Ludo Test";
    gm->WebsiteURL = "https://ludo.example";
    gm->Commission = 10;
  }

  // Opens a panel as the player reaches it, once its opening animation is over.
  void Open(const std::string& panel) {
    ASSERT_TRUE(menu()->OpenDirectly(panel));
    Step(0.6f);
  }

  void PeerJoinsRoom(LobbyPeer& p, const std::string& roomId) {
    const std::size_t before = p.got["REQ_JOIN_ROOM_RESULT"].size();
    p.Emit("REQ_JOIN_ROOM", net::Request({{"username", p.name}, {"userid", p.userid}, {"stake_money", "0"},
                                          {"roomID", roomId}, {"photo", ""}, {"jackpot_id", "7"}}));
    EXPECT_TRUE(WaitFor([&] { return p.got["REQ_JOIN_ROOM_RESULT"].size() > before; }));
  }

  static std::string Text(const engine::Handle<engine::Label>& l) { return l ? l->text : "<none>"; }

  // The search screen waits in a room the room lobby handed to the room manager.
  bool Searching() const { return search.screen && search.screen->shown() && tables.rooms && tables.rooms->adopted(); }
  // The room filled and the match is on its way (the search screen's "Loading...").
  bool MatchFound() const { return search.screen && search.screen->complete(); }

  static constexpr const char* kPassword = "lobby-secret-1";
  static inline std::filesystem::path data_;
  static inline server::LudoServer* server_ = nullptr;
  static inline std::unique_ptr<testsupport::InProcessServer> host_;
  static inline int phones_ = 0;

  std::vector<std::unique_ptr<LobbyPeer>> peers;
  BuiltRoomList tables;
  BuiltSearch search;
  BuiltRoomLobby room;
  BuiltJackpotPanel jackpots;
  BuiltContest contest;
};
