// The operators' web console: plain server-rendered pages on a listening address of its own, to
// review deposits (with the screenshot), withdrawals and identity checks, to look after accounts
// and to watch the live matches. It decides through the same Wallet as `ludo-server admin`, on its
// own connection to the data folder's store, so every decision is one ledger transaction with its
// audit row, whoever makes it.
//
// Threads: the transport's I/O thread hands each request to the console's own thread, which does
// all of the console's work (store, password checks, pages); the game server's handler thread
// never waits for it. The live matches are copied on the handler thread through the probe, which
// hands the copy back.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/MainQueue.h"
#include "net/SocketIOServer.h"
#include "server/Result.h"
#include "server/Secrets.h"
#include "server/ServerClock.h"
#include "server/ServerConfig.h"
#include "server/SignInLimiter.h"
#include "server/console/ConsoleSessions.h"
#include "server/console/LiveMatches.h"

namespace server {
class SqliteStore;
class UploadStore;
class Wallet;
}  // namespace server

namespace server::console {

struct ConsoleSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0 picks a free port
  // Both set: served over TLS only, and the session cookie is marked Secure.
  std::string certFile, keyFile;
};

// Parses "HOST:PORT", "[IPV6]:PORT", or ":PORT" and "PORT" (on loopback); refuses anything else.
Result<ConsoleSettings> ParseConsoleAddress(const std::string& address);

// Runs `reply` with a copy of the live matches; `reply` may be called on any thread.
using MatchesProbe = std::function<void(std::function<void(std::vector<LiveMatch>)> reply)>;

class OperatorConsole {
 public:
  // Opens the data folder's store (which must exist) on a connection of the console's own.
  static Result<std::unique_ptr<OperatorConsole>> Create(const ServerConfig& config, const std::filesystem::path& dataDir,
                                                         ConsoleSettings settings, Clock clock, MatchesProbe probe);
  ~OperatorConsole();

  // Binds the address and starts the console's thread; false when it cannot (logged).
  bool Start();
  std::uint16_t Port() const;
  bool Tls() const;

 private:
  struct Shared;
  class Routes;
  OperatorConsole() = default;
  void Serve(const net::HttpRequest& request, net::HttpResponder respond);

  ServerConfig config_;
  ConsoleSettings settings_;
  Clock clock_;
  MatchesProbe probe_;
  std::unique_ptr<SqliteStore> store_;
  std::unique_ptr<UploadStore> uploads_;
  std::unique_ptr<Wallet> wallet_;
  std::unique_ptr<PasswordHasher> hasher_;
  std::unique_ptr<SignInLimiter> nameLimiter_, addressLimiter_;
  ConsoleSessions sessions_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Routes> routes_;
  std::unique_ptr<net::SocketIOServer> transport_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace server::console
