// The match service inside the game server: its events on the router (acting for the account the
// connection signed in as), its money on the store's ledger, its journal in the same database
// file, its game history in the store's records, and its settings from the server's settings
// overlaid by the optional match.json beside the database.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>

#include "server/Result.h"
#include "server/Router.h"
#include "server/ServerContext.h"
#include "server/match/MatchService.h"

namespace server::match {

class SqliteJournal;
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
  MatchService& Service() { return *service_; }

 private:
  friend Result<std::unique_ptr<MatchModule>> RegisterMatchHandlers(Router& router, const ServerContext& ctx,
                                                                    const std::filesystem::path& database);
  class TransportOutbox;
  MatchModule() = default;
  void Dispatch(const ServerContext& ctx, const Request& req);
  // The signed-in player, from the store at most every few seconds (names and pictures change
  // rarely; every event of a match needs them).
  std::optional<Player> PlayerOf(const ServerContext& ctx, AccountId id);

  struct CachedPlayer {
    Player player;
    std::int64_t loadedMs = 0;
  };
  std::unordered_map<AccountId, CachedPlayer> players_;

  Store* store_ = nullptr;
  SystemClock clock_;
  std::int64_t lastTickMs_ = 0;
  std::unique_ptr<SecureDice> dice_;
  std::unique_ptr<SqliteJournal> journal_;
  std::unique_ptr<LedgerMoney> money_;
  std::unique_ptr<StoreHistory> history_;
  std::unique_ptr<TransportOutbox> outbox_;
  std::unique_ptr<MatchService> service_;
};

// The settings: the server's commission, kill and home points and play times, overlaid by
// `file` when it exists (keys as ParseMatchSettings reads them).
Result<MatchSettings> LoadMatchSettings(const ServerConfig& config, const std::filesystem::path& file);

// Registers every match event with `router` and recovers the unfinished matches of the journal
// (cancelled with every fee returned, or their settlement finished). `database` is the store's
// SQLite file; match.json is looked for beside it.
Result<std::unique_ptr<MatchModule>> RegisterMatchHandlers(Router& router, const ServerContext& ctx,
                                                           const std::filesystem::path& database);

}  // namespace server::match
