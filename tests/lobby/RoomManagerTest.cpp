// The lobby's tables and the way into a table's match, on the whole menu built headless, against a
// scripted Socket.IO server on loopback that answers as the game server does (and, where a test
// needs it, as no sound server would: a malformed list). The device's epoch clock is the test's:
// it moves only with the game time a test steps.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "MenuFixture.h"
#include "appstate/SocketManager.h"
#include "engine/Clock.h"
#include "engine/SceneManager.h"
#include "lobby/RoomListScreen.h"
#include "lobby/RoomManager.h"
#include "lobby/SearchUserManager.h"
#include "lobby/TableDetailsPopUp.h"
#include "net/SocketIOServer.h"

namespace room_manager_test {

using engine::GameObject;

// ---- Pure rules

net::Json TableItem(std::int64_t id, std::int64_t createdAt, std::int64_t serverTime, int interval,
                    int seats = 2, int entry = 10) {
  // Most numbers travel as strings, but the interval is a plain number. Only seat counts 2 and 4
  // give a consistent item: 2 seats pay 18 with no_of_winner 0, and 4 seats pay 72 with one
  // winner. The prizes do not follow the entry argument. A seat count of 3 yields an item with no
  // prize in either group, which the malformed-list test uses.
  return net::Json{{"id", std::to_string(id)},
                   {"title", "Table " + std::to_string(id)},
                   {"created_at", std::to_string(createdAt)},
                   {"server_time", std::to_string(serverTime)},
                   {"tournament_interval", interval},
                   {"bid_amount", std::to_string(entry)},
                   {"no_of_player", std::to_string(seats)},
                   {"no_of_winner", seats == 2 ? "0" : "1"},
                   {"two_player_winning", seats == 2 ? "18" : "0"},
                   {"four_player_winning_1", seats == 4 ? "72" : "0"},
                   {"four_player_winning_2", "0"},
                   {"four_player_winning_3", "0"},
                   {"display_price", seats == 2 ? "18" : "72"},
                   {"game_mode", "classic"}};
}

// The items are taken by value so that each can be moved into the array. The length field is read
// from that array, so it agrees with the entries; a test that needs a wrong length has to write
// the answer by hand.
net::Json TableList(std::vector<net::Json> items) {
  net::Json list = net::Json::array();
  for (net::Json& i : items) list.push_back(std::move(i));
  return net::Json{{"result", "success"}, {"tournam_length", list.size()}, {"tournaments", list}};
}

// Creating and joining word their refusals differently. An empty message gets each path's own
// default, "Insufficient coins" is reworded for creation but passed through for joining, and any
// other reason reaches the player unchanged on both.
TEST(RoomManagerRules, RefusalsReadAsTheServerSaysThem) {
  struct Case {
    const char *message, *create, *join;
  };
  for (const Case& c : {Case{"", RoomManager::kInsufficient, RoomManager::kNotEnoughMoney},
                        Case{"Insufficient coins", RoomManager::kInsufficient, "Insufficient coins"},
                        Case{"The server is under maintenance", "The server is under maintenance",
                             "The server is under maintenance"}}) {
    RoomAnswer created;
    created.result = "failed";
    created.message = c.message;
    EXPECT_EQ(CreateRefusalText(created), c.create) << c.message;
    kit::ResultAnswer joined{"failed", c.message};
    EXPECT_EQ(JoinRefusalText(joined), c.join) << c.message;
  }
}

// MillisToStart gets only the table and the device's time, so the difference between the clocks
// has to be taken out while the list is read. Each case shifts the device's clock and expects the
// same time left.
TEST(RoomManagerRules, CountdownFromTheServersClockWhateverTheDevicesClockSays) {
  const std::int64_t server = 1'800'000'000;
  struct Case {
    const char* what;
    std::int64_t deviceOffset;  // device clock minus the server's
  };
  for (const Case& c : {Case{"clocks agree", 0}, Case{"device 7 minutes ahead", 420}, Case{"device 5 minutes behind", -300}}) {
    // Table 12 was created 1000 s ago and starts every 600 s. Its starts fall 600 s and 1200 s
    // after creation, so the next one is 200 s away. Table 15 has no interval and so no next
    // start.
    const net::Json answer = TableList({TableItem(12, server - 1000, server, 600), TableItem(15, server, server, 0)});
    kit::AnswerReader r(answer);
    const std::int64_t deviceNow = server + c.deviceOffset;
    // The list is read against the device's clock in seconds, while MillisToStart below takes
    // milliseconds, hence the factor of 1000 there.
    TableListAnswer list = ReadTableListAt(r, deviceNow);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(list.tables.size(), 1u) << "a table of interval 0 is left out";
    EXPECT_EQ(list.tables[0].id, 12);
    const std::int64_t left = MillisToStart(list.tables[0], deviceNow * 1000);
    EXPECT_EQ(left, 200'000) << c.what;
    // The text runs one second below the time left: 200 s to the start is shown as 199 s, which is
    // 03:19 and not 03:20.
    EXPECT_EQ(CountdownText(CountdownSeconds(left)), "03:19") << c.what;
  }
}

// Minutes and seconds are both padded to two digits, so 65 reads 01:05. Red begins at 10 s
// inclusive: 11 is still plain, while 10 and 0 are red.
TEST(RoomManagerRules, CountdownTextsAndColours) {
  struct Case {
    std::int64_t seconds;
    const char* text;
    bool red;
  };
  for (const Case& c : {Case{65, "01:05", false}, Case{11, "00:11", false}, Case{10, "00:10", true},
                        Case{0, "00:00", true}, Case{600, "10:00", false}}) {
    EXPECT_EQ(CountdownText(c.seconds), c.text);
    EXPECT_EQ(CountdownIsRed(c.seconds), c.red) << c.seconds;
  }
  LobbyTable future;  // the first start is still ahead: the countdown runs to it, not past it
  // The start is in seconds and the time passed in is in milliseconds: 1030 s against 1000 s
  // leaves 30'000 ms. The interval of 600 must not be added while the first start is still to
  // come.
  future.startSeconds = 1030;
  future.intervalSeconds = 600;
  EXPECT_EQ(MillisToStart(future, 1000 * 1000), 30'000);
}

TEST(RoomManagerRules, MalformedListsAreRefused) {
  const std::int64_t t = 1'800'000'000;
  // One fault each, in order: the tables are not an array, the stated length is 3 for one entry,
  // the creation time is missing, the table has 3 seats, and the id is not a number. One bad entry
  // is enough to refuse the whole answer.
  std::vector<net::Json> bad = {
      net::Json{{"result", "success"}, {"tournam_length", 1}, {"tournaments", "none"}},
      net::Json{{"result", "success"}, {"tournam_length", 3}, {"tournaments", net::Json::array({TableItem(1, t, t, 60)})}},
      TableList({[&] { net::Json i = TableItem(1, t, t, 60); i.erase("created_at"); return i; }()}),
      TableList({TableItem(1, t, t, 60, 3)}),
      TableList({[&] { net::Json i = TableItem(1, t, t, 60); i["id"] = "x1"; return i; }()}),
  };
  for (const net::Json& answer : bad) EXPECT_FALSE(kit::ReadAnswer("REQ_TOURNAMENT_RESULT", answer, ReadTableList)) << answer.dump();
  // A failed result without any tables is a well-formed answer. It must read as a value whose
  // success is false, which callers can tell apart from an answer that could not be read.
  net::Json none{{"result", "failed"}};
  auto failed = kit::ReadAnswer("REQ_TOURNAMENT_RESULT", none, ReadTableList);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->success);
}

// ---- The lobby on the menu, against a scripted server

class RoomManagerTest : public MenuTest {
 protected:
  // The list answers in these tests carry this same server_time however far the device's clock has
  // moved, so a list sent later in a test gives the same countdown afresh.
  static constexpr std::int64_t kServerNow = 1'800'000'000;
  // The device's clock runs 7 minutes ahead of the server's.
  static constexpr std::int64_t kDeviceAhead = 420;

  void SetUp() override {
    MenuTest::SetUp();
    // The clock is set and installed before any lobby object exists, so nothing the lobby does can
    // see the real time. The source captures this fixture, which is why TearDown has to take it
    // away again.
    nowMs = (kServerNow + kDeviceAhead) * 1000;
    engine::SetEpochSource([this] { return nowMs; });
    net::SocketIOServerSettings settings;
    settings.post = net::RunInline;
    server = std::make_unique<net::SocketIOServer>(settings);
    // The server's handlers write connection and requests while the test reads them, so both sides
    // take the mutex.
    server->OnConnect([this](const net::ConnectionInfo& info) {
      std::lock_guard lock(mutex);
      connection = info.id;
    });
    server->OnAny([this](const net::ServerEvent& e) {
      std::lock_guard lock(mutex);
      requests.emplace_back(e.name, e.payload);
    });
    ASSERT_TRUE(server->Start());
    // The port is known only once the server has started, and the address has to be in place
    // before the SocketManager is created and told to connect.
    SocketManager::OverrideServerUrl("ws://127.0.0.1:" + std::to_string(server->Port()));
    GameObject::Create("SocketManager")->AddComponent<SocketManager>();
    // The game scene is replaced by a counter, so a test can tell that a match began, and how many
    // times, without building a board.
    engine::SceneManager::Register("GameScene", [this] { ++boardsOpened; });
    gm->UserName = "Asha";
    gm->UserID = "7";
    gm->Points = 50;
    gm->isLogin = true;
    PastTheSplash();
    lobby = RoomListScreen::Build(menu()->allScreens[7].get(), menu());
    search = SearchUserManager::Build(menu()->gameObject(), menu());
    lobby.rooms->search = search.screen;
    Frame();
    SocketManager::Instance()->GetSocketIOComponent()->Connect();
    // Both ends must agree before a test begins: the server needs the connection's id to address
    // its events, and the client has to count itself as connected before it sends.
    ASSERT_TRUE(Settle([this] {
      std::lock_guard lock(mutex);
      return connection != 0 && SocketManager::Instance()->GetSocketIOComponent()->IsConnected();
    }));
  }
  void TearDown() override {
    // The engine goes first so that the client's objects are gone before the server they talk to.
    // The epoch source is cleared while this fixture, which it points into, still exists.
    engine::Engine::Get().Reset();
    server.reset();
    engine::SetEpochSource({});
    SocketManager::OverrideServerUrl("");
    MenuTest::TearDown();
  }

  // Frames of no game time until done holds; false after a generous real-time cap.
  static bool Settle(const std::function<bool()>& done) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the first frame, so one that already holds costs nothing.
    // Ticks of zero let network events through without running down game timers such as retries or
    // messages, and the cap uses the steady clock, which the test's epoch source does not touch.
    while (!done()) {
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine::Engine::Get().Tick(0);
    }
    return true;
  }
  // Game time and the device's clock move together.
  void Advance(float seconds) {
    const std::int64_t from = nowMs;
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 1; i <= frames; ++i) {
      // The time is worked out from the starting point and not added up per frame, so rounding
      // does not pile up: the first frames land on 17, 33 and 50 ms, and 60 frames make exactly
      // 1000. It is set before the frame runs, so that frame already sees its new time.
      nowMs = from + static_cast<std::int64_t>(i * 1000.0 / 60.0 + 0.5);
      Frame();
    }
  }
  // Requests are kept for the whole test and never cleared, so this counts from its beginning. A
  // test that expects one more of an event takes the count first and then waits for that count
  // plus one.
  int Count(const std::string& event) {
    std::lock_guard lock(mutex);
    int n = 0;
    for (const auto& [e, p] : requests) n += e == event;
    return n;
  }
  // Waits until the client has sent `n` requests of that event; the last one.
  net::Json Received(const std::string& event, int n = 1) {
    // The wait must run before the lock is taken: Count locks the same mutex, which is not
    // recursive, so holding it here would deadlock.
    EXPECT_TRUE(Settle([&] { return Count(event) >= n; })) << "no " << event;
    std::lock_guard lock(mutex);
    // The search runs from the newest request back, so after several of the same event the latest
    // payload is the one returned. A timeout fails the test and yields a null value.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if (it->first == event) return it->second;
    return net::Json();
  }
  // The server pushes an event and the client runs its handlers for it.
  void Push(const std::string& event, const net::Json& payload) {
    // A handler of the test's own shows when the event has reached the client. It refers to a
    // local counter, so it is removed before returning, and the frame after that lets the screens
    // take up what the event changed.
    int seen = 0;
    auto socket = SocketManager::Instance()->GetSocketIOComponent();
    auto id = socket->On(event, [&seen](const net::Json&) { ++seen; });
    {
      std::lock_guard lock(mutex);
      server->Emit(connection, event, payload);
    }
    EXPECT_TRUE(Settle([&seen] { return seen > 0; })) << event << " not delivered";
    socket->Off(event, id);
    Frame();
  }
  // The lobby opened from home, and the server's list.
  void OpenLobby(const net::Json& list) {
    // The list is pushed only once the client has asked for it. A second call in the same test
    // finds the earlier request already recorded, so it does not wait for a new one.
    lobby.rooms->PlayGameOnline();
    Frame();
    Received("REQ_TOURNAMENT");
    Push("REQ_TOURNAMENT_RESULT", list);
  }
  // The time to the start is the interval minus the age: the defaults leave 200 s, an age of 590
  // leaves 10 s, and 595 leaves 5 s.
  net::Json OneTable(int interval = 600, std::int64_t ago = 1000) {
    return TableList({TableItem(12, kServerNow - ago, kServerNow, interval)});
  }
  // Rows whose object is gone are passed over. The pointer leads into the screen's own rows, so
  // ask again after a new list and do not keep it.
  TableRow* Row(std::int64_t id) {
    for (TableRow& r : lobby.screen->rows)
      if (r.id == id && r.root) return &r;
    return nullptr;
  }
  // JOIN tapped; the server finds an open room, takes the player in and lists the room.
  void JoinTable12(const std::vector<std::pair<std::string, std::string>>& others = {}) {
    // A failed assertion here leaves only this helper, and the calling test runs on. The room is
    // number 31 throughout, sent as a number in the check's answer and as a string in the later
    // events.
    ASSERT_TRUE(Row(12));
    ASSERT_TRUE(Tap(Row(12)->join));
    Received("REQ_CHECK_ROOMS");
    Push("REQ_CHECK_ROOMS_RESULT", {{"result", "success"}, {"roomID", 31}});
    Received("REQ_JOIN_ROOM");
    Push("REQ_JOIN_ROOM_RESULT", {{"result", "success"}});
    // The player comes first in the list under the fixture's user id 7, so the first opponent
    // appears as names[1]. The server's word to enter the room follows only when there is an
    // opponent; a player alone is left waiting.
    net::Json users = net::Json::array({{{"username", "Asha"}, {"photo", ""}, {"userid", "7"}, {"points", "50"}, {"level", "2"}}});
    for (const auto& [id, name] : others)
      users.push_back({{"username", name}, {"photo", ""}, {"userid", id}, {"points", "0"}, {"level", "4"}});
    Push("REQ_USERLIST_ROOM_RESULT", {{"roomid", "31"}, {"userlist", users}});
    if (!others.empty()) Push("REQ_ENTER_ROOM_RESULT", {{"result", "success"}, {"roomid", "31"}});
  }
  bool LobbyShown() const { return On(menu()->allScreens[7]); }
  // The screen is checked first because it goes away with the menu when the game scene loads.
  bool Waiting() const { return search.screen && search.screen->shown(); }

  // The game scene's loads (the menu is gone after one).
  int boardsOpened = 0;
  // Milliseconds on the device's clock. Only Advance and direct changes move it; Step and Frame
  // pass game time alone, so countdowns stand still under them.
  std::int64_t nowMs = 0;
  std::unique_ptr<net::SocketIOServer> server;
  std::mutex mutex;
  // Zero until the server has accepted the client.
  net::ConnectionId connection = 0;
  std::vector<std::pair<std::string, net::Json>> requests;
  BuiltRoomList lobby;
  BuiltSearch search;
};

TEST_F(RoomManagerTest, TheListShowsEachTablesCountdownAndOnlyTheServersJoinedCount) {
  OpenLobby(TableList({TableItem(12, kServerNow - 1000, kServerNow, 600), TableItem(15, kServerNow, kServerNow, 0),
                       TableItem(16, kServerNow - 30, kServerNow, 300, 4, 20)}));
  EXPECT_TRUE(LobbyShown());
  // The ids are sent as one string with a comma after each, the last included.
  EXPECT_EQ(Received("REQ_TOURNAMENT_MEMBERS")["tournament_ids"], "12,16,") << "table 15 has interval 0";
  ASSERT_TRUE(Row(12) && Row(16));
  EXPECT_FALSE(Row(15));
  EXPECT_EQ(Row(12)->timer->text, "03:19") << "from server_time, though the device is 7 minutes ahead";
  // Created 30 s ago with an interval of 300 s, the table has 270 s left, shown as 269.
  EXPECT_EQ(Row(16)->timer->text, "04:29");
  EXPECT_EQ(Row(12)->entry->text, "Entry PKR 10");
  EXPECT_EQ(Row(12)->prize->text, "Prize PKR 18");
  EXPECT_EQ(Row(16)->seats->text, "4 players · 1 winner · Classic");
  Advance(5);
  EXPECT_EQ(Row(12)->joined->text, "") << "no count is made up while the server has given none";
  Push("REQ_TOURNAMENT_MEMBERS", {{"result", "success"}, {"length", 2},
                                  {"members", {{{"key", "12"}, {"play_count", 3}}, {{"key", "16"}, {"play_count", 0}}}}});
  EXPECT_EQ(Row(12)->joined->text, "3 joined");
  EXPECT_EQ(Row(16)->joined->text, "0 joined");
  EXPECT_EQ(Row(12)->timer->text, "03:14");

  // The filter by seats and winners, then practice.
  lobby.filters.Select(2);
  Frame();
  // Choice 2 keeps the four-seat table with one winner and hides the two-seat one. Rows are hidden
  // and not removed, so they can still be looked up.
  EXPECT_FALSE(Row(12)->root->activeSelf());
  EXPECT_TRUE(Row(16)->root->activeSelf());
  lobby.filters.Select(5);
  Frame();
  EXPECT_TRUE(On(lobby.practice));
  EXPECT_FALSE(Row(16)->root->activeSelf());
}

TEST_F(RoomManagerTest, ATablesRowOpensItsDetailsAndItsPrizePool) {
  engine::Handle<TableDetailsPopUp> popup = TableDetailsPopUp::Build(menu());
  net::Json four = TableItem(16, kServerNow - 30, kServerNow, 300, 4, 20);
  // The three prizes add up to 500.5. The details show 500, without the fraction, while the third
  // prize keeps its 50.5. The item's display_price is still 72, so the amount won cannot have come
  // from there.
  four["four_player_winning_1"] = "300";
  four["four_player_winning_2"] = "150";
  four["four_player_winning_3"] = "50.5";
  OpenLobby(TableList({TableItem(12, kServerNow - 1000, kServerNow, 600), four}));
  ASSERT_TRUE(Row(12) && Row(16));
  struct Case {
    std::int64_t table;
    const char *heading, *win, *first, *second, *third;
    const char *firstEntry, *firstWins, *secondEntry, *secondWins;
  };
  for (const Case& c : {Case{12, "1 Vs 1", "18", "18", "0", "0", "PKR 10", "PKR 18", "PKR 0", "PKR 0"},
                        Case{16, "1 Vs 3", "500", "300", "150", "50.5", "PKR 20", "PKR 300", "PKR 20", "PKR 150"}}) {
    ASSERT_TRUE(Tap(Row(c.table)->details)) << c.table;
    EXPECT_TRUE(On(popup->mainPanel));
    EXPECT_EQ(popup->heading->text, c.heading);
    EXPECT_EQ(popup->winAmount->text, c.win) << c.table;
    EXPECT_EQ(popup->firstPrize->text, c.first);
    EXPECT_EQ(popup->secondPrize->text, c.second);
    EXPECT_EQ(popup->thirdPrize->text, c.third);
    // Each panel is shut by hand so that the next check of it proves the tap opened it again.
    popup->mainPanel->SetActive(false);
    ASSERT_TRUE(Tap(Row(c.table)->prizePool)) << c.table;
    EXPECT_TRUE(On(popup->prizePoolPanel));
    EXPECT_EQ(popup->firstEntry->text, c.firstEntry);
    EXPECT_EQ(popup->firstWins->text, c.firstWins);
    EXPECT_EQ(popup->secondEntry->text, c.secondEntry);
    EXPECT_EQ(popup->secondWins->text, c.secondWins);
    popup->prizePoolPanel->SetActive(false);
  }
  EXPECT_EQ(Count("REQ_CHECK_ROOMS"), 0) << "looking at a table joins nothing";
}

TEST_F(RoomManagerTest, TheListIsAskedForAgainUntilItComesThenEveryHalfMinute) {
  lobby.rooms->PlayGameOnline();
  Frame();
  Received("REQ_TOURNAMENT");
  Step(RoomManager::kFirstListRetrySeconds + 0.1f);
  Received("REQ_TOURNAMENT", 2);  // the first went unanswered
  Push("REQ_TOURNAMENT_RESULT", OneTable());
  // The half minute runs from the list's arrival. One second short of it there is still no third
  // request; 1.2 s more carries the time past it.
  Step(RoomManager::kRefreshSeconds - 1);
  EXPECT_EQ(Count("REQ_TOURNAMENT"), 2);
  Step(1.2f);
  Received("REQ_TOURNAMENT", 3);
}

TEST_F(RoomManagerTest, AMalformedListIsLoggedAndThePreviousOneStands) {
  OpenLobby(OneTable());
  ASSERT_TRUE(Row(12));
  Push("REQ_TOURNAMENT_RESULT", {{"result", "success"}, {"tournam_length", 2}, {"tournaments", "garbage"}});
  // The second bad list is an array of the right length whose only entry lacks its server_time, so
  // neither a wrong type nor a missing field may disturb the rows on screen.
  Push("REQ_TOURNAMENT_RESULT", TableList({[] { net::Json i = TableItem(13, 1, 1, 60); i.erase("server_time"); return i; }()}));
  EXPECT_TRUE(log.Contains("previous one stands"));
  EXPECT_TRUE(log.Contains("REQ_TOURNAMENT_RESULT"));
  ASSERT_TRUE(Row(12));
  EXPECT_FALSE(Row(13));
  EXPECT_EQ(Row(12)->timer->text, "03:19");
  // A list of no tables says so.
  Push("REQ_TOURNAMENT_RESULT", {{"result", "failed"}});
  // Unlike the malformed answers, a failed result is a valid one and does replace the list, so the
  // old row goes.
  EXPECT_FALSE(Row(12));
  EXPECT_TRUE(On(lobby.empty->gameObject()));
  EXPECT_EQ(lobby.empty->text, RoomManager::kNoTables);
}

TEST_F(RoomManagerTest, ADoubleTapOnJoinSendsOneRequest) {
  OpenLobby(OneTable());
  // The button is held by handle because the same one is tapped twice, and the first tap already
  // swaps it for the joined mark.
  engine::Handle<engine::Button> join = Row(12)->join;
  ASSERT_TRUE(Tap(join));
  EXPECT_FALSE(Tap(join)) << "the second tap finds the table joined";
  // This goes past the button straight to the method, so the guard against joining twice has to be
  // in RoomManager and not just in what the screen lets the player tap.
  lobby.rooms->JoinTournament(12);  // a second tap that came before the screen changed
  Frame();
  Received("REQ_CHECK_ROOMS");
  Step(0.5f);
  Frame();
  EXPECT_EQ(Count("REQ_CHECK_ROOMS"), 1);
  EXPECT_EQ(Message(), RoomManager::kAlreadyJoined);
  EXPECT_TRUE(On(Row(12)->joinedMark));
  net::Json check = Received("REQ_CHECK_ROOMS");
  EXPECT_EQ(check["seat_limit"], "2");
  EXPECT_EQ(check["stake_money"], "10");
  EXPECT_EQ(check["wifi_mode"], "online");
  EXPECT_EQ(check["game_mode"], "classic");
}

TEST_F(RoomManagerTest, RefusalsShowAsTheServerSaysThem) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, net::Json>> answers;  // in order, each after its request
    std::string message;
  };
  const std::vector<Case> cases = {
      {"the table is about to start", {{"REQ_CHECK_ROOMS_RESULT", {{"result", "timeout"}, {"roomID", 0}}}},
       RoomManager::kWaitNextStart},
      {"no open room, and the new one refused for the fee",
       {{"REQ_CHECK_ROOMS_RESULT", {{"result", "failed"}, {"roomID", 0}}},
        {"REQ_CREATE_ROOM_RESULT", {{"result", "failed"}, {"roomID", 0}, {"message", "Insufficient coins"}}}},
       RoomManager::kInsufficient},
      {"creation refused for another reason",
       {{"REQ_CHECK_ROOMS_RESULT", {{"result", "failed"}, {"roomID", 0}}},
        {"REQ_CREATE_ROOM_RESULT", {{"result", "failed"}, {"roomID", 0}, {"message", "the table is about to start"}}}},
       "the table is about to start"},
      {"the room is full",
       {{"REQ_CHECK_ROOMS_RESULT", {{"result", "success"}, {"roomID", 31}}},
        {"REQ_JOIN_ROOM_RESULT", {{"result", "failed"}, {"message", "the room is full"}}}},
       "the room is full"},
      {"a banned account",
       {{"REQ_CHECK_ROOMS_RESULT", {{"result", "success"}, {"roomID", 31}}},
        {"REQ_JOIN_ROOM_RESULT", {{"result", "failed"}, {"message", "Your account is blocked."}}}},
       "Your account is blocked."},
      {"the server lets the player in, then says the room went wrong",
       {{"REQ_CHECK_ROOMS_RESULT", {{"result", "success"}, {"roomID", 31}}},
        {"REQ_JOIN_ROOM_RESULT", {{"result", "success"}}},
        {"REQ_ENTER_ROOM_RESULT", {{"result", "failed"}, {"roomid", "31"}}}},
       RoomManager::kSomethingWrong},
      {"a refusal without a reason",
       {{"REQ_CHECK_ROOMS_RESULT", {{"result", "success"}, {"roomID", 31}}}, {"REQ_JOIN_ROOM_RESULT", {{"result", "failed"}}}},
       RoomManager::kNotEnoughMoney},
  };
  OpenLobby(OneTable());
  // The cases share one lobby and one table, so each refusal has to leave the stage idle and the
  // join button back, or the next case could not begin.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Tap(Row(12)->join));
    for (const auto& [event, answer] : c.answers) Push(event, answer);
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(lobby.rooms->stage(), RoomManager::Stage::Idle);
    EXPECT_TRUE(On(Row(12)->join->gameObject())) << "the table can be joined again";
    // The message is given time to go before the next case. Step leaves the device's clock alone,
    // so the table stays 200 s from its start through the whole loop.
    Step(MenuManager::kMessageSeconds + 0.1f);
  }
  // Points below the fee: winnings do not count, and nothing is sent.
  gm->Points = 9;
  // With 9 points against an entry of 10 the device refuses by itself, although 500 in winnings
  // would cover the fee. The count is compared with its earlier value because the cases above have
  // already sent checks.
  gm->WinningAmount = 500;
  const int checks = Count("REQ_CHECK_ROOMS");
  ASSERT_TRUE(Tap(Row(12)->join));
  Frame();
  EXPECT_EQ(Message(), RoomManager::kInsufficient);
  EXPECT_EQ(Count("REQ_CHECK_ROOMS"), checks);
}

TEST_F(RoomManagerTest, TheCountdownsEndStartsTheMatchTheServerSeated) {
  OpenLobby(OneTable(600, 590));  // 10 s to the start
  JoinTable12({{"9", "Bilal"}});
  EXPECT_TRUE(Waiting());
  EXPECT_EQ(search.names[1]->text, "Bilal");
  EXPECT_EQ(search.status->text, SearchUserManager::kEveryoneHere);
  EXPECT_EQ(search.detail->text, "Classic > Entry Amount : 10");
  EXPECT_EQ(Received("REQ_UPDATE_USERINFO")["updatetype"], "BeforePlay");
  EXPECT_EQ(gm->Users.size(), 2u);
  // Half a second before the start the display already reads 00:00, yet the match must not begin.
  // The next step ends 1.1 s after the start.
  Advance(9.5f);
  EXPECT_EQ(boardsOpened, 0);
  EXPECT_EQ(search.timer->text, "00:00");
  Advance(1.6f);  // past the start and the margin that lets the server seat the match
  EXPECT_EQ(boardsOpened, 1);
  EXPECT_EQ(GameManager::Instance()->_Wifi, WIFI::online);
  EXPECT_FALSE(GameManager::Instance()->Online_Bot_Mode);
}

TEST_F(RoomManagerTest, ALonelyTableBecomesAFreeComputerMatchWhenTheServerAllowsIt) {
  // The case without bots comes first because it ends back in the lobby, which the second pass
  // uses again. The case with bots opens the game scene, and the menu is gone after that.
  for (int bots : {0, 1}) {
    SCOPED_TRACE(bots);
    gm->EnableBot = bots;
    // The second pass gets the same list although the device's clock has moved on by more than 6
    // s. Its server_time is unchanged too, so the start is again 5 s away.
    OpenLobby(OneTable(600, 595));
    JoinTable12();
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(search.names[1]->text, SearchUserManager::kSearching);
    const int leaves = Count("REQ_LEAVE_ROOM");
    Advance(6.2f);
    Received("REQ_LEAVE_ROOM", leaves + 1);  // the room is left before any match
    if (bots == 0) {
      EXPECT_EQ(Message(), RoomManager::kNoPlayer);
      EXPECT_TRUE(LobbyShown());
      EXPECT_EQ(boardsOpened, 0);
      continue;
    }
    EXPECT_EQ(Message(), RoomManager::kComputerMatch);
    EXPECT_EQ(search.status->text, RoomManager::kComputerMatch);
    EXPECT_EQ(boardsOpened, 0) << "the line shows before the match starts";
    Advance(RoomManager::kNoticeSeconds + 0.1f);
    EXPECT_EQ(boardsOpened, 1);
    const GameManager& app = *GameManager::Instance();
    EXPECT_EQ(app._Wifi, WIFI::vsComputer);
    EXPECT_TRUE(app.Online_Bot_Mode);
    // No stake and no winnings make the match free. The empty seat is filled by a numbered
    // computer name, and the list of online users is emptied.
    EXPECT_EQ(app.RoomStakeMoney, 0);
    EXPECT_EQ(app.RoomWinMoney, 0);
    EXPECT_EQ(app.playerNames, (std::vector<std::string>{"Asha", "Computer 1"}));
    EXPECT_TRUE(app.Users.empty());
  }
}

TEST_F(RoomManagerTest, ATableThatVanishesDuringItsCountdownEndsTheWait) {
  // A second table stays in the later list, so the wait ends because table 12 is missing from it
  // and not because the list is empty.
  OpenLobby(TableList({TableItem(12, kServerNow - 1000, kServerNow, 600), TableItem(16, kServerNow, kServerNow, 300)}));
  JoinTable12({{"9", "Bilal"}});
  ASSERT_TRUE(Waiting());
  const int leaves = Count("REQ_LEAVE_ROOM");
  Push("REQ_TOURNAMENT_RESULT", TableList({TableItem(16, kServerNow, kServerNow, 300)}));
  Received("REQ_LEAVE_ROOM", leaves + 1);
  EXPECT_EQ(Message(), RoomManager::kTableGone);
  EXPECT_FALSE(Waiting());
  EXPECT_TRUE(LobbyShown());
  EXPECT_FALSE(Row(12));
  EXPECT_EQ(lobby.rooms->stage(), RoomManager::Stage::Idle);
  // The vanished table was 200 s from its start. A jump of 250 s passes that moment but not table
  // 16's start at 300 s, so a leftover countdown would show up as an opened board.
  nowMs += 250'000;
  Frame();
  EXPECT_EQ(boardsOpened, 0) << "no start at the vanished table's time";
}

TEST_F(RoomManagerTest, AnOpponentLeavingAndTheServerEndingTheWait) {
  OpenLobby(OneTable());
  JoinTable12({{"9", "Bilal"}});
  // The id is the opponent's, so only that seat is freed and the wait goes on. GAME_END below is
  // what ends it for the player.
  Push("REQ_LEAVE_ROOM_RESULT", {{"result", "success"}, {"username", "Bilal"}, {"userid", "9"}, {"roomid", "31"}, {"message", ""}});
  EXPECT_EQ(search.names[1]->text, SearchUserManager::kSearching);
  EXPECT_EQ(search.joined->text, "1 player in the room");
  Push("GAME_END", {{"outerid", ""}, {"roomid", "31"}});
  EXPECT_EQ(Message(), RoomManager::kOthersLeft);
  EXPECT_TRUE(LobbyShown());
  EXPECT_FALSE(gm->JoinTM || gm->EnableStartGame || gm->selectedRoom);
}

TEST_F(RoomManagerTest, LeavingTheWaitLeavesTheRoom) {
  OpenLobby(OneTable());
  JoinTable12();
  ASSERT_TRUE(Tap(search.leave));
  net::Json leave = Received("REQ_LEAVE_ROOM");
  EXPECT_EQ(leave["roomid"], "31");
  EXPECT_EQ(leave["userid"], "7");
  EXPECT_TRUE(LobbyShown());
  EXPECT_EQ(lobby.rooms->stage(), RoomManager::Stage::Idle);
  EXPECT_TRUE(On(Row(12)->join->gameObject()));
}

TEST_F(RoomManagerTest, AConnectionDropWhileWaitingGivesTheSeatUp) {
  OpenLobby(OneTable());
  JoinTable12({{"9", "Bilal"}});
  ASSERT_TRUE(Waiting());
  server->Stop();
  // The client notices the closed connection only as frames run. The frame after that gives the
  // lobby its turn to give up the seat.
  ASSERT_TRUE(Settle([] { return !SocketManager::Instance()->GetSocketIOComponent()->IsConnected(); }));
  Frame();
  EXPECT_EQ(Message(), RoomManager::kConnectionLost);
  EXPECT_FALSE(Waiting());
  EXPECT_TRUE(LobbyShown());
  EXPECT_EQ(gm->RoomID, 0);
  Advance(5);
  EXPECT_EQ(boardsOpened, 0);
}

// No lobby list or countdown takes part here. The room and stake come from GameManager, and the
// start is set off by the server's word to enter, followed by a short delay in game time.
TEST_F(RoomManagerTest, ARoomJoinedByAnotherScreenStartsWhenTheServerLetsThePlayerIn) {
  gm->_Wifi = WIFI::privateRoom;
  gm->RoomID = 77;
  gm->RoomStakeMoney = 100;
  ASSERT_TRUE(SearchUserManager::Show({.waitSeconds = 40}));
  Frame();
  EXPECT_TRUE(Waiting());
  EXPECT_EQ(search.detail->text, "Classic > Entry Amount : 100");
  Push("REQ_USERLIST_ROOM_RESULT", {{"roomid", "77"}, {"userlist", {{{"username", "Asha"}, {"photo", ""}, {"userid", "7"},
                                                                      {"points", "50"}, {"level", "2"}},
                                                                     {{"username", "Chand"}, {"photo", ""}, {"userid", "8"},
                                                                      {"points", "0"}, {"level", "1"}}}}});
  EXPECT_EQ(search.names[1]->text, "Chand");
  Push("REQ_ENTER_ROOM_RESULT", {{"result", "success"}, {"roomid", "77"}});
  EXPECT_EQ(search.status->text, SearchUserManager::kLoading);
  Step(SearchUserManager::kStartSeconds + 0.1f);
  EXPECT_EQ(boardsOpened, 1);
}

TEST_F(RoomManagerTest, ARoomNobodyComesToIsGivenUpAfterItsWait) {
  gm->_Wifi = WIFI::privateRoom;
  gm->RoomID = 77;
  ASSERT_TRUE(SearchUserManager::Show({.waitSeconds = 40}));
  // Of the 40 s wait, 39 leave the screen up and 1.2 more end it. The room is then left on the
  // server as well as on the screen.
  Step(39);
  EXPECT_TRUE(Waiting());
  Step(1.2f);
  EXPECT_FALSE(Waiting());
  EXPECT_EQ(Message(), SearchUserManager::kNoPlayers);
  EXPECT_EQ(Received("REQ_LEAVE_ROOM")["roomid"], "77");
}

}  // namespace room_manager_test
