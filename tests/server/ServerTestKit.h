// Shared pieces of the server tests: a scratch data folder, fast settings, test pictures, the
// server running in this process on loopback, and a client that waits for named answers.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/SocketIOClient.h"
#include "server/LudoServer.h"
#include "server/ServerConfig.h"

namespace servertest {

using net::Json;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Defaults with the cheapest Argon2id cost and the test Google verifier.
server::ServerConfig FastConfig();
inline constexpr const char* kGoogleSecret = "google-test-secret-0123456789";

// Pictures made in memory.
std::vector<unsigned char> MakePng(int width, int height);
std::vector<unsigned char> MakeJpeg(int width, int height);
std::string Base64(const std::vector<unsigned char>& bytes);

// Seconds since 1970 that tests move by hand; starts at a fixed Wednesday.
class TestClock {
 public:
  server::Clock AsClock() {
    return [this] { return now_.load(); };
  }
  void Advance(std::int64_t seconds) { now_ += seconds; }
  std::int64_t Now() const { return now_.load(); }

 private:
  std::atomic<std::int64_t> now_{1'736'337'600};  // 2025-01-08 12:00:00 UTC
};

// The real server on an ephemeral loopback port, its handlers on a thread of its own.
class InProcessServer {
 public:
  InProcessServer(const std::filesystem::path& data, server::ServerConfig config, server::Clock clock);
  ~InProcessServer();
  std::uint16_t Port() const { return port_; }

 private:
  std::unique_ptr<server::LudoServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

// Our own Socket.IO client with a wait for named events.
class TestClient {
 public:
  explicit TestClient(std::uint16_t port);
  ~TestClient();

  // Connects and waits for the connection; false on time-out.
  bool Connect();
  void Emit(const std::string& event, const Json& payload);
  void Emit(const std::string& event);
  // Waits for the next `event` not yet taken; a null Json (is_null) on time-out.
  Json Wait(const std::string& event, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Emit, then Wait for `answer`.
  Json Ask(const std::string& event, const Json& payload, const std::string& answer);
  Json Ask(const std::string& event, const std::string& answer);
  // Registers interest in `event` before it can arrive (pushes that come before an answer).
  void Listen(const std::string& event);
  // Pumps for `time` and reports whether `event` arrived meanwhile.
  bool Arrives(const std::string& event, std::chrono::milliseconds time);

 private:
  std::unique_ptr<net::SocketIOClient> client_;
  std::map<std::string, std::deque<Json>> received_;
};

// Request payloads as the client builds them: every value a JSON string.
Json Fields(std::initializer_list<std::pair<const char*, std::string>> fields);

// A registered and signed-in player on its own connection.
struct Player {
  std::unique_ptr<TestClient> client;
  std::string userid;
  std::string phone;
  std::string password;
};

// Each phone number registers from a device of its own ("device-PHONE").
Json RegisterPayload(const std::string& name, const std::string& phone, const std::string& password,
                     const std::string& referral = "");
Json PhoneLogin(const std::string& phone, const std::string& password);
// Registers a phone account on a new connection (which is then signed in as it).
Player NewPlayer(std::uint16_t port, const std::string& name, const std::string& phone,
                 const std::string& password = "secret123");

// An HTTP GET on loopback: status and body (status 0 when the request failed).
std::pair<long, std::string> HttpGet(const std::string& url);

// `ludo-server admin --data DIR ARGS...` run in this process; exit code and standard output.
std::pair<int, std::string> Admin(const std::filesystem::path& data, std::vector<std::string> args);

// Collects the net log lines while it lives.
class LogLines {
 public:
  LogLines();
  ~LogLines();
  bool Contains(std::string_view text) const;
  int Count(std::string_view text) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The text of a value the way the client reads quoted values.
std::string Text(const Json& payload, const char* key);

}  // namespace servertest
