// Hundreds of concurrent two- and four-seat matches on loopback, played by scripted seats:
//   1. against ludo-server, the real referee (rolls, moves, turn questions, settlement);
//   2. the plain move relay (one broadcast per move to the room) on our Socket.IO transport;
//   3. the same relay on the official Node socket.io server of tests/peers.
// Prints turns per second, the time from a move to its echo at every seat (median, 99th
// percentile), server memory per connection and server processor per match, and the ratios; for
// ludo-server also the same figures while a few connections sign up new accounts without pause
// (each sign-up an Argon2id hash at the server's default cost). When PostgreSQL and Redis can
// start (scripts/test-services), the referee once more with the store on PostgreSQL, for one
// process and for three on one database and one Redis (the seats spread over the three).
//
//   bench_server [--matches N] [--seconds S] [--threads T]
//   bench_server --relay-server      (internal: our transport's relay, run as a child process)
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchClient.h"
#include "net/Log.h"
#include "net/SocketIOServer.h"
#include "rules/MoveRules.h"
#include "rules/OnlineIndex.h"
#include "server/Ledger.h"
#include "server/LudoServer.h"
#include "server/OpenStore.h"
#include "server/Postgres.h"
#include "server/Store.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Starts a server as a child process, plays scripted matches against it from a few worker threads,
// and turns counters from both sides into figures. A table belongs to one worker, whose thread
// runs the callbacks of its seats, so seat and table state is handled without locks; the main
// thread reaches it by posting work or through atomics. The seats keep a match going by reacting
// to events, while Measure opens a time window over the running play. The runs follow one another
// because they share the global counters, and main prints the results at the end.
struct Options {
  int matches = 200;  // half two-seat, half four-seat
  int seconds = 10;
  int threads = 4;
  int many = 10000;    // concurrent two-seat matches of the many-matches run (0: none)
  int thinkMs = 2000;  // a seat's mean think time before each roll in that run
  int serverCpu = 0;   // the one processor of the one-core row (the last one unless told)
};

// ---- Child processes ---------------------------------------------------------------------------

struct Child {
  pid_t pid = -1;
  std::uint16_t port = 0;
};

// Starts `argv` with its stderr in `logFile`, and waits for "listening on HOST:PORT" on stdout.
std::optional<Child> Spawn(const std::vector<std::string>& argv, const std::string& logFile,
                           const std::vector<std::string>& env = {}, int cpu = -1) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  pid_t pid = ::fork();
  // In the child, stdout becomes the pipe, so that the parent can read the line announcing the
  // port, and stderr goes to the log file.
  if (pid == 0) {
    ::dup2(out[1], 1);
    int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) ::dup2(log, 2);
    ::close(out[0]);
    // putenv keeps the pointer instead of copying the text. The strings outlive the exec below,
    // which is as long as they are needed.
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    // The affinity set here survives the exec and is inherited by the threads the server creates,
    // so the whole server runs on that processor.
    if (cpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      ::sched_setaffinity(0, sizeof set, &set);
    }
    std::vector<char*> raw;
    for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the argument list by this null pointer.
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c;
  // The parent's copy of the write end is closed above, so a child that exits early closes the
  // pipe. The read then returns 0 and the loop ends with whatever text had arrived.
  auto deadline = Clock::now() + 30s;
  while (Clock::now() < deadline && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  auto colon = line.rfind(':');
  if (line.rfind("listening on", 0) != 0 || colon == std::string::npos) {
    std::cerr << "bench: " << argv[0] << " did not start (" << line << ")\n";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return Child{pid, static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)))};
}

// Asks the process to end and polls for about five seconds (100 times 50 ms) before killing it.
// Both ways out go through waitpid, so no zombie is left behind.
void Stop(const Child& child) {
  ::kill(child.pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(child.pid, nullptr, WNOHANG) == child.pid) return;
    std::this_thread::sleep_for(50ms);
  }
  ::kill(child.pid, SIGKILL);
  ::waitpid(child.pid, nullptr, 0);
}

struct ProcStats {
  double cpuSeconds = 0;
  double rssKiB = 0;
};

// Reads processor time and resident memory from /proc. The processor time counts from the start of
// the process, so a caller needs two samples and their difference. A process that is gone gives
// zeros.
ProcStats Sample(pid_t pid) {
  ProcStats s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the command name in brackets, which may itself hold spaces or brackets.
  // Splitting therefore starts after the last closing bracket, and close + 2 skips the bracket and
  // the space behind it.
  auto close = text.rfind(')');
  if (close != std::string::npos) {
    std::vector<std::string> fields;
    std::string field;
    for (char ch : text.substr(close + 2)) {
      if (ch == ' ') {
        fields.push_back(field);
        field.clear();
      } else {
        field += ch;
      }
    }
    // The list starts at the third field of the stat line, so entries 11 and 12 are fields 14 and
    // 15, the user and system time in clock ticks. At 100 ticks a second, 350 and 50 ticks make 4
    // seconds.
    if (fields.size() > 13) s.cpuSeconds = (std::stod(fields[11]) + std::stod(fields[12])) / ::sysconf(_SC_CLK_TCK);
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // In "VmRSS:   20480 kB" the number parser skips the blanks and stops at the unit, giving
    // 20480.
    if (line.rfind("VmRSS:", 0) == 0) s.rssKiB = std::stod(line.substr(6));
  }
  return s;
}

// Moves every thread of `pid` onto processor `cpu`, or onto every processor with -1.
void Pin(pid_t pid, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  for (long c = 0; c < cpus; ++c) {
    if (cpu < 0 || c == cpu) CPU_SET(static_cast<int>(c), &set);
  }
  std::error_code ec;
  // The affinity call acts on a single thread, so the process's task folder is walked and each
  // thread found there is set. A thread created later inherits the mask of the thread that creates
  // it.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    ::sched_setaffinity(static_cast<pid_t>(std::stol(task.path().filename().string())), sizeof set, &set);
  }
}

// ---- Shared measurement -------------------------------------------------------------------------

std::atomic<bool> gMeasuring{false};

struct Worker {
  boost::asio::io_context io;
  // Atomic because the main thread reads it while the worker is still counting.
  std::atomic<long> turns{0};
  std::vector<double> latenciesMs;  // written on the worker's thread only
  std::thread thread;
};

struct Figures {
  bool ok = false;
  double turnsPerSecond = 0, p50Ms = 0, p99Ms = 0, kibPerConnection = 0, corePercentPerMatch = 0, cpuUsPerTurn = 0;
  int connections = 0;
};

class Workers {
 public:
  explicit Workers(int n) {
    for (int i = 0; i < n; ++i) list.push_back(std::make_unique<Worker>());
    for (auto& w : list) {
      // Without the guard, run() would return at once, since nothing has been posted yet, and the
      // thread would end before the first seat connects.
      guards.emplace_back(boost::asio::make_work_guard(w->io));
      w->thread = std::thread([io = &w->io] { io->run(); });
    }
  }
  ~Workers() {
    // Dropping the guards alone is not enough, as pending reads and timers would keep run() busy.
    // The contexts are stopped too, and all of them before the first join, so the threads wind
    // down together.
    guards.clear();
    for (auto& w : list) w->io.stop();
    for (auto& w : list) w->thread.join();
  }
  std::vector<std::unique_ptr<Worker>> list;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guards;
};

template <class Done>
bool WaitFor(Done done, std::chrono::seconds timeout) {
  // The condition is tested before the deadline, so one that already holds succeeds whatever the
  // timeout. It is called on the waiting thread about every 10 ms and should read atomics.
  auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Needs play to be running already: it starts and stops nothing, but sleeps through the window and
// compares the server's processor time and the workers' turn counters before and after. idleRssKiB
// is the server's memory before the first connection.
Figures Measure(pid_t server, const Options& o, Workers& workers, int connections, double idleRssKiB,
                std::chrono::milliseconds warmUp = 1s) {
  std::this_thread::sleep_for(warmUp);
  Figures f;
  f.connections = connections;
  // This sample does two jobs: its memory is the figure with all seats connected, and its
  // processor time is the baseline for the window.
  const ProcStats loaded = Sample(server);
  long turns0 = 0;
  for (auto& w : workers.list) turns0 += w->turns.load();
  gMeasuring = true;
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
  gMeasuring = false;
  const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  const ProcStats after = Sample(server);
  long turns1 = 0;
  for (auto& w : workers.list) turns1 += w->turns.load();
  // Callbacks that saw gMeasuring still set get time to finish before the latencies are collected.
  std::this_thread::sleep_for(200ms);
  std::vector<double> all;
  for (auto& w : workers.list) {
    boost::asio::post(w->io, [] {});
  }
  std::this_thread::sleep_for(100ms);
  for (auto& w : workers.list) {
    std::promise<std::vector<double>> p;
    auto fut = p.get_future();
    // The vector is written without a lock on the worker's thread, so the copy is made there as
    // well. Waiting on the future before the next round keeps the captured references valid until
    // the handler has run.
    boost::asio::post(w->io, [&p, &w] { p.set_value(w->latenciesMs); });
    auto part = fut.get();
    all.insert(all.end(), part.begin(), part.end());
  }
  const double turns = static_cast<double>(turns1 - turns0);
  f.turnsPerSecond = turns / elapsed;
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    // With 1000 sorted samples the median is entry 500 and the 99th percentile entry 990; with a
    // single sample both are entry 0.
    f.p50Ms = all[all.size() / 2];
    f.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  // Memory growth is spread over the connections: from 20000 KiB idle to 50000 KiB with 600
  // connections is 50 KiB each.
  f.kibPerConnection = (loaded.rssKiB - idleRssKiB) / connections;
  const double cpu = after.cpuSeconds - loaded.cpuSeconds;
  // Five processor seconds in a ten-second window are half a core; over 200 matches that is 0.25
  // percent of a core per match. If 50000 turns were played meanwhile, the next line gives 100
  // microseconds a turn.
  f.corePercentPerMatch = 100.0 * cpu / elapsed / o.matches;
  f.cpuUsPerTurn = turns > 0 ? cpu * 1e6 / turns : 0;
  // A window without a turn is marked as not measured, so Print and PrintRatio leave its zeros
  // out.
  f.ok = turns > 0;
  return f;
}

// Even match numbers have two seats and odd ones four, so 200 matches make 100 * 2 + 100 * 4 = 600
// connections.
int SeatsOf(int match) { return match % 2 == 0 ? 2 : 4; }

double Since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// ---- The referee workload -----------------------------------------------------------------------

struct RefTable;

struct RefSeat {
  RefTable* table = nullptr;
  int index = 0;
  std::string userid, name, phone;
  std::shared_ptr<bench::BenchConn> conn;
  // Each seat follows the match on a board of its own, built from the server's messages, because
  // it must work out its legal moves itself.
  rules::MatchState board{};
  // User ids in the order the server lists them; the position in this list is the seat number on
  // the board.
  std::vector<std::string> users;
  bool boardReady = false;
  // The number of the last turn this seat rolled for, or -1 at the start of a match.
  int rolledFor = -1;
  int rolledDie = 0;
  int lastDice = 0;
  unsigned pick = 0;
  unsigned thinks = 0;
};

struct RefTable {
  Worker* worker = nullptr;
  std::vector<RefSeat> seats;
  std::string roomId;
  // One stamp for the table: the mover sets it, and the echo at each seat is timed against it.
  // That works because the seats of a table share a thread.
  Clock::time_point moveSentAt;
  // How many seats have received GAME_END for the current match.
  int ended = 0;
};

// Raised on the worker threads and awaited by the main thread in SeatEveryone: sign-ups are
// counted per seat, started matches per table.
std::atomic<int> gRegistered{0}, gEntered{0};
// The many-matches run: a seat thinks before each roll (as a person would), and every move is
// counted when sent and when its own echo (or a refusal) comes back.
int gThinkMs = 0;
// Once false, a roll still waiting on its think timer is dropped, which lets a run come to rest
// with no new moves.
std::atomic<bool> gPlaying{true};
std::atomic<long> gMovesSent{0}, gMovesEchoed{0}, gMovesRefused{0};

// Runs `then` on the seat's worker after the think time (at once without one); the delay is
// spread over half to one and a half times the think time so the seats do not move in step.
template <class Then>
void AfterThinking(RefSeat& s, Then then) {
  if (gThinkMs <= 0) return then();
  // The handler holds the timer as well, because destroying a timer cancels its wait and the roll
  // would not happen.
  auto timer = std::make_shared<boost::asio::steady_timer>(s.table->worker->io);
  // The delay depends only on the seat and its count of thinks, so it repeats from run to run.
  // With 2000 ms, seat 1 on its first think gets 1000 + (7919 + 104729) % 2000 = 1648 ms, and seat
  // 0 gets 2919 ms.
  const int spread = gThinkMs / 2 + static_cast<int>((s.thinks * 7919u + static_cast<unsigned>(s.index) * 104729u) %
                                                      static_cast<unsigned>(std::max(1, gThinkMs)));
  timer->expires_after(std::chrono::milliseconds(spread));
  timer->async_wait([timer, then](boost::system::error_code ec) {
    if (!ec && gPlaying) then();
  });
}

net::Json Req(std::initializer_list<std::pair<std::string_view, std::string>> fields) { return net::Request(fields); }

// Called by every seat after a roll without a move and after each move, not just by the one who
// played. The answer names the turn's holder, and that seat then rolls.
void AskTurn(RefSeat& s) {
  s.conn->Emit("REQ_TURNUSER", Req({{"roomid", s.table->roomId}, {"dice", std::to_string(s.lastDice)},
                                    {"username", s.name}, {"userid", s.userid}}));
}

// Seat 0 creates the room for the whole table. The other seats wait until the result brings the
// room id, at which point OnRefEvent sends the joins for all of them.
void CreateRoom(RefTable& t) {
  RefSeat& s = t.seats[0];
  s.conn->Emit("REQ_CREATE_ROOM",
               Req({{"userid", s.userid}, {"username", s.name}, {"refresh_time", "0"}, {"refresh_interval", "0"},
                    {"room_title", "1234567"}, {"seat_limit", std::to_string(t.seats.size())}, {"status", "ready"},
                    {"game_mode", "classic"}, {"wifi_mode", "privateRoom"}, {"stake_money", "10"}, {"win_money", "0"},
                    {"tournament_id", "0"}, {"jackpot_id", "-1"}}));
}

// Gives -1 for an unknown user, and also while the user list is still empty; callers drop the
// event in that case.
int SeatIndexOf(const RefSeat& s, const std::string& userid) {
  for (std::size_t i = 0; i < s.users.size(); ++i) {
    if (s.users[i] == userid) return static_cast<int>(i);
  }
  return -1;
}

// A missing field, or one that is not text, reads as an empty string, so the comparisons in
// OnRefEvent simply fail to match.
std::string TextOf(const net::Json& p, const char* key) {
  auto it = p.find(key);
  return it != p.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The script of a seat, run on its table's worker thread. After sign-up a match goes: create,
// join, enter, ask for the turn, roll, move, ask again, until GAME_END. Each step is sent in
// answer to an event, so a seat that gets no answer stays quiet.
void OnRefEvent(RefSeat& s, const std::string& name, const net::Json& p) {
  RefTable& t = *s.table;
  if (name == "GET_REGISTER_RESULT") {
    if (TextOf(p, "result") != "success") std::cerr << "bench: sign-up refused: " << p.dump() << "\n";
    s.userid = TextOf(p, "userid");
    ++gRegistered;
  } else if (name == "REQ_CREATE_ROOM_RESULT" && TextOf(p, "result") == "success") {
    t.roomId = std::to_string(p["roomID"].get<std::int64_t>());
    // The creator's callback sends through the other seats' connections too, which is possible
    // because they all run on the same worker thread.
    for (RefSeat& m : t.seats) {
      m.conn->Emit("REQ_JOIN_ROOM", Req({{"username", m.name}, {"userid", m.userid}, {"stake_money", "10"},
                                         {"roomID", t.roomId}, {"photo", ""}, {"jackpot_id", "-1"}}));
    }
  } else if (name == "REQ_ENTER_ROOM_RESULT") {
    // A table plays one match after another, so what belonged to the last one is cleared. A stale
    // rolledFor could equal a turn number of the new match and keep the seat from rolling.
    s.boardReady = false;
    s.users.clear();
    s.rolledFor = -1;
    s.lastDice = 0;
    // Counted at seat 0 alone, so the number is one of matches and not of seats. Later matches at
    // the same table raise it as well.
    if (s.index == 0) ++gEntered;
    AskTurn(s);
  } else if (name == "REQ_TURNUSER_RESULT" || name == "REQ_NEXT_TURN") {
    if (name == "REQ_TURNUSER_RESULT" && TextOf(p, "result") != "success") return;
    // The first turn message that lists the users sets up the board; later ones in the same match
    // must not reset it.
    if (!s.boardReady && p.contains("allusers")) {
      for (const net::Json& u : p["allusers"]) s.users.push_back(u["userid"].get<std::string>());
      rules::MatchSetup setup;
      setup.players = static_cast<int>(s.users.size());
      setup.killPoint = 10;
      setup.homePoint = 20;
      s.board = rules::NewMatch(setup);
      s.boardReady = true;
    }
    // The two events carry the same facts in different shapes: the holder is under another key,
    // and the die is a number in one and text in the other.
    const std::string holder = TextOf(p, name == "REQ_NEXT_TURN" ? "turnuserid" : "turnuser");
    const int turn = std::stoi(TextOf(p, "turn"));
    const int die = name == "REQ_NEXT_TURN" ? p["dicenumber"].get<int>() : std::stoi(TextOf(p, "dice"));
    // A turn can be announced more than once, as the answer to this seat's question and as the
    // next-turn event. Comparing the turn number makes the seat roll once.
    if (holder == s.userid && s.rolledFor != turn) {
      s.rolledFor = turn;
      ++s.thinks;
      AfterThinking(s, [&s, &t, die] {
        s.conn->Emit("REQ_ROLL_DICE", Req({{"roomid", t.roomId}, {"roller", s.userid}, {"dice", std::to_string(die)}}));
      });
    }
  } else if (name == "REQ_ROLL_DICE_RESULT" && p.contains("roller") && s.boardReady) {
    const int seat = SeatIndexOf(s, TextOf(p, "roller"));
    if (seat < 0) return;
    s.rolledDie = std::stoi(TextOf(p, "dice"));
    // The roll reaches the seats of the room, but only seat 0 counts it, so one roll is one turn.
    // A roll that allows no move counts too.
    if (s.index == 0 && gMeasuring) ++t.worker->turns;
    // Whose turn it is on the local board follows from the roller the server names, before the
    // legal moves are listed.
    s.board.turnSeat = static_cast<std::int8_t>(seat);
    rules::MoveList legal = rules::LegalMoves(s.board, seat, s.rolledDie);
    // No move will follow this roll, so waiting for a move result would stall the match; the seats
    // ask for the next turn right away.
    if (legal.empty()) {
      s.lastDice = s.rolledDie;
      AskTurn(s);
    } else if (TextOf(p, "roller") == s.userid) {
      // The counter walks through the legal moves instead of drawing one at random: with three
      // legal moves and pick at 4, the move at index 1 is taken. The choice thus varies within a
      // match but stays repeatable.
      rules::WireMove wire = rules::ToWire(s.board, legal[static_cast<int>(s.pick++ % legal.size())]);
      t.moveSentAt = Clock::now();
      ++gMovesSent;
      s.conn->Emit("REQ_MOVE_TOKEN", Req({{"roomid", t.roomId}, {"mover", s.userid}, {"path", std::to_string(wire.index)},
                                          {"status", std::string(rules::WireMoveStatus(wire.kind))}}));
    }
  } else if (name == "REQ_MOVE_TOKEN_RESULT" && !p.contains("mover")) {
    // A move result without a mover is a refusal. The first three are printed, and the later ones
    // are only counted, so a bad run does not flood the screen.
    if (++gMovesRefused <= 3) std::cerr << "bench: a move was refused: " << p.dump() << "\n";
  } else if (name == "REQ_MOVE_TOKEN_RESULT" && p.contains("mover") && s.boardReady) {
    if (gMeasuring) t.worker->latenciesMs.push_back(Since(t.moveSentAt));
    // The latency above is taken at each seat, but the echo is counted at the mover alone, so it
    // can be set against the moves sent.
    if (TextOf(p, "mover") == s.userid) ++gMovesEchoed;
    const int seat = SeatIndexOf(s, TextOf(p, "mover"));
    auto kind = rules::ParseWireMoveStatus(TextOf(p, "status"));
    if (seat < 0 || !kind) return;
    s.board.turnSeat = static_cast<std::int8_t>(seat);
    // The wire form is turned back into a move on this seat's own board, then checked against the
    // die and applied. The boards of a table stay in step because each seat applies the same moves
    // in the same order.
    auto move = rules::FromWire(s.board, seat, *kind, std::stoi(TextOf(p, "path")));
    if (!move || rules::ValidateMove(s.board, *move, s.rolledDie) != rules::MoveRefusal::None) return;
    rules::MoveOutcome outcome = rules::ApplyMove(s.board, *move, s.rolledDie);
    s.lastDice = rules::TurnDiceAfter(s.rolledDie, &outcome);
    AskTurn(s);
  } else if (name == "GAME_END") {
    // The new room waits for the last seat's GAME_END: at a four-seat table the fourth one creates
    // it. Starting earlier would send joins for seats still in the old match.
    if (++t.ended == static_cast<int>(t.seats.size())) {
      t.ended = 0;
      CreateRoom(t);  // the next match at the same table
    }
  }
}

// Gives every bench account 1000 points straight through the ledger (as the admin command does).
bool Credit(const std::filesystem::path& data, const std::string& database,
            const std::vector<std::unique_ptr<RefTable>>& tables) {
  // The store is opened from the bench process itself, beside the running server, so no admin
  // request is needed over the wire.
  auto store = server::OpenStore(database, server::DatabasePath(data));
  if (!store) {
    std::cerr << "bench: " << store.reason() << "\n";
    return false;
  }
  // The credits for all tables are posted in one WriteMoney call. The first refused entry ends it,
  // and its reason is reported.
  server::Status done = server::WriteMoney(*store.value(), [&](server::StoreTxn&, server::LedgerWriter& ledger) {
    for (const auto& t : tables) {
      for (const RefSeat& s : t->seats) {
        server::LedgerEntry e;
        e.account = std::stoll(s.userid);
        e.kind = server::BalanceKind::Points;
        e.amount = 1000 * server::kPaisaPerRupee;
        e.reason = "admin_credit";
        e.reference = "bench";
        // The key carries the account number, so the entries of two accounts differ in it.
        e.key = "bench:credit:" + s.userid;
        e.time = 0;
        if (auto posted = ledger.Post(e); !posted) return server::Status::Refuse("credit refused: " + posted.reason());
      }
    }
    return server::Status::Ok();
  });
  if (!done) std::cerr << "bench: " << done.reason() << "\n";
  return done.ok();
}

// Connections that sign up one new account after another, on a thread of their own.
class SignUpBurst {
 public:
  SignUpBurst(std::uint16_t port, int connections) : guard_(boost::asio::make_work_guard(io_)) {
    for (int c = 0; c < connections; ++c) {
      // These handlers wait until the thread starts below and then run in the order posted, so
      // connection c ends up at conns_[c]. It is stored before Start, because Next looks it up
      // there.
      boost::asio::post(io_, [this, port, c] {
        auto conn = std::make_shared<bench::BenchConn>(
            io_, port,
            [this, c](const std::string& name, const net::Json&) {
              if (name != "GET_REGISTER_RESULT") return;
              // The next sign-up is sent only when the last one is answered, so each connection
              // has a single request open and the rate follows the server's speed.
              ++signUps_;
              Next(c);
            },
            [this, c] { Next(c); });
        conns_.push_back(conn);
        conn->Start();
      });
    }
    thread_ = std::thread([this] { io_.run(); });
  }
  ~SignUpBurst() {
    // The connections are used on the burst's own thread only, so closing them is posted there and
    // given 200 ms before the context stops.
    boost::asio::post(io_, [this] {
      for (auto& c : conns_) c->Close();
    });
    std::this_thread::sleep_for(200ms);
    guard_.reset();
    io_.stop();
    thread_.join();
  }
  long SignUps() const { return signUps_.load(); }

 private:
  void Next(int c) {
    // Connection 2 with serial 7 gets 03210200007. The table seats' numbers start with 031, so the
    // two groups do not meet.
    const std::string phone = "032" + std::to_string(10000000 + 100000 * c + serial_++);
    conns_[c]->Emit("REQ_REGISTER", Req({{"username", "burst"}, {"loginMode", "phone"}, {"google_id", ""},
                                         {"userphone", phone}, {"referral", ""}, {"useremail", ""}, {"userphoto", ""},
                                         {"device_token", "burst-" + phone}, {"userState", "Punjab"},
                                         {"password", "secret123"}, {"age_confirmed", "1"}}));
  }

  boost::asio::io_context io_;
  // Declared after io_, since the constructor makes the guard from that context and members are
  // built in the order of declaration.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  std::vector<std::shared_ptr<bench::BenchConn>> conns_;
  std::atomic<long> signUps_{0};
  int serial_ = 0;
  std::thread thread_;
};

// The bench tables: `matches` tables of `seatsOf(m)` seats, spread over the workers.
std::vector<std::unique_ptr<RefTable>> MakeTables(int matches, int (*seatsOf)(int), Workers& workers, int& connections) {
  std::vector<std::unique_ptr<RefTable>> tables;
  for (int m = 0; m < matches; ++m) {
    auto t = std::make_unique<RefTable>();
    t->worker = workers.list[m % workers.list.size()].get();
    // The seats get their final number here, before pointers to them are handed out. Resizing the
    // vector later could move them and leave the callbacks with dead pointers.
    t->seats.resize(seatsOf(m));
    for (int i = 0; i < seatsOf(m); ++i) {
      RefSeat& s = t->seats[i];
      s.table = t.get();
      s.index = i;
      // The running count over all tables makes the accounts distinct: connection 5 is "bench5"
      // with the number 03110000005.
      s.name = "bench" + std::to_string(connections);
      s.phone = "031" + std::to_string(10000000 + connections);
      ++connections;
    }
    tables.push_back(std::move(t));
  }
  return tables;
}

// Connects every seat and signs it up, `batch` tables at a time (so the listen queue never
// overflows), then starts a match at every table. The seats go to `ports` in turn (one server
// process each), and the sign-ups are credited in `database` (SQLite in `data` when empty).
// False when that does not finish in time.
bool SeatEveryone(const std::vector<std::unique_ptr<RefTable>>& tables, const std::vector<std::uint16_t>& ports,
                  const std::filesystem::path& data, const std::string& database, int connections,
                  std::size_t batch) {
  gRegistered = 0;
  gEntered = 0;
  int posted = 0;
  std::size_t seatNumber = 0;
  for (std::size_t first = 0; first < tables.size(); first += batch) {
    // At most one batch waits for its sign-ups at a time.
    WaitFor([&] { return gRegistered.load() >= posted - static_cast<int>(batch) * 2; }, 120s);
    for (std::size_t i = first; i < std::min(tables.size(), first + batch); ++i) {
      RefTable* tp = tables[i].get();
      posted += static_cast<int>(tp->seats.size());
      // The ports are picked here on the main thread, which owns the running seat number. With
      // three ports, a four-seat table gets the first, second, third and first again, and the next
      // table carries on from the second.
      std::vector<std::uint16_t> seatPorts;
      for (std::size_t k = 0; k < tp->seats.size(); ++k) seatPorts.push_back(ports[seatNumber++ % ports.size()]);
      boost::asio::post(tp->worker->io, [tp, seatPorts] {
        for (RefSeat& s : tp->seats) {
          RefSeat* sp = &s;
          s.conn = std::make_shared<bench::BenchConn>(
              tp->worker->io, seatPorts[static_cast<std::size_t>(s.index)], [sp](const std::string& n, const net::Json& p) { OnRefEvent(*sp, n, p); },
              [sp] {
                sp->conn->Emit("REQ_REGISTER", Req({{"username", sp->name}, {"loginMode", "phone"}, {"google_id", ""},
                                                    {"userphone", sp->phone}, {"referral", ""}, {"useremail", ""},
                                                    {"userphoto", ""}, {"device_token", "bench"}, {"userState", "Punjab"},
                                                    {"password", "secret123"}, {"age_confirmed", "1"}}));
              });
          s.conn->Start();
        }
      });
    }
  }
  // The order matters: crediting needs the user ids that the sign-ups bring, and the rooms created
  // afterwards ask for a stake.
  if (!WaitFor([&] { return gRegistered.load() == connections; }, 600s) || !Credit(data, database, tables)) {
    std::cerr << "bench: registration failed (" << gRegistered.load() << " of " << connections << ")\n";
    return false;
  }
  // Connections have no lock, so even the first message of a match is sent from the worker's
  // thread.
  for (auto& t : tables) boost::asio::post(t->worker->io, [tp = t.get()] { CreateRoom(*tp); });
  // At least, not exactly: a quick table may already have entered its second match while others
  // are still starting.
  if (!WaitFor([&] { return gEntered.load() >= static_cast<int>(tables.size()); }, 300s)) {
    std::cerr << "bench: only " << gEntered.load() << " matches started\n";
    return false;
  }
  return true;
}

// Call this before the tables are destroyed. The sockets are closed on their workers' threads, and
// the pause lets the aborted reads and writes report back while the seats still exist.
void CloseTables(const std::vector<std::unique_ptr<RefTable>>& tables) {
  for (auto& t : tables) {
    boost::asio::post(t->worker->io, [tp = t.get()] {
      for (RefSeat& s : tp->seats) s.conn->Close();
    });
  }
  std::this_thread::sleep_for(300ms);
}

// The server's config for a run; `cheapPasswords` sets Argon2id to its least cost (a run of
// thousands of seats measures the referee, not the sign-ups).
void WriteConfig(const std::filesystem::path& tmp, bool cheapPasswords) {
  // Every bench seat and sign-up comes from one address, so the address limits are opened (the
  // burst measures the hashing, not the limits that would stop it).
  std::ofstream(tmp / "config.json") << R"({
    "limits": {"registrations_per_connection": 1000000, "registrations_per_address": 1000000,
               "address_unsigned_per_second": 100000, "address_unsigned_burst": 1000000})"
                                     << (cheapPasswords ? R"(,
    "password_hash": {"opslimit": 1, "memlimit": 8192, "workers": 4, "queue": 100000})"
                                                        : "")
                                     << "}";
}

struct RefereeFigures {
  // For a deployment other than the default one, oneCore and burst keep ok at false and are not
  // printed as figures.
  Figures quiet, oneCore, burst;
  double signUpsPerSecond = 0;
};

// Where the referee runs: `processes` ludo-server processes on one data folder, on SQLite or, with
// `database` (and `redis` for more than one), on PostgreSQL. Only the default run has the one-core
// and sign-up-burst rows.
struct Deployment {
  std::string name = "referee";
  int processes = 1;
  std::string database, redis;
};

// Starts the processes, seats the players, measures, and stops everything again. On a failure the
// figures keep their defaults, so the caller prints "(not measured)" instead of stopping the whole
// bench.
RefereeFigures RunReferee(const Options& o, const std::filesystem::path& tmp, const Deployment& d = {}) {
  const std::filesystem::path data = tmp / d.name;
  std::filesystem::create_directories(data);
  // Scripted seats send far faster than people do, so the event limits are set high enough not to
  // become what is measured.
  std::ofstream(data / "match.json") << R"({"events_per_second": 10000, "event_burst": 100000})";
  WriteConfig(tmp, false);  // the default password cost
  std::vector<Child> children;
  std::vector<std::uint16_t> ports;
  for (int i = 0; i < d.processes; ++i) {
    // Port 0 lets the system choose a free port, and Spawn reads the chosen one from the server's
    // output. Several processes can so run side by side.
    std::vector<std::string> argv = {LUDO_BINARY_DIR "/ludo-server", "--port", "0", "--data", data.string(),
                                     "--config", (tmp / "config.json").string()};
    if (!d.database.empty()) argv.insert(argv.end(), {"--database", d.database});
    if (!d.redis.empty()) argv.insert(argv.end(), {"--redis", d.redis});
    auto started = Spawn(argv, (tmp / (d.name + "-" + std::to_string(i) + ".log")).string());
    if (!started) break;
    children.push_back(*started);
    ports.push_back(started->port);
  }
  // A deployment is measured complete or not at all; the processes that did start are stopped
  // first.
  if (children.size() != static_cast<std::size_t>(d.processes)) {
    for (const Child& c : children) Stop(c);
    return {};
  }
  // The first process referees; its processor and memory are the figures'.
  const Child* child = &children.front();
  // Taken before the first seat connects, as the baseline for the memory per connection.
  const double idle = Sample(child->pid).rssKiB;
  RefereeFigures f;
  {
    // The block ends before the servers are stopped, so the client threads are joined while their
    // peers still run.
    Workers workers(o.threads);
    int connections = 0;
    auto tables = MakeTables(o.matches, SeatsOf, workers, connections);
    // The batch is the whole list, so every table is connected in one go.
    if (SeatEveryone(tables, ports, data, d.database, connections, tables.size())) {
      f.quiet = Measure(child->pid, o, workers, connections, idle);
      if (d.name == "referee") {
        // The same matches play on through all three measurements; only the server's conditions
        // change. The pin is lifted before the burst, so that row compares with the quiet one on
        // equal processors.
        Pin(child->pid, o.serverCpu);
        f.oneCore = Measure(child->pid, o, workers, connections, idle);
        Pin(child->pid, -1);
        SignUpBurst burst(child->port, 4);
        const long before = burst.SignUps();
        const auto t0 = Clock::now();
        f.burst = Measure(child->pid, o, workers, connections, idle);
        // The rate has its own clock because Measure also sleeps before and after its window while
        // the sign-ups go on.
        f.signUpsPerSecond = (burst.SignUps() - before) / std::chrono::duration<double>(Clock::now() - t0).count();
      }
    }
    CloseTables(tables);
  }
  // Stopped in reverse, so the first process, whose figures were taken, goes last.
  for (auto it = children.rbegin(); it != children.rend(); ++it) Stop(*it);
  return f;
}

// The test services' folder holds "uri" and "redis_uri" once they run.
std::string ReadLine(const std::filesystem::path& file) {
  // A file that is absent gives an empty string, which main takes to mean that the service is not
  // available.
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Many concurrent two-seat matches at a person's pace on one server process.
struct ManyFigures {
  Figures f;
  int matches = 0;
  long sent = 0, echoed = 0, refused = 0, failedConnections = 0;
  double thinkMs = 0;
};

// Has the shape of SeatsOf so that MakeTables can take either one.
int TwoSeats(int) { return 2; }

// Differs from RunReferee in its pace: the seats think before rolling, so the load comes from the
// number of matches and not from each match going as fast as it can.
ManyFigures RunMany(const Options& o, int matches, const std::filesystem::path& tmp) {
  const std::filesystem::path data = tmp / "many";
  std::filesystem::create_directories(data);
  std::ofstream(data / "match.json") << R"({"events_per_second": 10000, "event_burst": 100000})";
  WriteConfig(tmp, true);
  ManyFigures m;
  m.matches = matches;
  m.thinkMs = o.thinkMs;
  auto child = Spawn({LUDO_BINARY_DIR "/ludo-server", "--port", "0", "--data", data.string(),
                      "--config", (tmp / "config.json").string()},
                     (tmp / "ludo-server-many.log").string());
  if (!child) return m;
  const double idle = Sample(child->pid).rssKiB;
  {
    Workers workers(std::max(o.threads, 8));  // twenty thousand seats need more than the default four
    int connections = 0;
    auto tables = MakeTables(matches, TwoSeats, workers, connections);
    // Both must be set before anyone is seated, because the first rolls come as soon as a match
    // starts.
    gThinkMs = o.thinkMs;
    gPlaying = true;
    if (SeatEveryone(tables, {child->port}, data, "", connections, 250)) {
      // Measure divides by the number of matches in its options, so it gets a copy with this run's
      // count.
      Options window = o;
      window.matches = matches;
      gMovesSent = gMovesEchoed = gMovesRefused = 0;
      // The matches all start at once; a few think times spread their turns out before measuring.
      m.f = Measure(child->pid, window, workers, connections, idle, std::chrono::milliseconds(3 * o.thinkMs + 1000));
      gPlaying = false;  // no new rolls; the moves in flight come back
      // Each move sent should come back as an echo or a refusal. What has not done so after ten
      // seconds shows up as lost in the report.
      WaitFor([&] { return gMovesEchoed.load() + gMovesRefused.load() >= gMovesSent.load(); }, 10s);
      std::this_thread::sleep_for(200ms);
      m.sent = gMovesSent.load();
      m.echoed = gMovesEchoed.load();
      m.refused = gMovesRefused.load();
    }
    for (auto& t : tables) {
      // Counted before CloseTables shuts the sockets. If the seating stopped early, some seats may
      // have no connection yet, hence the null check.
      for (RefSeat& s : t->seats) m.failedConnections += s.conn && s.conn->Failed() ? 1 : 0;
    }
    // The think time is global, so it is put back to zero for whatever runs next.
    gThinkMs = 0;
    CloseTables(tables);
  }
  Stop(*child);
  return m;
}

// ---- The relay workload -------------------------------------------------------------------------

struct RelayTable;
struct RelaySeat {
  RelayTable* table = nullptr;
  int index = 0;
  std::shared_ptr<bench::BenchConn> conn;
};
struct RelayTable {
  Worker* worker = nullptr;
  std::string room;
  std::vector<RelaySeat> seats;
  Clock::time_point sentAt;
};
std::atomic<int> gJoined{0};

void SendMove(RelayTable& t, int turn) {
  // The stamp is taken before the message is built, so the echo time includes building and
  // queueing it.
  t.sentAt = Clock::now();
  net::Json move = {{"room", t.room}, {"turn", turn}, {"seat", turn % t.seats.size()}, {"path", "1"}, {"status", "pathmove"}};
  // The turn number picks the sender: turn 6 at a four-seat table belongs to seat 2.
  t.seats[turn % t.seats.size()].conn->Emit("move", move);
}

void OnRelayEvent(RelaySeat& s, const std::string& name, const net::Json& p) {
  if (name != "move" || !p.is_object()) return;
  RelayTable& t = *s.table;
  if (gMeasuring) t.worker->latenciesMs.push_back(Since(t.sentAt));
  const int turn = p.value("turn", 0);
  if (s.index == 0 && gMeasuring) ++t.worker->turns;
  const int next = turn + 1;
  // The broadcast itself drives the play: the seat whose turn comes next answers it with the next
  // move. At a two-seat table, turn 5 makes seat 0 send turn 6, so one move is under way per
  // table.
  if (next % static_cast<int>(t.seats.size()) == s.index) SendMove(t, next);
}

// Plays the same script against either relay, so the two rows differ in the server alone. The
// child must be listening already; the caller stops it.
Figures RunRelay(const Options& o, const Child& child) {
  const double idle = Sample(child.pid).rssKiB;
  gJoined = 0;
  Figures f;
  Workers workers(o.threads);
  std::vector<std::unique_ptr<RelayTable>> tables;
  int connections = 0;
  for (int m = 0; m < o.matches; ++m) {
    auto t = std::make_unique<RelayTable>();
    t->worker = workers.list[m % workers.list.size()].get();
    t->room = "room" + std::to_string(m);
    t->seats.resize(SeatsOf(m));
    for (int i = 0; i < SeatsOf(m); ++i) t->seats[i] = RelaySeat{t.get(), i, nullptr};
    connections += SeatsOf(m);
    tables.push_back(std::move(t));
  }
  for (auto& t : tables) {
    boost::asio::post(t->worker->io, [tp = t.get(), port = child.port] {
      for (RelaySeat& s : tp->seats) {
        RelaySeat* sp = &s;
        s.conn = std::make_shared<bench::BenchConn>(
            tp->worker->io, port, [sp](const std::string& n, const net::Json& p) { OnRelayEvent(*sp, n, p); },
            [sp] {
              // A join gets no answer, so gJoined counts the joins handed to the connection. That
              // is why a further pause follows before the first move.
              sp->conn->Emit("join", {{"room", sp->table->room}});
              ++gJoined;
            });
        s.conn->Start();
      }
    });
  }
  if (WaitFor([&] { return gJoined.load() == connections; }, 60s)) {
    std::this_thread::sleep_for(500ms);  // every join has reached the server
    // One first move per table is enough; from here on each broadcast brings about the next.
    for (auto& t : tables) boost::asio::post(t->worker->io, [tp = t.get()] { SendMove(*tp, 0); });
    f = Measure(child.pid, o, workers, connections, idle);
  } else {
    std::cerr << "bench: only " << gJoined.load() << " of " << connections << " relay seats joined\n";
  }
  for (auto& t : tables) {
    boost::asio::post(t->worker->io, [tp = t.get()] {
      for (RelaySeat& s : tp->seats) s.conn->Close();
    });
  }
  std::this_thread::sleep_for(300ms);
  return f;
}

// Our transport as a plain room broadcast (the child process of RunRelay).
int RunRelayServer() {
  net::SetLogSink([](net::LogLevel, std::string_view) {});
  net::SocketIOServerSettings settings;
  settings.post = net::RunInline;
  settings.pingIntervalMs = 5000;
  settings.pingTimeoutMs = 5000;
  net::SocketIOServer server(settings);
  server.On("join", [&](const net::ServerEvent& e) {
    if (e.payload.is_object() && e.payload.contains("room")) server.Join(e.from, e.payload["room"].get<std::string>());
  });
  // The payload goes out unchanged, because the receiving seats read the turn number from it to
  // decide who moves next.
  server.On("move", [&](const net::ServerEvent& e) {
    if (e.payload.is_object() && e.payload.contains("room"))
      server.EmitToGroup(e.payload["room"].get<std::string>(), "move", e.payload);
  });
  if (!server.Start()) return 1;
  // Spawn waits for this very line. The output is a pipe and thus buffered, so endl is needed to
  // push it out at once.
  std::cout << "listening on 127.0.0.1:" << server.Port() << std::endl;
  while (true) std::this_thread::sleep_for(1h);
}

void Print(const char* name, const Figures& f) {
  if (!f.ok) {
    std::printf("%-28s  (not measured)\n", name);
    return;
  }
  std::printf("%-28s %10.0f %10.2f %10.2f %10.1f %12.3f %12.1f\n", name, f.turnsPerSecond, f.p50Ms, f.p99Ms,
              f.kibPerConnection, f.corePercentPerMatch, f.cpuUsPerTurn);
}

void PrintRatio(const char* name, const Figures& a, const Figures& b) {
  if (!a.ok || !b.ok) return;
  // A zero divisor gives 0 instead of infinity, which would spoil the table.
  auto r = [](double x, double y) { return y != 0 ? x / y : 0.0; };
  std::printf("%-28s %10.2f %10.2f %10.2f %10.2f %12.2f %12.2f\n", name, r(a.turnsPerSecond, b.turnsPerSecond),
              r(a.p50Ms, b.p50Ms), r(a.p99Ms, b.p99Ms), r(a.kibPerConnection, b.kibPerConnection),
              r(a.corePercentPerMatch, b.corePercentPerMatch), r(a.cpuUsPerTurn, b.cpuUsPerTurn));
}

std::string SelfPath() {
  char buffer[4096];
  // readlink does not terminate the text, so the string is built from the returned length. If it
  // fails, the bare name is left for execvp to look up in the PATH.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("bench_server");
}

}  // namespace

int main(int argc, char** argv) {
  // The relay child takes this way out before any option is read or any other server is started.
  if (argc > 1 && std::strcmp(argv[1], "--relay-server") == 0) return RunRelayServer();
  ::signal(SIGPIPE, SIG_IGN);
  Options o;
  // Options come in pairs, and a last key without a value is ignored. Text that is not a number
  // reads as 0 and is raised to the option's minimum, so "--seconds x" means one second.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i];
    int value = std::atoi(argv[i + 1]);
    if (key == "--matches") o.matches = std::max(2, value);
    else if (key == "--seconds") o.seconds = std::max(1, value);
    else if (key == "--threads") o.threads = std::max(1, value);
    else if (key == "--many") o.many = std::max(0, value);
    else if (key == "--think-ms") o.thinkMs = std::max(0, value);
    else if (key == "--cpu") o.serverCpu = std::max(0, value);
  }
  // Processors count from 0, so on a machine with eight the last one is 7.
  if (o.serverCpu == 0) o.serverCpu = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)) - 1;
  // Thousands of connections need thousands of descriptors: the soft limit goes up to the hard
  // one for this process and the server it starts (the system's limits stay as they are). Both
  // ends of every connection live on this machine, each in its own process.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  constexpr long kSpareFiles = 64;  // the server's database, logs, listener, epoll and pipes
  // Two seats make two descriptors per match in each process. A limit of 20064 leaves 20000 after
  // the spare ones, which fits 10000 matches; a limit below the spare number gives 0.
  const int fitting = static_cast<int>(std::max(0L, (static_cast<long>(files.rlim_cur) - kSpareFiles) / 2));
  const int many = std::min(o.many, fitting);
  // The server library also runs in this process for its store and rules, and only its errors are
  // let through to the screen.
  net::SetLogSink([](net::LogLevel level, std::string_view line) {
    if (level == net::LogLevel::Error) std::cerr << line << "\n";
  });
  char pattern[] = "/tmp/bench-server-XXXXXX";
  const std::filesystem::path tmp = ::mkdtemp(pattern) ? pattern : "/tmp";

  const RefereeFigures referee = RunReferee(o, tmp);
  RefereeFigures onePostgres, threeProcesses;
  // Outside the private temporary folder: as root, PostgreSQL runs as "nobody", who must reach it.
  const std::filesystem::path services = "/tmp/ludo-bench-services-" + std::to_string(::getpid());
  const std::string servicesScript = LUDO_SOURCE_DIR "/scripts/test-services";
  // When the script fails, the PostgreSQL rows stay unmeasured and the rest of the bench goes on.
  if (std::system((servicesScript + " start " + services.string() + " >/dev/null").c_str()) == 0) {
    std::string database = ReadLine(services / "uri");
    const std::string redis = ReadLine(services / "redis_uri");
    try {
      // Each of the two runs gets a schema of its own, so the second starts with empty tables and
      // the accounts of the first do not clash with its own.
      if (!database.empty()) server::PgConnection(database).Exec("CREATE SCHEMA one; CREATE SCHEMA three");
    } catch (const server::StoreError& e) {
      std::cerr << "bench: " << e.what() << "\n";
      // An empty address makes both PostgreSQL runs below drop out.
      database.clear();
    }
    // %3D is an encoded equals sign: the option sets search_path to the run's schema on each
    // connection opened with this address. It is joined with "&", so the address must already have
    // a query part.
    if (!database.empty()) onePostgres = RunReferee(o, tmp, {"postgres", 1, database + "&options=-csearch_path%3Done", ""});
    if (!database.empty() && !redis.empty()) {
      threeProcesses = RunReferee(o, tmp, {"cluster", 3, database + "&options=-csearch_path%3Dthree", redis});
    } else {
      std::cerr << "bench: PostgreSQL or Redis did not start; no figures for several processes\n";
    }
    std::system((servicesScript + " stop " + services.string()).c_str());
  }
  ManyFigures crowd;
  if (many > 0) crowd = RunMany(o, many, tmp);
  Figures ours, node;
  // The relay runs as a separate process, so its processor time and memory can be told apart from
  // those of the client seats.
  if (auto child = Spawn({SelfPath(), "--relay-server"}, (tmp / "relay.log").string())) {
    ours = RunRelay(o, *child);
    Stop(*child);
  }
  const std::string peers = LUDO_SOURCE_DIR "/tests/peers/node_modules";
  if (std::filesystem::exists(peers + "/socket.io")) {
    // The script lies outside tests/peers, so NODE_PATH tells Node where to find the socket.io
    // package.
    if (auto child = Spawn({"node", LUDO_SOURCE_DIR "/bench/server/relay_server.js"}, (tmp / "node.log").string(),
                           {"NODE_PATH=" + peers})) {
      node = RunRelay(o, *child);
      Stop(*child);
    }
  } else {
    std::cerr << "bench: the npm peers of tests/peers are not installed; no Node figures\n";
  }
  std::error_code ec;
  std::filesystem::remove_all(tmp, ec);

  int connections = 0;
  // Counted anew from the match numbers: five matches are 2 + 4 + 2 + 4 + 2 = 14 connections.
  for (int m = 0; m < o.matches; ++m) connections += SeatsOf(m);
  std::printf("bench_server: %d matches (%d two-seat, %d four-seat), %d connections, %d s window, %d client threads\n",
              o.matches, (o.matches + 1) / 2, o.matches / 2, connections, o.seconds, o.threads);
  std::printf("%-28s %10s %10s %10s %10s %12s %12s\n", "", "turns/s", "echo p50", "echo p99", "KiB/conn",
              "%core/match", "cpu us/turn");
  // Printing waits until all runs are over, so messages on the way do not break up the table.
  Print("ludo-server (referee)", referee.quiet);
  Print("ludo-server, one core", referee.oneCore);
  Print("ludo-server, sign-up burst", referee.burst);
  Print("referee, PostgreSQL, 1 proc", onePostgres.quiet);
  Print("referee, PostgreSQL, 3 procs", threeProcesses.quiet);
  Print("our transport (relay)", ours);
  Print("node socket.io (relay)", node);
  PrintRatio("ratio burst / quiet", referee.burst, referee.quiet);
  PrintRatio("ratio 3 procs / 1 proc", threeProcesses.quiet, onePostgres.quiet);
  PrintRatio("ratio referee / node", referee.quiet, node);
  PrintRatio("ratio our relay / node", ours, node);
  std::printf("(echo times in ms from a move to its echo at every seat; a referee turn is a roll, a move and\n"
              " every seat's turn question; a relay turn is one move broadcast to the room; the sign-up burst\n"
              " row is measured while 4 connections sign up without pause: %.1f sign-ups/s; its memory\n"
              " includes the Argon2id memory of the hashing workers; with three processes the seats are\n"
              " spread over them, one of them referees every match and its processor and memory are shown)\n",
              referee.signUpsPerSecond);
  std::printf("(the one-core row is the same run with every thread of ludo-server on processor %d; targets:\n"
              " <= 50 cpu us/turn and >= 10000 turns/s there)\n", o.serverCpu);
  if (many > 0) {
    std::printf("\nmany matches: %d concurrent two-seat matches (%d connections) on one ludo-server, a seat thinking\n"
                " %.0f ms on average before each roll; file limit %lu (%d matches fit; asked for %d)\n",
                crowd.matches, crowd.matches * 2, crowd.thinkMs, static_cast<unsigned long>(files.rlim_cur), fitting,
                o.many);
    Print("ludo-server, many matches", crowd.f);
    // A move is lost if it was neither echoed nor refused: 1000 sent, 990 echoed and 4 refused
    // leave 6.
    std::printf("moves sent %ld, echoed to their mover %ld, refused %ld, lost %ld; connections failed %ld\n"
                "(target: p99 echo <= 20 ms and no lost move)\n",
                crowd.sent, crowd.echoed, crowd.refused, crowd.sent - crowd.echoed - crowd.refused,
                crowd.failedConnections);
  }
  return 0;
}
