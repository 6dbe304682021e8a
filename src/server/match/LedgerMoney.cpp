// Money and history through the store.
#include "server/match/LedgerMoney.h"

#include "net/Log.h"
#include "server/Ledger.h"

namespace server::match {

MoneyOutcome LedgerMoney::Post(const MoneyEntry& entry) {
  MoneyOutcome outcome = MoneyOutcome::Failed;
  Status status = WriteMoney(store_, [&](StoreTxn& txn, LedgerWriter& ledger) {
    if (entry.amount < 0 && txn.Balance(entry.account, entry.kind) + entry.amount < 0) {
      outcome = MoneyOutcome::Short;
      return Status::Refuse("Insufficient balance");
    }
    LedgerEntry row;
    row.account = entry.account;
    row.kind = entry.kind;
    row.amount = entry.amount;
    row.reason = entry.reason;
    row.reference = entry.reference;
    row.key = entry.key;
    row.time = clock_();
    Result<LedgerWriter::Outcome> posted = ledger.Post(row);
    if (!posted) return posted.status();
    outcome = posted.value() == LedgerWriter::Outcome::Posted ? MoneyOutcome::Written : MoneyOutcome::Repeated;
    return Status::Ok();
  });
  if (!status && outcome != MoneyOutcome::Short) {
    net::LogError("[MONEY] " + entry.key + " not written: " + status.reason());
    return MoneyOutcome::Failed;
  }
  return outcome;
}

Paisa LedgerMoney::Balance(AccountId account, BalanceKind kind) {
  Paisa balance = 0;
  store_.Read([&](StoreTxn& txn) {
    balance = txn.Balance(account, kind);
    return Status::Ok();
  });
  return balance;
}

bool LedgerMoney::KeyWritten(const std::string& key) {
  bool written = false;
  store_.Read([&](StoreTxn& txn) {
    written = txn.LedgerKeyExists(key);
    return Status::Ok();
  });
  return written;
}

void StoreHistory::Record(const std::vector<GameRecord>& games) {
  Status saved = store_.Write([&](StoreTxn& txn) {
    for (const GameRecord& g : games) txn.InsertGameRecord(g);
    return Status::Ok();
  });
  if (!saved) net::LogError("[MATCH] game history not written: " + saved.reason());
}

}  // namespace server::match
