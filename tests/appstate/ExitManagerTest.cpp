// The leave notice on quitting, against a real Socket.IO server on loopback.
#include <chrono>
#include <mutex>
#include <thread>

#include "LoopbackFixture.h"
#include "appstate/ExitManager.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "engine/SceneManager.h"
#include "net/SocketIOServer.h"

namespace {

class ExitManagerTest : public LoopbackAppTest {
 protected:
  void AddHandlers(net::SocketIOServer& s) override {
    s.OnConnect([this](const net::ConnectionInfo&) {
      std::lock_guard lock(mutex);
      ++connections;
    });
    s.On("REQ_LEAVE_ROOM", [this](const net::ServerEvent& e) {
      std::lock_guard lock(mutex);
      leaves.push_back(e.payload.dump());
    });
  }

  // Waits (wall time, no frames) until the server has seen `n` leaves or `wait` has passed. A leave
  // that should not come would follow the first on the same link at once, so short waits do.
  std::vector<std::string> Leaves(size_t n, std::chrono::milliseconds wait = std::chrono::milliseconds(300)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (leaves.size() >= n || std::chrono::steady_clock::now() > deadline) return leaves;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // The app-wide objects as the program makes them, the socket connected.
  void ConnectedApp() {
    Make<GameManager>("GameManager");
    Make<SocketManager>("SocketManager");
    Make<ExitManager>("ExitManager");
    auto client = SocketManager::Instance()->GetSocketIOComponent();
    client->Connect();
    ASSERT_TRUE(PumpUntil([&] {
      std::lock_guard lock(mutex);
      return client->IsConnected() && connections == 1;
    }));
  }

  std::mutex mutex;
  int connections = 0;
  std::vector<std::string> leaves;
};

TEST_F(ExitManagerTest, QuittingSendsOneLeaveWithTheUserAndRoom) {
  struct Case {
    std::string userid, username;
    int room;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"100001", "Asad", 42, R"({"userid":"100001","roomid":"42","username":"Asad"})"},
      {"", "", 0, R"({"userid":"","roomid":"0","username":""})"},  // not signed in: sent all the same
  };
  for (const Case& c : cases) {
    engine::Engine::Get().Reset();
    {
      std::lock_guard lock(mutex);
      leaves.clear();
      connections = 0;
    }
    ConnectedApp();
    GameManager& gm = *GameManager::Instance();
    gm.UserID = c.userid;
    gm.UserName = c.username;
    gm.RoomID = c.room;
    engine::Engine::Get().Quit();
    engine::Engine::Get().Quit();  // a second request changes nothing
    EXPECT_EQ(Leaves(1, std::chrono::seconds(5)), std::vector<std::string>{c.expected});
    EXPECT_EQ(Leaves(2).size(), 1u) << "the leave goes out once";
  }
}

TEST_F(ExitManagerTest, TheFirstInstanceOutlivesSceneLoadsAndAloneSends) {
  ConnectedApp();
  ExitManager* first = ExitManager::Instance();
  // A scene that makes its own (as a reloaded start scene would): that one goes, the first stays.
  engine::SceneManager::Register("ExitManagerTestScene", [] { Make<ExitManager>("ExitManager"); });
  for (int load = 0; load < 2; ++load) {
    engine::SceneManager::Load("ExitManagerTestScene");
    Frames(2);
  }
  EXPECT_EQ(ExitManager::Instance(), first);
  int count = 0;
  for (engine::GameObject* root : engine::GameObject::Roots())
    count += static_cast<int>(root->GetComponentsInChildren<ExitManager>().size());
  EXPECT_EQ(count, 1);
  engine::Engine::Get().Quit();
  EXPECT_EQ(Leaves(1, std::chrono::seconds(5)).size(), 1u);
  EXPECT_EQ(Leaves(2).size(), 1u);
}

TEST_F(ExitManagerTest, NothingGoesOutWithoutAConnection) {
  // No socket owner at all, then one that never connected: quitting neither sends nor fails.
  Make<GameManager>("GameManager");
  Make<ExitManager>("ExitManager");
  EXPECT_FALSE(ExitManager::Instance()->LeaveRoom());
  Make<SocketManager>("SocketManager");
  EXPECT_FALSE(ExitManager::Instance()->LeaveRoom());
  engine::Engine::Get().Quit();
  EXPECT_TRUE(engine::Engine::Get().quitRequested());
  EXPECT_TRUE(Leaves(1).empty());
}

}  // namespace
