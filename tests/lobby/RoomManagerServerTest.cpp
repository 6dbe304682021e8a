// The lobby against the real game server in this process, on loopback: the server's own refusal of
// a table the player cannot pay, and a connection that drops while the player waits at a table
// (the server releases the seat; no fee was taken, as the ledger and the next sign-in show).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "ScreenFixture.h"
#include "InProcessServer.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "lobby/DebugEntry.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "lobby/RoomListScreen.h"
#include "lobby/RoomManager.h"
#include "lobby/SearchUserManager.h"
#include "scenes/MenuScenePanels.h"
#include "server/AdminCommands.h"
#include "server/LudoServer.h"
#include "server/ServerConfig.h"

namespace room_manager_server_test {

class RoomManagerServerTest : public ScreenTest {
 protected:
  static void SetUpTestSuite() {
    // One two-seat table whose next start is minutes away: nothing starts during a test.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    net::Json table{{"id", 1}, {"title", "Lobby test"}, {"seats", 2}, {"winners", 0}, {"entry", 10},
                    {"prizes", net::Json::array({18})}, {"interval_seconds", 600},
                    {"origin_seconds", now.count() + 300}, {"mode", "classic"}};
    const net::Json match{{"tables", net::Json::array({table})}};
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
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(server_);
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server_->Port()));
  }
  void TearDown() override {
    ScreenTest::TearDown();
    SocketManager::OverrideServerUrl("");
  }

  // Frames of no game time until done holds; false after a generous real-time cap.
  static bool Settle(const std::function<bool()>& done) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  static std::string Admin(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data_.string()});
    std::ostringstream out, err;
    EXPECT_EQ(server::RunAdmin(args, out, err), 0) << err.str();
    return out.str();
  }
  // Signs up (or in) by the scripting entry, which is then put away: the menu takes over.
  static bool SignIn(const std::string& phone, const std::string& name) {
    DebugEntryOptions o;
    o.phone = phone;
    o.password = "Lobby-Secret-1";
    o.registerName = name;
    o.table = 1;
    DebugEntry* entry = StartDebugEntry(o);
    entry->answerTimeoutSeconds = 600;
    engine::Handle<DebugEntry> h(entry);
    const bool past = Settle([h] {
      return !h || (h->stage != DebugEntryStage::Connecting && h->stage != DebugEntryStage::Registering &&
                    h->stage != DebugEntryStage::SigningIn);
    });
    const bool ok = past && h && h->stage != DebugEntryStage::Failed;
    if (h) engine::GameObject::Destroy(h->gameObject());
    engine::Engine::Get().Tick(0);
    return ok;
  }
  void BuildLobby() {
    platform->settings().SetString("FirstUser", "true");
    menu = Build(scenes::BuildMenu);
    menu.menu()->MultiplayerModePanel = MultiplayerModeSettings::Build(menu.menu()->gameObject()).root;
    lobby = RoomListScreen::Build(menu.menu()->allScreens[7].get(), menu.menu());
    search = SearchUserManager::Build(menu.menu()->gameObject(), menu.menu());
    lobby.rooms->search = search.screen;
    Step(MenuManager::kSplashSeconds + 0.1f);
    lobby.rooms->PlayGameOnline();
    ASSERT_TRUE(Settle([this] { return lobby.rooms && lobby.rooms->Table(1) && lobby.screen->rows.size() == 1; }));
    ASSERT_TRUE(Settle([this] { return lobby.rooms->JoinedCount(1).has_value(); }));
  }
  std::string Message() const {
    return menu.menu()->messagePanel->child("message")->GetComponent<engine::Label>()->text;
  }

  static inline std::filesystem::path data_;
  static inline server::LudoServer* server_ = nullptr;
  static inline std::unique_ptr<testsupport::InProcessServer> host_;
  scenes::BuiltMenu menu;
  BuiltRoomList lobby;
  BuiltSearch search;
};

TEST_F(RoomManagerServerTest, ATableThePlayerCannotPayIsRefusedInTheServersWords) {
  ASSERT_TRUE(SignIn("0300777001", "Dua"));
  BuildLobby();
  // The device believes in a balance the server does not hold (no points were ever credited).
  GameManager::Instance()->Points = 100;
  ASSERT_TRUE(Tap(lobby.screen->rows[0].join));
  ASSERT_TRUE(Settle([this] { return lobby.rooms->stage() == RoomManager::Stage::Idle; }));
  EXPECT_EQ(Message(), RoomManager::kInsufficient);
  EXPECT_FALSE(search.screen->shown());
  EXPECT_EQ(lobby.rooms->Sent("REQ_CHECK_ROOMS"), 1);
  EXPECT_EQ(lobby.rooms->Sent("REQ_CREATE_ROOM"), 1);
  EXPECT_EQ(lobby.rooms->Sent("REQ_JOIN_ROOM"), 0);
}

TEST_F(RoomManagerServerTest, ADropWhileWaitingReleasesTheSeatAndTakesNoFee) {
  ASSERT_TRUE(SignIn("0300777002", "Ehsan"));
  const std::string userid = GameManager::Instance()->UserID;
  Admin({"credit", userid, "points", "50", "--reason", "lobby test"});
  ASSERT_TRUE(SignIn("0300777002", "Ehsan"));  // the balance as the server's sign-in gives it
  ASSERT_EQ(GameManager::Instance()->Points, 50);
  BuildLobby();
  ASSERT_TRUE(Tap(lobby.screen->rows[0].join));
  ASSERT_TRUE(Settle([this] { return search.screen->shown(); })) << Message();
  EXPECT_EQ(lobby.rooms->stage(), RoomManager::Stage::InRoom);
  // The server counts the player at the table.
  lobby.rooms->OnPlayOnlineRoom();
  ASSERT_TRUE(Settle([this] { return lobby.rooms->JoinedCount(1) == 1; }));

  SocketManager::Instance()->GetSocketIOComponent()->Disconnect();
  ASSERT_TRUE(Settle([this] { return lobby.rooms->stage() == RoomManager::Stage::Idle; }));
  EXPECT_EQ(Message(), RoomManager::kConnectionLost);
  EXPECT_FALSE(search.screen->shown());
  EXPECT_TRUE(menu.menu()->allScreens[7]->activeInHierarchy());

  // Back on line: the server's answers say the seat is free and the points are whole.
  SocketManager::Instance()->GetSocketIOComponent()->Connect();
  ASSERT_TRUE(SignIn("0300777002", "Ehsan"));
  EXPECT_EQ(GameManager::Instance()->Points, 50);
  lobby.rooms->OnPlayOnlineRoom();
  ASSERT_TRUE(Settle([this] { return lobby.rooms->JoinedCount(1) == 0; }));
  const std::string ledger = Admin({"ledger", userid});
  EXPECT_NE(ledger.find("points=50"), std::string::npos) << ledger;
  EXPECT_EQ(ledger.find("entry_fee"), std::string::npos) << ledger;
}

}  // namespace room_manager_server_test
