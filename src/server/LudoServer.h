// The game server process: opens the store in the data folder, listens on the Socket.IO
// transport, keeps one session per connection and runs every handler on one thread (the thread
// that calls Run), so handlers and storage never run in parallel.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <memory>

#include "net/MainQueue.h"
#include "net/SocketIOServer.h"
#include "server/Result.h"
#include "server/ServerClock.h"
#include "server/ServerConfig.h"
#include "server/ServerContext.h"

namespace server {

class SqliteStore;
class UploadStore;
class Accounts;
class Wallet;
class GoogleVerifier;
class SessionRegistry;
class Router;
class Outbox;
class RequestLimits;
class WorkerPool;
struct Session;
namespace match {
class MatchModule;
}
namespace console {
class OperatorConsole;
struct ConsoleSettings;
}  // namespace console

// The database file inside the data folder.
std::filesystem::path DatabasePath(const std::filesystem::path& dataDir);
std::filesystem::path UploadsPath(const std::filesystem::path& dataDir);
// The Google verifier the settings ask for; refused when its keys cannot be read at start-up.
Result<std::unique_ptr<GoogleVerifier>> MakeGoogleVerifier(const ServerConfig& config, Clock clock);

class LudoServer final : private Offloader {
 public:
  // Opens (creating) the data folder and its store. Listens nowhere yet.
  static Result<std::unique_ptr<LudoServer>> Create(ServerConfig config, const std::filesystem::path& dataDir,
                                                    std::uint16_t port, Clock clock = SystemClock());
  ~LudoServer() override;

  // Serves the operators' console too (on its own address, from Start on). Call before Start.
  Status EnableConsole(const console::ConsoleSettings& settings);
  // Binds the port (and the console's); false when it cannot (the transport has logged why).
  bool Start();
  std::uint16_t Port() const;
  // The console's port; 0 without a console.
  std::uint16_t ConsolePort() const;
  // Runs handlers on the calling thread until RequestStop().
  void Run();
  // Runs the handlers waiting now (or within `wait`); for callers that drive their own loop.
  int RunOnce(std::chrono::milliseconds wait);
  // Safe from any thread and from a signal handler.
  void RequestStop() { stopping_.store(true); }

 private:
  // A request whose work runs on the pool, waiting for its completion.
  struct Deferred {
    std::string event, answer;
    net::Json payload;
    std::function<void(const Request&)> done;
  };

  LudoServer() = default;
  void Wire();
  // An event from a connection: handled now, or held while the connection's earlier request is
  // worked on.
  void Receive(ConnectionId from, const std::string& event, const net::Json& payload);
  void Dispatch(Session& session, const std::string& event, const net::Json& payload);
  // The limits on unsigned requests and registrations; false when the request was refused.
  bool Admit(Session& session, const std::string& event);
  void Offload(const Request& req, std::function<void()> work, std::function<void(const Request&)> done,
               std::int64_t delayMs) override;
  // Runs a finished request's completion, then the requests its connection held meanwhile.
  void Resume(ConnectionId id, Deferred& job);
  void RunDueCompletions();

  ServerConfig config_;
  Clock clock_;
  std::unique_ptr<SqliteStore> store_;
  std::unique_ptr<UploadStore> uploads_;
  std::unique_ptr<GoogleVerifier> google_;
  std::unique_ptr<Accounts> accounts_;
  std::unique_ptr<Wallet> wallet_;
  std::unique_ptr<SessionRegistry> sessions_;
  net::MainQueue queue_;
  std::unique_ptr<net::SocketIOServer> transport_;
  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<ServerContext> ctx_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<match::MatchModule> match_;
  std::unique_ptr<RequestLimits> limits_;
  // Completions held back by a delay, by their steady-clock time.
  std::multimap<std::int64_t, std::function<void()>> later_;
  std::filesystem::path dataDir_;
  std::unique_ptr<console::OperatorConsole> console_;
  std::atomic<bool> stopping_{false};
  // Last: its workers stop before anything their completions use goes.
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace server
