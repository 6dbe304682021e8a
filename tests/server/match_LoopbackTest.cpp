// Refereed matches through the real ludo-server on loopback: scripted seats on our own
// Socket.IO client, the real ledger, the SQLite journal, and a restart in the middle of a match
// with every refund checked against the ledger. Match times are shortened through match.json.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/wait.h>

#include "ServerTestKit.h"
#include "fairdice/FairDice.h"
#include "match_Harness.h"
#include "server/Ledger.h"
#include "server/match/Replay.h"

namespace server::match::test {
namespace {

using namespace std::chrono_literals;
using servertest::TempDir;

// One seat over a real socket: signs up (or in), then plays its script on every event.
class NetSeat : public SeatScript {
 public:
  // The account id is 0 and the user id empty until Open has signed the seat in. The send callback
  // keeps `this`, so a seat must stay at one address for its whole life; the tests hold seats by
  // unique_ptr for that reason.
  NetSeat(std::uint16_t port, std::string name, std::string phone, bool yardStart = false)
      : SeatScript(Player{0, "", name, "", 1}, rules::GameMode::classic, yardStart, 10, 20),
        port_(port),
        phone_(std::move(phone)) {
    SetSend([this](std::string_view event, const net::Json& payload) {
      // After Drop there is no client, and what the script wants to send is silently discarded.
      if (client_) client_->Emit(event, payload);
    });
  }

  // Connects; signs up when `signUp`, else signs in. The account id becomes the user id.
  bool Open(bool signUp) {
    // The library's own reconnection is off so that a dropped seat stays away until the test calls
    // Reconnect. It also must stay off because the "connect" handler below refers to a local
    // variable that is gone once Open returns.
    net::SocketIOClientSettings s;
    s.url = "ws://127.0.0.1:" + std::to_string(port_);
    s.reconnection = false;
    // Each Open builds a new client and so has to register every handler again. `got` is not
    // cleared, so the events of earlier connections still count.
    client_ = std::make_unique<net::SocketIOClient>(s);
    // Handlers are registered before Connect, so no early event is missed. An event outside
    // kEvents is neither recorded nor passed to the script, and an Ask that waits for one would
    // time out.
    for (const char* event : kEvents) {
      std::string name = event;
      client_->On(name, [this, name](const net::Json& payload) {
        // Recorded before the script reacts, so the event is already counted when the script sends
        // its answer.
        got[name].push_back(payload);
        Receive(name, payload);
      });
    }
    bool connected = false;
    client_->On("connect", [&connected](const net::Json&) { connected = true; });
    client_->Connect();
    if (!Pump([&] { return connected; }, 5s)) return false;
    const std::string answer = signUp ? "GET_REGISTER_RESULT" : "GET_LOGIN_RESULT";
    net::Json reply = signUp ? Ask("REQ_REGISTER", servertest::RegisterPayload(player.name, phone_, "secret123"), answer)
                             : Ask("REQ_LOGIN", servertest::PhoneLogin(phone_, "secret123"), answer);
    if (Str(reply, "result") != "success") return false;
    // The server assigns the id at sign-up, so payloads that carry player.userid can be built only
    // after Open has succeeded.
    player.userid = Str(reply, "userid");
    player.account = std::stoll(player.userid);
    return true;
  }
  // The server came back on another port.
  void MoveTo(std::uint16_t port) { port_ = port; }
  // The connection goes away (the server sees the transport close).
  void Drop() { client_.reset(); }
  // A new connection: signs in again and tells the server it is back in its room.
  bool Reconnect() {
    if (!Open(false)) return false;
    // The script is prepared before RECONNECTED goes out, so it is ready when the server's answer
    // arrives.
    ResyncNext();
    // True means only that the message was sent. What the server makes of it (a resync, an ended
    // match, a closed board) comes later, so the caller has to pump for it.
    client_->Emit("RECONNECTED", Payload({{"roomid", roomId}, {"username", player.name}, {"userid", player.userid},
                                          {"old_socketID", "gone"}}));
    return true;
  }
  // `got` and the script's state are plain data without locks; they rely on handlers running
  // inside Poll, on the test's own thread. A seat that isn't polled therefore doesn't play.
  void Poll() {
    if (client_) client_->Poll();
  }
  // Polls this seat alone, so a condition that needs another seat to act belongs in PumpAll.
  // `done` is checked first: if it already holds, nothing is polled. A `done` that stays false
  // uses up the whole timeout, which the tests use to collect events that should not come.
  template <class Done>
  bool Pump(Done done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Poll();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  net::Json Ask(const std::string& event, const net::Json& payload, const std::string& answer) {
    // Counting first keeps an older answer of the same name from being taken for this one. Any new
    // event of that name ends the wait, including one pushed to the room for another player's
    // action.
    const std::size_t before = got[answer].size();
    client_->Emit(event, payload);
    // No answer within 5 s gives a null Json, which the callers' checks on the result then have to
    // catch.
    if (!Pump([&] { return got[answer].size() > before; }, 5s)) return net::Json();
    return got[answer].back();
  }
  // Counts from the seat's creation and across reconnects, so a test that waits for a count of 1
  // needs a seat that has not had the event before.
  int Count(const std::string& event) { return static_cast<int>(got[event].size()); }

  // Payloads by event name, in order of arrival: front() is the first ever received, back() the
  // latest. References into it stay valid only while no further event of that name is added.
  std::map<std::string, std::vector<net::Json>> got;

 private:
  // The events a seat listens to. A test that waits for a new one has to add it here, or the event
  // is lost without a trace.
  static constexpr const char* kEvents[] = {
      "GET_REGISTER_RESULT", "GET_LOGIN_RESULT", "REQ_CHECK_ROOMS_RESULT", "REQ_CREATE_ROOM_RESULT",
      "REQ_JOIN_ROOM_RESULT", "REQ_ENTER_ROOM_RESULT", "REQ_USERLIST_ROOM_RESULT", "REQ_ROOM_INFO_RESULT",
      "REQ_LEAVE_ROOM_RESULT", "REQ_TURNUSER_RESULT", "REQ_NEXT_TURN", "REQ_ROLL_DICE_RESULT",
      "REQ_MOVE_TOKEN_RESULT", "TURN_TIMER_UPDATE", "TURN_SKIPPED", "PLAYER_OUT", "OPPONENT_DISCONNECTED",
      "RECONNECT_RESULT", "GAME_END", "EXIT_GAME", "GAME_ALREADY_ENDED", "REQ_JOIN_JACKPOT_RESULT",
      "REQ_JACKPOT_SCORELIST", "REQ_CHECK_JACKPOT_RESULT", "REQ_CHAT_RESULT", "HEARTBEAT_ACK",
      "GET_USERINFO_RESULT", "REQ_UPDATE_USERINFO_RESULT", "DICE_REVEAL", "REQ_MATCH_RECORD_RESULT", "RES_GET_GAME_HISTORY"};
  std::uint16_t port_;
  std::string phone_;
  // Null before Open and after Drop.
  std::unique_ptr<net::SocketIOClient> client_;
};

// Wall-clock seconds, as the server runs on the system clock and a table's origin_seconds is
// compared with it.
std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Polls the seats in turn on one thread until `done` holds, with a false return at the timeout.
// Every seat that has to act must be in the list: one left out receives nothing, plays nothing and
// can stall a match until its clocks run out.
template <class Done>
bool PumpAll(const std::vector<NetSeat*>& seats, Done done, std::chrono::milliseconds timeout = 20s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    for (NetSeat* s : seats) s->Poll();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A test starts a server or three processes, signs seats up, brings them into a room and opens
// their boards, then pumps until the match reaches the state it wants. Money and journal are then
// read from the stores directly, not from what clients were told. Where a test checks a final
// settlement, it stops the server first.
class LoopbackTest : public ::testing::Test {
 protected:
  // Starts the real server with `matchJson` as its match.json.
  void StartServer(const net::Json& matchJson) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the server reads it.
    std::ofstream(dir.path() / "match.json") << matchJson.dump();
    server = std::make_unique<servertest::InProcessServer>(dir.path(), servertest::FastConfig(), server::SystemClock());
  }
  std::unique_ptr<NetSeat> Seat(const std::string& name, const std::string& phone, std::int64_t points,
                                bool yardStart = false) {
    // Signs up on the running server, then credits the points through the admin command on the
    // same data directory. With 0 points no credit row is written.
    auto seat = std::make_unique<NetSeat>(server->Port(), name, phone, yardStart);
    EXPECT_TRUE(seat->Open(true));
    if (points > 0) {
      auto [code, out] = servertest::Admin(dir.path(), {"credit", seat->player.userid, "points", std::to_string(points),
                                                        "--reason", "test stake"});
      EXPECT_EQ(code, 0) << out;
    }
    return seat;
  }
  // Balance and ledger as the store holds them (a store of its own on the same file).
  Paisa Balance(AccountId account, BalanceKind kind) {
    // Opens a second store beside the server's, so the value is what was saved and not what a
    // process holds in memory. Amounts are in paisa.
    std::unique_ptr<Store> store = servertest::OpenTestStore(dir.path());
    Paisa balance = 0;
    store->Read([&](StoreTxn& txn) {
      balance = txn.Balance(account, kind);
      return Status::Ok();
    });
    return balance;
  }
  // Sum of the ledger rows that belong to `reference` ("match:1").
  Paisa SumOfReference(const std::string& reference, std::vector<AccountId> accounts) {
    std::unique_ptr<Store> store = servertest::OpenTestStore(dir.path());
    Paisa sum = 0;
    store->Read([&](StoreTxn& txn) {
      // Fees are negative, prizes and refunds positive, and only the accounts passed in are added
      // up. Two fees of 10 and a prize of 18 give -1000 - 1000 + 1800 = -200 paisa; a fully
      // refunded match gives 0.
      for (AccountId a : accounts) {
        for (const LedgerEntry& e : txn.LedgerOf(a)) sum += e.reference == reference ? e.amount : 0;
      }
      return Status::Ok();
    });
    return sum;
  }
  // Creates a private room on `creator`, finds it by its code on every other seat and joins all.
  // `clientSeeds` (by seat, "" for none) go with the joins as client_seed.
  std::string PrivateRoom(const std::vector<NetSeat*>& seats, int fee, const std::vector<std::string>& clientSeeds = {}) {
    // The first seat creates the room and, like the others, still has to join it.
    NetSeat& creator = *seats.front();
    net::Json created = creator.Ask(
        "REQ_CREATE_ROOM",
        Payload({{"userid", creator.player.userid}, {"username", creator.player.name}, {"refresh_time", "0"},
                 {"refresh_interval", "0"}, {"room_title", "5550123"}, {"seat_limit", std::to_string(seats.size())},
                 {"status", "ready"}, {"game_mode", "classic"}, {"wifi_mode", "privateRoom"},
                 {"stake_money", std::to_string(fee)}, {"win_money", "0"}, {"tournament_id", "0"}, {"jackpot_id", "-1"}}),
        "REQ_CREATE_ROOM_RESULT");
    EXPECT_EQ(Str(created, "result"), "success") << created.dump();
    // The code is the seven-character room title followed by the room id: id 42 gives "555012342",
    // and substr(7) takes the 42 back out. A title of another length would break every substr(7)
    // here.
    const std::string code = "5550123" + std::to_string(created["roomID"].get<std::int64_t>());
    for (NetSeat* s : seats) {
      // Set before the join, because Reconnect sends it and the server needs it to find the room.
      s->roomId = code.substr(7);
      if (s != &creator) {
        net::Json info = s->Ask("REQ_ROOM_INFO", Payload({{"roomID", code.substr(7)}}), "REQ_ROOM_INFO_RESULT");
        EXPECT_EQ(info["seatlimit"].get<int>(), static_cast<int>(seats.size()));
      }
      net::Json join = Payload({{"username", s->player.name}, {"userid", s->player.userid},
                                {"stake_money", std::to_string(fee)}, {"roomID", s->roomId}, {"photo", ""},
                                {"jackpot_id", "-1"}});
      // The seat's position in the list picks its seed. A seed list shorter than the seats, or an
      // empty entry, leaves client_seed out of the payload altogether rather than sending an empty
      // one.
      const auto index = static_cast<std::size_t>(std::find(seats.begin(), seats.end(), s) - seats.begin());
      if (index < clientSeeds.size() && !clientSeeds[index].empty()) join["client_seed"] = clientSeeds[index];
      net::Json joined = s->Ask("REQ_JOIN_ROOM", join, "REQ_JOIN_ROOM_RESULT");
      EXPECT_EQ(Str(joined, "result"), "success") << joined.dump();
    }
    // The last join fills the room and brings this notice to every seat. The count must be exactly
    // 1, so a seat that was in an earlier match would wait here until the timeout.
    EXPECT_TRUE(PumpAll(seats, [&] {
      return std::all_of(seats.begin(), seats.end(), [](NetSeat* s) { return s->Count("REQ_ENTER_ROOM_RESULT") == 1; });
    }));
    return code.substr(7);
  }
  // Every seat finds (or opens) the 10-rupee two-seat table's room and joins it.
  static void JoinTable(const std::vector<NetSeat*>& seats) {
    for (NetSeat* s : seats) {
      // The values have to agree with the two-seat table that the tests write to match.json: entry
      // 10, prize 18, interval 600.
      net::Json check = s->Ask("REQ_CHECK_ROOMS",
                               Payload({{"refresh_time", "0"}, {"refresh_interval", "600"}, {"seat_limit", "2"},
                                        {"game_mode", "classic"}, {"wifi_mode", "online"}, {"stake_money", "10"},
                                        {"win_money", "18"}, {"jackpot_id", "-1"}}),
                               "REQ_CHECK_ROOMS_RESULT");
      // The first seat finds no room and creates one; the second seat's check then finds it. The
      // seats go one after the other, so only one room is opened.
      if (Str(check, "result") != "success") {
        check = s->Ask("REQ_CREATE_ROOM",
                       Payload({{"userid", s->player.userid}, {"username", s->player.name}, {"refresh_time", "0"},
                                {"refresh_interval", "600"}, {"room_title", ""}, {"seat_limit", "2"}, {"status", "ready"},
                                {"game_mode", "classic"}, {"wifi_mode", "online"}, {"stake_money", "10"},
                                {"win_money", "18"}, {"tournament_id", "1"}, {"jackpot_id", "-1"}}),
                       "REQ_CREATE_ROOM_RESULT");
      }
      // A failure here ends only this helper, not the test. The test notices it when it waits for
      // REQ_ENTER_ROOM_RESULT, which is also what shows that the joins worked.
      ASSERT_EQ(Str(check, "result"), "success") << check.dump();
      s->roomId = std::to_string(check["roomID"].get<std::int64_t>());
      s->Ask("REQ_JOIN_ROOM", Payload({{"username", s->player.name}, {"userid", s->player.userid}, {"stake_money", "10"},
                                       {"roomID", s->roomId}, {"photo", ""}, {"jackpot_id", "-1"}}),
             "REQ_JOIN_ROOM_RESULT");
    }
  }
  static void Open(const std::vector<NetSeat*>& seats) {
    // A seat's first request for the turn is what tells the server that its board is open. The
    // match doesn't get under way until every seat has sent it.
    for (NetSeat* s : seats) s->AskTurn();
  }
  static bool AllEnded(const std::vector<NetSeat*>& seats) {
    return std::all_of(seats.begin(), seats.end(), [](NetSeat* s) { return s->ended; });
  }
  // Each client builds its board from the relayed rolls and moves alone, so equal positions for
  // every seat mean that all clients were sent the same match. It compares with the first seat and
  // is meant for a match that has ended, when no relay is still on its way.
  static bool SameBoards(const std::vector<NetSeat*>& seats) {
    for (NetSeat* s : seats) {
      for (int p = 0; p < s->board.seatCount; ++p) {
        if (rules::MovedPositions(s->board.seats[p]) != rules::MovedPositions(seats[0]->board.seats[p])) return false;
      }
    }
    return true;
  }

  // Three ludo-server processes on the test database and Redis, each with `matchJson`; the first
  // takes the matches.
  std::vector<std::unique_ptr<servertest::ServerProcess>> StartProcesses(const net::Json& matchJson) {
    // One configuration for all three, with password hashing set to a low cost so that sign-ups
    // are quick.
    const auto config = dir.path() / "config.json";
    std::ofstream(config) << R"({"password_hash": {"opslimit": 1, "memlimit": 8192}})";
    // The database belongs to this test's directory, so Balance, SumOfReference and the admin
    // command see the same data as the three processes.
    const std::vector<std::string> shared = {"--database", servertest::DatabaseFor(dir.path()), "--redis",
                                             servertest::RedisUri()};
    std::vector<std::unique_ptr<servertest::ServerProcess>> processes;
    for (int i = 0; i < 3; ++i) {
      // Each process has a data directory of its own, but the same match.json in it: any of them
      // may come to serve the matches and must then apply the same rules.
      const auto data = dir.path() / ("process" + std::to_string(i));
      std::filesystem::create_directories(data);
      std::ofstream(data / "match.json") << matchJson.dump();
      processes.push_back(std::make_unique<servertest::ServerProcess>(data, config, shared));
    }
    return processes;
  }
  // A player signed up on the process at `port` with 100 rupees of points.
  std::unique_ptr<NetSeat> ClusterSeat(std::uint16_t port, const std::string& name, const std::string& phone) {
    // Like Seat, but on a port the caller picks, since which process a player is signed in on
    // matters here. The credit goes to the shared database and so is seen by all three.
    auto seat = std::make_unique<NetSeat>(port, name, phone);
    EXPECT_TRUE(seat->Open(true));
    auto [code, out] = servertest::Admin(dir.path(), {"credit", seat->player.userid, "points", "100", "--reason", "stake"});
    EXPECT_EQ(code, 0) << out;
    return seat;
  }
  std::string ProcessLog(int i) {
    // The error output lies beside the data directories. Read it after the process has stopped, so
    // that no line is still to be written.
    std::ifstream in(dir.path() / ("process" + std::to_string(i) + ".stderr"));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Declared before `server` so that it is destroyed after it: the server works with files in this
  // directory until it stops.
  TempDir dir;
  std::unique_ptr<servertest::InProcessServer> server;
};

TEST_F(LoopbackTest, ATwoSeatTableMatchIsRefereedOverSocketsAndSettledInTheLedger) {
  // The origin lies 2 s ahead and the join cutoff is cut to 0.1 s, so sign-ups and joins have to
  // fit into about 1.9 s; the next start would be ten minutes later. The event limits are raised
  // because scripted seats answer far faster than people and would be cut off as a flood.
  net::Json match = {{"join_cutoff_seconds", 0.1}, {"events_per_second", 10000}, {"event_burst", 100000},
                     {"tables", {{{"id", 1}, {"title", "Quick test"}, {"seats", 2}, {"winners", 0}, {"entry", 10},
                                  {"prizes", {18}}, {"interval_seconds", 600}, {"origin_seconds", NowSeconds() + 2}}}}};
  StartServer(match);
  auto a = Seat("Asha", "03001110001", 100), b = Seat("Bilal", "03001110002", 100);
  std::vector<NetSeat*> seats{a.get(), b.get()};
  JoinTable(seats);
  ASSERT_TRUE(PumpAll(seats, [&] { return a->Count("REQ_ENTER_ROOM_RESULT") == 1 && b->Count("REQ_ENTER_ROOM_RESULT") == 1; }));
  // The boards open when the table's countdown ends.
  std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::seconds(match["tables"][0]["origin_seconds"].get<std::int64_t>())));
  Open(seats);
  ASSERT_TRUE(PumpAll(seats, [&] { return AllEnded(seats); }));
  EXPECT_TRUE(SameBoards(seats));
  const std::string winner = Str(a->got["GAME_END"].back()["ranking"][0], "userid");
  // Stopped before the stores are read, so that the settlement is on disk and no server is writing
  // beside the test.
  server.reset();

  EXPECT_EQ(Balance(std::stoll(winner), BalanceKind::Winnings), Rs(18));
  // Two fees of 10 against a prize of 18 leave the match at -2 rupees, the share that isn't paid
  // out.
  EXPECT_EQ(SumOfReference("match:1", {a->player.account, b->player.account}), Rs(18) - Rs(20));
  std::unique_ptr<MatchJournal> journal = servertest::OpenTestJournal(dir.path());
  // The database is new for this test, so its first match has id 1.
  std::optional<MatchRecord> record = journal->Find(1);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, match_status::kFinished);
  // Plays the journal's events again from the start. The final positions must be those on the
  // client's board, which ties the journal, the referee and the relays together.
  Result<rules::MatchState> replayed = ReplayMatch(*record, journal->Events(1));
  ASSERT_TRUE(replayed) << replayed.reason();
  for (int p = 0; p < 2; ++p)
    EXPECT_EQ(rules::MovedPositions(replayed->seats[p]), rules::MovedPositions(a->board.seats[p])) << p;
}

// Four fees of 10 make 40; first place gets 20 and second 12, both as winnings. The last seat gets
// nothing back and keeps 50 - 10 = 40 points.
TEST_F(LoopbackTest, AFourSeatPrivateRoomByCodePlaysToTheEndAndPaysTwoPlaces) {
  StartServer({{"events_per_second", 10000}, {"event_burst", 100000}});
  std::vector<std::unique_ptr<NetSeat>> owned;
  std::vector<NetSeat*> seats;
  for (int i = 0; i < 4; ++i) {
    owned.push_back(Seat("Player" + std::to_string(i), "0300222000" + std::to_string(i), 50));
    seats.push_back(owned.back().get());
  }
  PrivateRoom(seats, 10);
  Open(seats);
  ASSERT_TRUE(PumpAll(seats, [&] { return AllEnded(seats); }, 30s));
  EXPECT_TRUE(SameBoards(seats));
  // A reference into the first seat's recorded events. It stays valid past the server's stop
  // because no seat is polled after this point.
  const net::Json& ranking = seats[0]->got["GAME_END"].back()["ranking"];
  server.reset();
  EXPECT_EQ(Balance(std::stoll(Str(ranking[0], "userid")), BalanceKind::Winnings), Rs(20));
  EXPECT_EQ(Balance(std::stoll(Str(ranking[1], "userid")), BalanceKind::Winnings), Rs(12));
  EXPECT_EQ(Balance(std::stoll(Str(ranking[3], "userid")), BalanceKind::Points), Rs(40));
}

TEST_F(LoopbackTest, ASeatThatDropsAndComesBackWithinTheWindowPlaysOn) {
  // The reconnect window keeps its default here and has to be longer than the pause of 300 ms
  // below.
  StartServer({{"turn_seconds", 1}, {"turn_grace_seconds", 0.1}, {"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100), b = Seat("Bilal", "03001110002", 100);
  std::vector<NetSeat*> seats{a.get(), b.get()};
  PrivateRoom(seats, 20);
  Open(seats);
  // Lets some moves happen first, so b comes back to a board that is no longer at its starting
  // position and has to be brought up to date.
  ASSERT_TRUE(PumpAll(seats, [&] { return a->moves >= 6; }));
  a->idle = true;  // a alone would finish at once; its turns now take its clock
  b->Drop();
  // The notice to a proves that the server has seen the drop. Coming back before that would test
  // nothing.
  ASSERT_TRUE(PumpAll({a.get()}, [&] { return a->Count("OPPONENT_DISCONNECTED") == 1; }));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(b->Reconnect());
  ASSERT_TRUE(PumpAll(seats, [&] { return b->Count("RECONNECT_RESULT") >= 1; }));
  a->idle = false;
  // Clearing `idle` sends nothing by itself. Asking for the turn brings an answer that the script
  // can act on.
  a->AskTurn();
  ASSERT_TRUE(PumpAll(seats, [&] { return AllEnded(seats); }, 30s));
  EXPECT_EQ(a->Count("PLAYER_OUT"), 0);
  // An empty outerid together with no PLAYER_OUT shows that the match was played out and not
  // decided by the drop.
  EXPECT_EQ(Str(a->got["GAME_END"].back(), "outerid"), "");
}

TEST_F(LoopbackTest, ADropPastTheWindowLosesAndMissedTurnsPutASeatOut) {
  // All clocks are cut so that both ways of losing a seat fit into seconds.
  StartServer({{"turn_seconds", 0.3}, {"turn_grace_seconds", 0.05}, {"reconnect_seconds", 0.5}, {"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100), b = Seat("Bilal", "03001110002", 100);
  auto c = Seat("Chand", "03001110003", 100), d = Seat("Dua", "03001110004", 100);
  // a and b: b drops and stays away past the window.
  PrivateRoom({a.get(), b.get()}, 20);
  // a would otherwise go on playing while b is away. Three missed turns of a take at least 3 * 0.3
  // = 0.9 s, longer than b's window of 0.5 s, so it is b that goes out first.
  a->idle = true;
  Open({a.get(), b.get()});
  ASSERT_TRUE(PumpAll({a.get(), b.get()}, [&] { return a->Count("REQ_TURNUSER_RESULT") > 0; }));
  b->Drop();
  ASSERT_TRUE(PumpAll({a.get()}, [&] { return a->ended; }, 10s));
  EXPECT_EQ(Str(a->got["PLAYER_OUT"].back(), "userid"), b->player.userid);
  EXPECT_EQ(Str(a->got["GAME_END"].back(), "outerid"), b->player.userid);
  // The match is over by now, so the return is answered with GAME_ALREADY_ENDED and not with a
  // resync.
  ASSERT_TRUE(b->Reconnect());
  ASSERT_TRUE(PumpAll({b.get()}, [&] { return b->Count("GAME_ALREADY_ENDED") == 1; }));
  // c and d: d never rolls and misses three turns.
  PrivateRoom({c.get(), d.get()}, 20);
  d->idle = true;
  Open({c.get(), d.get()});
  ASSERT_TRUE(PumpAll({c.get(), d.get()}, [&] { return c->ended && d->ended; }, 10s));
  EXPECT_EQ(Str(c->got["PLAYER_OUT"].back(), "userid"), d->player.userid);
  int timeouts = 0;
  // Adds 1 for each skipped turn that was d's and 0 for others. Exactly 3 means that d was not put
  // out earlier and was not given a fourth.
  for (const net::Json& skip : c->got["TURN_SKIPPED"]) timeouts += Str(skip, "userid") == d->player.userid;
  EXPECT_EQ(timeouts, 3);
  server.reset();
  // Each pair paid 2 * 20 = 40, and the seat that stayed gets 36.
  EXPECT_EQ(Balance(a->player.account, BalanceKind::Winnings), Rs(36));
  EXPECT_EQ(Balance(c->player.account, BalanceKind::Winnings), Rs(36));
}

// The entry of 20 belongs to the series, so the calls for its room carry a stake of 0. With one
// game and two members a single match completes the series: 2 * 20 = 40 comes in and the best
// score is paid 36.
TEST_F(LoopbackTest, AJackpotSeriesMatchIsPlayedAndItsScoresPushed) {
  StartServer({{"jackpots", {{{"id", 5}, {"entry", 20}, {"games", 1}, {"members", 2}}}}, {"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100, true), b = Seat("Bilal", "03001110002", 100, true);
  std::vector<NetSeat*> seats{a.get(), b.get()};
  for (NetSeat* s : seats) {
    net::Json joined = s->Ask("REQ_JOIN_JACKPOT",
                              Payload({{"username", s->player.name}, {"userid", s->player.userid}, {"JackpotID", "5"},
                                       {"Entry", "20"}, {"Current", "0"}, {"Total", "1"}, {"Score", "0"}, {"Winnings", "36"}}),
                              "REQ_JOIN_JACKPOT_RESULT");
    ASSERT_EQ(Str(joined, "result"), "success");
    net::Json check = Payload({{"refresh_time", "0"}, {"refresh_interval", "0"}, {"seat_limit", "2"}, {"game_mode", "classic"},
                               {"wifi_mode", "jackpot"}, {"stake_money", "0"}, {"win_money", "0"}, {"jackpot_id", "5"}});
    net::Json room = s->Ask("REQ_CHECK_ROOMS", check, "REQ_CHECK_ROOMS_RESULT");
    // Again the first seat opens the room and the second finds it by the jackpot id.
    if (Str(room, "result") != "success") {
      room = s->Ask("REQ_CREATE_ROOM",
                    Payload({{"userid", s->player.userid}, {"username", s->player.name}, {"refresh_time", "0"},
                             {"refresh_interval", "0"}, {"room_title", ""}, {"seat_limit", "2"}, {"status", "ready"},
                             {"game_mode", "classic"}, {"wifi_mode", "jackpot"}, {"stake_money", "0"}, {"win_money", "0"},
                             {"tournament_id", "0"}, {"jackpot_id", "5"}}),
                    "REQ_CREATE_ROOM_RESULT");
    }
    s->roomId = std::to_string(room["roomID"].get<std::int64_t>());
    s->Ask("REQ_JOIN_ROOM", Payload({{"username", s->player.name}, {"userid", s->player.userid}, {"stake_money", "0"},
                                     {"roomID", s->roomId}, {"photo", ""}, {"jackpot_id", "5"}}),
           "REQ_JOIN_ROOM_RESULT");
  }
  Open(seats);
  ASSERT_TRUE(PumpAll(seats, [&] { return a->Count("REQ_JACKPOT_SCORELIST") == 1 && b->Count("REQ_JACKPOT_SCORELIST") == 1; }, 30s));
  // The list is read best score first, so entry 0 names the account that must hold the prize.
  const net::Json& best = a->got["REQ_JACKPOT_SCORELIST"].back()["jackpotInfos"][0];
  server.reset();
  EXPECT_EQ(Balance(std::stoll(Str(best, "userid")), BalanceKind::Winnings), Rs(36));
}

// Two rules meet here: a roll by the turn holder must not count as the start of the match, and the
// start grace must end it when a board stays closed. The fees then go back to points, where they
// came from, and not to winnings.
TEST_F(LoopbackTest, AMatchWhoseSecondBoardNeverOpensIsCancelledEvenWhenTheHolderRolls) {
  StartServer({{"start_grace_seconds", 0.5}, {"turn_seconds", 0.2}, {"turn_grace_seconds", 0.05},
               {"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100), b = Seat("Bilal", "03001110002", 100);
  PrivateRoom({a.get(), b.get()}, 20);
  // Only the first turn holder's board opens, and it rolls at once; b's board never opens (its
  // client is connected but never handles an event).
  a->AskTurn();
  // Only a is pumped from here on. b's connection stays up, but its script never runs and so never
  // asks for the turn.
  ASSERT_TRUE(a->Pump([&] { return a->Count("REQ_TURNUSER_RESULT") > 0; }, 5s));
  // Without a as the turn holder there would be no early roll, and the rest would prove less than
  // it claims.
  ASSERT_EQ(Str(a->got["REQ_TURNUSER_RESULT"].back(), "turnuser"), a->player.userid);
  ASSERT_TRUE(a->Pump([&] { return a->exited || a->ended; }, 10s));
  EXPECT_TRUE(a->exited);
  EXPECT_FALSE(a->ended);
  EXPECT_EQ(a->Count("REQ_ROLL_DICE_RESULT"), 0) << "no die is shown in a match that never started";
  server.reset();
  EXPECT_EQ(Balance(a->player.account, BalanceKind::Points), Rs(100));
  EXPECT_EQ(Balance(b->player.account, BalanceKind::Points), Rs(100));
  EXPECT_EQ(Balance(a->player.account, BalanceKind::Winnings), 0);
  std::unique_ptr<MatchJournal> journal = servertest::OpenTestJournal(dir.path());
  EXPECT_EQ(journal->Find(1)->status, match_status::kCancelled);
}

TEST_F(LoopbackTest, APlayerWhoLeftARunningMatchIsToldOnlyThatItIsOut) {
  StartServer({{"events_per_second", 10000}, {"event_burst", 100000}});
  std::vector<std::unique_ptr<NetSeat>> owned;
  std::vector<NetSeat*> seats;
  for (int i = 0; i < 4; ++i) {
    owned.push_back(Seat("Player" + std::to_string(i), "0300333000" + std::to_string(i), 50));
    seats.push_back(owned.back().get());
    seats.back()->idle = true;  // nobody rolls: the match runs on
  }
  PrivateRoom(seats, 10);
  Open(seats);
  ASSERT_TRUE(PumpAll(seats, [&] {
    return std::all_of(seats.begin(), seats.end(), [](NetSeat* s) { return s->Count("REQ_TURNUSER_RESULT") > 0; });
  }));
  NetSeat& leaver = *seats[3];
  net::Json left = leaver.Ask("REQ_LEAVE_ROOM", Payload({{"userid", leaver.player.userid}, {"roomid", leaver.roomId}}),
                              "REQ_LEAVE_ROOM_RESULT");
  ASSERT_EQ(Str(left, "result"), "success");
  ASSERT_TRUE(PumpAll(seats, [&] { return seats[0]->Count("PLAYER_OUT") == 1; }));
  // The seat signs in anew after it has left. The server must tell it that it is out, and must not
  // treat it as a returning player or as one whose match is over.
  ASSERT_TRUE(leaver.Reconnect());
  ASSERT_TRUE(leaver.Pump([&] { return leaver.Count("PLAYER_OUT") > 0 || leaver.ended; }, 5s));
  // Nothing ends this wait early: for 200 ms late events are collected, so that the zero counts
  // below carry some weight.
  leaver.Pump([] { return false; }, 200ms);
  ASSERT_GT(leaver.Count("PLAYER_OUT"), 0);
  EXPECT_EQ(Str(leaver.got["PLAYER_OUT"].back(), "userid"), leaver.player.userid);
  EXPECT_EQ(leaver.Count("GAME_END"), 0);
  EXPECT_EQ(leaver.Count("GAME_ALREADY_ENDED"), 0);
  EXPECT_EQ(leaver.Count("EXIT_GAME"), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(seats[i]->ended) << "the match still runs";
  // When the match ends (the others leave too), the seat that left is shown the seed as well.
  for (int i = 0; i < 2; ++i)
    seats[i]->Ask("REQ_LEAVE_ROOM", Payload({{"userid", seats[i]->player.userid}, {"roomid", seats[i]->roomId}}),
                  "REQ_LEAVE_ROOM_RESULT");
  // Of four seats one left before and two leave now, so seat 2 remains alone and the match ends.
  // The leaver was not sent GAME_END and gets the seed in an event of its own.
  ASSERT_TRUE(PumpAll(seats, [&] { return leaver.Count("DICE_REVEAL") > 0 && seats[2]->ended; }));
  const std::string seed = Str(seats[2]->got["GAME_END"].back(), "server_seed");
  EXPECT_EQ(Str(leaver.got["DICE_REVEAL"].back(), "server_seed"), seed);
  // The commitment was handed out on entering the room, before any die, and must be the hash of
  // the seed that is revealed now.
  EXPECT_EQ(fairdice::CommitmentOfHex(seed), Str(leaver.got["REQ_ENTER_ROOM_RESULT"].front(), "dice_commitment"));
}

TEST_F(LoopbackTest, ASignInOnANewConnectionTakesOverTheWaitingRoomAtOnce) {
  StartServer({{"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100), b = Seat("Bilal", "03001110002", 100);
  // The room is made by hand because PrivateRoom would join both seats and wait for the start on
  // a's first connection, whereas the takeover has to come between the two joins.
  net::Json created = a->Ask(
      "REQ_CREATE_ROOM",
      Payload({{"userid", a->player.userid}, {"username", a->player.name}, {"refresh_time", "0"},
               {"refresh_interval", "0"}, {"room_title", "5550123"}, {"seat_limit", "2"}, {"status", "ready"},
               {"game_mode", "classic"}, {"wifi_mode", "privateRoom"}, {"stake_money", "10"}, {"win_money", "0"},
               {"tournament_id", "0"}, {"jackpot_id", "-1"}}),
      "REQ_CREATE_ROOM_RESULT");
  ASSERT_EQ(Str(created, "result"), "success");
  const std::string roomId = std::to_string(created["roomID"].get<std::int64_t>());
  auto join = [&](NetSeat& s) {
    return s.Ask("REQ_JOIN_ROOM", Payload({{"username", s.player.name}, {"userid", s.player.userid}, {"stake_money", "10"},
                                           {"roomID", roomId}, {"photo", ""}, {"jackpot_id", "-1"}}),
                 "REQ_JOIN_ROOM_RESULT");
  };
  ASSERT_EQ(Str(join(*a), "result"), "success");
  // a signs in again on another connection (its old one stays open) and sends no match event.
  servertest::TestClient takeover(server->Port());
  ASSERT_TRUE(takeover.Connect());
  // Registered before the sign-in, as the room's events may follow it at once.
  takeover.Listen("REQ_ENTER_ROOM_RESULT");
  ASSERT_EQ(servertest::Text(takeover.Ask("REQ_LOGIN", servertest::PhoneLogin("03001110001", "secret123"),
                                          "GET_LOGIN_RESULT"),
                             "result"),
            "success");
  // This join fills the room and sets off the push that the test is about.
  ASSERT_EQ(Str(join(*b), "result"), "success");
  EXPECT_FALSE(takeover.Wait("REQ_ENTER_ROOM_RESULT", 5s).is_null()) << "the room's push went to the old connection";
  // The old connection has to be polled for a while, or a push that went there by mistake would
  // never be counted and the check below would pass for nothing.
  a->Pump([] { return false; }, 200ms);
  EXPECT_EQ(a->Count("REQ_ENTER_ROOM_RESULT"), 0);
}

TEST_F(LoopbackTest, PlayCountsOthersSeeAreCountedByTheServerNotClaimedByTheClient) {
  StartServer({{"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100), b = Seat("Bilal", "03001110002", 100);
  // a claims a thousand wins, as REQ_UPDATE_USERINFO carries them.
  net::Json claim = a->Ask("REQ_UPDATE_USERINFO",
                           Payload({{"username", "Asha"}, {"userid", a->player.userid}, {"points", "100"},
                                    {"winning_amount", "0"}, {"level", "7"}, {"online_played", "1000"},
                                    {"online_won", "1000"}, {"friend_played", "1000"}, {"friend_won", "1000"},
                                    {"tokenscaptured_mine", "0"}, {"tokenscaptured_opponents", "5000"},
                                    {"wonstreaks_current", "1000"}, {"wonstreaks_best", "1000"}, {"updatetype", "AfterPlay"}}),
                           "REQ_UPDATE_USERINFO_RESULT");
  ASSERT_EQ(Str(claim, "result"), "success");
  // The opponent asks for the profile, since the test is about what others get to see.
  auto profile = [&](NetSeat& asker, NetSeat& of) {
    return asker.Ask("REQ_USER_INFO", Payload({{"userid", of.player.userid}}), "GET_USERINFO_RESULT");
  };
  net::Json seen = profile(*b, *a);
  EXPECT_EQ(seen["level"], 7) << "the level is the client's to report";
  for (const char* record : {"online_multiplayer", "friend_multiplayer"})
    EXPECT_EQ(seen[record], (net::Json{{"played", 0}, {"won", 0}})) << record;
  EXPECT_EQ(seen["tokens_captured"], (net::Json{{"mine", 0}, {"opponents", 0}}));
  EXPECT_EQ(seen["won_streaks"], (net::Json{{"current", 0}, {"best", 0}}));

  // One refereed match between them is counted for both.
  std::vector<NetSeat*> seats{a.get(), b.get()};
  // A match by private room counts under friend_multiplayer. The online counts must therefore stay
  // at 0.
  PrivateRoom(seats, 20);
  Open(seats);
  ASSERT_TRUE(PumpAll(seats, [&] { return AllEnded(seats); }));
  const std::string winnerId = Str(a->got["GAME_END"].back()["ranking"][0], "userid");
  NetSeat& winner = winnerId == a->player.userid ? *a : *b;
  NetSeat& loser = &winner == a.get() ? *b : *a;
  net::Json w = profile(loser, winner), l = profile(winner, loser);
  EXPECT_EQ(w["friend_multiplayer"], (net::Json{{"played", 1}, {"won", 1}}));
  EXPECT_EQ(l["friend_multiplayer"], (net::Json{{"played", 1}, {"won", 0}}));
  EXPECT_EQ(w["online_multiplayer"], (net::Json{{"played", 0}, {"won", 0}}));
  EXPECT_EQ(w["won_streaks"], (net::Json{{"current", 1}, {"best", 1}}));
  EXPECT_EQ(l["won_streaks"], (net::Json{{"current", 0}, {"best", 0}}));
  // With two seats, every token one of them captures is a token the other loses, so the two
  // profiles must mirror each other. With more seats this would not hold.
  EXPECT_EQ(w["tokens_captured"]["opponents"], l["tokens_captured"]["mine"]);
  EXPECT_EQ(w["tokens_captured"]["mine"], l["tokens_captured"]["opponents"]);
}

TEST_F(LoopbackTest, ARestartMidMatchCancelsItAndTheLedgerShowsEveryFeeReturned) {
  StartServer({{"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100), b = Seat("Bilal", "03001110002", 100);
  std::vector<NetSeat*> seats{a.get(), b.get()};
  PrivateRoom(seats, 50);
  // With a not rolling, the match can't finish before the server is stopped.
  a->idle = true;  // the match stays in progress
  Open(seats);
  // Both boards have to be open first; otherwise the test could stop a match that hasn't started
  // yet.
  ASSERT_TRUE(PumpAll(seats, [&] { return a->Count("REQ_TURNUSER_RESULT") > 0 && b->Count("REQ_TURNUSER_RESULT") > 0; }));
  a->Drop();
  b->Drop();
  server.reset();  // the process stops in the middle of the match
  EXPECT_EQ(Balance(a->player.account, BalanceKind::Points), Rs(50));
  // Two fees of 50 are in the ledger and nothing has come back: the state in which the new server
  // must find the match.
  EXPECT_EQ(SumOfReference("match:1", {a->player.account, b->player.account}), -Rs(100));

  // The same directory gives the new server the old journal, where match 1 is still unfinished. It
  // listens on another port, so a has to be moved there before it reconnects.
  server = std::make_unique<servertest::InProcessServer>(dir.path(), servertest::FastConfig(), server::SystemClock());
  a->MoveTo(server->Port());
  ASSERT_TRUE(a->Reconnect());
  ASSERT_TRUE(a->Pump([&] { return a->exited; }, 5s)) << "the old board is closed";
  EXPECT_EQ(Str(a->got["EXIT_GAME"].back(), "message"),
            "The server restarted during the match; it is cancelled and your entry fee is returned.");
  // The cancelled match's dice can be checked: its seed comes with the notice.
  const std::string commitment = Str(a->got["REQ_ENTER_ROOM_RESULT"].front(), "dice_commitment");
  EXPECT_EQ(commitment.size(), 64u);
  EXPECT_EQ(fairdice::CommitmentOfHex(Str(a->got["EXIT_GAME"].back(), "server_seed")), commitment);
  server.reset();
  EXPECT_EQ(Balance(a->player.account, BalanceKind::Points), Rs(100));
  EXPECT_EQ(Balance(b->player.account, BalanceKind::Points), Rs(100));
  // -100 from the fees and +100 from the refunds.
  EXPECT_EQ(SumOfReference("match:1", {a->player.account, b->player.account}), 0);
  std::unique_ptr<MatchJournal> journal = servertest::OpenTestJournal(dir.path());
  EXPECT_EQ(journal->Find(1)->status, match_status::kCancelled);
}

// Three ludo-server processes on one PostgreSQL database and one Redis: the first serves the
// matches, the two players are signed in on the other two. Their table's match is refereed to the
// end across the processes and settled once in the shared ledger.
TEST_F(LoopbackTest, ThreeProcessesOnOneDatabaseRefereeATableForPlayersOnDifferentProcesses) {
  if (servertest::RedisUri().empty()) GTEST_SKIP() << servertest::RedisUnavailable();
  // The origin is fixed before the processes are started, so their start-up, both sign-ups and the
  // joins all have to fit into these 3 s.
  net::Json match = {{"join_cutoff_seconds", 0.1}, {"events_per_second", 10000}, {"event_burst", 100000},
                     {"tables", {{{"id", 1}, {"title", "Quick test"}, {"seats", 2}, {"winners", 0}, {"entry", 10},
                                  {"prizes", {18}}, {"interval_seconds", 600}, {"origin_seconds", NowSeconds() + 3}}}}};
  std::vector<std::unique_ptr<servertest::ServerProcess>> processes = StartProcesses(match);
  // Neither player is on process 0, so every request and every push of the match has to cross
  // between processes.
  auto a = ClusterSeat(processes[1]->Port(), "Asha", "03001110001");
  auto b = ClusterSeat(processes[2]->Port(), "Bilal", "03001110002");
  std::vector<NetSeat*> seats{a.get(), b.get()};
  JoinTable(seats);
  ASSERT_TRUE(PumpAll(seats, [&] { return a->Count("REQ_ENTER_ROOM_RESULT") == 1 && b->Count("REQ_ENTER_ROOM_RESULT") == 1; }));
  std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::seconds(match["tables"][0]["origin_seconds"].get<std::int64_t>())));
  Open(seats);
  ASSERT_TRUE(PumpAll(seats, [&] { return AllEnded(seats); }, 60s));
  EXPECT_TRUE(SameBoards(seats));
  const AccountId winner = std::stoll(Str(a->got["GAME_END"].back()["ranking"][0], "userid"));
  const AccountId loser = winner == a->player.account ? b->player.account : a->player.account;
  // Ends all three processes, so that their logs and the ledger are complete when they are read.
  processes.clear();
  auto log = [&](int i) { return ProcessLog(i); };
  const std::string relaying = "[CLUSTER] matches are served by another process";
  // The serving process must not have written this line and both others must have, which shows
  // that the match really was relayed.
  EXPECT_EQ(log(0).find(relaying), std::string::npos);
  EXPECT_NE(log(1).find(relaying), std::string::npos) << log(1);
  EXPECT_NE(log(2).find(relaying), std::string::npos) << log(2);

  EXPECT_EQ(Balance(winner, BalanceKind::Winnings), Rs(18));
  // The winner's points are also down to 100 - 10 = 90: the prize goes to winnings and is not
  // mixed with the stake.
  EXPECT_EQ(Balance(winner, BalanceKind::Points), Rs(90));
  EXPECT_EQ(Balance(loser, BalanceKind::Points), Rs(90));
  EXPECT_EQ(Balance(loser, BalanceKind::Winnings), 0);
  EXPECT_EQ(SumOfReference("match:1", {a->player.account, b->player.account}), Rs(18) - Rs(20));
  std::unique_ptr<MatchJournal> journal = servertest::OpenTestJournal(dir.path());
  ASSERT_TRUE(journal->Find(1));
  EXPECT_EQ(journal->Find(1)->status, match_status::kFinished);
}

// kill -9 of the process that serves a running match: another process takes the matches over
// and cancels it with every fee returned, as a restart does; the dead process's player comes back
// through another process and is sent to the menu; no money row is lost or written twice.
TEST_F(LoopbackTest, AKilledServingProcessLeavesItsMatchCancelledAndRefundedByTheOneThatTakesOver) {
  if (servertest::RedisUri().empty()) GTEST_SKIP() << servertest::RedisUnavailable();
  std::vector<std::unique_ptr<servertest::ServerProcess>> processes =
      StartProcesses({{"events_per_second", 10000}, {"event_burst", 100000}});
  // a is connected to the process that will be killed and b to one that survives, so both kinds of
  // player are covered.
  auto a = ClusterSeat(processes[0]->Port(), "Asha", "03001110001");  // on the serving process
  auto b = ClusterSeat(processes[1]->Port(), "Bilal", "03001110002");
  std::vector<NetSeat*> seats{a.get(), b.get()};
  PrivateRoom(seats, 50);
  a->idle = true;  // the match stays in progress
  Open(seats);
  ASSERT_TRUE(PumpAll(seats, [&] { return a->Count("REQ_TURNUSER_RESULT") > 0 && b->Count("REQ_TURNUSER_RESULT") > 0; }));
  // Confirms that the fee is gone before the kill; otherwise a balance of 100 later on would prove
  // nothing.
  EXPECT_EQ(Balance(a->player.account, BalanceKind::Points), Rs(50));

  // SIGKILL can't be caught, so no shutdown code runs and the next process has only the database
  // and the journal to go by.
  processes[0]->Kill(SIGKILL);
  a->Drop();
  // Another process takes the matches over and returns the fees.
  auto deadline = std::chrono::steady_clock::now() + 20s;
  // How long the takeover takes isn't fixed, so the ledger is read every 20 ms for up to 20 s. The
  // loop also ends at the deadline; the checks after it decide.
  while (Balance(a->player.account, BalanceKind::Points) != Rs(100) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(Balance(a->player.account, BalanceKind::Points), Rs(100));
  EXPECT_EQ(Balance(b->player.account, BalanceKind::Points), Rs(100));

  // The proxy sends the player to a live process; its old board closes there.
  a->MoveTo(processes[2]->Port());
  ASSERT_TRUE(a->Reconnect());
  ASSERT_TRUE(a->Pump([&] { return a->exited; }, 10s)) << "the old board is closed";
  EXPECT_EQ(Str(a->got["EXIT_GAME"].back(), "message"),
            "The server restarted during the match; it is cancelled and your entry fee is returned.");
  processes.clear();

  EXPECT_EQ(SumOfReference("match:1", {a->player.account, b->player.account}), 0);
  // The sum of 0 above would also come out if every fee and refund had been written twice. The
  // number of rows rules that out.
  EXPECT_EQ(servertest::DirectScalar(dir.path(), "SELECT COUNT(*) FROM ledger WHERE reference = 'match:1'"), "4")
      << "two fees and two refunds, each once";
  // Adds up each account's rows per kind of balance and counts the totals below zero, so that no
  // balance was overdrawn on the way.
  EXPECT_EQ(servertest::DirectScalar(dir.path(), "SELECT COUNT(*) FROM (SELECT account_id, kind FROM ledger "
                                                 "GROUP BY account_id, kind HAVING SUM(amount) < 0) AS negative"),
            "0");
  std::unique_ptr<MatchJournal> journal = servertest::OpenTestJournal(dir.path());
  EXPECT_EQ(journal->Find(1)->status, match_status::kCancelled);
}

// Runs `command` through the shell; its exit code and standard output.
std::pair<int, std::string> RunProgram(const std::string& command) {
  std::string out;
  // Only standard output is captured. The command goes to the shell as it is, so paths in it must
  // hold no spaces.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, out};
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // pclose waits for the program to end and yields its wait status. Exit code 3 comes back as 3,
  // and a program ended by a signal as -1.
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(LoopbackTest, AFinishedMatchsRecordGoesToItsPlayersWithTheTurnOfEveryDie) {
  StartServer({{"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100), b = Seat("Bilal", "03001110002", 100);
  // A signed-up account that plays no match, for the refusals at the end.
  auto stranger = Seat("Chand", "03001110003", 0);
  std::vector<NetSeat*> seats{a.get(), b.get()};
  const std::string seedA = "00112233445566778899aabbccddeeff";
  PrivateRoom(seats, 10, {seedA, ""});
  Open(seats);
  // While the match runs its record (and seed) stay with the server.
  const std::string running = a->Ask("REQ_MATCH_RECORD", Payload({{"matchid", "1"}}), "REQ_MATCH_RECORD_RESULT").dump();
  EXPECT_NE(running.find("That match is still being played."), std::string::npos) << running;
  ASSERT_TRUE(PumpAll(seats, [&] { return AllEnded(seats); }, 60s));
  const std::string matchId = Str(a->got["GAME_END"].back(), "matchid");

  const net::Json answer = b->Ask("REQ_MATCH_RECORD", Payload({{"matchid", matchId}}), "REQ_MATCH_RECORD_RESULT");
  ASSERT_EQ(Str(answer, "result"), "success") << answer.dump();
  EXPECT_EQ(Str(answer, "matchid"), matchId);
  const net::Json& record = answer["record"];
  EXPECT_EQ(record["server_seed"], Str(b->got["GAME_END"].back(), "server_seed"));
  EXPECT_EQ(record["seats"][0]["client_seed"], seedA);
  EXPECT_EQ(record["seats"][1]["client_seed"], "");
  std::string error;
  std::optional<fairdice::FairRecord> fair = fairdice::RecordFromJson(record.dump(), &error);
  ASSERT_TRUE(fair) << error;
  EXPECT_TRUE(fairdice::Verify(*fair).ok);
  // Each die carries the turn count the boards were told, one die per turn, in order; every turn a
  // board was told names the die of the record's turn.
  std::map<int, int> dieOfTurn;
  // Starts below 0 so that a first turn numbered 0 passes. Strictly rising numbers mean that no
  // turn has two dice.
  int last = -1;
  for (const fairdice::RecordedTurn& t : fair->turns) {
    EXPECT_GT(t.turn, last);
    last = t.turn;
    dieOfTurn[t.turn] = t.die;
  }
  int told = 0;
  for (const net::Json& t : a->got["REQ_TURNUSER_RESULT"]) {
    // Failed answers carry no turn to look up.
    if (Str(t, "result") != "success") continue;
    ++told;
    // at() throws for a turn the record doesn't have, so a turn the boards were told but the
    // record lacks fails the test as well.
    EXPECT_EQ(dieOfTurn.at(std::stoi(Str(t, "turn"))), std::stoi(Str(t, "dice")));
  }
  // Makes sure that the loop compared something.
  EXPECT_GT(told, 4);

  // The game history's row of the match names it, so that a history can open its record.
  const net::Json history = a->Ask("REQ_GET_GAME_HISTORY", Payload({{"userId", a->player.userid}}), "RES_GET_GAME_HISTORY");
  // Asserted because the next line reads entry 0. One match was played, so one row is expected.
  ASSERT_EQ(history["responseData"].size(), 1u) << history.dump();
  EXPECT_EQ(history["responseData"][0]["matchid"], matchId);

  // Only the match's players get it, and only for a match there is.
  const struct {
    NetSeat* asker;
    net::Json payload;
    std::string message;
  } refusals[] = {
      {stranger.get(), Payload({{"matchid", matchId}}), "That match is not one of yours."},
      {a.get(), Payload({{"matchid", "999"}}), "That match is not one of yours."},
      {a.get(), Payload({{"matchid", "one"}}), "Which match? The match id is missing."},
      {a.get(), net::Json::object(), "Which match? The match id is missing."},
  };
  for (const auto& r : refusals) {
    const net::Json refused = r.asker->Ask("REQ_MATCH_RECORD", r.payload, "REQ_MATCH_RECORD_RESULT");
    EXPECT_EQ(Str(refused, "result"), "failed") << r.payload.dump();
    EXPECT_EQ(Str(refused, "message"), r.message) << r.payload.dump();
    EXPECT_FALSE(refused.contains("record"));
  }
}

TEST_F(LoopbackTest, EveryDieOfAFinishedMatchFollowsFromTheCommittedSeedAndTheSeatsSeeds) {
  StartServer({{"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100), b = Seat("Bilal", "03001110002", 100);
  std::vector<NetSeat*> seats{a.get(), b.get()};
  const std::string seedA = "00112233445566778899AABBCCDDEEFF";  // upper case is taken as the same bytes
  PrivateRoom(seats, 10, {seedA, ""});                             // Bilal sends none
  Open(seats);
  ASSERT_TRUE(PumpAll(seats, [&] { return AllEnded(seats); }, 60s));

  // The commitment came before the first turn and is the hash of the seed revealed at the end.
  const std::string commitment = Str(a->got["REQ_ENTER_ROOM_RESULT"].front(), "dice_commitment");
  ASSERT_EQ(commitment.size(), 64u);
  EXPECT_EQ(Str(b->got["REQ_ENTER_ROOM_RESULT"].front(), "dice_commitment"), commitment);
  const std::string seed = Str(a->got["GAME_END"].back(), "server_seed");
  EXPECT_EQ(Str(b->got["GAME_END"].back(), "server_seed"), seed);
  EXPECT_EQ(fairdice::CommitmentOfHex(seed), commitment);
  const std::int64_t matchId = std::stoll(Str(a->got["GAME_END"].back(), "matchid"));

  // The record as the operator prints it carries both client seeds.
  auto [code, text] = servertest::Admin(dir.path(), {"replay", std::to_string(matchId)});
  ASSERT_EQ(code, 0) << text;
  // The seed was sent in upper case and is printed in lower case, while the seat without one is
  // printed as (none).
  EXPECT_NE(text.find("client_seed=00112233445566778899aabbccddeeff"), std::string::npos) << text;
  EXPECT_NE(text.find("client_seed=(none)"), std::string::npos) << text;
  EXPECT_NE(text.find("server_seed " + seed), std::string::npos) << text;
  auto [jsonCode, jsonText] = servertest::Admin(dir.path(), {"replay", std::to_string(matchId), "--json"});
  ASSERT_EQ(jsonCode, 0);
  net::Json record = net::Json::parse(jsonText);

  // Every die a seat was shown recomputes from the seeds the seats sent and the revealed seed.
  fairdice::FairRecord own;
  own.matchId = matchId;
  own.serverSeed = seed;
  own.commitment = commitment;
  own.clientSeeds = {seedA, ""};
  own.seats = 2;
  std::vector<int> rolled;
  for (const net::Json& d : record["dice"]) {
    // A turn can have a die that nobody rolled. It still goes into the turns to be verified, but
    // only rolled dice were shown to the seats, so only those go into the comparison.
    own.turns.push_back({d["seat"].get<int>(), d["die"].get<int>(), d["rolled"].get<bool>()});
    if (d["rolled"].get<bool>()) rolled.push_back(d["die"].get<int>());
  }
  std::vector<int> shown;
  for (const net::Json& r : a->got["REQ_ROLL_DICE_RESULT"]) shown.push_back(std::stoi(Str(r, "dice")));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown, rolled);
  const fairdice::Verdict verdict = fairdice::Verify(own);
  EXPECT_TRUE(verdict.ok) << verdict.message;

  // ludo-sim --verify: the saved record passes; one die changed is named and fails.
  const std::filesystem::path file = dir.path() / "record.json";
  std::ofstream(file) << record.dump();
  const std::string sim = std::string(LUDO_BINARY_DIR) + "/ludo-sim --verify ";
  auto [okCode, okOut] = RunProgram(sim + file.string());
  EXPECT_EQ(okCode, 0) << okOut;
  net::Json tampered = record;
  const std::size_t bad = record["dice"].size() / 2;
  const int was = record["dice"][bad]["die"].get<int>();
  // Gives another face that is still valid: 3 becomes 4 and 6 becomes 1. The tool must therefore
  // find the change by recomputing the die and not by its range.
  tampered["dice"][bad]["die"] = was % 6 + 1;
  const std::filesystem::path badFile = dir.path() / "tampered.json";
  std::ofstream(badFile) << tampered.dump();
  auto [badCode, badOut] = RunProgram(sim + badFile.string());
  EXPECT_EQ(badCode, 1) << badOut;
  // The tool counts dice from 1 and the array from 0: index 10 is reported as "die 11 ". The
  // trailing space keeps "die 1" from matching "die 12".
  EXPECT_NE(badOut.find("die " + std::to_string(bad + 1) + " "), std::string::npos) << badOut;

  // The independent check (tests/peers) reads a record saved here when asked to.
  if (const char* save = std::getenv("LUDO_DICE_RECORD")) {
    std::ofstream(save) << record.dump();
    std::ofstream(std::string(save) + ".tampered") << tampered.dump();
  }
}

TEST_F(LoopbackTest, AClientSeedThatIsNot32HexCharactersIsRefusedAtTheJoin) {
  StartServer({{"events_per_second", 10000}, {"event_burst", 100000}});
  auto a = Seat("Asha", "03001110001", 100);
  // A room for two in which a is alone, so it never fills and no match starts however the joins
  // turn out.
  net::Json created = a->Ask(
      "REQ_CREATE_ROOM",
      Payload({{"userid", a->player.userid}, {"username", a->player.name}, {"refresh_time", "0"}, {"refresh_interval", "0"},
               {"room_title", "5550123"}, {"seat_limit", "2"}, {"status", "ready"}, {"game_mode", "classic"},
               {"wifi_mode", "privateRoom"}, {"stake_money", "10"}, {"win_money", "0"}, {"tournament_id", "0"},
               {"jackpot_id", "-1"}}),
      "REQ_CREATE_ROOM_RESULT");
  a->roomId = std::to_string(created["roomID"].get<std::int64_t>());
  // One character too short and one too long, a letter just past f, and a string of exactly 32
  // characters with a space inside, which a check of the length alone would let through. The last
  // two aren't strings at all.
  const std::vector<net::Json> bad = {"abc", std::string(31, 'a'), std::string(33, 'a'), std::string(32, 'g'),
                                      "0011223344556677 8899aabbccddeef", net::Json::array(), 12345};
  for (const net::Json& seed : bad) {
    net::Json join = Payload({{"username", a->player.name}, {"userid", a->player.userid}, {"stake_money", "10"},
                              {"roomID", a->roomId}, {"photo", ""}, {"jackpot_id", "-1"}});
    join["client_seed"] = seed;
    // The same seat tries each time, so a refusal that had seated it all the same would change the
    // answers that follow.
    net::Json answer = a->Ask("REQ_JOIN_ROOM", join, "REQ_JOIN_ROOM_RESULT");
    EXPECT_EQ(Str(answer, "result"), "failed") << seed.dump();
    EXPECT_EQ(Str(answer, "message"), "The client seed must be 32 hex characters (16 bytes).") << seed.dump();
  }
  // 32 times f is a valid seed. A player who is already seated is refused a second join, so this
  // success shows that none of the refused joins took the seat.
  net::Json join = Payload({{"username", a->player.name}, {"userid", a->player.userid}, {"stake_money", "10"},
                            {"roomID", a->roomId}, {"photo", ""}, {"jackpot_id", "-1"}, {"client_seed", std::string(32, 'f')}});
  EXPECT_EQ(Str(a->Ask("REQ_JOIN_ROOM", join, "REQ_JOIN_ROOM_RESULT"), "result"), "success") << "nothing was joined before";
}

}  // namespace
}  // namespace server::match::test
