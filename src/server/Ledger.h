// The money rules on top of the store: a balance is the sum of its ledger rows, a row that would
// take a balance below zero is refused, and every row carries a natural key so that the same
// money event can be written only once. Rows are logged only after their transaction commits.
#pragma once

#include <functional>
#include <vector>

#include "server/Store.h"

namespace server {

struct Balances {
  Paisa points = 0, winnings = 0, bonus = 0;
};

Balances BalancesOf(StoreTxn& txn, AccountId account);

// Collects the rows posted inside one write transaction.
class LedgerWriter {
 public:
  enum class Outcome { Posted, AlreadyPosted };

  explicit LedgerWriter(StoreTxn& txn) : txn_(txn) {}

  // Appends `entry` unless its key is already written (AlreadyPosted, nothing changes). Refuses
  // a zero or absurd amount, and a debit larger than the balance of its kind.
  Result<Outcome> Post(const LedgerEntry& entry);

  const std::vector<LedgerEntry>& posted() const { return posted_; }

 private:
  StoreTxn& txn_;
  std::vector<LedgerEntry> posted_;
};

// Store::Write with a LedgerWriter: one line per posted row is logged ("[MONEY] ...") once the
// transaction has committed, none when it rolled back.
Status WriteMoney(Store& store, const std::function<Status(StoreTxn&, LedgerWriter&)>& work);

// The log line of one ledger row (no secrets: ids, kinds, amounts, reasons, references).
std::string MoneyLogLine(const LedgerEntry& entry);

}  // namespace server
