// The lobby's answers a reference server does not give on its defaults (no jackpots, a finished
// series, a malformed list, ranking rows with ties and large numbers), from a scripted Socket.IO
// server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "MenuFixture.h"
#include "appstate/SocketManager.h"
#include "lobby/ContestManager.h"
#include "lobby/JackpotPanel.h"
#include "lobby/RoomLobby.h"
#include "net/SocketIOServer.h"

namespace {

// The scripted server counts the three requests it listens for and answers them from a table,
// which a test fills with Answer before it opens a panel. A request with no entry in the table is
// counted and left unanswered.
class LobbyAnswersTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    net::SocketIOServerSettings settings;
    settings.post = net::RunInline;
    server = std::make_unique<net::SocketIOServer>(settings);
    // The captured event pointers name string literals, which outlive the loop and the handlers.
    for (const char* event : {"REQ_JACKPOT", "REQ_JACKPOT_STATUS", "REQ_RANK_LIST"})
      server->On(event, [this, event](const net::ServerEvent& e) {
        // The handler may run off the test's thread, so the lock guards both maps. It is held
        // while the answer is made, so an answer function must not call Answer or Asked: one
        // thread cannot lock a std::mutex twice.
        std::lock_guard lock(mutex);
        ++asked[event];
        auto answer = answers.find(event);
        if (answer != answers.end()) server->Emit(e.from, answer->second.first, answer->second.second(e.payload));
      });
    ASSERT_TRUE(server->Start());
    // The port is known once Start has succeeded, and the address has to be set before the
    // SocketManager component is created below.
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server->Port()));
    engine::GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    platform->settings().SetString("FirstUser", "true");
    BuildMenu();
    RoomLobby::Build(menu());
    jackpots = JackpotPanel::Build(menu());
    contest = ContestManager::Build(menu());
    Step(MenuManager::kSplashSeconds + 0.1f);
    gm->UserID = "100001";
    gm->Commission = 10;
    ASSERT_TRUE(WaitFor([] { return SocketManager::Instance()->GetSocketIOComponent()->IsConnected(); }));
  }
  void TearDown() override {
    // The engine is reset first so that the client is gone before its server. Clearing the address
    // afterwards keeps the next test from inheriting this port.
    engine::Engine::Get().Reset();
    server.reset();
    SocketManager::OverrideServerUrl("");
    MenuTest::TearDown();
  }
  void Answer(const std::string& event, const std::string& answerEvent, std::function<net::Json(const net::Json&)> make) {
    std::lock_guard lock(mutex);
    answers[event] = {answerEvent, std::move(make)};
  }
  int Asked(const std::string& event) {
    std::lock_guard lock(mutex);
    // operator[] adds a 0 for an event not asked yet, so even this read needs the lock.
    return asked[event];
  }
  // Ticks of 0 s let network events in without moving timers or animations, while the cap of 20 s
  // is real time. False means the cap was reached.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      engine::Engine::Get().Tick(0);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void OpenJackpots() {
    menu()->ClickedOnJackpotMode();
    Step(0.6f);
  }
  static net::Json OneJackpot(const net::Json&) {
    return {{"result", "success"}, {"jackpot_length", 1},
            {"jackpots", net::Json::array({{{"id", "7"}, {"jackpot_entry", "20"}, {"number_of_game", "2"}}})}};
  }

  std::unique_ptr<net::SocketIOServer> server;
  std::mutex mutex;
  std::map<std::string, std::pair<std::string, std::function<net::Json(const net::Json&)>>> answers;
  std::map<std::string, int> asked;
  BuiltJackpotPanel jackpots;
  BuiltContest contest;
};

TEST_F(LobbyAnswersTest, NoJackpotsSaySo) {
  Answer("REQ_JACKPOT", "REQ_JACKPOT_RESULT", [](const net::Json&) {
    return net::Json{{"result", "failed"}, {"jackpot_length", 0}, {"jackpots", net::Json::array()}};
  });
  OpenJackpots();
  ASSERT_TRUE(WaitFor([&] { return Message() == "Sorry ! \r\n No Created Jackpots now"; })) << Message();
  EXPECT_TRUE(jackpots.panel->Items().empty());
  EXPECT_EQ(Asked("REQ_JACKPOT_STATUS"), 0);
}

TEST_F(LobbyAnswersTest, AFinishedSeriesIsNotPlayedAgain) {
  Answer("REQ_JACKPOT", "REQ_JACKPOT_RESULT", OneJackpot);
  Answer("REQ_JACKPOT_STATUS", "REQ_JACKPOT_CHECK_RESULT", [](const net::Json&) {
    return net::Json{{"result", "success"}, {"length", 1},
                     {"myJackpot", net::Json::array({{{"jackpotid", "7"}, {"current", "3"}, {"total", "2"}}})}};
  });
  OpenJackpots();
  // The row comes from the list answer and its joined mark from the status answer, so waiting for
  // the row alone could read it too early.
  ASSERT_TRUE(WaitFor([&] { return !jackpots.panel->Items().empty() && jackpots.panel->Items()[0]->joined; }));
  JackpotManager* item = jackpots.panel->Items()[0];
  EXPECT_EQ(item->currentRound, 2) << "played is capped at the total";
  ASSERT_TRUE(Tap(item->Play));
  EXPECT_EQ(Message(), "You already Played Jackpot- 7 \r\n 2 times.");
  EXPECT_FALSE(On(menu()->JoinRoomLobbyPanel));
}

TEST_F(LobbyAnswersTest, AMalformedJackpotListShowsNoRows) {
  Answer("REQ_JACKPOT", "REQ_JACKPOT_RESULT", [](const net::Json&) {
    return net::Json{{"result", "success"}, {"jackpot_length", 3},
                     {"jackpots", net::Json::array({{{"id", "7"}, {"jackpot_entry", "20"}, {"number_of_game", "2"}}})}};
  });
  OpenJackpots();
  // The list is empty before and after this answer, so the log is the sign that it has arrived.
  // The stated length of 3 against one entry is what makes it malformed.
  ASSERT_TRUE(WaitFor([&] { return log.Count("REQ_JACKPOT_RESULT") > 0; }));
  Frame();
  EXPECT_TRUE(jackpots.panel->Items().empty());
  EXPECT_FALSE(jackpots.loading->gameObject()->activeSelf());
}

TEST_F(LobbyAnswersTest, RankRowsInOrderWithBadgesAndSeparators) {
  Answer("REQ_RANK_LIST", "REQ_RANK_LIST_RESULT", [](const net::Json& asked) {
    net::Json players = net::Json::array();
    // Sorted as numbers, 1000000 comes first; as text it would fall behind "80" and "50". Bilal
    // and Chand tie at 80 and keep the order they were sent in, with ranks 2 and 3.
    for (auto [name, points] : std::vector<std::pair<std::string, std::string>>{
             {"Asad", "50"}, {"Bilal", "80"}, {"Chand", "80"}, {"Dua", "10"}, {"Eman", "1000000"}})
      players.push_back({{"username", name}, {"points", points}, {"level", "1"}});
    // The asked rank_type is sent back, so one script serves both tabs.
    return net::Json{{"result", "success"}, {"rank_type", asked.value("rank_type", "")}, {"players", players}};
  });
  menu()->On_Panel(menu()->ContestPanel.get());
  Step(0.6f);
  ASSERT_TRUE(WaitFor([&] { return contest.screen->Rows("daily").size() == 5; }));
  const std::vector<RankItem> rows = contest.screen->Rows("daily");
  const std::vector<std::string> names = {"Eman", "Bilal", "Chand", "Asad", "Dua"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].rank->text, std::to_string(i + 1));
    EXPECT_EQ(rows[i].username->text, names[i]);
    EXPECT_EQ(rows[i].badge->gameObject()->activeSelf(), i < 3) << i;
  }
  EXPECT_EQ(rows[0].points->text, "1,000,000");
  EXPECT_EQ(rows[1].points->text, "80");
  // Another tab rebuilds its own grid from its own answer.
  ASSERT_TRUE(Tap(contest.tabs.tabs[1]));
  ASSERT_TRUE(WaitFor([&] { return contest.screen->Rows("week").size() == 5; }));
  // One request comes from opening the panel, the other from the tap on the second tab.
  EXPECT_EQ(Asked("REQ_RANK_LIST"), 2);
  EXPECT_FALSE(On(contest.DailyGrid));
}

}  // namespace
