// A match service on a stepped clock with in-memory money and journal, a recording outbox, and
// scripted clients that play the way the game's round controller does.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/MatchEnd.h"
#include "rules/MoveRules.h"
#include "rules/OnlineIndex.h"
#include "rules/RandomSource.h"
#include "server/match/MatchService.h"
#include "server/match/MemoryPorts.h"
#include "server/match/Wire.h"

namespace server::match::test {

struct Sent {
  ConnectionId to = 0;
  std::string event;
  net::Json payload;
};

class RecordingOutbox final : public Outbox {
 public:
  void Emit(ConnectionId to, std::string_view event, const net::Json& payload) override {
    Sent sent{to, std::string(event), payload};
    all.push_back(sent);
    queue.push_back(std::move(sent));
  }
  std::vector<Sent> Of(ConnectionId to, std::string_view event) const {
    std::vector<Sent> out;
    for (const Sent& s : all) {
      if (s.to == to && s.event == event) out.push_back(s);
    }
    return out;
  }
  int Count(ConnectionId to, std::string_view event) const { return static_cast<int>(Of(to, event).size()); }
  net::Json Last(ConnectionId to, std::string_view event) const {
    auto list = Of(to, event);
    return list.empty() ? net::Json() : list.back().payload;
  }
  std::deque<Sent> queue;  // not yet delivered to scripted clients
  std::vector<Sent> all;
};

// Die values from a script first (1..6 draws only), then from a seeded generator.
class ScriptedDice final : public rules::RandomSource {
 public:
  int UniformInt(int lo, int hi) override {
    if (lo == 1 && hi == 6 && !script.empty()) {
      int v = script.front();
      script.pop_front();
      return v;
    }
    return fallback.UniformInt(lo, hi);
  }
  double Uniform01() override { return fallback.Uniform01(); }
  std::deque<int> script;
  rules::SeededRandom fallback{20240601};
};

inline constexpr std::int64_t kTestStartMs = 1'710'000'000'000;  // after every default table's origin

inline Paisa Rs(std::int64_t rupees) { return rupees * kPaisaPerRupee; }

inline net::Json Payload(std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  return net::Request(fields);
}

inline std::string Str(const net::Json& payload, std::string_view key) {
  return TextField(payload, key, 100000).value_or("<missing>");
}

class ScriptedClient;

struct Harness {
  ManualClock clock{kTestStartMs};
  RecordingOutbox out;
  MemoryMoney money;
  MemoryJournal journal;
  ScriptedDice dice;
  MatchSettings settings = DefaultMatchSettings();
  std::unique_ptr<MatchService> service;
  std::map<ConnectionId, ScriptedClient*> clients;

  void Start() {
    service = std::make_unique<MatchService>(settings, clock, out, money, journal, dice);
    service->Recover();
  }
  // A new server process on the same ledger and journal (the old one is gone without a word).
  void Restart() {
    service.reset();
    out.queue.clear();
    clients.clear();
    Start();
  }
  Player MakePlayer(AccountId id, std::int64_t rupees) {
    if (rupees > 0) money.Post({id, BalanceKind::Points, Rs(rupees), "deposit", "test", "deposit:" + std::to_string(id)});
    return Player{id, std::to_string(id), "player" + std::to_string(id), "", 1};
  }
  void Send(ConnectionId conn, const Player& player, std::string_view event, const net::Json& payload) {
    service->Handle(conn, player, event, payload);
  }
  void Step(std::int64_t ms) {
    clock.Advance(ms);
    service->Tick();
  }
  // Delivers queued events to scripted clients until nothing moves (bounded). Each delivery
  // takes 10 ms of the clock (without running the timers), about what a board needs to react.
  void Pump(int limit = 200000);
  // Pumps, stepping the clock by `stepMs` whenever nothing is queued, until `done` or `maxMs`.
  template <class Done>
  bool RunUntil(Done done, std::int64_t stepMs = 1000, std::int64_t maxMs = 3'600'000) {
    for (std::int64_t t = 0; t <= maxMs; t += stepMs) {
      Pump();
      if (done()) return true;
      Step(stepMs);
    }
    Pump();
    return done();
  }
  Paisa Points(AccountId id) { return money.Balance(id, BalanceKind::Points); }
  Paisa Winnings(AccountId id) { return money.Balance(id, BalanceKind::Winnings); }
};

// Plays one seat like the game's client: asks for the turn holder after every turn, rolls when
// named, picks a legal move on its own copy of the board (the rules core, as the client does),
// and applies every echoed move to that copy. Sends through `send`, so the same script plays on
// the stepped harness and over loopback sockets.
class SeatScript {
 public:
  using Send = std::function<void(std::string_view event, const net::Json& payload)>;

  SeatScript(Player player, rules::GameMode mode, bool yardStart, int killPoint, int homePoint)
      : player(std::move(player)), mode_(mode), yardStart_(yardStart), killPoint_(killPoint), homePoint_(homePoint) {}
  virtual ~SeatScript() = default;

  void AskTurn() {
    send_("REQ_TURNUSER", Payload({{"roomid", roomId}, {"dice", std::to_string(lastDice_)}, {"username", player.name},
                                   {"userid", player.userid}}));
  }
  // The next board update comes from the server's lists (after a drop the board missed moves).
  void ResyncNext() { resync_ = true; }
  void Receive(std::string_view event, const net::Json& payload);

  Player player;
  std::string roomId;
  bool idle = false;          // never rolls (its clock runs out every turn)
  bool ended = false;         // GAME_END arrived
  bool exited = false;        // EXIT_GAME arrived
  std::vector<std::string> users;  // seat order as the server lists them
  rules::MatchState board{};
  bool boardReady = false;
  int moves = 0;

 protected:
  void SetSend(Send send) { send_ = std::move(send); }

 private:
  int SeatOf(const std::string& userid) const {
    for (std::size_t i = 0; i < users.size(); ++i) {
      if (users[i] == userid) return static_cast<int>(i);
    }
    return -1;
  }
  void SetUpBoard(const net::Json& allusers) {
    if (boardReady) return;
    for (const net::Json& u : allusers) users.push_back(u["userid"].get<std::string>());
    rules::MatchSetup setup;
    setup.players = static_cast<int>(users.size());
    setup.mode = mode_;
    setup.yardStart = yardStart_;
    setup.killPoint = killPoint_;
    setup.homePoint = homePoint_;
    board = rules::NewMatch(setup);
    boardReady = true;
  }
  // The client's position update: each seat's lists rebuilt from the server's (list order is
  // what the wire indices name).
  void Resync(const net::Json& allusers) {
    for (const net::Json& u : allusers) {
      const int seat = SeatOf(u["userid"].get<std::string>());
      if (seat < 0) continue;
      rules::SeatState& s = board.seats[seat];
      s.moved = {};
      s.yard = {};
      s.home = {};
      int pawn = 0;
      auto place = [&](const std::string& text, rules::PawnList& list, bool yard, bool home) {
        for (int r : rules::ParsePositions(text).value_or(std::vector<int>{})) {
          s.route[pawn] = static_cast<std::int8_t>(yard ? rules::kYard : home ? board.Home() : r);
          list.PushBack(pawn++);
        }
      };
      place(u["moved"].get<std::string>(), s.moved, false, false);
      place(u["statics"].get<std::string>(), s.yard, true, false);
      place(u["completed"].get<std::string>(), s.home, false, true);
    }
    resync_ = false;
  }
  void OnTurn(const std::string& holder, int die, int turn) {
    announcedDie_ = die;
    if (holder == player.userid && !idle && rolledFor_ != turn) {
      rolledFor_ = turn;
      send_("REQ_ROLL_DICE", Payload({{"roomid", roomId}, {"roller", player.userid}, {"dice", std::to_string(die)}}));
    }
  }
  void OnRoll(const std::string& roller, int die) {
    rolledDie_ = die;
    const int seat = SeatOf(roller);
    if (seat < 0) return;
    board.turnSeat = static_cast<std::int8_t>(seat);
    rules::MoveList legal = rules::LegalMoves(board, seat, die);
    if (legal.empty()) {
      lastDice_ = die;
      AskTurn();
      return;
    }
    if (roller != player.userid) return;
    rules::WireMove wire = rules::ToWire(board, legal[static_cast<int>(pick_++ % legal.size())]);
    send_("REQ_MOVE_TOKEN", Payload({{"roomid", roomId}, {"mover", player.userid}, {"path", std::to_string(wire.index)},
                                     {"status", std::string(rules::WireMoveStatus(wire.kind))}}));
  }
  void OnMove(const std::string& mover, const std::string& status, int path) {
    const int seat = SeatOf(mover);
    auto kind = rules::ParseWireMoveStatus(status);
    if (seat < 0 || !kind) return;
    board.turnSeat = static_cast<std::int8_t>(seat);
    auto move = rules::FromWire(board, seat, *kind, path);
    EXPECT_TRUE(move.has_value()) << "echoed move names no pawn";
    if (!move || rules::ValidateMove(board, *move, rolledDie_) != rules::MoveRefusal::None) {
      ADD_FAILURE() << "echoed move is not legal on the client's board";
      return;
    }
    rules::MoveOutcome outcome = rules::ApplyMove(board, *move, rolledDie_);
    lastDice_ = rules::TurnDiceAfter(rolledDie_, &outcome);
    ++moves;
    AskTurn();
  }

  Send send_;
  rules::GameMode mode_;
  bool yardStart_;
  int killPoint_, homePoint_;
  int announcedDie_ = 0;
  int rolledDie_ = 0;
  int lastDice_ = 0;
  int rolledFor_ = -1;
  unsigned pick_ = 0;
  bool resync_ = false;
};

inline void SeatScript::Receive(std::string_view event, const net::Json& p) {
  if (event == "REQ_TURNUSER_RESULT" && Str(p, "result") == "success") {
    SetUpBoard(p["allusers"]);
    if (resync_) Resync(p["allusers"]);
    OnTurn(Str(p, "turnuser"), std::stoi(Str(p, "dice")), std::stoi(Str(p, "turn")));
  } else if (event == "REQ_NEXT_TURN") {
    OnTurn(Str(p, "turnuserid"), p["dicenumber"].get<int>(), std::stoi(Str(p, "turn")));
  } else if (event == "REQ_ROLL_DICE_RESULT" && p.contains("roller")) {
    OnRoll(Str(p, "roller"), std::stoi(Str(p, "dice")));
  } else if (event == "REQ_MOVE_TOKEN_RESULT" && p.contains("mover")) {
    OnMove(Str(p, "mover"), Str(p, "status"), std::stoi(Str(p, "path")));
  } else if (event == "RECONNECT_RESULT" && Str(p, "reconnecter") == player.userid) {
    AskTurn();
  } else if (event == "GAME_END") {
    ended = true;
  } else if (event == "EXIT_GAME") {
    exited = true;
  }
}

// A scripted seat on the stepped harness: its connection is a number, its sends go straight
// into the match service.
class ScriptedClient : public SeatScript {
 public:
  ScriptedClient(Harness& h, Player player, ConnectionId conn, rules::GameMode mode = rules::GameMode::classic,
                 bool yardStart = false)
      : SeatScript(std::move(player), mode, yardStart, h.settings.killPoint, h.settings.homePoint), conn(conn), h_(h) {
    h_.clients[conn] = this;
    SetSend([this](std::string_view event, const net::Json& payload) {
      if (connected) h_.Send(this->conn, this->player, event, payload);
    });
  }
  ~ScriptedClient() override {
    if (h_.clients.count(conn) && h_.clients[conn] == this) h_.clients.erase(conn);
  }
  void Send(std::string_view event, const net::Json& payload) {
    if (connected) h_.Send(conn, player, event, payload);
  }
  // The connection drops; events to it are lost.
  void Drop() {
    connected = false;
    h_.service->Disconnected(conn);
  }
  // Back on a new connection: signs in and sends RECONNECTED, as the round controller does.
  void Reconnect(ConnectionId newConn) {
    h_.clients.erase(conn);
    conn = newConn;
    h_.clients[conn] = this;
    connected = true;
    h_.service->SignedIn(conn, player);
    ResyncNext();
    Send("RECONNECTED", Payload({{"roomid", roomId}, {"username", player.name}, {"userid", player.userid},
                                 {"old_socketID", "old"}}));
  }

  ConnectionId conn;
  bool connected = true;

 private:
  Harness& h_;
};

inline void Harness::Pump(int limit) {
  for (int i = 0; i < limit && !out.queue.empty(); ++i) {
    Sent m = std::move(out.queue.front());
    out.queue.pop_front();
    clock.Advance(10);
    auto it = clients.find(m.to);
    if (it != clients.end() && it->second->connected) it->second->Receive(m.event, m.payload);
  }
}

// Runs the lobby flow of one paid table for `players`: the first checks (failed), creates and
// joins; the others check (success) and join. Returns the room id.
inline std::string JoinTable(Harness& h, const TableConfig& table, std::vector<ScriptedClient*> players) {
  std::string roomId;
  for (ScriptedClient* c : players) {
    net::Json check = Payload({{"refresh_time", "0"}, {"refresh_interval", std::to_string(table.intervalSeconds)},
                               {"seat_limit", std::to_string(table.seats)}, {"game_mode", "classic"},
                               {"wifi_mode", "online"}, {"stake_money", RupeeText(table.entry)},
                               {"win_money", RupeeText(table.prizes.front())}, {"jackpot_id", "-1"}});
    h.Send(c->conn, c->player, "REQ_CHECK_ROOMS", check);
    net::Json result = h.out.Last(c->conn, "REQ_CHECK_ROOMS_RESULT");
    if (Str(result, "result") != "success") {
      net::Json create = Payload({{"userid", c->player.userid}, {"username", c->player.name}, {"refresh_time", "0"},
                                  {"refresh_interval", std::to_string(table.intervalSeconds)},
                                  {"room_title", c->player.name + " has set a challenge"},
                                  {"seat_limit", std::to_string(table.seats)}, {"status", "ready"},
                                  {"game_mode", "classic"}, {"wifi_mode", "online"},
                                  {"stake_money", RupeeText(table.entry)}, {"win_money", "0"},
                                  {"tournament_id", std::to_string(table.id)}, {"jackpot_id", "-1"}});
      h.Send(c->conn, c->player, "REQ_CREATE_ROOM", create);
      result = h.out.Last(c->conn, "REQ_CREATE_ROOM_RESULT");
    }
    EXPECT_EQ(Str(result, "result"), "success");
    roomId = std::to_string(result["roomID"].get<std::int64_t>());
    c->roomId = roomId;
    h.Send(c->conn, c->player, "REQ_JOIN_ROOM",
           Payload({{"username", c->player.name}, {"userid", c->player.userid}, {"stake_money", RupeeText(table.entry)},
                    {"roomID", roomId}, {"photo", ""}, {"jackpot_id", "-1"}}));
    EXPECT_EQ(Str(h.out.Last(c->conn, "REQ_JOIN_ROOM_RESULT"), "result"), "success");
  }
  return roomId;
}

// Opens every scripted board: each client asks for the first turn holder (nothing delivered yet).
inline void OpenBoards(Harness&, std::vector<ScriptedClient*> players) {
  for (ScriptedClient* c : players) c->AskTurn();
}

}  // namespace server::match::test
