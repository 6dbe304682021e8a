// The match service inside the game server: its events on the router (acting for the account the
// connection signed in as), its money on the store's ledger, its journal in the same database
// file, its game history in the store's records, and its settings from the server's settings
// overlaid by the optional match.json beside the database.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/MainQueue.h"
#include "server/Result.h"
#include "server/Router.h"
#include "server/ServerContext.h"
#include "server/match/MatchService.h"

namespace server {
class RedisLink;
}

namespace server::match {

class MatchJournal;
class LedgerMoney;
class StoreHistory;
class SecureDice;

class MatchModule {
 public:
  ~MatchModule();
  // Runs every clock of tables, rooms and matches; call on the handler thread as often as liked
  // (the work runs at most every 50 ms). A fault is logged and the next call tries again.
  void Tick();
  // The connection is gone (call from the transport's disconnect handler, on the handler thread).
  void Disconnected(ConnectionId id);
  // The connection now acts for `account` (a sign-in, perhaps taking the account over).
  void SignedIn(ConnectionId id, AccountId account);
  // Only in the process that serves the matches (always, but for a relaying process of several).
  MatchService& Service() { return *service_; }

 private:
  friend Result<std::unique_ptr<MatchModule>> RegisterMatchHandlers(Router& router, const ServerContext& ctx,
                                                                    const std::filesystem::path& database,
                                                                    net::Poster wake);
  class TransportOutbox;
  MatchModule() = default;
  void Dispatch(const ServerContext& ctx, const Request& req);
  // Opens the journal and starts the match service over it (recovering what it left unfinished);
  // refused while another process serves the database's matches.
  Status TakeMatches();
  // Several processes: the link to the others. Events of this process's connections travel to
  // the process that serves the matches, and what it sends them comes back, over Redis.
  Status Link(const std::string& redis, net::Poster wake);
  void Relay(const std::string& channel, const net::Json& message);
  void DrainRelay();
  void OnRelay(const std::string& channel, const net::Json& message);
  // The signed-in player, from the store at most every few seconds (names and pictures change
  // rarely; every event of a match needs them).
  std::optional<Player> PlayerOf(const ServerContext& ctx, AccountId id);

  struct CachedPlayer {
    Player player;
    std::int64_t loadedMs = 0;
  };
  std::unordered_map<AccountId, CachedPlayer> players_;

  const ServerContext* ctx_ = nullptr;
  Store* store_ = nullptr;
  std::filesystem::path database_;
  std::optional<MatchSettings> settings_;
  SystemClock clock_;
  std::int64_t lastTickMs_ = 0;
  std::unique_ptr<SecureDice> dice_;
  std::unique_ptr<MatchJournal> journal_;
  std::unique_ptr<LedgerMoney> money_;
  std::unique_ptr<StoreHistory> history_;
  std::unique_ptr<TransportOutbox> outbox_;
  std::unique_ptr<MatchService> service_;

  // Connections of this process signed in, by account (told again to a new serving process).
  std::unordered_map<ConnectionId, AccountId> signedIn_;
  std::unique_ptr<RedisLink> relay_;
  std::uint64_t processTag_ = 0;  // the high half of this process's connections' ids elsewhere
  std::int64_t lastTakeTryMs_ = 0;
  bool waitLogged_ = false;
  std::mutex inboxMutex_;
  std::vector<std::pair<std::string, std::string>> inbox_;  // from the subscriber thread
};

// The settings: the server's commission, kill and home points and play times, overlaid by
// `file` when it exists (keys as ParseMatchSettings reads them).
Result<MatchSettings> LoadMatchSettings(const ServerConfig& config, const std::filesystem::path& file);

// Registers every match event with `router` and recovers the unfinished matches of the journal
// (cancelled with every fee returned, or their settlement finished). The journal is in the
// store's database: PostgreSQL when the settings name one, else `database`, the store's SQLite
// file; match.json is looked for beside that file. `wake` (optional) wakes the handler thread
// when a message from another process has come (Tick takes it up).
Result<std::unique_ptr<MatchModule>> RegisterMatchHandlers(Router& router, const ServerContext& ctx,
                                                           const std::filesystem::path& database,
                                                           net::Poster wake = nullptr);

}  // namespace server::match
