// Deposits, withdrawals, identity submissions and the operators' decisions.
#include "server/Wallet.h"

#include <algorithm>
#include <set>

#include "net/Log.h"
#include "server/ResponsiblePlay.h"

namespace server {

namespace {

// Takes player requests for deposits, withdrawals and identity checks, stores them as pending, and
// lets an operator decide each one once. Balances change only through ledger posts: an approved
// deposit is credited, a withdrawal is debited when requested and credited back when rejected.
// Each write runs in one transaction, and later steps can still refuse after earlier rows were
// written, so a refusal has to undo the whole lambda. The identity decision sets the account's
// kycStatus, which RequestWithdrawal requires to be verified. Audit rows and ledger references
// share "kind:id" names.
const PaymentMethodConfig* MethodConfig(const ServerConfig& c, const std::string& name) {
  if (name == "EasyPaisa") return &c.easypaisa;
  if (name == "JazzCash") return &c.jazzcash;
  if (name == "SadaPay") return &c.sadapay;
  if (name == "Bank Transfer") return &c.bank;
  return nullptr;
}

constexpr const char* kUploadFirst = "Please upload the picture first";

// Ref("deposit", 12) gives "deposit:12". Decisions write audit rows under this text and
// AuditAboutAccount searches by it, so a changed format would no longer find rows already stored.
std::string Ref(const char* kind, std::int64_t id) { return std::string(kind) + ":" + std::to_string(id); }

}  // namespace

// The names repeat those in MethodConfig. Change both together, or a name accepted here is refused
// by CheckDepositForm as unknown. Whether the method is enabled plays no part here.
bool IsPaymentMethod(const std::string& name) {
  return name == "EasyPaisa" || name == "JazzCash" || name == "SadaPay" || name == "Bank Transfer";
}

std::vector<AuditEntry> AuditAboutAccount(StoreTxn& txn, AccountId account) {
  // A set asks for each target once, so no audit row is collected twice. The "account:" text must
  // equal the one that Adjust and SetBanned write.
  std::set<std::string> targets = {"account:" + std::to_string(account)};
  for (const Deposit& d : txn.DepositsOf(account)) targets.insert(Ref("deposit", d.id));
  for (const Withdrawal& w : txn.WithdrawalsOf(account)) targets.insert(Ref("withdrawal", w.id));
  // Submissions are read by status, not by account, so all three statuses are walked and the other
  // accounts' rows dropped.
  for (const char* status : {kyc::kPending, kyc::kVerified, kyc::kRejected})
    for (const KycSubmission& k : txn.KycWithStatus(status))
      if (k.account == account) targets.insert(Ref("kyc", k.id));
  std::vector<AuditEntry> audit;
  for (const std::string& target : targets)
    for (AuditEntry& a : txn.AuditOf(target)) audit.push_back(std::move(a));
  // The set yields targets in text order, where "deposit:10" comes before "deposit:2", so the rows
  // are put in order by their own id.
  std::sort(audit.begin(), audit.end(), [](const AuditEntry& x, const AuditEntry& y) { return x.id < y.id; });
  return audit;
}

Wallet::Wallet(const ServerConfig& config, Store& store, UploadStore& uploads, Clock clock)
    : config_(config), store_(store), uploads_(uploads), clock_(std::move(clock)) {}

// Writes through the caller's transaction, so the audit row is kept or lost together with the
// change it describes.
void Wallet::Audit(StoreTxn& txn, const std::string& actor, const std::string& action, const std::string& target,
                   const std::string& detail) {
  txn.AppendAudit({0, actor, action, target, detail, clock_()});
}

// Fills `out` only on success. RequestDeposit, RequestWithdrawal and ConvertWinnings go through
// here; SubmitKyc makes its own checks, so maintenance mode does not stop it.
Status Wallet::CheckPlayer(StoreTxn& txn, AccountId account, Account& out) const {
  auto found = txn.AccountById(account);
  if (!found) return Status::Refuse("Unknown account");
  if (found->banned) return Status::Refuse("Your account is blocked");
  if (config_.maintainanceMode == 1) return Status::Refuse("Game Under Maintenance");
  out = *found;
  return Status::Ok();
}

// The address must name a document picture that this account uploaded; `missing` is the
// refusal when it names no picture at all.
Status Wallet::OwnDocument(StoreTxn& txn, AccountId account, const std::string& address, std::string& token,
                           const char* missing) const {
  auto parsed = UploadStore::TokenOfAddress(address);
  if (!parsed) return Status::Refuse(missing);
  auto upload = txn.UploadByToken(*parsed);
  // An unknown token, another account's picture and a picture of the wrong kind get the same
  // refusal, so the reply does not tell which it was.
  if (!upload || upload->account != account || upload->kind != upload_kind::kDocument)
    return Status::Refuse("The picture was not uploaded by this account");
  // Written only after every check passed; on a refusal the caller's token stays as it was.
  token = *parsed;
  return Status::Ok();
}

Status Wallet::CheckDepositForm(const DepositForm& f) const {
  // Limits are configured in whole rupees and amounts come in paisa. With a minimum of 100 rupees
  // the bound is 10000 paisa: 10000 passes and 9999 is refused. Both ends are inclusive.
  if (f.amount < Paisa{config_.minDeposit} * kPaisaPerRupee || f.amount > Paisa{config_.maxDeposit} * kPaisaPerRupee)
    return Status::Refuse("Amount must be between " + std::to_string(config_.minDeposit) + " and " +
                          std::to_string(config_.maxDeposit) + " PKR.");
  const PaymentMethodConfig* method = MethodConfig(config_, f.method);
  if (!method) return Status::Refuse("Unknown payment method");
  if (!method->enabled) return Status::Refuse("This payment method is switched off");
  if (f.orderId.empty() || f.txnId.empty() || f.senderTitle.empty() || f.senderNumber.empty())
    return Status::Refuse("Please fill all required fields.");
  return Status::Ok();
}

// Checks the form against the configuration first, then does everything that depends on stored
// data inside one write transaction. No balance moves here; the credit comes from DecideDeposit.
Result<Deposit> Wallet::RequestDeposit(AccountId account, const DepositForm& form) {
  Status valid = CheckDepositForm(form);
  if (!valid) return valid;
  Deposit deposit;
  Status written = store_.Write([&](StoreTxn& txn) {
    Account player;
    Status ok = CheckPlayer(txn, account, player);
    if (!ok) return ok;
    // Must come before the limit and reference checks: a resent order would otherwise be refused
    // because its own first row already uses the reference. A resend needs the same amount and
    // transaction id, and gets the stored deposit back whatever its status is now.
    if (auto earlier = txn.DepositByOrder(account, form.orderId)) {
      if (earlier->amount != form.amount || earlier->txnId != form.txnId)
        return Status::Refuse("This order id was already used for another deposit");
      deposit = *earlier;
      return Status::Ok();
    }
    int pending = 0;
    for (const Deposit& d : txn.DepositsOf(account)) pending += d.status == request_status::kPending;
    // Paused play and the player's deposit limits (which count waiting deposits too).
    deposit.createdAt = clock_();
    // Judged at the same time that is stored as createdAt, so the limit check and the record agree
    // on when the deposit was made.
    ok = RefuseDeposit(txn, account, form.amount, deposit.createdAt);
    if (!ok) return ok;
    // The new deposit is not in the count yet: with 9 waiting it becomes the tenth, with 10
    // waiting it is refused.
    if (pending >= kMaxPendingDeposits)
      return Status::Refuse("Too many deposits are waiting for review. Please wait for them to be checked.");
    // The lookup passes the method and the reference but no account.
    if (txn.DepositReferenceUsed(form.method, form.txnId))
      return Status::Refuse("This transaction reference was already submitted");
    std::string token;
    ok = OwnDocument(txn, account, form.screenshotAddress, token, "Please upload payment screenshot.");
    if (!ok) return ok;
    deposit.account = account;
    deposit.orderId = form.orderId;
    deposit.txnId = form.txnId;
    deposit.amount = form.amount;
    deposit.method = form.method;
    deposit.senderTitle = form.senderTitle;
    deposit.senderNumber = form.senderNumber;
    deposit.screenshotToken = token;
    auto id = txn.InsertDeposit(deposit);
    // An insert that yields no id is answered as a clash of order ids.
    if (!id) return Status::Refuse("This order id was already used for another deposit");
    deposit.id = *id;
    return Status::Ok();
  });
  if (!written) return written;
  net::Log("[MONEY] deposit " + std::to_string(deposit.id) + " pending for account " + std::to_string(account) +
           " amount=" + RupeeText(deposit.amount) + " method=" + deposit.method);
  return deposit;
}

// Splits the amount over the two balances and debits them at once. With winnings 3000, points 5000
// and amount 4000 it takes 3000 from winnings and 1000 from points. The split is stored in the
// record because DecideWithdrawal needs it to return each part to where it came from.
Status Wallet::HoldWithdrawal(StoreTxn& txn, LedgerWriter& ledger, Withdrawal& w) {
  Paisa winnings = txn.Balance(w.account, BalanceKind::Winnings);
  Paisa points = txn.Balance(w.account, BalanceKind::Points);
  if (winnings + points < w.amount) return Status::Refuse("* Insufficient balance (points + winnings).");
  w.fromWinnings = std::min(winnings, w.amount);
  w.fromPoints = w.amount - w.fromWinnings;
  w.createdAt = clock_();
  // Inserted before the posts because the new id is part of their reference and keys.
  w.id = txn.InsertWithdrawal(w);
  std::string ref = Ref("withdrawal", w.id);
  for (auto [kind, part] : {std::pair{BalanceKind::Winnings, w.fromWinnings}, std::pair{BalanceKind::Points, w.fromPoints}}) {
    // When winnings cover the whole amount the points part is 0, and no empty row is posted.
    if (part == 0) continue;
    // The part is negated to make a debit. Both rows belong to one withdrawal, so the kind in the
    // key keeps them apart.
    auto posted = ledger.Post({0, w.account, kind, -part, "withdraw_hold", ref,
                               "withdraw_hold:" + std::to_string(w.id) + ":" + std::string(KindName(kind)), w.createdAt});
    if (!posted) return posted.status();
  }
  return Status::Ok();
}

Result<Withdrawal> Wallet::RequestWithdrawal(AccountId account, const WithdrawalForm& form) {
  if (config_.withdrawalMethod != 1) return Status::Refuse("Withdrawals are switched off");
  if (form.amount < Paisa{config_.minWithdraw} * kPaisaPerRupee)
    return Status::Refuse("* Min Withdraw Amount is " + std::to_string(config_.minWithdraw));
  if (form.amount > Paisa{config_.maxWithdraw} * kPaisaPerRupee)
    return Status::Refuse("* Max Withdraw Amount is " + std::to_string(config_.maxWithdraw));
  Withdrawal w;
  w.account = account;
  w.amount = form.amount;
  w.method = form.method;
  w.accountTitle = form.accountTitle;
  w.walletNumber = form.walletNumber;
  w.bankName = form.bankName;
  w.accountNumber = form.accountNumber;
  w.ifsc = form.ifsc;
  w.upiId = form.upiId;
  w.bankId = form.bankId;
  // The lambda fills in the split, time and id of `w` by reference, so the log line and the
  // returned record carry them.
  Status written = WriteMoney(store_, [&](StoreTxn& txn, LedgerWriter& ledger) {
    Account player;
    Status ok = CheckPlayer(txn, account, player);
    if (!ok) return ok;
    if (player.kycStatus != kyc::kVerified) return Status::Refuse("Please verify KYC first.");
    return HoldWithdrawal(txn, ledger, w);
  });
  if (!written) return written;
  net::Log("[MONEY] withdrawal " + std::to_string(w.id) + " pending for account " + std::to_string(account) +
           " amount=" + RupeeText(w.amount));
  return w;
}

Result<KycSubmission> Wallet::SubmitKyc(AccountId account, const KycForm& form) {
  KycSubmission k;
  Status written = store_.Write([&](StoreTxn& txn) {
    auto player = txn.AccountById(account);
    if (!player) return Status::Refuse("Unknown account");
    if (player->banned) return Status::Refuse("Your account is blocked");
    // Only an account with no submission or a rejected one gets past these two checks, so at most
    // one submission waits per account.
    if (player->kycStatus == kyc::kPending) return Status::Refuse("Your KYC verification is pending.");
    if (player->kycStatus == kyc::kVerified) return Status::Refuse("Your KYC is already verified.");
    Status ok = OwnDocument(txn, account, form.frontAddress, k.frontToken, kUploadFirst);
    // The back picture is optional, but when given it must pass the same ownership check. Testing
    // `ok` first keeps the refusal of the front picture.
    if (ok && !form.backAddress.empty()) ok = OwnDocument(txn, account, form.backAddress, k.backToken, kUploadFirst);
    if (!ok) return ok;
    k.account = account;
    k.documentNumber = form.documentNumber;
    k.firstName = form.firstName;
    k.lastName = form.lastName;
    k.dob = form.dob;
    k.documentType = form.documentType;
    k.createdAt = clock_();
    k.id = txn.InsertKyc(k);
    // Changed in the same transaction as the insert; this status is what blocks a second
    // submission.
    player->kycStatus = kyc::kPending;
    txn.UpdateAccount(*player);
    return Status::Ok();
  });
  if (!written) return written;
  net::Log("[KYC] submission " + std::to_string(k.id) + " pending for account " + std::to_string(account));
  return k;
}

Status Wallet::DecideDeposit(std::int64_t id, bool approve, const std::string& actor, const std::string& note) {
  return WriteMoney(store_, [&](StoreTxn& txn, LedgerWriter& ledger) {
    auto d = txn.DepositById(id);
    if (!d) return Status::Refuse("No deposit " + std::to_string(id));
    // Read inside the transaction that also changes it, so a second decision finds the status
    // already set and cannot credit the deposit again.
    if (d->status != request_status::kPending) return Status::Refuse("Deposit " + std::to_string(id) + " is already " + d->status);
    d->status = approve ? request_status::kApproved : request_status::kRejected;
    d->decidedAt = clock_();
    d->note = note;
    txn.UpdateDepositDecision(*d);
    std::string ref = Ref("deposit", id);
    // A rejection posts nothing, since the request never touched a balance.
    if (approve) {
      auto posted = ledger.Post({0, d->account, BalanceKind::Points, d->amount, "deposit", ref, "deposit:" + std::to_string(id), d->decidedAt});
      if (!posted) return posted.status();
      for (const OfferConfig& offer : config_.offers) {
        // An offer applies only when its rupee value equals the deposit exactly. With bidValue 500
        // and extraAmount 50, a deposit of 50000 paisa earns 5000 paisa of bonus, and one of 50100
        // earns none.
        if (offer.extraAmount <= 0 || offer.bidValue * kPaisaPerRupee != d->amount) continue;
        posted = ledger.Post({0, d->account, BalanceKind::Bonus, offer.extraAmount * kPaisaPerRupee, "deposit_offer", ref,
                              "deposit_offer:" + std::to_string(id), d->decidedAt});
        if (!posted) return posted.status();
        // Only the first matching offer counts; the key holds just the deposit id, so there is
        // room for one bonus per deposit.
        break;
      }
    }
    Audit(txn, actor, approve ? "deposit_approve" : "deposit_reject", ref, note);
    return Status::Ok();
  });
}

Status Wallet::DecideWithdrawal(std::int64_t id, bool approve, const std::string& actor, const std::string& note) {
  return WriteMoney(store_, [&](StoreTxn& txn, LedgerWriter& ledger) {
    auto w = txn.WithdrawalById(id);
    if (!w) return Status::Refuse("No withdrawal " + std::to_string(id));
    if (w->status != request_status::kPending)
      return Status::Refuse("Withdrawal " + std::to_string(id) + " is already " + w->status);
    w->status = approve ? request_status::kApproved : request_status::kRejected;
    w->decidedAt = clock_();
    w->note = note;
    txn.UpdateWithdrawalDecision(*w);
    std::string ref = Ref("withdrawal", id);
    // Approval posts nothing because HoldWithdrawal already took the amount. Rejection credits the
    // stored parts back: 3000 to winnings and 1000 to points for a hold split that way.
    if (!approve) {
      for (auto [kind, part] : {std::pair{BalanceKind::Winnings, w->fromWinnings}, std::pair{BalanceKind::Points, w->fromPoints}}) {
        if (part == 0) continue;
        auto posted = ledger.Post({0, w->account, kind, part, "withdraw_return", ref,
                                   "withdraw_return:" + std::to_string(id) + ":" + std::string(KindName(kind)), w->decidedAt});
        if (!posted) return posted.status();
      }
    }
    Audit(txn, actor, approve ? "withdraw_approve" : "withdraw_reject", ref, note);
    return Status::Ok();
  });
}

Status Wallet::DecideKyc(std::int64_t id, bool approve, const std::string& actor, const std::string& note) {
  return store_.Write([&](StoreTxn& txn) {
    auto k = txn.KycById(id);
    if (!k) return Status::Refuse("No KYC submission " + std::to_string(id));
    if (k->status != kyc::kPending) return Status::Refuse("KYC submission " + std::to_string(id) + " is already decided");
    auto player = txn.AccountById(k->account);
    if (!player) return Status::Refuse("Unknown account");
    k->status = approve ? kyc::kVerified : kyc::kRejected;
    k->decidedAt = clock_();
    k->note = note;
    txn.UpdateKycDecision(*k);
    // The account takes over the submission's result; after a rejection SubmitKyc accepts a new
    // one.
    player->kycStatus = k->status;
    txn.UpdateAccount(*player);
    Audit(txn, actor, approve ? "kyc_approve" : "kyc_reject", Ref("kyc", id), note);
    return Status::Ok();
  });
}

Result<Balances> Wallet::ConvertWinnings(AccountId account, Paisa amount, const std::string& request) {
  // The amount is negated below for the winnings side, so a negative one would move money the
  // other way.
  if (amount <= 0) return Status::Refuse("Please enter a valid amount.");
  Balances after;
  Status written = WriteMoney(store_, [&](StoreTxn& txn, LedgerWriter& ledger) {
    Account player;
    Status ok = CheckPlayer(txn, account, player);
    if (!ok) return ok;
    const std::string ref = "convert:" + std::to_string(account) + ":" + request;
    // The same request again: already done, nothing more to move.
    const bool done = txn.LedgerKeyExists(ref + ":" + std::string(KindName(BalanceKind::Winnings)));
    // The balance is not checked for a repeat: after 800 of 1000 winnings were moved, only 200
    // remain and the same request would be refused as short.
    if (!done && txn.Balance(account, BalanceKind::Winnings) < amount) return Status::Refuse("Insufficient winning amount");
    const EpochSeconds now = clock_();
    // A repeat runs the same posts with the same keys and leaves it to the ledger to recognise
    // them.
    for (auto [kind, part] : {std::pair{BalanceKind::Winnings, -amount}, std::pair{BalanceKind::Points, amount}}) {
      auto posted = ledger.Post({0, account, kind, part, "convert_to_points", ref, ref + ":" + std::string(KindName(kind)), now});
      if (!posted) return posted.status();
    }
    // Read after the posts and in the same transaction, so the answer includes this conversion.
    after = BalancesOf(txn, account);
    return Status::Ok();
  });
  if (!written) return written;
  return after;
}

Status Wallet::Adjust(AccountId account, BalanceKind kind, Paisa amount, const std::string& reason,
                      const std::string& reference, const std::string& actor) {
  if (reason.empty()) return Status::Refuse("An adjustment needs a reason");
  if (reference.empty()) return Status::Refuse("An adjustment needs a reference");
  return WriteMoney(store_, [&](StoreTxn& txn, LedgerWriter& ledger) {
    if (!txn.AccountById(account)) return Status::Refuse("Unknown account " + std::to_string(account));
    std::string action = amount > 0 ? "admin_credit" : "admin_debit";
    // The key holds neither account nor kind, so a reference used for one account cannot be used
    // for another.
    auto posted = ledger.Post({0, account, kind, amount, action + ": " + reason, "admin:" + reference,
                               "admin:" + reference, clock_()});
    if (!posted) return posted.status();
    // Unlike a repeated conversion, a repeated reference is refused, so the operator is not told
    // that a second adjustment went through. It also stops before a second audit row is written.
    if (posted.value() == LedgerWriter::Outcome::AlreadyPosted)
      return Status::Refuse("Reference " + reference + " was already used");
    Audit(txn, actor, action, "account:" + std::to_string(account),
          std::string(KindName(kind)) + " " + RupeeText(amount) + " " + reason);
    return Status::Ok();
  });
}

// Does not compare with the current state, so banning a banned account succeeds and adds another
// audit row. The flag takes effect when CheckPlayer or SubmitKyc next reads the account.
Status Wallet::SetBanned(AccountId account, bool banned, const std::string& actor, const std::string& note) {
  return store_.Write([&](StoreTxn& txn) {
    auto player = txn.AccountById(account);
    if (!player) return Status::Refuse("Unknown account " + std::to_string(account));
    player->banned = banned;
    txn.UpdateAccount(*player);
    Audit(txn, actor, banned ? "ban" : "unban", "account:" + std::to_string(account), note);
    return Status::Ok();
  });
}

}  // namespace server
