// The storage interface. Every change runs inside one transaction that either commits whole or
// leaves nothing behind; the rules of money (balances never below zero, holds, natural keys) live
// above this layer, so another database can stand in by implementing StoreTxn and Store.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/Result.h"
#include "server/StoreRecords.h"

namespace server {

// A fault of the storage itself (disk full, corrupt file). Thrown out of StoreTxn; Store::Write
// and Store::Read turn it into a refusal after rolling back.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The operations available inside one transaction. Lookups return nullopt when nothing matches;
// inserts that would break a uniqueness rule return nullopt (or false) and change nothing.
class StoreTxn {
 public:
  virtual ~StoreTxn() = default;

  // Accounts
  virtual std::optional<AccountId> InsertAccount(const Account& account) = 0;  // id is assigned
  virtual std::optional<Account> AccountById(AccountId id) = 0;
  virtual std::optional<Account> AccountByPhone(const std::string& phone) = 0;
  virtual std::optional<Account> AccountByGoogle(const std::string& subject) = 0;
  virtual std::optional<Account> AccountByReferralCode(const std::string& code) = 0;
  virtual bool ReferralCodeTaken(const std::string& code) = 0;
  virtual int CountReferrals(AccountId id) = 0;
  virtual std::vector<Account> AllAccounts() = 0;
  // Writes back every field of the account except id, phone, google subject, referral code and
  // creation time, which never change.
  virtual void UpdateAccount(const Account& account) = 0;

  // Ledger (append-only)
  virtual bool AppendLedger(const LedgerEntry& entry) = 0;  // false: the key is already written
  virtual bool LedgerKeyExists(const std::string& key) = 0;
  virtual Paisa Balance(AccountId account, BalanceKind kind) = 0;
  virtual std::vector<LedgerEntry> LedgerOf(AccountId account) = 0;
  // Accounts ranked by the prizes ("prize" rows of winnings) credited at or after `since`,
  // largest first, ties by account id; only accounts with a prize appear.
  virtual std::vector<std::pair<AccountId, Paisa>> TopPrizeWinners(EpochSeconds since, int limit) = 0;
  // Per UTC day and reason, the sums of the rows written at or after `since`, oldest day first.
  virtual std::vector<DayTotal> LedgerTotalsByDay(EpochSeconds since) = 0;

  // The sums of one account's rows per reason, written at or after `from` and before `to`.
  virtual std::vector<std::pair<std::string, Paisa>> LedgerTotalsOf(AccountId account, EpochSeconds from,
                                                                    EpochSeconds to) = 0;

  // Responsible play: deposit limits (one row per account and period), pauses (added, never
  // changed) and the reminder interval (minutes, 0 when the player never chose one).
  virtual std::vector<DepositLimit> DepositLimitsOf(AccountId account) = 0;
  virtual void SaveDepositLimit(const DepositLimit& limit) = 0;  // inserts or replaces
  virtual std::int64_t AppendPlayBlock(const PlayBlock& block) = 0;
  virtual std::vector<PlayBlock> PlayBlocksOf(AccountId account) = 0;  // oldest first
  virtual int RealityCheckMinutes(AccountId account) = 0;
  virtual void SetRealityCheckMinutes(AccountId account, int minutes) = 0;

  // Deposits
  virtual std::optional<std::int64_t> InsertDeposit(const Deposit& deposit) = 0;  // (account, order) unique
  virtual std::optional<Deposit> DepositById(std::int64_t id) = 0;
  virtual std::optional<Deposit> DepositByOrder(AccountId account, const std::string& orderId) = 0;
  // A deposit, pending or approved, that names the same method and transaction reference.
  virtual bool DepositReferenceUsed(const std::string& method, const std::string& txnId) = 0;
  virtual std::vector<Deposit> DepositsOf(AccountId account) = 0;         // oldest first
  virtual std::vector<Deposit> DepositsWithStatus(const std::string& status) = 0;
  virtual void UpdateDepositDecision(const Deposit& deposit) = 0;  // status, decidedAt, note

  // Withdrawals
  virtual std::int64_t InsertWithdrawal(const Withdrawal& withdrawal) = 0;
  virtual std::optional<Withdrawal> WithdrawalById(std::int64_t id) = 0;
  virtual std::vector<Withdrawal> WithdrawalsOf(AccountId account) = 0;  // oldest first
  virtual std::vector<Withdrawal> WithdrawalsWithStatus(const std::string& status) = 0;
  virtual void UpdateWithdrawalDecision(const Withdrawal& withdrawal) = 0;

  // Identity verification
  virtual std::int64_t InsertKyc(const KycSubmission& submission) = 0;
  virtual std::optional<KycSubmission> KycById(std::int64_t id) = 0;
  virtual std::vector<KycSubmission> KycWithStatus(const std::string& status) = 0;
  virtual void UpdateKycDecision(const KycSubmission& submission) = 0;

  // Uploads
  virtual void InsertUpload(const Upload& upload) = 0;
  virtual std::optional<Upload> UploadByToken(const std::string& token) = 0;
  virtual int CountUploadsSince(AccountId account, EpochSeconds since) = 0;

  // Game records
  virtual std::int64_t InsertGameRecord(const GameRecord& record) = 0;
  virtual std::vector<GameRecord> GamesOf(AccountId account) = 0;  // oldest first

  // Audit trail of operators' and the server's own decisions
  virtual void AppendAudit(const AuditEntry& entry) = 0;
  virtual std::vector<AuditEntry> AuditOf(const std::string& target) = 0;

  // Operators of the web console
  virtual std::optional<std::int64_t> InsertOperator(const Operator& op) = 0;  // name unique
  virtual std::optional<Operator> OperatorByName(const std::string& name) = 0;
  virtual std::vector<Operator> AllOperators() = 0;
  virtual void UpdateOperator(const Operator& op) = 0;  // password hash and disabled flag
};

class Store {
 public:
  virtual ~Store() = default;

  // Runs `work` in one write transaction (taken at once, before the first read, so two writers
  // never interleave). Commits when `work` returns Ok, rolls back on a refusal or a StoreError;
  // returns what `work` returned, or the store's fault as a refusal.
  virtual Status Write(const std::function<Status(StoreTxn&)>& work) = 0;
  // Runs `work` on a consistent read-only snapshot. Changes made through it are a bug.
  virtual Status Read(const std::function<Status(StoreTxn&)>& work) = 0;
};

}  // namespace server
