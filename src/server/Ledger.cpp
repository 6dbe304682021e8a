// Ledger rules.
#include "server/Ledger.h"

#include "net/Log.h"

namespace server {

Balances BalancesOf(StoreTxn& txn, AccountId account) {
  Balances b;
  b.points = txn.Balance(account, BalanceKind::Points);
  b.winnings = txn.Balance(account, BalanceKind::Winnings);
  b.bonus = txn.Balance(account, BalanceKind::Bonus);
  return b;
}

Result<LedgerWriter::Outcome> LedgerWriter::Post(const LedgerEntry& entry) {
  if (entry.amount == 0 || entry.amount > kMaxAmount || entry.amount < -kMaxAmount)
    return Status::Refuse("Invalid amount");
  if (entry.key.empty()) return Status::Refuse("A money event needs its key");
  // The key is looked up before the balance, so repeating a debit that already emptied an account
  // gives AlreadyPosted, not a refusal for lack of money.
  if (txn_.LedgerKeyExists(entry.key)) return Outcome::AlreadyPosted;
  // Only debits are checked. With 5000 paisa in the balance, -5000 leaves 0 and passes, while
  // -5001 would leave -1 and is refused.
  if (entry.amount < 0 && txn_.Balance(entry.account, entry.kind) + entry.amount < 0)
    return Status::Refuse("Insufficient balance");
  if (!txn_.AppendLedger(entry)) return Outcome::AlreadyPosted;
  // Only rows appended by this writer get here, so a repeated event is not logged a second time.
  posted_.push_back(entry);
  return Outcome::Posted;
}

std::string MoneyLogLine(const LedgerEntry& e) {
  // RupeeText writes the minus itself, so only the plus is added here.
  std::string sign = e.amount > 0 ? "+" : "";
  return "[MONEY] account=" + std::to_string(e.account) + " kind=" + std::string(KindName(e.kind)) +
         " amount=" + sign + RupeeText(e.amount) + " reason=" + e.reason + " ref=" + e.reference + " key=" + e.key;
}

Status WriteMoney(Store& store, const std::function<Status(StoreTxn&, LedgerWriter&)>& work) {
  std::vector<LedgerEntry> committed;
  Status status = store.Write([&](StoreTxn& txn) {
    LedgerWriter writer(txn);
    Status inner = work(txn, writer);
    // The writer ends with this callback, so its rows are copied out now and logged once Write
    // reports success.
    if (inner.ok()) committed = writer.posted();
    return inner;
  });
  if (status.ok()) {
    for (const auto& entry : committed) net::Log(MoneyLogLine(entry));
  }
  return status;
}

}  // namespace server
