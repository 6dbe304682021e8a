// The match service's money port over the server's store and its ledger rules: each Post is one
// write transaction through the ledger writer (natural keys, no balance below zero, a log line
// after commit).
#pragma once

#include "server/ServerClock.h"
#include "server/Store.h"
#include "server/match/MatchPorts.h"

namespace server::match {

class LedgerMoney final : public MoneyPort {
 public:
  LedgerMoney(Store& store, server::Clock clock) : store_(store), clock_(std::move(clock)) {}

  MoneyOutcome Post(const MoneyEntry& entry) override;
  std::vector<MoneyOutcome> PostAll(const std::vector<MoneyEntry>& entries) override;
  Paisa Balance(AccountId account, BalanceKind kind) override;
  bool KeyWritten(const std::string& key) override;

 private:
  Store& store_;
  server::Clock clock_;
};

// Writes refereed matches' history entries (one per seat) into the store's game records.
class StoreHistory final : public MatchHistory {
 public:
  explicit StoreHistory(Store& store) : store_(store) {}
  void Record(const std::vector<GameRecord>& games, const std::vector<PlayTally>& tallies) override;

 private:
  Store& store_;
};

}  // namespace server::match
