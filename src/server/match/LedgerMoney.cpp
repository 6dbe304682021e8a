// Money and history through the store.
#include "server/match/LedgerMoney.h"

#include <algorithm>

#include "net/Log.h"
#include "server/Ledger.h"

namespace server::match {

namespace {

// One row inside a write transaction: Short when it would take its balance below zero.
MoneyOutcome PostOne(StoreTxn& txn, LedgerWriter& ledger, const MoneyEntry& entry, EpochSeconds now) {
  // Credits skip the test. A debit may empty the balance but not overdraw it: 500 less 500 is
  // written, 300 less 500 is Short.
  if (entry.amount < 0 && txn.Balance(entry.account, entry.kind) + entry.amount < 0) return MoneyOutcome::Short;
  LedgerEntry row;
  row.account = entry.account;
  row.kind = entry.kind;
  row.amount = entry.amount;
  row.reason = entry.reason;
  row.reference = entry.reference;
  row.key = entry.key;
  row.time = now;
  Result<LedgerWriter::Outcome> posted = ledger.Post(row);
  if (!posted) return MoneyOutcome::Short;
  // Any other successful outcome means the row's key was already there, which callers treat as
  // done.
  return posted.value() == LedgerWriter::Outcome::Posted ? MoneyOutcome::Written : MoneyOutcome::Repeated;
}

}  // namespace

// A batch of one; PostAll returns one outcome per entry, so front() exists.
MoneyOutcome LedgerMoney::Post(const MoneyEntry& entry) { return PostAll({entry}).front(); }

std::vector<MoneyOutcome> LedgerMoney::PostAll(const std::vector<MoneyEntry>& entries) {
  std::vector<MoneyOutcome> outcomes;
  Status status = WriteMoney(store_, [&](StoreTxn& txn, LedgerWriter& ledger) {
    // Starts from nothing on each run of the body, so the outcomes stay matched to the entries by
    // position.
    outcomes.clear();
    const EpochSeconds now = clock_();
    for (const MoneyEntry& e : entries) outcomes.push_back(PostOne(txn, ledger, e, now));
    // Ok even when a row was Short: the outcomes report it, and the other rows of the batch still
    // go through.
    return Status::Ok();
  });
  if (!status) {
    net::LogError("[MONEY] " + std::to_string(entries.size()) + " match rows not written: " + status.reason());
    // The transaction as a whole failed, so every entry gets Failed and the result keeps the
    // length callers index by.
    return std::vector<MoneyOutcome>(entries.size(), MoneyOutcome::Failed);
  }
  return outcomes;
}

Paisa LedgerMoney::Balance(AccountId account, BalanceKind kind) {
  // Stays 0 if the read doesn't get as far as the balance.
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

void StoreHistory::Record(const std::vector<GameRecord>& games, const std::vector<PlayTally>& tallies) {
  Status saved = store_.Write([&](StoreTxn& txn) {
    for (const GameRecord& g : games) txn.InsertGameRecord(g);
    for (const PlayTally& t : tallies) {
      std::optional<Account> account = txn.AccountById(t.account);
      // A tally without an account is skipped, and the remaining ones are still counted.
      if (!account) continue;
      PlayerStats& s = account->stats;
      (t.friendly ? s.friendPlayed : s.onlinePlayed) += 1;
      (t.friendly ? s.friendWon : s.onlineWon) += t.won ? 1 : 0;
      s.tokensOpponents += t.capturedByIt;
      s.tokensMine += t.capturedFromIt;
      // A loss resets the run and a win extends it: win, win, loss, win gives 1, 2, 0, 1, with the
      // best staying at 2.
      s.streakCurrent = t.won ? s.streakCurrent + 1 : 0;
      s.streakBest = std::max(s.streakBest, s.streakCurrent);
      txn.UpdateAccount(*account);
    }
    return Status::Ok();
  });
  // A failure is logged and goes no further, as Record returns nothing to the caller.
  if (!saved) net::LogError("[MATCH] game history not written: " + saved.reason());
}

}  // namespace server::match
