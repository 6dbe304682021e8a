// The money requests of players and the decisions of operators: deposits wait with their
// screenshot until approved, a withdrawal holds its amount at once and returns it when rejected,
// identity submissions wait for review. Every change is one transaction; every decision leaves a
// ledger or audit row.
#pragma once

#include <string>
#include <vector>

#include "server/Ledger.h"
#include "server/ServerClock.h"
#include "server/ServerConfig.h"
#include "server/UploadStore.h"

namespace server {

struct DepositForm {
  std::string orderId, txnId;
  Paisa amount = 0;
  std::string method, senderTitle, senderNumber, screenshotAddress;
};

struct WithdrawalForm {
  Paisa amount = 0;
  std::string method;
  std::string accountTitle, walletNumber, bankName, accountNumber, ifsc, upiId, bankId;
};

struct KycForm {
  std::string documentNumber, firstName, lastName, dob, documentType, frontAddress, backAddress;
};

// The payment methods' display names, as the client sends them.
bool IsPaymentMethod(const std::string& name);

// The audit rows about an account and about its deposits and withdrawals, oldest first.
std::vector<AuditEntry> AuditAboutAccount(StoreTxn& txn, AccountId account);

class Wallet {
 public:
  // Deposits one account may have waiting for review at once.
  static constexpr int kMaxPendingDeposits = 10;

  Wallet(const ServerConfig& config, Store& store, UploadStore& uploads, Clock clock);

  // Records a pending deposit. The same order sent again answers with the deposit already kept.
  Result<Deposit> RequestDeposit(AccountId account, const DepositForm& form);
  // Holds the amount (winnings first, then points) and records a pending withdrawal.
  Result<Withdrawal> RequestWithdrawal(AccountId account, const WithdrawalForm& form);
  Result<KycSubmission> SubmitKyc(AccountId account, const KycForm& form);
  // Moves `amount` of the account's own winnings to its points, refused when its winnings (as the
  // ledger holds them) fall short. `request` names the player's request: the same one posts once.
  Result<Balances> ConvertWinnings(AccountId account, Paisa amount, const std::string& request);

  // Operators. `actor` names who decided (written to the audit trail).
  Status DecideDeposit(std::int64_t id, bool approve, const std::string& actor, const std::string& note);
  Status DecideWithdrawal(std::int64_t id, bool approve, const std::string& actor, const std::string& note);
  Status DecideKyc(std::int64_t id, bool approve, const std::string& actor, const std::string& note);
  // Credits (amount > 0) or debits an account. `reference` is the operator's own reference for
  // this adjustment: the same reference can be used once only.
  Status Adjust(AccountId account, BalanceKind kind, Paisa amount, const std::string& reason,
                const std::string& reference, const std::string& actor);
  Status SetBanned(AccountId account, bool banned, const std::string& actor, const std::string& note);

 private:
  Status CheckPlayer(StoreTxn& txn, AccountId account, Account& out) const;
  Status OwnDocument(StoreTxn& txn, AccountId account, const std::string& address, std::string& token,
                     const char* missing) const;
  Status CheckDepositForm(const DepositForm& form) const;
  Status HoldWithdrawal(StoreTxn& txn, LedgerWriter& ledger, Withdrawal& w);
  void Audit(StoreTxn& txn, const std::string& actor, const std::string& action, const std::string& target,
             const std::string& detail);

  const ServerConfig& config_;
  Store& store_;
  UploadStore& uploads_;
  Clock clock_;
};

}  // namespace server
