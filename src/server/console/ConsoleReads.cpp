// The console's reads of the store.
#include "server/console/ConsoleReads.h"

#include <algorithm>
#include <map>

#include "server/Secrets.h"
#include "server/ServerClock.h"
#include "server/Wallet.h"

namespace server::console {

namespace {

// Collects the records the console's pages show, taking all store data for a page inside one read
// so that its lists and figures agree with each other. The request lists draw player summaries
// from a cache that lives for that read, while the account search and the single account build
// theirs directly. Results are copied into locals declared outside the callback, and steps that
// need no store, such as reversing a list, follow once the read is over.
template <class Fn>
void Read(Store& store, Fn fn) {
  store.Read([&](StoreTxn& txn) {
    fn(txn);
    return Status::Ok();
  });
}

constexpr std::size_t kRecentDeposits = 5;

// Only approved requests add to the money totals; pending and rejected ones are merely counted. An
// approved deposit of 200 and a pending one of 500 give depositedTotal 200, depositsApproved 1 and
// depositsPending 1.
PlayerSummary Summarise(StoreTxn& txn, const Account& account) {
  PlayerSummary p;
  p.account = account;
  p.balances = BalancesOf(txn, account.id);
  for (const Deposit& d : txn.DepositsOf(account.id)) {
    if (d.status == request_status::kApproved) {
      ++p.depositsApproved;
      p.depositedTotal += d.amount;
    }
    p.depositsRejected += d.status == request_status::kRejected;
    p.depositsPending += d.status == request_status::kPending;
  }
  std::vector<Deposit> deposits = txn.DepositsOf(account.id);
  // Walking backwards gives newest first only because the store lists deposits oldest first. Of
  // seven deposits, the 7th down to the 3rd are kept.
  for (auto it = deposits.rbegin(); it != deposits.rend() && p.recentDeposits.size() < kRecentDeposits; ++it)
    p.recentDeposits.push_back(*it);
  // The loop goes through the verified submissions of all accounts, so the status check spares
  // unverified players that walk. If several belong to this account, the last one listed gives the
  // name.
  if (account.kycStatus == kyc::kVerified)
    for (const KycSubmission& k : txn.KycWithStatus(kyc::kVerified))
      if (k.account == account.id) p.verifiedName = k.firstName + " " + k.lastName;
  for (const Withdrawal& w : txn.WithdrawalsOf(account.id)) {
    if (w.status == request_status::kApproved) {
      ++p.withdrawalsApproved;
      p.withdrawnTotal += w.amount;
    }
    p.withdrawalsRejected += w.status == request_status::kRejected;
    p.withdrawalsPending += w.status == request_status::kPending;
  }
  return p;
}

// Summaries cached per account within one read (a player with many requests is listed once).
class Summaries {
 public:
  explicit Summaries(StoreTxn& txn) : txn_(txn) {}
  PlayerSummary Of(AccountId id) {
    auto it = cache_.find(id);
    if (it != cache_.end()) return it->second;
    auto account = txn_.AccountById(id);
    // An id without an account gets an empty summary, which is cached too, so the request still
    // appears in its list.
    PlayerSummary p = account ? Summarise(txn_, *account) : PlayerSummary{};
    return cache_.emplace(id, p).first->second;
  }

 private:
  // Held by reference, so a Summaries object must stay inside the read callback that supplied the
  // transaction.
  StoreTxn& txn_;
  std::map<AccountId, PlayerSummary> cache_;
};

// The ledger reasons of stakes paid in and returned.
bool IsStakeReason(const std::string& r) {
  return r == "entry_fee" || r == "entry_refund" || r == "jackpot_entry" || r == "jackpot_refund";
}

}  // namespace

Overview ReadOverview(Store& store, EpochSeconds now) {
  Overview o;
  const EpochSeconds today = StartOfDay(now);
  // Today counts as one of the 30 days, hence 29 days back; the loop below ends at since + 29
  // days, which is today.
  const EpochSeconds since = today - 29 * 86400;
  std::map<EpochSeconds, DayFigures> days;
  // Every day is created up front so that days without activity still show, as zeros. Keys are
  // exact day starts, and the lookups below depend on that.
  for (int i = 0; i < 30; ++i) days[since + i * 86400].day = since + i * 86400;
  Read(store, [&](StoreTxn& txn) {
    o.pendingDeposits = static_cast<int>(txn.DepositsWithStatus(request_status::kPending).size());
    o.pendingWithdrawals = static_cast<int>(txn.WithdrawalsWithStatus(request_status::kPending).size());
    o.pendingKyc = static_cast<int>(txn.KycWithStatus(kyc::kPending).size());
    o.accounts = static_cast<int>(txn.AllAccounts().size());
    for (const DayTotal& t : txn.LedgerTotalsByDay(since)) {
      auto it = days.find(t.day);
      if (it == days.end()) continue;
      if (t.reason == "deposit") it->second.deposits += t.amount;
      if (t.reason == "prize") {
        it->second.prizes += t.amount;
        // Stakes are negative in the ledger, and refunds and prizes positive, so subtracting each
        // amount leaves what the house kept. Two entries of -100 and a prize of 180 give 100 + 100
        // - 180 = 20; a day can go below zero when prizes exceed its stakes.
        it->second.fees -= t.amount;
      }
      if (IsStakeReason(t.reason)) it->second.fees -= t.amount;
    }
    // Withdrawals are counted from the approved requests, on the day they were decided, not from
    // the ledger totals. The day lookup drops those outside the 30 days.
    for (const Withdrawal& w : txn.WithdrawalsWithStatus(request_status::kApproved)) {
      auto it = days.find(StartOfDay(w.decidedAt));
      if (it != days.end()) it->second.withdrawals += w.amount;
    }
  });
  // The map is ordered by day, which gives the oldest-first order that Overview promises.
  for (auto& [day, figures] : days) o.days.push_back(figures);
  return o;
}

std::vector<DepositItem> ReadDeposits(Store& store, const std::string& status) {
  std::vector<DepositItem> items;
  Read(store, [&](StoreTxn& txn) {
    Summaries players(txn);
    for (Deposit& d : txn.DepositsWithStatus(status)) {
      // The empty token is tested first, so the upload lookup runs only for deposits that name a
      // picture.
      bool missing = d.screenshotToken.empty() || !txn.UploadByToken(d.screenshotToken);
      items.push_back({d, players.Of(d.account), missing});
    }
  });
  // The store's order is kept for pending requests, so the longest waiting come first; decided
  // ones are turned round to show the latest first.
  if (status != request_status::kPending) std::reverse(items.begin(), items.end());
  return items;
}

std::vector<WithdrawalItem> ReadWithdrawals(Store& store, const std::string& status) {
  std::vector<WithdrawalItem> items;
  Read(store, [&](StoreTxn& txn) {
    Summaries players(txn);
    for (Withdrawal& w : txn.WithdrawalsWithStatus(status)) items.push_back({w, players.Of(w.account)});
  });
  if (status != request_status::kPending) std::reverse(items.begin(), items.end());
  return items;
}

std::vector<KycItem> ReadKyc(Store& store, const std::string& status) {
  std::vector<KycItem> items;
  Read(store, [&](StoreTxn& txn) {
    Summaries players(txn);
    for (KycSubmission& k : txn.KycWithStatus(status)) items.push_back({k, players.Of(k.account)});
  });
  if (status != kyc::kPending) std::reverse(items.begin(), items.end());
  return items;
}

std::vector<PlayerSummary> ReadAccounts(Store& store, const std::string& query) {
  std::vector<PlayerSummary> rows;
  std::string needle = query;
  for (char& ch : needle) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  Read(store, [&](StoreTxn& txn) {
    for (const Account& a : txn.AllAccounts()) {
      std::string name = a.username;
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      // An empty query matches every account. Name and phone match on any part, but the number
      // must match whole: "12" finds account 12, not account 123, unless that one's name or phone
      // contains "12".
      bool match = needle.empty() || name.find(needle) != std::string::npos || a.phone.find(needle) != std::string::npos ||
                   std::to_string(a.id) == needle;
      // Past 500 rows the loop still runs, but no further summaries are built, which is the costly
      // part.
      if (match && rows.size() < 500) rows.push_back(Summarise(txn, a));
    }
  });
  return rows;
}

std::optional<AccountView> ReadAccount(Store& store, AccountId id) {
  std::optional<AccountView> view;
  Read(store, [&](StoreTxn& txn) {
    auto account = txn.AccountById(id);
    // Leaves view empty, so the caller gets nullopt for an unknown account.
    if (!account) return;
    AccountView v;
    v.player = Summarise(txn, *account);
    v.ledger = txn.LedgerOf(id);
    v.audit = AuditAboutAccount(txn, id);
    v.deposits = txn.DepositsOf(id);
    v.withdrawals = txn.WithdrawalsOf(id);
    view = std::move(v);
  });
  if (view) view->adjustRef = RandomHex(8);
  return view;
}

}  // namespace server::console
