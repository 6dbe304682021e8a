// The PostgreSQL store: the transaction object maps each StoreTxn operation onto one statement;
// Write/Read bracket the work with BEGIN (and the writers' lock) and COMMIT or ROLLBACK.
#include "server/PostgresStore.h"

#include <type_traits>

#include "server/Postgres.h"
#include "server/PostgresSchema.h"

namespace server {

namespace {

// NextAccountId hands this out when the accounts table is empty; later ids count up from the
// highest one stored.
constexpr AccountId kFirstAccountId = 100001;
// The advisory lock every write transaction takes first: one writer at a time across processes.
constexpr const char* kTakeWriteLock = "SELECT pg_advisory_xact_lock(7318201946)";

// One row of a result, read column by column as the SQLite store reads its statements.
struct Row {
  // A reference, so a Row must not outlive the PgRows it points into. Rows and FirstRow build one
  // for a single reader call, and the readers copy the values out.
  const PgRows& rows;
  int index;
  std::int64_t Int(int c) const { return rows.Int(index, c); }
  std::string Text(int c) const { return rows.Text(index, c); }
};

// The order here is a contract with ReadAccount, which reads by position: the first stats block
// fills columns 12 to 19 and the device block 30 to 37. A column added in the middle must be added
// at the same place in the reader, or every later field shifts.
const char* kAccountColumns =
    "id, username, phone, google_subject, email, photo_url, state, referral_code, referred_by, "
    "password_hash, banned, level, online_played, online_won, friend_played, friend_won, tokens_mine, "
    "tokens_opponents, streak_current, streak_best, device_token, kyc_status, bank_id, upi_id, upi_name, "
    "acc_holder, bank_name, acc_number, ifsc, created_at, device_online_played, device_online_won, "
    "device_friend_played, device_friend_won, device_tokens_mine, device_tokens_opponents, device_streak_current, "
    "device_streak_best";

// Takes the column counter by reference and leaves it eight further on, so the caller carries on
// with the next column. ReadAccount uses it twice, moving from 12 to 20 and from 30 to 38.
// StatsArgs binds the same eight values in the same order.
void ReadStats(const Row& q, int& c, PlayerStats& s) {
  s.onlinePlayed = q.Int(c++);
  s.onlineWon = q.Int(c++);
  s.friendPlayed = q.Int(c++);
  s.friendWon = q.Int(c++);
  s.tokensMine = q.Int(c++);
  s.tokensOpponents = q.Int(c++);
  s.streakCurrent = q.Int(c++);
  s.streakBest = q.Int(c++);
}

Account ReadAccount(const Row& q) {
  Account a;
  int c = 0;
  a.id = q.Int(c++);
  a.username = q.Text(c++);
  a.phone = q.Text(c++);
  a.googleSubject = q.Text(c++);
  a.email = q.Text(c++);
  a.photoUrl = q.Text(c++);
  a.state = q.Text(c++);
  a.referralCode = q.Text(c++);
  a.referredBy = q.Int(c++);
  a.passwordHash = q.Text(c++);
  a.banned = q.Int(c++) != 0;
  a.level = static_cast<int>(q.Int(c++));
  ReadStats(q, c, a.stats);
  a.deviceToken = q.Text(c++);
  a.kycStatus = q.Text(c++);
  a.payout.bankId = q.Text(c++);
  a.payout.upiId = q.Text(c++);
  a.payout.upiName = q.Text(c++);
  a.payout.accHolder = q.Text(c++);
  a.payout.bankName = q.Text(c++);
  a.payout.accNumber = q.Text(c++);
  a.payout.ifsc = q.Text(c++);
  a.createdAt = q.Int(c++);
  ReadStats(q, c, a.deviceStats);
  return a;
}

const char* kLedgerColumns = "id, account_id, kind, amount, reason, reference, natural_key, created_at";

// Uses fixed positions, so it depends on the order of kLedgerColumns. A kind text that
// KindFromName gives no value for is read as Points.
LedgerEntry ReadLedger(const Row& q) {
  LedgerEntry e;
  e.id = q.Int(0);
  e.account = q.Int(1);
  e.kind = KindFromName(q.Text(2)).value_or(BalanceKind::Points);
  e.amount = q.Int(3);
  e.reason = q.Text(4);
  e.reference = q.Text(5);
  e.key = q.Text(6);
  e.time = q.Int(7);
  return e;
}

const char* kDepositColumns =
    "id, account_id, order_id, txn_id, amount, method, sender_title, sender_number, screenshot_token, "
    "status, created_at, decided_at, note";

// Positions follow kDepositColumns. InsertDeposit does not write decided_at and note;
// UpdateDepositDecision fills them in.
Deposit ReadDeposit(const Row& q) {
  Deposit d;
  d.id = q.Int(0);
  d.account = q.Int(1);
  d.orderId = q.Text(2);
  d.txnId = q.Text(3);
  d.amount = q.Int(4);
  d.method = q.Text(5);
  d.senderTitle = q.Text(6);
  d.senderNumber = q.Text(7);
  d.screenshotToken = q.Text(8);
  d.status = q.Text(9);
  d.createdAt = q.Int(10);
  d.decidedAt = q.Int(11);
  d.note = q.Text(12);
  return d;
}

const char* kWithdrawalColumns =
    "id, account_id, amount, from_winnings, from_points, method, account_title, wallet_number, bank_name, "
    "account_number, ifsc, upi_id, bank_id, status, created_at, decided_at, note";

// Positions follow kWithdrawalColumns; change the two together.
Withdrawal ReadWithdrawal(const Row& q) {
  Withdrawal w;
  w.id = q.Int(0);
  w.account = q.Int(1);
  w.amount = q.Int(2);
  w.fromWinnings = q.Int(3);
  w.fromPoints = q.Int(4);
  w.method = q.Text(5);
  w.accountTitle = q.Text(6);
  w.walletNumber = q.Text(7);
  w.bankName = q.Text(8);
  w.accountNumber = q.Text(9);
  w.ifsc = q.Text(10);
  w.upiId = q.Text(11);
  w.bankId = q.Text(12);
  w.status = q.Text(13);
  w.createdAt = q.Int(14);
  w.decidedAt = q.Int(15);
  w.note = q.Text(16);
  return w;
}

const char* kKycColumns =
    "id, account_id, document_number, first_name, last_name, dob, document_type, front_token, back_token, "
    "status, created_at, decided_at, note";

KycSubmission ReadKyc(const Row& q) {
  KycSubmission k;
  k.id = q.Int(0);
  k.account = q.Int(1);
  k.documentNumber = q.Text(2);
  k.firstName = q.Text(3);
  k.lastName = q.Text(4);
  k.dob = q.Text(5);
  k.documentType = q.Text(6);
  k.frontToken = q.Text(7);
  k.backToken = q.Text(8);
  k.status = q.Text(9);
  k.createdAt = q.Int(10);
  k.decidedAt = q.Int(11);
  k.note = q.Text(12);
  return k;
}

const char* kGameColumns =
    "id, account_id, username, creator, seat_limit, type, game_mode, stake, win_money, game_status, match_ref, "
    "played_at";

// Positions follow kGameColumns. The seat limit is narrowed from the 64-bit column value to int.
GameRecord ReadGame(const Row& q) {
  GameRecord g;
  g.id = q.Int(0);
  g.account = q.Int(1);
  g.username = q.Text(2);
  g.creator = q.Text(3);
  g.seatLimit = static_cast<int>(q.Int(4));
  g.type = q.Text(5);
  g.gameMode = q.Text(6);
  g.stake = q.Int(7);
  g.winMoney = q.Int(8);
  g.gameStatus = q.Text(9);
  g.matchRef = q.Text(10);
  g.playedAt = q.Int(11);
  return g;
}

// There is no shared column list here: the positions match the SELECT written out in
// UploadByToken.
Upload ReadUpload(const Row& q) {
  Upload u;
  u.token = q.Text(0);
  u.account = q.Int(1);
  u.kind = q.Text(2);
  u.fileName = q.Text(3);
  u.mime = q.Text(4);
  u.size = q.Int(5);
  u.createdAt = q.Int(6);
  return u;
}

// Aggregate initialisation, so the column order in AuditOf has to match the order in which
// AuditEntry declares its fields.
AuditEntry ReadAudit(const Row& q) { return AuditEntry{q.Int(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Int(5)}; }

// Glues plain text together without escaping. Callers pass fixed SQL in rest and leave a ? for
// each value, which travels separately in PgArgs.
std::string Select(const char* columns, const std::string& rest) { return std::string("SELECT ") + columns + " " + rest; }

// Empty text stands for "none" in the records; the unique columns hold NULL then.
PgArgs& Optional(PgArgs& args, const std::string& value) { return value.empty() ? args.Null() : args.Arg(value); }

// Takes the list by value and returns it, so callers move theirs in and assign the result back.
// The eight values must line up with the stats columns in the UPDATE.
PgArgs StatsArgs(PgArgs args, const PlayerStats& s) {
  args.Arg(s.onlinePlayed).Arg(s.onlineWon).Arg(s.friendPlayed).Arg(s.friendWon);
  args.Arg(s.tokensMine).Arg(s.tokensOpponents).Arg(s.streakCurrent).Arg(s.streakBest);
  return args;
}

class PostgresTxn final : public StoreTxn {
 public:
  // Only borrows the connection and never begins or ends a transaction; PostgresStore::Run does
  // that around each use.
  explicit PostgresTxn(PgConnection& db) : db_(db) {}

  // Picks the id itself and ignores a.id. Fields missing from the INSERT, such as the ban flag,
  // statistics and payout details, start from the table's own defaults. ON CONFLICT DO NOTHING
  // turns a duplicate into an empty result instead of an error, which matters because PostgreSQL
  // refuses further work in a transaction after a failed statement.
  std::optional<AccountId> InsertAccount(const Account& a) override {
    AccountId id = NextAccountId();
    PgArgs args;
    args.Arg(id).Arg(a.username);
    // Unique constraints in PostgreSQL by default let many NULLs coexist, so any number of
    // accounts may lack a phone or a Google subject; empty strings would collide with each other.
    Optional(args, a.phone);
    Optional(args, a.googleSubject);
    args.Arg(a.email).Arg(a.photoUrl).Arg(a.state).Arg(a.referralCode).Arg(a.referredBy);
    args.Arg(a.passwordHash).Arg(a.level).Arg(a.deviceToken).Arg(a.createdAt);
    PgRows r = db_.Query(
        "INSERT INTO accounts (id, username, phone, google_subject, email, photo_url, state, referral_code, "
        "referred_by, password_hash, level, device_token, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?) "
        "ON CONFLICT DO NOTHING",
        args);
    if (r.Changed() == 0) return std::nullopt;
    return id;
  }

  std::optional<Account> AccountById(AccountId id) override { return OneAccount("WHERE id = ?", PgArgs().Arg(id)); }
  // InsertAccount stores an empty phone as NULL, and NULL equals nothing in SQL, so searching for
  // empty text does not find the accounts without a phone. The same holds for AccountByGoogle.
  std::optional<Account> AccountByPhone(const std::string& phone) override {
    return OneAccount("WHERE phone = ?", PgArgs().Arg(phone));
  }
  std::optional<Account> AccountByGoogle(const std::string& subject) override {
    return OneAccount("WHERE google_subject = ?", PgArgs().Arg(subject));
  }
  std::optional<Account> AccountByReferralCode(const std::string& code) override {
    return OneAccount("WHERE referral_code = ?", PgArgs().Arg(code));
  }

  bool ReferralCodeTaken(const std::string& code) override {
    return db_.Query("SELECT 1 FROM accounts WHERE referral_code = ?", PgArgs().Arg(code)).Count() > 0;
  }

  // COUNT without GROUP BY yields one row even when nothing matches, so reading row 0 needs no
  // check first.
  int CountReferrals(AccountId id) override {
    return static_cast<int>(db_.Query("SELECT COUNT(*) FROM accounts WHERE referred_by = ?", PgArgs().Arg(id)).Int(0, 0));
  }

  std::vector<Account> AllAccounts() override {
    return Rows(Select(kAccountColumns, "FROM accounts ORDER BY id"), ReadAccount);
  }

  // Overwrites the whole mutable part of the record, so pass an account read in the same Write; an
  // older copy would undo changes made since. Phone, Google subject, referral code and creation
  // time are not written, and changes to them in the struct are dropped. The arguments must follow
  // the order of the SET list, with the id last for the WHERE.
  void UpdateAccount(const Account& a) override {
    PgArgs args;
    args.Arg(a.username).Arg(a.email).Arg(a.photoUrl).Arg(a.state).Arg(a.referredBy);
    // The flag is stored as an integer 0 or 1, and ReadAccount turns any non-zero value back into
    // true.
    args.Arg(a.passwordHash).Arg(std::int64_t{a.banned ? 1 : 0}).Arg(a.level);
    args = StatsArgs(std::move(args), a.stats);
    args.Arg(a.deviceToken).Arg(a.kycStatus);
    const PayoutDetails& p = a.payout;
    args.Arg(p.bankId).Arg(p.upiId).Arg(p.upiName).Arg(p.accHolder).Arg(p.bankName).Arg(p.accNumber).Arg(p.ifsc);
    args = StatsArgs(std::move(args), a.deviceStats);
    args.Arg(a.id);
    db_.Query(
        "UPDATE accounts SET username=?, email=?, photo_url=?, state=?, referred_by=?, password_hash=?, banned=?, "
        "level=?, online_played=?, online_won=?, friend_played=?, friend_won=?, tokens_mine=?, tokens_opponents=?, "
        "streak_current=?, streak_best=?, device_token=?, kyc_status=?, bank_id=?, upi_id=?, upi_name=?, "
        "acc_holder=?, bank_name=?, acc_number=?, ifsc=?, device_online_played=?, device_online_won=?, "
        "device_friend_played=?, device_friend_won=?, device_tokens_mine=?, device_tokens_opponents=?, "
        "device_streak_current=?, device_streak_best=? WHERE id=?",
        args);
  }

  // The natural key makes a posting repeatable. The first append with a given key changes one row
  // and returns true; a second with the same key changes none, returns false and leaves the
  // balance as it was. The duplicate raises no error, so the transaction can go on.
  bool AppendLedger(const LedgerEntry& e) override {
    PgArgs args;
    args.Arg(e.account).Arg(KindName(e.kind)).Arg(e.amount).Arg(e.reason).Arg(e.reference).Arg(e.key).Arg(e.time);
    return db_
               .Query(
                   "INSERT INTO ledger (account_id, kind, amount, reason, reference, natural_key, created_at) "
                   "VALUES (?,?,?,?,?,?,?) ON CONFLICT (natural_key) DO NOTHING",
                   args)
               .Changed() == 1;
  }

  bool LedgerKeyExists(const std::string& key) override {
    return db_.Query("SELECT 1 FROM ledger WHERE natural_key = ?", PgArgs().Arg(key)).Count() > 0;
  }

  // The balance is not stored anywhere here but summed from the ledger on each call: entries of
  // 500 and -200 give 300. COALESCE turns the NULL that SUM yields for no rows into 0.
  Paisa Balance(AccountId account, BalanceKind kind) override {
    return db_
        .Query("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE account_id = ? AND kind = ?",
               PgArgs().Arg(account).Arg(KindName(kind)))
        .Int(0, 0);
  }

  std::vector<LedgerEntry> LedgerOf(AccountId account) override {
    return Rows(Select(kLedgerColumns, "FROM ledger WHERE account_id = ? ORDER BY id"), ReadLedger, PgArgs().Arg(account));
  }

  // Sums per account and keeps only positive totals, so prizes of 300 and -300 drop the account
  // out. Equal totals are ordered by account id, which keeps the cut made by LIMIT the same from
  // call to call.
  std::vector<std::pair<AccountId, Paisa>> TopPrizeWinners(EpochSeconds since, int limit) override {
    return Rows(
        "SELECT account_id, SUM(amount) AS won FROM ledger WHERE reason = 'prize' AND kind = 'winnings' "
        "AND created_at >= ? GROUP BY account_id HAVING SUM(amount) > 0 ORDER BY won DESC, account_id LIMIT ?",
        [](const Row& q) { return std::pair<AccountId, Paisa>(q.Int(0), q.Int(1)); }, PgArgs().Arg(since).Arg(limit));
  }

  // Integer division cuts each time down to the start of its UTC day: 1700000000 / 86400 is 19675,
  // and times 86400 gives 1699920000. If since falls inside a day, the first total covers only the
  // rest of that day.
  std::vector<DayTotal> LedgerTotalsByDay(EpochSeconds since) override {
    return Rows(
        "SELECT (created_at / 86400) * 86400 AS day, reason, SUM(amount) FROM ledger WHERE created_at >= ? "
        "GROUP BY day, reason ORDER BY day, reason",
        [](const Row& q) { return DayTotal{q.Int(0), q.Text(1), q.Int(2)}; }, PgArgs().Arg(since));
  }

  // The range includes from and excludes to, so back-to-back ranges count an entry on the border
  // once.
  std::vector<std::pair<std::string, Paisa>> LedgerTotalsOf(AccountId account, EpochSeconds from, EpochSeconds to) override {
    return Rows(
        "SELECT reason, SUM(amount) FROM ledger WHERE account_id = ? AND created_at >= ? AND created_at < ? "
        "GROUP BY reason ORDER BY reason",
        [](const Row& q) { return std::pair<std::string, Paisa>(q.Text(0), q.Int(1)); },
        PgArgs().Arg(account).Arg(from).Arg(to));
  }

  std::vector<DepositLimit> DepositLimitsOf(AccountId account) override {
    return Rows(
        "SELECT account_id, period, amount, next_amount, next_at, set_at FROM deposit_limits WHERE account_id = ? "
        "ORDER BY period",
        [](const Row& q) {
          DepositLimit l;
          l.account = q.Int(0);
          l.period = q.Text(1);
          l.amount = q.Int(2);
          l.nextAmount = q.Int(3);
          l.nextAt = q.Int(4);
          l.setAt = q.Int(5);
          return l;
        },
        PgArgs().Arg(account));
  }

  // One row per account and period: a second save for the same pair replaces the other four
  // columns. In the UPDATE part, excluded names the row that the INSERT tried to add.
  void SaveDepositLimit(const DepositLimit& l) override {
    db_.Query(
        "INSERT INTO deposit_limits (account_id, period, amount, next_amount, next_at, set_at) VALUES (?,?,?,?,?,?) "
        "ON CONFLICT (account_id, period) DO UPDATE SET amount = excluded.amount, next_amount = excluded.next_amount, "
        "next_at = excluded.next_at, set_at = excluded.set_at",
        PgArgs().Arg(l.account).Arg(l.period).Arg(l.amount).Arg(l.nextAmount).Arg(l.nextAt).Arg(l.setAt));
  }

  // Each call adds a row and leaves earlier blocks in place. The id comes from the database
  // through RETURNING; b.id is not used.
  std::int64_t AppendPlayBlock(const PlayBlock& b) override {
    return db_
        .Query("INSERT INTO play_blocks (account_id, kind, starts_at, ends_at, set_by) VALUES (?,?,?,?,?) RETURNING id",
               PgArgs().Arg(b.account).Arg(b.kind).Arg(b.startsAt).Arg(b.endsAt).Arg(b.setBy))
        .Int(0, 0);
  }

  std::vector<PlayBlock> PlayBlocksOf(AccountId account) override {
    return Rows(
        "SELECT id, account_id, kind, starts_at, ends_at, set_by FROM play_blocks WHERE account_id = ? ORDER BY id",
        [](const Row& q) { return PlayBlock{q.Int(0), q.Int(1), q.Text(2), q.Int(3), q.Int(4), q.Text(5)}; },
        PgArgs().Arg(account));
  }

  // An account with no settings row reads as 0, the same answer as a stored 0.
  int RealityCheckMinutes(AccountId account) override {
    PgRows r = db_.Query("SELECT reality_check_minutes FROM play_settings WHERE account_id = ?", PgArgs().Arg(account));
    return r.Count() > 0 ? static_cast<int>(r.Int(0, 0)) : 0;
  }

  void SetRealityCheckMinutes(AccountId account, int minutes) override {
    db_.Query(
        "INSERT INTO play_settings (account_id, reality_check_minutes) VALUES (?,?) "
        "ON CONFLICT (account_id) DO UPDATE SET reality_check_minutes = excluded.reality_check_minutes",
        PgArgs().Arg(account).Arg(minutes));
  }

  // When a unique constraint rejects the row, DO NOTHING skips it and RETURNING gives no row,
  // which becomes nullopt. The caller can tell a duplicate from a new deposit without losing the
  // transaction.
  std::optional<std::int64_t> InsertDeposit(const Deposit& d) override {
    PgArgs args;
    args.Arg(d.account).Arg(d.orderId).Arg(d.txnId).Arg(d.amount).Arg(d.method);
    args.Arg(d.senderTitle).Arg(d.senderNumber).Arg(d.screenshotToken).Arg(d.status).Arg(d.createdAt);
    PgRows r = db_.Query(
        "INSERT INTO deposits (account_id, order_id, txn_id, amount, method, sender_title, sender_number, "
        "screenshot_token, status, created_at) VALUES (?,?,?,?,?,?,?,?,?,?) ON CONFLICT DO NOTHING RETURNING id",
        args);
    if (r.Count() == 0) return std::nullopt;
    return r.Int(0, 0);
  }

  std::optional<Deposit> DepositById(std::int64_t id) override {
    return FirstRow(Select(kDepositColumns, "FROM deposits WHERE id = ?"), ReadDeposit, PgArgs().Arg(id));
  }

  // The order id is matched within one account only, so another account's order with the same id
  // is not returned.
  std::optional<Deposit> DepositByOrder(AccountId account, const std::string& orderId) override {
    return FirstRow(Select(kDepositColumns, "FROM deposits WHERE account_id = ? AND order_id = ?"), ReadDeposit,
                    PgArgs().Arg(account).Arg(orderId));
  }

  // Looks across all accounts. Rejected deposits do not count, so a reference whose only deposit
  // was rejected can be submitted again, while one in any other status blocks it.
  bool DepositReferenceUsed(const std::string& method, const std::string& txnId) override {
    return db_
               .Query("SELECT 1 FROM deposits WHERE method = ? AND txn_id = ? AND status <> ?",
                      PgArgs().Arg(method).Arg(txnId).Arg(request_status::kRejected))
               .Count() > 0;
  }

  std::vector<Deposit> DepositsOf(AccountId account) override {
    return Rows(Select(kDepositColumns, "FROM deposits WHERE account_id = ? ORDER BY id"), ReadDeposit,
                PgArgs().Arg(account));
  }

  std::vector<Deposit> DepositsWithStatus(const std::string& status) override {
    return Rows(Select(kDepositColumns, "FROM deposits WHERE status = ? ORDER BY id"), ReadDeposit, PgArgs().Arg(status));
  }

  // Changes the decision columns only, so edits to the amount or sender in the struct are not
  // saved. The WHERE tests just the id; a caller that must not decide twice has to read the status
  // first, within the same Write.
  void UpdateDepositDecision(const Deposit& d) override {
    db_.Query("UPDATE deposits SET status = ?, decided_at = ?, note = ? WHERE id = ?",
              PgArgs().Arg(d.status).Arg(d.decidedAt).Arg(d.note).Arg(d.id));
  }

  // Records the request only. It adds no ledger entry, so any movement of money is a separate
  // AppendLedger call, best made in the same Write so that both are kept or both are rolled back.
  std::int64_t InsertWithdrawal(const Withdrawal& w) override {
    PgArgs args;
    args.Arg(w.account).Arg(w.amount).Arg(w.fromWinnings).Arg(w.fromPoints).Arg(w.method);
    args.Arg(w.accountTitle).Arg(w.walletNumber).Arg(w.bankName).Arg(w.accountNumber);
    args.Arg(w.ifsc).Arg(w.upiId).Arg(w.bankId).Arg(w.status).Arg(w.createdAt);
    return db_
        .Query(
            "INSERT INTO withdrawals (account_id, amount, from_winnings, from_points, method, account_title, "
            "wallet_number, bank_name, account_number, ifsc, upi_id, bank_id, status, created_at) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?) RETURNING id",
            args)
        .Int(0, 0);
  }

  std::optional<Withdrawal> WithdrawalById(std::int64_t id) override {
    return FirstRow(Select(kWithdrawalColumns, "FROM withdrawals WHERE id = ?"), ReadWithdrawal, PgArgs().Arg(id));
  }

  std::vector<Withdrawal> WithdrawalsOf(AccountId account) override {
    return Rows(Select(kWithdrawalColumns, "FROM withdrawals WHERE account_id = ? ORDER BY id"), ReadWithdrawal,
                PgArgs().Arg(account));
  }

  std::vector<Withdrawal> WithdrawalsWithStatus(const std::string& status) override {
    return Rows(Select(kWithdrawalColumns, "FROM withdrawals WHERE status = ? ORDER BY id"), ReadWithdrawal,
                PgArgs().Arg(status));
  }

  void UpdateWithdrawalDecision(const Withdrawal& w) override {
    db_.Query("UPDATE withdrawals SET status = ?, decided_at = ?, note = ? WHERE id = ?",
              PgArgs().Arg(w.status).Arg(w.decidedAt).Arg(w.note).Arg(w.id));
  }

  // There is no conflict clause, so each submission becomes a new row and earlier ones for the
  // account stay as they are.
  std::int64_t InsertKyc(const KycSubmission& k) override {
    PgArgs args;
    args.Arg(k.account).Arg(k.documentNumber).Arg(k.firstName).Arg(k.lastName).Arg(k.dob);
    args.Arg(k.documentType).Arg(k.frontToken).Arg(k.backToken).Arg(k.status).Arg(k.createdAt);
    return db_
        .Query(
            "INSERT INTO kyc_submissions (account_id, document_number, first_name, last_name, dob, document_type, "
            "front_token, back_token, status, created_at) VALUES (?,?,?,?,?,?,?,?,?,?) RETURNING id",
            args)
        .Int(0, 0);
  }

  std::optional<KycSubmission> KycById(std::int64_t id) override {
    return FirstRow(Select(kKycColumns, "FROM kyc_submissions WHERE id = ?"), ReadKyc, PgArgs().Arg(id));
  }

  std::vector<KycSubmission> KycWithStatus(const std::string& status) override {
    return Rows(Select(kKycColumns, "FROM kyc_submissions WHERE status = ? ORDER BY id"), ReadKyc, PgArgs().Arg(status));
  }

  void UpdateKycDecision(const KycSubmission& k) override {
    db_.Query("UPDATE kyc_submissions SET status = ?, decided_at = ?, note = ? WHERE id = ?",
              PgArgs().Arg(k.status).Arg(k.decidedAt).Arg(k.note).Arg(k.id));
  }

  // Stores the description of the file, not its bytes; the token is what UploadByToken later
  // searches by.
  void InsertUpload(const Upload& u) override {
    db_.Query("INSERT INTO uploads (token, account_id, kind, file_name, mime, size, created_at) VALUES (?,?,?,?,?,?,?)",
              PgArgs().Arg(u.token).Arg(u.account).Arg(u.kind).Arg(u.fileName).Arg(u.mime).Arg(u.size).Arg(u.createdAt));
  }

  std::optional<Upload> UploadByToken(const std::string& token) override {
    return FirstRow("SELECT token, account_id, kind, file_name, mime, size, created_at FROM uploads WHERE token = ?",
                    ReadUpload, PgArgs().Arg(token));
  }

  // An upload made exactly at since is counted.
  int CountUploadsSince(AccountId account, EpochSeconds since) override {
    return static_cast<int>(
        db_.Query("SELECT COUNT(*) FROM uploads WHERE account_id = ? AND created_at >= ?", PgArgs().Arg(account).Arg(since))
            .Int(0, 0));
  }

  // The username is copied into the game row, so a later UpdateAccount with a new name leaves past
  // games showing the old one.
  std::int64_t InsertGameRecord(const GameRecord& g) override {
    PgArgs args;
    args.Arg(g.account).Arg(g.username).Arg(g.creator).Arg(g.seatLimit).Arg(g.type);
    args.Arg(g.gameMode).Arg(g.stake).Arg(g.winMoney).Arg(g.gameStatus).Arg(g.matchRef).Arg(g.playedAt);
    return db_
        .Query(
            "INSERT INTO games (account_id, username, creator, seat_limit, type, game_mode, stake, win_money, "
            "game_status, match_ref, played_at) VALUES (?,?,?,?,?,?,?,?,?,?,?) RETURNING id",
            args)
        .Int(0, 0);
  }

  std::vector<GameRecord> GamesOf(AccountId account) override {
    return Rows(Select(kGameColumns, "FROM games WHERE account_id = ? ORDER BY id"), ReadGame, PgArgs().Arg(account));
  }

  void AppendAudit(const AuditEntry& e) override {
    db_.Query("INSERT INTO audit (actor, action, target, detail, created_at) VALUES (?,?,?,?,?)",
              PgArgs().Arg(e.actor).Arg(e.action).Arg(e.target).Arg(e.detail).Arg(e.time));
  }

  std::vector<AuditEntry> AuditOf(const std::string& target) override {
    return Rows("SELECT id, actor, action, target, detail, created_at FROM audit WHERE target = ? ORDER BY id",
                ReadAudit, PgArgs().Arg(target));
  }

  // Yields nullopt when a unique constraint is already taken, in the same way as InsertDeposit.
  std::optional<std::int64_t> InsertOperator(const Operator& op) override {
    PgRows r = db_.Query(
        "INSERT INTO operators (name, password_hash, disabled, created_at) VALUES (?,?,?,?) "
        "ON CONFLICT DO NOTHING RETURNING id",
        PgArgs().Arg(op.name).Arg(op.passwordHash).Arg(std::int64_t{op.disabled}).Arg(op.createdAt));
    if (r.Count() == 0) return std::nullopt;
    return r.Int(0, 0);
  }

  std::optional<Operator> OperatorByName(const std::string& name) override {
    return FirstRow(std::string(kOperatorSelect) + " WHERE name = ?", ReadOperator, PgArgs().Arg(name));
  }

  std::vector<Operator> AllOperators() override { return Rows(std::string(kOperatorSelect) + " ORDER BY name", ReadOperator); }

  // The name is not updated, so a changed op.name has no effect here.
  void UpdateOperator(const Operator& op) override {
    db_.Query("UPDATE operators SET password_hash = ?, disabled = ? WHERE id = ?",
              PgArgs().Arg(op.passwordHash).Arg(std::int64_t{op.disabled}).Arg(op.id));
  }

 private:
  // Callers append their WHERE or ORDER BY with a leading space. The column order is the one
  // ReadOperator reads just below.
  static constexpr const char* kOperatorSelect = "SELECT id, name, password_hash, disabled, created_at FROM operators";
  static Operator ReadOperator(const Row& q) { return Operator{q.Int(0), q.Text(1), q.Text(2), q.Int(3) != 0, q.Int(4)}; }

  // Safe as the next id because writers hold the writers' lock.
  AccountId NextAccountId() {
    // MAX over an empty table is NULL, and so is NULL + 1, so COALESCE returns the first id,
    // 100001; with 100007 as the highest the answer is 100008. An id from a rolled-back insert is
    // given out again.
    return db_.Query("SELECT COALESCE(MAX(id) + 1, ?) FROM accounts", PgArgs().Arg(kFirstAccountId)).Int(0, 0);
  }

  // Runs the query and passes each row to read, keeping the query's order; no rows gives an empty
  // vector. The element type is whatever read returns, so it must be a value that does not hold on
  // to the Row, as the result set ends with this call.
  template <class ReadFn>
  auto Rows(const std::string& sql, ReadFn read, const PgArgs& args = {})
      -> std::vector<std::invoke_result_t<ReadFn, const Row&>> {
    PgRows rows = db_.Query(sql, args);
    std::vector<std::invoke_result_t<ReadFn, const Row&>> out;
    out.reserve(static_cast<std::size_t>(rows.Count()));
    for (int i = 0; i < rows.Count(); ++i) out.push_back(read(Row{rows, i}));
    return out;
  }

  // No row gives nullopt. Rows after the first are ignored, so the WHERE clause should pin down a
  // single record.
  template <class ReadFn>
  auto FirstRow(const std::string& sql, ReadFn read, const PgArgs& args)
      -> std::optional<std::invoke_result_t<ReadFn, const Row&>> {
    PgRows rows = db_.Query(sql, args);
    if (rows.Count() == 0) return std::nullopt;
    return read(Row{rows, 0});
  }

  // The where text becomes part of the SQL as it stands, so it must be a fixed string with its
  // values in args.
  std::optional<Account> OneAccount(const char* where, const PgArgs& args) {
    return FirstRow(Select(kAccountColumns, std::string("FROM accounts ") + where), ReadAccount, args);
  }

  // Not owned: PostgresStore holds both the connection and this object, and the connection has to
  // live longer.
  PgConnection& db_;
};

}  // namespace

// rfind with position 0 can match only at the start, so this is a prefix test. It is
// case-sensitive, and a key=value connection string such as "host=db" gives false.
bool IsPostgresUri(const std::string& database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

// The second initialiser dereferences db_, so db_ must be declared before txn_ in the class:
// members are initialised in declaration order, not in the order written here.
PostgresStore::PostgresStore(std::unique_ptr<PgConnection> db)
    : db_(std::move(db)), txn_(std::make_unique<PostgresTxn>(*db_)) {}

PostgresStore::~PostgresStore() = default;

// A store is handed out only after Migrate has succeeded. A StoreError from connecting or
// migrating becomes a refused status, and the half-built store and its connection are released on
// the way out.
Result<std::unique_ptr<PostgresStore>> PostgresStore::Open(const std::string& conninfo) {
  try {
    auto db = std::make_unique<PgConnection>(conninfo);
    std::unique_ptr<PostgresStore> store(new PostgresStore(std::move(db)));
    store->Migrate();
    return store;
  } catch (const StoreError& e) {
    return Status::Refuse(e.what());
  }
}

// Needs the schema_version table to exist, so Migrate creates it before calling this. A table
// without a row counts as version 0.
int PostgresStore::SchemaVersion() {
  PgRows rows = db_->Query("SELECT version FROM schema_version");
  return rows.Count() > 0 ? static_cast<int>(rows.Int(0, 0)) : 0;
}

// Does everything in one transaction. PostgreSQL rolls back schema changes too, so a failure in
// any step leaves the database at its old version. Migrations must therefore avoid statements that
// cannot run inside a transaction, such as CREATE INDEX CONCURRENTLY.
void PostgresStore::Migrate() {
  db_->Exec("BEGIN ISOLATION LEVEL READ COMMITTED");
  try {
    // Comes before the table is created, so of two servers starting together one waits here until
    // the other has committed, then finds the new version and has nothing left to apply.
    db_->Exec(kTakeWriteLock);
    db_->Exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    // The loop below records progress with an UPDATE, which would change nothing if the table had
    // no row.
    if (db_->Query("SELECT 1 FROM schema_version").Count() == 0)
      db_->Exec("INSERT INTO schema_version (version) VALUES (0)");
    int version = SchemaVersion();
    // An older server must not work on tables it does not know. The throw lands in the handler
    // below, which rolls back, and Open reports the text as a refusal.
    if (version > kSchemaVersion)
      throw StoreError("the database was written by a newer server (schema " + std::to_string(version) + ")");
    const auto& migrations = PostgresMigrations();
    // With the database at 3 and kSchemaVersion at 5, this runs entries 3 and 4 and records 4,
    // then 5. The index is unchecked, so the list needs at least kSchemaVersion entries.
    for (int v = version; v < kSchemaVersion; ++v) {
      db_->Exec(migrations[static_cast<std::size_t>(v)]);
      db_->Query("UPDATE schema_version SET version = ?", PgArgs().Arg(v + 1));
    }
    db_->Exec("COMMIT");
  } catch (...) {
    // ROLLBACK can fail as well, for instance on a lost connection. That second error is swallowed
    // so that the throw below passes on the first one, which holds the real cause.
    try {
      db_->Exec("ROLLBACK");
    } catch (const StoreError&) {
    }
    throw;
  }
}

// Failures before work starts are reported as "storage busy", later ones as "storage fault". The
// work must not call Write or Read on the same store: that would send BEGIN inside the open
// transaction, and the inner COMMIT would end the outer one early.
Status PostgresStore::Run(const char* begin, bool takeWriteLock, const std::function<Status(StoreTxn&)>& work) {
  try {
    // Done before BEGIN, while no transaction is open that a new connection could lose.
    db_->EnsureOpen();
    db_->Exec(begin);
    if (takeWriteLock) db_->Exec(kTakeWriteLock);
  } catch (const StoreError& e) {
    // BEGIN may have succeeded and only the lock failed, so the transaction is closed here before
    // the next call starts its own.
    try {
      db_->Exec("ROLLBACK");
    } catch (const StoreError&) {
    }
    return Status::Refuse(std::string("storage busy: ") + e.what());
  }
  try {
    Status status = work(*txn_);
    // A refusal from work undoes all it wrote, and its status goes back to the caller unchanged.
    // Work can therefore write first and refuse later.
    if (!status.ok()) {
      db_->Exec("ROLLBACK");
      return status;
    }
    // A transaction with a failed statement ends in a rollback even when asked to commit.
    if (db_->Exec("COMMIT") != "COMMIT") return Status::Refuse("storage fault: the transaction was rolled back");
    return status;
  } catch (const StoreError& e) {
    try {
      db_->Exec("ROLLBACK");
    } catch (const StoreError&) {
      // The connection is gone; the server rolled the transaction back with it.
    }
    return Status::Refuse(std::string("storage fault: ") + e.what());
  }
}

// READ COMMITTED gives each statement a fresh view, so after waiting for the lock the work sees
// what the previous writer committed. Under REPEATABLE READ the view would be fixed by the lock
// statement itself, before the wait, and NextAccountId could return an id already taken.
Status PostgresStore::Write(const std::function<Status(StoreTxn&)>& work) {
  return Run("BEGIN ISOLATION LEVEL READ COMMITTED", true, work);
}

// REPEATABLE READ shows all statements of the work one snapshot, so a Balance and a LedgerOf in
// the same call agree even if a writer commits between them. READ ONLY makes the server reject
// table writes, and without the lock readers do not queue behind writers.
Status PostgresStore::Read(const std::function<Status(StoreTxn&)>& work) {
  return Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", false, work);
}

}  // namespace server
