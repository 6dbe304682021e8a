// MenuStandIn: the menu's sign-in panels and home screen built headless under a ScreenTest, with a
// scripted game server on loopback that records each request and answers when told.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScreenFixture.h"
#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/SocketManager.h"
#include "engine/Image.h"
#include "lobby/HomeManager.h"
#include "lobby/LoginManager.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "scenes/MenuScenePanels.h"
#include "net/SocketIOServer.h"

class MenuStandInTest : public ScreenTest {
 protected:
  static constexpr const char* kEvents[] = {"REQ_LOGIN", "REQ_VALID_PHONE", "REQ_REGISTER", "REQ_UPDATE_TOKEN",
                                            "REQ_LOGOUT", "REQ_GAME_SETTINGS", "REQ_BANKDETAILS",
                                            "REQ_GAME_SUPPORTLINK", "REQ_GET_COINS", "REQ_UPDATE_USERCOINS",
                                            "REQ_CHECK_KYC", "REQ_GET_IMAGE_ADMOB", "REQ_GET_OFFER_AMOUNT",
                                            "REQ_WALLET_HISTORIES"};

  void SetUp() override {
    ScreenTest::SetUp();
    StartServer();
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server->Port()));
    engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
    engine::GameObject::Create("Global")->AddComponent<Global>();
    engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    gm = GameManager::Instance();
  }
  void TearDown() override {
    engine::Engine::Get().Reset();  // the client goes before the server
    server.reset();
    SocketManager::OverrideServerUrl("");
    ScreenTest::TearDown();
  }

  // The server again on that port (after server.reset()).
  void Restart(std::uint16_t port) { StartServer(port); }
  void StartServer(std::uint16_t port = 0) {
    net::SocketIOServerSettings settings;
    settings.port = port;
    settings.post = net::RunInline;
    server = std::make_unique<net::SocketIOServer>(settings);
    server->OnConnect([this](const net::ConnectionInfo& info) {
      std::lock_guard lock(mutex);
      connection = info.id;
      ++connects;
    });
    for (const char* event : kEvents)
      server->On(event, [this, event](const net::ServerEvent& e) {
        std::lock_guard lock(mutex);
        requests[event].push_back(e.payload);
      });
    // A picture over plain HTTP on the same port, as the game server serves its pictures.
    server->OnHttp([](const net::HttpRequest& request, net::HttpResponder respond) {
      net::HttpResponse response;
      if (request.path == "/ad.png") {
        engine::Image picture;
        picture.width = picture.height = 2;
        picture.rgba.assign(16, 200);
        std::vector<uint8_t> png = engine::EncodePNG(picture);
        response.contentType = "image/png";
        response.body.assign(png.begin(), png.end());
      } else {
        response.status = 404;
      }
      respond(std::move(response));
    });
    ASSERT_TRUE(server->Start());
  }

  // The menu as the scene builds it: the navigator with its panels and the mode panel, the sign-in
  // panels and home filled in; past the first start on the start panel; then connected (the
  // navigator's start connects; connect waits until the server has the connection).
  void BuildMenu(bool connect = true) {
    platform->settings().SetString("FirstUser", "true");
    scenes::BuiltMenu menu = Build(scenes::BuildMenu);
    menu.menu()->MultiplayerModePanel = MultiplayerModeSettings::Build(menu.menu()->gameObject()).root;
    login = LoginManager::Build(camera);
    home = HomeManager::Build(camera);
    Frame();
    MenuManager::Instance()->OpenDirectly("StartPanel");
    Frame();
    if (connect) Connect();
  }
  void Connect() {
    Client()->Connect();
    ASSERT_TRUE(Settle([this] {
      std::lock_guard lock(mutex);
      return Client()->IsConnected() && connection != 0;
    }));
  }
  static std::shared_ptr<net::SocketIOClient> Client() { return SocketManager::Instance()->GetSocketIOComponent(); }

  // Frames of no game time until done holds; false after a generous real-time cap.
  static bool Settle(const std::function<bool()>& done) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  size_t Requests(const std::string& event) {
    std::lock_guard lock(mutex);
    return requests[event].size();
  }
  net::Json Last(const std::string& event) {
    std::lock_guard lock(mutex);
    return requests[event].empty() ? net::Json() : requests[event].back();
  }
  // Waits until the server holds `count` requests of that event.
  ::testing::AssertionResult Received(const std::string& event, size_t count = 1) {
    if (Settle([&] { return Requests(event) >= count; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the server got " << Requests(event) << " " << event;
  }
  // Sends an answer and waits until the client ran its handlers for it.
  void Answer(const std::string& event, const net::Json& payload) {
    int seen = 0;
    auto id = Client()->On(event, [&seen](const net::Json&) { ++seen; });
    {
      std::lock_guard lock(mutex);
      server->Emit(connection, event, payload);
    }
    EXPECT_TRUE(Settle([&seen] { return seen > 0; })) << event;
    Client()->Off(event, id);
  }
  std::string MessageLine() {
    MenuManager* m = MenuManager::Instance();
    if (!m->messagePanel->activeSelf()) return "";
    return m->messagePanel->child("message")->GetComponent<engine::Label>()->text;
  }
  bool LoadingShown() { return login.loading->activeSelf(); }

  std::unique_ptr<net::SocketIOServer> server;
  std::mutex mutex;
  net::ConnectionId connection = 0;
  int connects = 0;
  std::map<std::string, std::vector<net::Json>> requests;
  GameManager* gm = nullptr;
  BuiltLoginPanels login;
  BuiltHome home;
};
