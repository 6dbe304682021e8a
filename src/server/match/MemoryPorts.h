// In-memory money ledger and match journal: for tests, benchmarks and trying the match service
// without a database. Same contracts as the durable ones, nothing survives the process.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "server/match/MatchPorts.h"

namespace server::match {

class MemoryMoney final : public MoneyPort {
 public:
  MoneyOutcome Post(const MoneyEntry& entry) override;
  Paisa Balance(AccountId account, BalanceKind kind) override;
  bool KeyWritten(const std::string& key) override;

  // Every row written so far, in order.
  const std::vector<MoneyEntry>& Rows() const { return rows_; }
  // Sum of every row of one reason (for checks that no money appeared or vanished).
  Paisa SumOf(std::string_view reason) const;
  // Makes every Post answer Failed (a store that has gone away).
  void SetBroken(bool broken) { broken_ = broken; }

 private:
  std::vector<MoneyEntry> rows_;
  std::set<std::string> keys_;
  std::map<std::pair<AccountId, BalanceKind>, Paisa> balances_;
  bool broken_ = false;
};

class MemoryJournal final : public MatchJournal {
 public:
  std::int64_t Open(const MatchRecord& record) override;
  void Record(std::int64_t match, const MatchEvent& event) override;
  void SetStatus(std::int64_t match, std::string_view status, const std::string& detail) override;
  std::optional<MatchRecord> Find(std::int64_t match) override;
  std::optional<MatchRecord> FindByRoom(std::int64_t roomId) override;
  std::vector<MatchRecord> Unfinished() override;
  std::vector<MatchEvent> Events(std::int64_t match) override;
  std::int64_t MaxRoomIdBelow(std::int64_t limit) override;
  void Flush() override {}

  std::int64_t OpenEdition(const JackpotEditionRecord& edition) override;
  void SaveEdition(const JackpotEditionRecord& edition) override;
  std::vector<JackpotEditionRecord> OpenEditions() override;
  std::optional<JackpotEditionRecord> FindEdition(std::int64_t id) override;

 private:
  std::map<std::int64_t, MatchRecord> matches_;
  std::map<std::int64_t, std::vector<MatchEvent>> events_;
  std::map<std::int64_t, JackpotEditionRecord> editions_;
};

}  // namespace server::match
