// E2eHarness: runs the real ludo-server and our real clients (e2e_client) as processes on loopback,
// registers and funds players, cuts connections through a proxy and reads the clients' reports.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/Json.h"

namespace e2e {

// Game time runs this many times as fast as the wall clock in the clients; the server's timings are
// shortened by the same factor, so both sides agree on every wait.
inline constexpr double kSpeed = 6;

std::filesystem::path BinaryDir();
// A fresh empty folder under the build tree for one test.
std::filesystem::path FreshDir(const std::string& name);

// A child process with its output in files; killed (SIGKILL) if still running when destroyed.
class Process {
 public:
  Process(std::vector<std::string> argv, const std::filesystem::path& out, const std::filesystem::path& err);
  ~Process();
  bool Running();
  // Waits for the exit up to `seconds` of wall time; the exit code, or nullopt on time-out.
  std::optional<int> Wait(double seconds);
  void Signal(int sig);
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::optional<int> code_;
};

// The match settings the server reads from match.json, with every time shortened by kSpeed.
struct ServerSetup {
  double turnSeconds = 20, reconnectSeconds = 60, classicPlaySeconds = 90, quickPlaySeconds = 300;
  double startInSeconds = 8;  // the tables' first start from now (wall time)
  // The server's settings file (--config) when not null.
  net::Json config;
  // Keys of match.json set over the ones above (times in the server's seconds: use Seconds()).
  net::Json match;
};

class Server {
 public:
  Server(const std::filesystem::path& dir, const ServerSetup& setup);
  ~Server();
  // Starts (again) on the same port after a Stop.
  void Start();
  // SIGTERM and wait: every answered money event is committed.
  void Stop();
  std::uint16_t Port() const { return port_; }
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& DataDir() const { return data_; }
  // Runs "ludo-server admin --data DIR args..." in-process; its output.
  std::string Admin(const std::vector<std::string>& args) const;
  // A new account signed up with this phone and password; its user id.
  std::string Register(const std::string& name, const std::string& phone, const std::string& password);
  void Credit(const std::string& userid, const std::string& amount);
  // points + winnings of the account, in rupees.
  double Money(const std::string& userid) const;
  // The log's text (stderr of the server process).
  std::string Log() const;

 private:
  void WriteSettings(const ServerSetup& setup);
  std::filesystem::path dir_, data_, config_;
  std::uint16_t port_ = 0;
  std::unique_ptr<Process> process_;
  int starts_ = 0;
};

// Forwards one listening port on loopback to the server; Cut() drops every connection and refuses
// new ones until Restore().
class CutProxy {
 public:
  explicit CutProxy(std::uint16_t target);
  ~CutProxy();
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(port_); }
  void Cut();
  void Restore();

 private:
  void Listen();
  void Loop();
  std::uint16_t target_, port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false}, cut_{false};
  std::mutex mutex_;
  std::vector<std::pair<int, int>> pairs_;
  std::thread thread_;
};

struct Player {
  std::string name, phone, password = "secret123", userid;
};

struct ClientRun {
  Player player;
  std::vector<std::string> extra;  // e2e_client options: --play idle, --chat, ...
  std::string url;                 // server (or proxy) address; the server's when empty
};

// One client process and its report.
class Client {
 public:
  Client(const std::filesystem::path& dir, const ClientRun& run, const std::string& url, std::int64_t table,
         const std::string& mode);
  std::optional<int> Wait(double seconds) { return process_->Wait(seconds); }
  bool Running() { return process_->Running(); }
  std::vector<net::Json> Report() const;
  std::vector<net::Json> Events(const std::string& ev) const;
  std::optional<net::Json> Last(const std::string& ev) const;
  std::string LogText() const;
  const Player& player() const { return run_.player; }
  // Waits until the report holds an event of that kind.
  bool WaitFor(const std::string& ev, double seconds) const;

 private:
  ClientRun run_;
  std::filesystem::path report_, log_;
  std::unique_ptr<Process> process_;
};

// Game seconds as the server's settings take them (shortened by kSpeed).
double Seconds(double gameSeconds);
// Players with distinct phone numbers for one test (each test has its own server).
std::vector<Player> Players(int n);
// Registers and funds `players` on `server` with `points` each.
void SignUp(Server& server, std::vector<Player>& players, const std::string& points);
// Counts a substring in a text.
int Count(const std::string& text, const std::string& what);

}  // namespace e2e
