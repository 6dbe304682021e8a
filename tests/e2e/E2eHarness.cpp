// E2eHarness: processes, the server's settings and accounts, the cut proxy and the reports.
#include "E2eHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "net/SocketIOClient.h"
#include "server/AdminCommands.h"

// Runs end-to-end tests against real programs: it spawns the server and clients as child
// processes, prepares their settings and accounts, and can put a loopback relay between them. A
// server writes its settings first and then starts, and it reads its port from its own output, so
// its address is known once construction succeeds. Accounts are registered over the socket, then
// funded through the admin commands on the same data directory. Clients are observed through the
// report and log files they write, which are read again at each query. The relay serves its
// connections on one thread, and a mutex guards the state it shares with the test's calls.
extern char** environ;

namespace e2e {

namespace {

// A file that can't be opened gives an empty string, so callers can poll for output that a child
// process has not created yet.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Turns game time into real time: at a speed of 10, 20 game seconds would become 2 real ones. The
// waits in this harness take real seconds and don't go through here.
double Seconds(double gameSeconds) { return gameSeconds / kSpeed; }

std::filesystem::path BinaryDir() { return LUDO_BINARY_DIR; }

std::filesystem::path FreshDir(const std::string& name) {
  std::filesystem::path dir = BinaryDir() / "e2e-runs" / name;
  // Output of an earlier run under the same name is deleted, so names must differ between tests
  // whose files should survive.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Counts matches that don't overlap, since each search resumes after the last match: "aa" is found
// twice in "aaaa". The searched text must not be empty, or the position would never advance.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// ---- Process

Process::Process(std::vector<std::string> argv, const std::filesystem::path& out, const std::filesystem::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The pointers refer to the strings in argv, which outlive the spawn call. The closing null ends
  // the list, as the exec family requires.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The path in args[0] is used as it is, without a PATH search. On failure the pid becomes -1,
  // which makes Running false and Signal do nothing.
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_GT(pid_, 0) << "cannot start " << argv[0];
}

// A child still alive is killed and then waited for, so that a test that ends early leaves neither
// a running process nor a zombie.
Process::~Process() {
  if (Running()) {
    Signal(SIGKILL);
    Wait(5);
  }
}

bool Process::Running() {
  if (pid_ <= 0 || code_) return false;
  int status = 0;
  // A successful waitpid reaps the child and can't be repeated, so the result is kept in code_ and
  // later calls return early. A normal exit keeps its own code; death by signal becomes 128 plus
  // the signal number, for example 137 for SIGKILL (9).
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// Polls every 20 ms and gives the exit code, or nothing when the time runs out. A process that
// failed to start also gives nothing, but at once.
std::optional<int> Process::Wait(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (Running()) {
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return code_;
}

void Process::Signal(int sig) {
  // Once the child has been reaped its pid may belong to another process, so nothing is sent after
  // code_ is set.
  if (pid_ > 0 && !code_) kill(pid_, sig);
}

// ---- Server

Server::Server(const std::filesystem::path& dir, const ServerSetup& setup) : dir_(dir), data_(dir / "data") {
  std::filesystem::create_directories(data_);
  WriteSettings(setup);
  Start();
}

Server::~Server() { Stop(); }

void Server::WriteSettings(const ServerSetup& s) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The start delay is in real seconds, unscaled, and is rounded up to whole ones: 2.5 puts the
  // origin 3 seconds after the current clock second. All three tables share this origin.
  const std::int64_t origin = now + static_cast<std::int64_t>(std::ceil(s.startInSeconds));
  auto table = [&](int id, int seats, int winners, int entry, net::Json prizes, const char* mode) {
    net::Json t = net::Json::object();
    t["id"] = id;
    t["title"] = "e2e table " + std::to_string(id);
    t["seats"] = seats;
    t["winners"] = winners;
    t["entry"] = entry;
    t["prizes"] = prizes;
    t["interval_seconds"] = 10;
    t["origin_seconds"] = origin;
    t["mode"] = mode;
    return t;
  };
  net::Json m = net::Json::object();
  m["turn_seconds"] = Seconds(s.turnSeconds);
  // This value, the join cutoff and the chat gap are written as real seconds, while the
  // neighbouring durations are scaled by the speed.
  m["turn_grace_seconds"] = 0.4;
  m["timer_update_seconds"] = Seconds(5);
  m["reconnect_seconds"] = Seconds(s.reconnectSeconds);
  m["start_grace_seconds"] = Seconds(20);
  m["join_cutoff_seconds"] = 0.5;
  m["classic_play_seconds"] = Seconds(s.classicPlaySeconds);
  m["quick_play_seconds"] = Seconds(s.quickPlaySeconds);
  m["chat_gap_seconds"] = 0.1;
  m["tables"] = net::Json::array({table(1, 2, 0, 10, net::Json::array({18}), "classic"),
                                   table(2, 4, 3, 20, net::Json::array({40, 20, 10}), "classic"),
                                   table(3, 2, 0, 10, net::Json::array({18}), "quick")});
  // Comes after the defaults so that a test's own keys win. A key replaces its whole value: giving
  // "tables" drops all three standard tables instead of merging with them.
  if (s.match.is_object())
    for (const auto& [key, value] : s.match.items()) m[key] = value;
  std::ofstream(data_ / "match.json") << m.dump(2);
  // Without a config, config_ stays empty and Start leaves out the --config option.
  if (!s.config.is_null()) {
    config_ = dir_ / "server.json";
    std::ofstream(config_) << s.config.dump(2);
  }
}

void Server::Start() {
  // Each start gets its own numbered output and log, so a restart doesn't overwrite what the
  // previous run wrote. The counter is raised here and reused for the log name below.
  const std::filesystem::path out = dir_ / ("server-" + std::to_string(++starts_) + ".out");
  // After the first start port_ holds the port the server reported, so a restart asks for the same
  // one and clients can reconnect to the same address.
  std::vector<std::string> argv{(BinaryDir() / "ludo-server").string(), "--port", std::to_string(port_), "--data",
                                data_.string()};
  if (!config_.empty()) argv.insert(argv.end(), {"--config", config_.string()});
  process_ = std::make_unique<Process>(argv, out, dir_ / ("server-" + std::to_string(starts_) + ".log"));
  // The first line on standard output names the port.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    const std::string text = ReadFile(out);
    const size_t colon = text.rfind(':');
    // Waiting for the newline ensures the port number is complete; without it, a half-written
    // "4512" could be read as 45. The digits after the last colon are taken.
    if (text.find('\n') != std::string::npos && colon != std::string::npos) {
      port_ = static_cast<std::uint16_t>(std::stoi(text.substr(colon + 1)));
      return;
    }
    // A server that exits early fails the test at once with its log, instead of using up the 20
    // seconds.
    ASSERT_TRUE(process_->Running()) << "ludo-server ended: " << ReadFile(dir_ / ("server-" + std::to_string(starts_) + ".log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FAIL() << "ludo-server did not start";
}

// Asks for an orderly end first and kills only after 10 seconds. The data directory stays, so a
// later Start continues with the same accounts. Calling it again is harmless because process_ is
// then empty.
void Server::Stop() {
  if (!process_) return;
  process_->Signal(SIGTERM);
  if (!process_->Wait(10)) process_->Signal(SIGKILL);
  process_->Wait(5);
  process_.reset();
}

std::string Server::Admin(const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"--data", data_.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::ostringstream out, err;
  // Runs inside the test process, not as a child, on the data directory the server was given. A
  // non-zero code fails the test but the output is still returned.
  const int code = server::RunAdmin(all, out, err);
  EXPECT_EQ(code, 0) << err.str();
  return out.str();
}

std::string Server::Register(const std::string& name, const std::string& phone, const std::string& password) {
  net::SocketIOClientSettings settings;
  settings.url = Url();
  net::SocketIOClient client(settings);
  std::string userid;
  bool answered = false;
  client.On("GET_REGISTER_RESULT", [&](const net::Json& evt) {
    answered = true;
    // Any answer ends the wait below, but only a success fills in the id. A refusal and a timeout
    // therefore both end as an empty id and a failed expectation.
    if (evt.value("result", "") == "success") userid = evt.value("userid", "");
  });
  client.Connect();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool sent = false;
  while (!answered && std::chrono::steady_clock::now() < end) {
    client.Poll();
    // The request goes out once, on the first pass that finds the connection up; sent keeps later
    // passes from registering again.
    if (!sent && client.IsConnected()) {
      client.Emit("REQ_REGISTER", net::Request({{"username", name}, {"loginMode", "phone"}, {"google_id", ""},
                                                {"userphone", phone}, {"referral", ""}, {"useremail", ""},
                                                {"userphoto", ""}, {"device_token", "e2e-" + phone},
                                                {"userState", "Punjab"}, {"password", password},
                                                {"age_confirmed", "1"}}));
      sent = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(userid.empty()) << "registration of " << name << " failed";
  return userid;
}

void Server::Credit(const std::string& userid, const std::string& amount) {
  Admin({"credit", userid, "points", amount, "--reason", "e2e funds"});
}

double Server::Money(const std::string& userid) const {
  const std::string text = Admin({"ledger", userid});
  auto value = [&](const std::string& key) {
    // Searches from the end, so the last value printed for the key counts, and a missing key
    // counts as 0. If the text ends with "points=40 winnings=18", the result is 58.
    const size_t at = text.rfind(key + "=");
    return at == std::string::npos ? 0.0 : std::stod(text.substr(at + key.size() + 1));
  };
  return value("points") + value("winnings");
}

std::string Server::Log() const {
  std::string all;
  // Joins the logs of all starts in order, so a search also covers what was logged before a
  // restart.
  for (int i = 1; i <= starts_; ++i) all += ReadFile(dir_ / ("server-" + std::to_string(i) + ".log"));
  return all;
}

// ---- Accounts

std::vector<Player> Players(int n) {
  static const char* names[] = {"Asad", "Bilal", "Chand", "Dua"};
  std::vector<Player> out;
  for (int i = 0; i < n; ++i) {
    Player p;
    // Names repeat after four players, while the phone number keeps counting: the fifth is "Asad"
    // again, with a number ending in 14.
    p.name = names[i % 4];
    p.phone = "030000000" + std::to_string(10 + i);
    out.push_back(p);
  }
  return out;
}

// Fills in each player's userid in place; the crediting needs it, so registration comes first.
void SignUp(Server& server, std::vector<Player>& players, const std::string& points) {
  for (Player& p : players) {
    p.userid = server.Register(p.name, p.phone, p.password);
    server.Credit(p.userid, points);
  }
}

// ---- Client

Client::Client(const std::filesystem::path& dir, const ClientRun& run, const std::string& url, std::int64_t table,
               const std::string& mode)
    : run_(run), report_(dir / (run.player.name + ".report")), log_(dir / (run.player.name + ".log")) {
  // A url in the run takes precedence over the server's, so a single client can be sent through
  // another address, such as a relay.
  std::vector<std::string> argv = {(BinaryDir() / "e2e_client").string(),
                                   "--server", run.url.empty() ? url : run.url,
                                   "--phone", run.player.phone,
                                   "--password", run.player.password,
                                   "--table", std::to_string(table),
                                   "--report", report_.string(),
                                   "--log", log_.string(),
                                   "--speed", std::to_string(kSpeed),
                                   "--max-real", "100",
                                   "--seed", std::to_string(std::hash<std::string>{}(run.player.phone) % 100000)};
  if (!mode.empty()) {
    argv.push_back("--mode");
    argv.push_back(mode);
  }
  argv.insert(argv.end(), run.extra.begin(), run.extra.end());
  process_ = std::make_unique<Process>(argv, dir / (run.player.name + ".out"), dir / (run.player.name + ".err"));
}

std::vector<net::Json> Client::Report() const {
  std::vector<net::Json> lines;
  std::istringstream in(ReadFile(report_));
  std::string line;
  while (std::getline(in, line)) {
    net::Json j;
    // Lines that don't parse are skipped, which covers a last line the client is still writing;
    // the next call reads it whole.
    if (net::TryParse(line, j)) lines.push_back(j);
  }
  return lines;
}

std::vector<net::Json> Client::Events(const std::string& ev) const {
  std::vector<net::Json> out;
  for (const net::Json& j : Report())
    if (j.value("ev", "") == ev) out.push_back(j);
  return out;
}

std::optional<net::Json> Client::Last(const std::string& ev) const {
  auto all = Events(ev);
  if (all.empty()) return std::nullopt;
  return all.back();
}

std::string Client::LogText() const { return ReadFile(log_); }

// Looks at the whole report, so an event that came before the call counts as well. To wait for a
// further occurrence, compare the number of events instead.
bool Client::WaitFor(const std::string& ev, double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (!Events(ev).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// ---- Cut proxy

CutProxy::CutProxy(std::uint16_t target) : target_(target) {
  // Listening before the thread starts means port_ is already set when the constructor returns and
  // the loop finds a listener on its first pass.
  Listen();
  thread_ = std::thread([this] { Loop(); });
}

CutProxy::~CutProxy() {
  stop_ = true;
  // The loop must have ended before the sockets are closed, or it could still be using them. Its
  // poll lasts at most 5 ms, so it notices the stop flag soon when idle.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  for (auto [a, b] : pairs_) {
    close(a);
    close(b);
  }
  if (listener_ >= 0) close(listener_);
}

void CutProxy::Listen() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Restore binds the port recorded at the end of the previous Listen, so clients find the relay
  // at the same address after a cut. Address reuse lets this work while old connections linger in
  // TIME_WAIT.
  addr.sin_port = htons(port_);
  ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener_, 16), 0);
  socklen_t len = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
}

void CutProxy::Cut() {
  std::lock_guard lock(mutex_);
  cut_ = true;
  for (auto [a, b] : pairs_) {
    // Shutdown ends the connection itself, even while the loop is polling the descriptor; both
    // ends then see the line drop.
    shutdown(a, SHUT_RDWR);
    shutdown(b, SHUT_RDWR);
    close(a);
    close(b);
  }
  pairs_.clear();
  // New attempts are refused while the line is down.
  close(listener_);
  listener_ = -1;
}

void CutProxy::Restore() {
  std::lock_guard lock(mutex_);
  // The caller holds the lock through both steps, so the loop sees the new listener and the
  // cleared flag together.
  Listen();
  cut_ = false;
}

void CutProxy::Loop() {
  char buf[16384];
  while (!stop_) {
    std::vector<pollfd> fds;
    std::vector<std::pair<int, int>> pairs;
    int listener;
    {
      std::lock_guard lock(mutex_);
      // Works on a copy so that the lock is free during poll, and Cut or Restore needn't wait for
      // it. What was copied may be outdated afterwards and is checked again below.
      pairs = pairs_;
      listener = listener_;
    }
    if (listener >= 0) fds.push_back({listener, POLLIN, 0});
    for (auto [a, b] : pairs) {
      fds.push_back({a, POLLIN, 0});
      fds.push_back({b, POLLIN, 0});
    }
    // This is the usual state during a cut: no listener and no pairs, so the thread naps instead
    // of spinning.
    if (fds.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (poll(fds.data(), fds.size(), 5) <= 0) continue;
    std::lock_guard lock(mutex_);
    if (cut_) continue;
    size_t k = 0;
    // The listener may have been replaced during poll; its events then no longer apply. It still
    // took slot 0 of fds, so both branches start the pairs at 1. Pair p has slots 1 + 2p and 2 +
    // 2p, or 2p and 2p + 1 without a listener.
    if (listener >= 0 && listener == listener_) {
      if (fds[0].revents & POLLIN) {
        int in = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (in >= 0) {
          int out = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
          sockaddr_in addr{};
          addr.sin_family = AF_INET;
          addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          addr.sin_port = htons(target_);
          if (connect(out, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            // Joins pairs_ but not this pass's copy, so its first bytes are relayed on the next
            // pass.
            pairs_.emplace_back(in, out);
          } else {
            close(in);
            close(out);
          }
        }
      }
      k = 1;
    } else if (listener >= 0) {
      k = 1;
    }
    std::vector<std::pair<int, int>> dead;
    for (size_t p = 0; p < pairs.size(); ++p, k += 2) {
      auto [a, b] = pairs[p];
      // A Cut followed by a Restore during poll leaves cut_ false, yet the copied pairs are
      // already closed. Skipping them avoids touching closed descriptors, and the loop header
      // still moves k past their slots.
      if (std::find(pairs_.begin(), pairs_.end(), pairs[p]) == pairs_.end()) continue;
      bool closed = false;
      for (int side = 0; side < 2 && !closed; ++side) {
        const short ev = fds[k + side].revents;
        if (!(ev & (POLLIN | POLLHUP | POLLERR))) continue;
        const int from = side == 0 ? a : b, to = side == 0 ? b : a;
        const ssize_t n = recv(from, buf, sizeof buf, 0);
        // An end of stream or error on one side, or a send that doesn't take everything, ends the
        // whole pair. MSG_NOSIGNAL turns a write to a closed peer into an error instead of a
        // SIGPIPE that would end the test process.
        if (n <= 0 || send(to, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) closed = true;
      }
      if (closed) dead.push_back(pairs[p]);
    }
    for (auto d : dead) {
      close(d.first);
      close(d.second);
      pairs_.erase(std::find(pairs_.begin(), pairs_.end(), d));
    }
  }
}

}  // namespace e2e
