// The SQLite store: the transaction object maps each StoreTxn operation onto one or two
// statements; Write/Read bracket the work with BEGIN IMMEDIATE / BEGIN and COMMIT or ROLLBACK.
#include "server/SqliteStore.h"

#include <type_traits>

#include "server/Sqlite.h"
#include "server/SqliteSchema.h"

namespace server {

namespace {

// Keeps accounts, money movements, operator requests and play records in SQLite through one
// connection. Open configures that connection and runs Migrate before it hands out a store; from
// then on Write and Read open a transaction and pass the same txn_ object to a callback. Each
// operation binds its values, runs a cached statement and maps rows by column position, so a
// column list and its reader must change together. A StoreError from a statement unwinds the
// callback and comes back as a refused Status. Write and Read must not be nested, because SQLite
// does not allow BEGIN inside a transaction.
constexpr AccountId kFirstAccountId = 100001;

// ReadAccount takes these by position: the play counts are columns 12 to 19, created_at is 29 and
// the device counts are 30 to 37. A column inserted here without the same step in the reader
// shifts everything after it.
const char* kAccountColumns =
    "id, username, phone, google_subject, email, photo_url, state, referral_code, referred_by, "
    "password_hash, banned, level, online_played, online_won, friend_played, friend_won, tokens_mine, "
    "tokens_opponents, streak_current, streak_best, device_token, kyc_status, bank_id, upi_id, upi_name, "
    "acc_holder, bank_name, acc_number, ifsc, created_at, device_online_played, device_online_won, "
    "device_friend_played, device_friend_won, device_tokens_mine, device_tokens_opponents, device_streak_current, "
    "device_streak_best";

// Reads eight columns and leaves `c` on the one after them, so a single function serves both
// groups of counts. For the first group `c` goes from 12 to 20, for the device group from 30 to
// 38.
void ReadStats(const SqliteQuery& q, int& c, PlayerStats& s) {
  s.onlinePlayed = q.Int(c++);
  s.onlineWon = q.Int(c++);
  s.friendPlayed = q.Int(c++);
  s.friendWon = q.Int(c++);
  s.tokensMine = q.Int(c++);
  s.tokensOpponents = q.Int(c++);
  s.streakCurrent = q.Int(c++);
  s.streakBest = q.Int(c++);
}

Account ReadAccount(const SqliteQuery& q) {
  Account a;
  // The counter moves once per statement. Joining several reads into one call's arguments would
  // leave their order unspecified.
  int c = 0;
  a.id = q.Int(c++);
  a.username = q.Text(c++);
  // An absent phone or Google subject is NULL in the table and arrives here as empty text;
  // BindOptional does the reverse on insert.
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

LedgerEntry ReadLedger(const SqliteQuery& q) {
  LedgerEntry e;
  e.id = q.Int(0);
  e.account = q.Int(1);
  // The table's CHECK admits just 'points', 'winnings' and 'bonus'. The fallback to Points applies
  // when KindFromName does not recognise the stored name.
  e.kind = KindFromName(q.Text(2)).value_or(BalanceKind::Points);
  e.amount = q.Int(3);
  e.reason = q.Text(4);
  e.reference = q.Text(5);
  e.key = q.Text(6);
  e.time = q.Int(7);
  return e;
}

// Positions 0 to 12 match ReadDeposit. InsertDeposit leaves out decided_at and note, so a fresh
// row reads back with 0 and empty text there.
const char* kDepositColumns =
    "id, account_id, order_id, txn_id, amount, method, sender_title, sender_number, screenshot_token, "
    "status, created_at, decided_at, note";

Deposit ReadDeposit(const SqliteQuery& q) {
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

// Positions 0 to 16 match ReadWithdrawal. Many neighbours are text, so swapping two of them would
// raise no error and just fill the wrong fields.
const char* kWithdrawalColumns =
    "id, account_id, amount, from_winnings, from_points, method, account_title, wallet_number, bank_name, "
    "account_number, ifsc, upi_id, bank_id, status, created_at, decided_at, note";

Withdrawal ReadWithdrawal(const SqliteQuery& q) {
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

// Positions 0 to 12 match ReadKyc, and as with deposits, decided_at and note come from the schema
// defaults until a decision is written.
const char* kKycColumns =
    "id, account_id, document_number, first_name, last_name, dob, document_type, front_token, back_token, "
    "status, created_at, decided_at, note";

KycSubmission ReadKyc(const SqliteQuery& q) {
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

// Positions 0 to 11 match ReadGame.
const char* kGameColumns =
    "id, account_id, username, creator, seat_limit, type, game_mode, stake, win_money, game_status, match_ref, "
    "played_at";

GameRecord ReadGame(const SqliteQuery& q) {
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

// The resulting text is also the key of the statement cache. Values must go in through '?' marks
// and not into `rest`, or each new value would add another cached statement and need quoting.
std::string Select(const char* columns, const std::string& rest) { return std::string("SELECT ") + columns + " " + rest; }

// Empty text stands for "none" in the records; the unique columns hold NULL then.
void BindOptional(SqliteQuery& q, int index, const std::string& value) {
  // SQLite lets a UNIQUE column hold many NULLs but only one empty string, so storing '' would
  // allow just a single account without a phone. The table's CHECK still demands a phone or a
  // Google subject.
  if (value.empty()) q.BindNull(index);
  else q.Bind(index, value);
}

// Holds no pending changes of its own: each call acts on the connection at once, and the
// surrounding Write or Read decides whether it lasts. Faults are thrown as StoreError, while an
// empty optional or false reports an ordinary outcome such as no such row or a duplicate.
class SqliteTxn final : public StoreTxn {
 public:
  explicit SqliteTxn(SqliteConnection& db) : db_(db) {}

  // Returns nothing when the phone, Google subject or referral code is already taken. The passed
  // id is ignored, and the ban flag, play counts, KYC status and payout details are not written
  // either: the row starts with the schema defaults, and UpdateAccount is needed to set them. ON
  // CONFLICT covers uniqueness only, so an account with neither phone nor Google subject still
  // throws.
  std::optional<AccountId> InsertAccount(const Account& a) override {
    // Choosing the id and inserting the row belong in one Write; its lock keeps another connection
    // from picking the same number in between.
    AccountId id = NextAccountId();
    auto q = db_.Query(
        "INSERT INTO accounts (id, username, phone, google_subject, email, photo_url, state, referral_code, "
        "referred_by, password_hash, level, device_token, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?) "
        "ON CONFLICT DO NOTHING");
    q.Bind(1, id).Bind(2, a.username);
    BindOptional(q, 3, a.phone);
    BindOptional(q, 4, a.googleSubject);
    q.Bind(5, a.email).Bind(6, a.photoUrl).Bind(7, a.state).Bind(8, a.referralCode).Bind(9, a.referredBy);
    q.Bind(10, a.passwordHash).Bind(11, std::int64_t{a.level}).Bind(12, a.deviceToken).Bind(13, a.createdAt);
    q.Run();
    if (db_.Changes() == 0) return std::nullopt;
    return id;
  }

  std::optional<Account> AccountById(AccountId id) override {
    return OneAccount("WHERE id = ?", id);
  }
  // Empty text finds nobody, because accounts without a phone hold NULL there.
  std::optional<Account> AccountByPhone(const std::string& phone) override {
    return OneAccount("WHERE phone = ?", phone);
  }
  std::optional<Account> AccountByGoogle(const std::string& subject) override {
    return OneAccount("WHERE google_subject = ?", subject);
  }
  std::optional<Account> AccountByReferralCode(const std::string& code) override {
    return OneAccount("WHERE referral_code = ?", code);
  }

  bool ReferralCodeTaken(const std::string& code) override {
    auto q = db_.Query("SELECT 1 FROM accounts WHERE referral_code = ?");
    q.Bind(1, code);
    return q.Next();
  }

  int CountReferrals(AccountId id) override {
    auto q = db_.Query("SELECT COUNT(*) FROM accounts WHERE referred_by = ?");
    q.Bind(1, id);
    // COUNT without GROUP BY gives exactly one row even when nothing matches, so the result of
    // Next needs no check.
    q.Next();
    return static_cast<int>(q.Int(0));
  }

  std::vector<Account> AllAccounts() override {
    return Rows(Select(kAccountColumns, "FROM accounts ORDER BY id"), ReadAccount);
  }

  // Overwrites every column in the list from `a`, so pass a complete record read in the same
  // Write; a stale copy would undo changes made since. Phone, Google subject, referral code and
  // creation time are left as they are, even if they differ in `a`. An unknown id changes no row
  // and raises no error.
  void UpdateAccount(const Account& a) override {
    auto q = db_.Query(
        "UPDATE accounts SET username=?, email=?, photo_url=?, state=?, referred_by=?, password_hash=?, banned=?, "
        "level=?, online_played=?, online_won=?, friend_played=?, friend_won=?, tokens_mine=?, tokens_opponents=?, "
        "streak_current=?, streak_best=?, device_token=?, kyc_status=?, bank_id=?, upi_id=?, upi_name=?, "
        "acc_holder=?, bank_name=?, acc_number=?, ifsc=?, device_online_played=?, device_online_won=?, "
        "device_friend_played=?, device_friend_won=?, device_tokens_mine=?, device_tokens_opponents=?, "
        "device_streak_current=?, device_streak_best=? WHERE id=?");
    // Arg numbers the parameters by call order, so these calls must follow the SET list exactly:
    // 33 columns, then the id for the WHERE clause as number 34.
    q.Arg(a.username).Arg(a.email).Arg(a.photoUrl).Arg(a.state).Arg(a.referredBy);
    q.Arg(a.passwordHash).Arg(std::int64_t{a.banned ? 1 : 0}).Arg(std::int64_t{a.level});
    const PlayerStats& s = a.stats;
    q.Arg(s.onlinePlayed).Arg(s.onlineWon).Arg(s.friendPlayed).Arg(s.friendWon);
    q.Arg(s.tokensMine).Arg(s.tokensOpponents).Arg(s.streakCurrent).Arg(s.streakBest);
    q.Arg(a.deviceToken).Arg(a.kycStatus);
    const PayoutDetails& p = a.payout;
    q.Arg(p.bankId).Arg(p.upiId).Arg(p.upiName).Arg(p.accHolder).Arg(p.bankName);
    q.Arg(p.accNumber).Arg(p.ifsc);
    const PlayerStats& d = a.deviceStats;
    q.Arg(d.onlinePlayed).Arg(d.onlineWon).Arg(d.friendPlayed).Arg(d.friendWon);
    q.Arg(d.tokensMine).Arg(d.tokensOpponents).Arg(d.streakCurrent).Arg(d.streakBest);
    q.Arg(a.id);
    q.Run();
  }

  // The natural key makes an append repeatable: the first call writes the row and returns true, a
  // later one with the same key writes nothing and returns false, even if its amount differs.
  // Other broken rules, such as an amount of 0 or an unknown account, throw instead. A row cannot
  // be corrected afterwards because of the table's triggers, so an adjustment has to be a new
  // entry with its own key.
  bool AppendLedger(const LedgerEntry& e) override {
    auto q = db_.Query(
        "INSERT INTO ledger (account_id, kind, amount, reason, reference, natural_key, created_at) "
        "VALUES (?,?,?,?,?,?,?) ON CONFLICT (natural_key) DO NOTHING");
    q.Bind(1, e.account).Bind(2, KindName(e.kind)).Bind(3, e.amount).Bind(4, e.reason).Bind(5, e.reference);
    q.Bind(6, e.key).Bind(7, e.time);
    q.Run();
    return db_.Changes() == 1;
  }

  bool LedgerKeyExists(const std::string& key) override {
    auto q = db_.Query("SELECT 1 FROM ledger WHERE natural_key = ?");
    q.Bind(1, key);
    return q.Next();
  }

  // No balance is stored; it is the sum of the signed ledger amounts, so entries of 500 and -200
  // give 300. SUM over no rows is NULL, which COALESCE turns into 0. To spend against a balance,
  // read it and append the entry in the same Write, or another writer could get in between.
  Paisa Balance(AccountId account, BalanceKind kind) override {
    auto q = db_.Query("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE account_id = ? AND kind = ?");
    q.Bind(1, account).Bind(2, KindName(kind));
    q.Next();
    return q.Int(0);
  }

  std::vector<LedgerEntry> LedgerOf(AccountId account) override {
    return Rows(Select(kLedgerColumns, "FROM ledger WHERE account_id = ? ORDER BY id"), ReadLedger, account);
  }

  // Ranks accounts by the sum of their prize entries at or after `since`. Equal sums are ordered
  // by the lower account id, which keeps the list stable between calls. Accounts whose sum is not
  // positive drop out, and a negative limit means no limit in SQLite.
  std::vector<std::pair<AccountId, Paisa>> TopPrizeWinners(EpochSeconds since, int limit) override {
    std::vector<std::pair<AccountId, Paisa>> out;
    auto q = db_.Query(
        "SELECT account_id, SUM(amount) AS won FROM ledger WHERE reason = 'prize' AND kind = 'winnings' "
        "AND created_at >= ? GROUP BY account_id HAVING won > 0 ORDER BY won DESC, account_id LIMIT ?");
    q.Bind(1, since).Bind(2, std::int64_t{limit});
    while (q.Next()) out.emplace_back(q.Int(0), q.Int(1));
    return out;
  }

  // Integer division cuts each time down to the start of its UTC day: 90000 / 86400 is 1, so the
  // row counts under 86400. `since` itself is not rounded, so the first day is partial unless the
  // caller passes a day boundary. Days without entries are absent from the result.
  std::vector<DayTotal> LedgerTotalsByDay(EpochSeconds since) override {
    return Rows(
        "SELECT (created_at / 86400) * 86400 AS day, reason, SUM(amount) FROM ledger WHERE created_at >= ? "
        "GROUP BY day, reason ORDER BY day, reason",
        [](const SqliteQuery& q) { return DayTotal{q.Int(0), q.Text(1), q.Int(2)}; }, since);
  }

  // `from` is included and `to` is not, so adjoining periods can be added up without counting an
  // entry twice. Reasons with no entries in the range are missing instead of 0.
  std::vector<std::pair<std::string, Paisa>> LedgerTotalsOf(AccountId account, EpochSeconds from, EpochSeconds to) override {
    return Rows(
        "SELECT reason, SUM(amount) FROM ledger WHERE account_id = ? AND created_at >= ? AND created_at < ? "
        "GROUP BY reason ORDER BY reason",
        [](const SqliteQuery& q) { return std::pair<std::string, Paisa>(q.Text(0), q.Int(1)); }, account, from, to);
  }

  // A period that was never saved has no element, so the caller must treat a missing one as its
  // own case. The order is that of the text: day, month, week.
  std::vector<DepositLimit> DepositLimitsOf(AccountId account) override {
    return Rows(
        "SELECT account_id, period, amount, next_amount, next_at, set_at FROM deposit_limits WHERE account_id = ? "
        "ORDER BY period",
        [](const SqliteQuery& q) {
          DepositLimit l;
          l.account = q.Int(0);
          l.period = q.Text(1);
          l.amount = q.Int(2);
          // A waiting amount is returned as stored, even when nextAt has already passed; nothing
          // here moves it into `amount`.
          l.nextAmount = q.Int(3);
          l.nextAt = q.Int(4);
          l.setAt = q.Int(5);
          return l;
        },
        account);
  }

  // There is one row per account and period, and saving again replaces all its other columns. The
  // caller must therefore pass the waiting nextAmount and nextAt along even when only the amount
  // changes, or the waiting change is lost. An unknown period or an amount below -1 fails the
  // table's CHECK and throws.
  void SaveDepositLimit(const DepositLimit& l) override {
    auto q = db_.Query(
        "INSERT INTO deposit_limits (account_id, period, amount, next_amount, next_at, set_at) VALUES (?,?,?,?,?,?) "
        "ON CONFLICT (account_id, period) DO UPDATE SET amount = excluded.amount, next_amount = excluded.next_amount, "
        "next_at = excluded.next_at, set_at = excluded.set_at");
    q.Arg(l.account).Arg(l.period).Arg(l.amount).Arg(l.nextAmount).Arg(l.nextAt).Arg(l.setAt);
    q.Run();
  }

  // A pause can only be added, since triggers refuse updates and deletes. One that does not end
  // after it starts fails the CHECK and throws.
  std::int64_t AppendPlayBlock(const PlayBlock& b) override {
    auto q = db_.Query("INSERT INTO play_blocks (account_id, kind, starts_at, ends_at, set_by) VALUES (?,?,?,?,?)");
    q.Arg(b.account).Arg(b.kind).Arg(b.startsAt).Arg(b.endsAt).Arg(b.setBy);
    q.Run();
    return db_.LastInsertId();
  }

  // Ended and future pauses are included too, oldest row first; the caller compares the times.
  std::vector<PlayBlock> PlayBlocksOf(AccountId account) override {
    return Rows(
        "SELECT id, account_id, kind, starts_at, ends_at, set_by FROM play_blocks WHERE account_id = ? ORDER BY id",
        [](const SqliteQuery& q) { return PlayBlock{q.Int(0), q.Int(1), q.Text(2), q.Int(3), q.Int(4), q.Text(5)}; },
        account);
  }

  // 0 stands for an account that never saved the setting, so it cannot be told from a saved 0.
  int RealityCheckMinutes(AccountId account) override {
    auto q = db_.Query("SELECT reality_check_minutes FROM play_settings WHERE account_id = ?");
    q.Bind(1, account);
    return q.Next() ? static_cast<int>(q.Int(0)) : 0;
  }

  void SetRealityCheckMinutes(AccountId account, int minutes) override {
    auto q = db_.Query(
        "INSERT INTO play_settings (account_id, reality_check_minutes) VALUES (?,?) "
        "ON CONFLICT (account_id) DO UPDATE SET reality_check_minutes = excluded.reality_check_minutes");
    q.Bind(1, account).Bind(2, std::int64_t{minutes});
    q.Run();
  }

  // Returns nothing when this account already has a deposit with the same order id; DepositByOrder
  // then finds the earlier one. The same order id under another account is no conflict. An amount
  // of 0 or less throws.
  std::optional<std::int64_t> InsertDeposit(const Deposit& d) override {
    auto q = db_.Query(
        "INSERT INTO deposits (account_id, order_id, txn_id, amount, method, sender_title, sender_number, "
        "screenshot_token, status, created_at) VALUES (?,?,?,?,?,?,?,?,?,?) ON CONFLICT DO NOTHING");
    q.Bind(1, d.account).Bind(2, d.orderId).Bind(3, d.txnId).Bind(4, d.amount).Bind(5, d.method);
    q.Bind(6, d.senderTitle).Bind(7, d.senderNumber).Bind(8, d.screenshotToken).Bind(9, d.status).Bind(10, d.createdAt);
    q.Run();
    // This must come before LastInsertId, which after a skipped insert still gives the id of an
    // earlier row, perhaps from another table.
    if (db_.Changes() == 0) return std::nullopt;
    return db_.LastInsertId();
  }

  std::optional<Deposit> DepositById(std::int64_t id) override {
    return FirstRow(Select(kDepositColumns, "FROM deposits WHERE id = ?"), ReadDeposit, id);
  }

  std::optional<Deposit> DepositByOrder(AccountId account, const std::string& orderId) override {
    return FirstRow(Select(kDepositColumns, "FROM deposits WHERE account_id = ? AND order_id = ?"), ReadDeposit,
                    account, orderId);
  }

  // Looks across all accounts, and rejected deposits do not count, so a reference can be submitted
  // again after a rejection. The index on these columns is not unique, so the table itself does
  // not stop a second use: call this and InsertDeposit within one Write.
  bool DepositReferenceUsed(const std::string& method, const std::string& txnId) override {
    auto q = db_.Query("SELECT 1 FROM deposits WHERE method = ? AND txn_id = ? AND status <> ?");
    q.Bind(1, method).Bind(2, txnId).Bind(3, request_status::kRejected);
    return q.Next();
  }

  std::vector<Deposit> DepositsOf(AccountId account) override {
    return Rows(Select(kDepositColumns, "FROM deposits WHERE account_id = ? ORDER BY id"), ReadDeposit, account);
  }

  std::vector<Deposit> DepositsWithStatus(const std::string& status) override {
    return Rows(Select(kDepositColumns, "FROM deposits WHERE status = ? ORDER BY id"), ReadDeposit, status);
  }

  // Writes the decision fields alone and does not look at the status the row has now. To keep a
  // deposit from being decided twice, read it and check its status in the same Write.
  void UpdateDepositDecision(const Deposit& d) override {
    auto q = db_.Query("UPDATE deposits SET status = ?, decided_at = ?, note = ? WHERE id = ?");
    q.Bind(1, d.status).Bind(2, d.decidedAt).Bind(3, d.note).Bind(4, d.id);
    q.Run();
  }

  // The table insists that both parts add up to the amount: 700 may be 500 from winnings and 200
  // from points, but 500 and 100 would throw. The ledger is not touched here, so the matching
  // entries have to be appended separately within the same Write.
  std::int64_t InsertWithdrawal(const Withdrawal& w) override {
    auto q = db_.Query(
        "INSERT INTO withdrawals (account_id, amount, from_winnings, from_points, method, account_title, "
        "wallet_number, bank_name, account_number, ifsc, upi_id, bank_id, status, created_at) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    q.Arg(w.account).Arg(w.amount).Arg(w.fromWinnings).Arg(w.fromPoints).Arg(w.method);
    q.Arg(w.accountTitle).Arg(w.walletNumber).Arg(w.bankName).Arg(w.accountNumber);
    q.Arg(w.ifsc).Arg(w.upiId).Arg(w.bankId).Arg(w.status).Arg(w.createdAt);
    q.Run();
    return db_.LastInsertId();
  }

  std::optional<Withdrawal> WithdrawalById(std::int64_t id) override {
    return FirstRow(Select(kWithdrawalColumns, "FROM withdrawals WHERE id = ?"), ReadWithdrawal, id);
  }

  std::vector<Withdrawal> WithdrawalsOf(AccountId account) override {
    return Rows(Select(kWithdrawalColumns, "FROM withdrawals WHERE account_id = ? ORDER BY id"), ReadWithdrawal, account);
  }

  std::vector<Withdrawal> WithdrawalsWithStatus(const std::string& status) override {
    return Rows(Select(kWithdrawalColumns, "FROM withdrawals WHERE status = ? ORDER BY id"), ReadWithdrawal, status);
  }

  // As with deposits, the present status is not checked here, and the amounts and payout target of
  // the request stay as they were inserted.
  void UpdateWithdrawalDecision(const Withdrawal& w) override {
    auto q = db_.Query("UPDATE withdrawals SET status = ?, decided_at = ?, note = ? WHERE id = ?");
    q.Bind(1, w.status).Bind(2, w.decidedAt).Bind(3, w.note).Bind(4, w.id);
    q.Run();
  }

  // Nothing in the table limits an account to one submission, so a repeated call adds another row
  // with its own id.
  std::int64_t InsertKyc(const KycSubmission& k) override {
    auto q = db_.Query(
        "INSERT INTO kyc_submissions (account_id, document_number, first_name, last_name, dob, document_type, "
        "front_token, back_token, status, created_at) VALUES (?,?,?,?,?,?,?,?,?,?)");
    q.Bind(1, k.account).Bind(2, k.documentNumber).Bind(3, k.firstName).Bind(4, k.lastName).Bind(5, k.dob);
    q.Bind(6, k.documentType).Bind(7, k.frontToken).Bind(8, k.backToken).Bind(9, k.status).Bind(10, k.createdAt);
    q.Run();
    return db_.LastInsertId();
  }

  std::optional<KycSubmission> KycById(std::int64_t id) override {
    return FirstRow(Select(kKycColumns, "FROM kyc_submissions WHERE id = ?"), ReadKyc, id);
  }

  std::vector<KycSubmission> KycWithStatus(const std::string& status) override {
    return Rows(Select(kKycColumns, "FROM kyc_submissions WHERE status = ? ORDER BY id"), ReadKyc, status);
  }

  // Updates the submission only; the account's own kycStatus is a separate column that
  // UpdateAccount writes.
  void UpdateKycDecision(const KycSubmission& k) override {
    auto q = db_.Query("UPDATE kyc_submissions SET status = ?, decided_at = ?, note = ? WHERE id = ?");
    q.Bind(1, k.status).Bind(2, k.decidedAt).Bind(3, k.note).Bind(4, k.id);
    q.Run();
  }

  // The token and file name must both be new. There is no ON CONFLICT clause here, so a duplicate
  // throws and the whole Write is rolled back.
  void InsertUpload(const Upload& u) override {
    auto q = db_.Query(
        "INSERT INTO uploads (token, account_id, kind, file_name, mime, size, created_at) VALUES (?,?,?,?,?,?,?)");
    q.Bind(1, u.token).Bind(2, u.account).Bind(3, u.kind).Bind(4, u.fileName).Bind(5, u.mime).Bind(6, u.size);
    q.Bind(7, u.createdAt);
    q.Run();
  }

  std::optional<Upload> UploadByToken(const std::string& token) override {
    auto q = db_.Query("SELECT token, account_id, kind, file_name, mime, size, created_at FROM uploads WHERE token = ?");
    q.Bind(1, token);
    if (!q.Next()) return std::nullopt;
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

  // An upload made exactly at `since` counts.
  int CountUploadsSince(AccountId account, EpochSeconds since) override {
    auto q = db_.Query("SELECT COUNT(*) FROM uploads WHERE account_id = ? AND created_at >= ?");
    q.Bind(1, account).Bind(2, since);
    q.Next();
    return static_cast<int>(q.Int(0));
  }

  // No uniqueness rule covers match_ref, so calling this twice for a match stores two records for
  // the account.
  std::int64_t InsertGameRecord(const GameRecord& g) override {
    auto q = db_.Query(
        "INSERT INTO games (account_id, username, creator, seat_limit, type, game_mode, stake, win_money, "
        "game_status, match_ref, played_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    q.Bind(1, g.account).Bind(2, g.username).Bind(3, g.creator).Bind(4, std::int64_t{g.seatLimit}).Bind(5, g.type);
    q.Bind(6, g.gameMode).Bind(7, g.stake).Bind(8, g.winMoney).Bind(9, g.gameStatus).Bind(10, g.matchRef);
    q.Bind(11, g.playedAt);
    q.Run();
    return db_.LastInsertId();
  }

  std::vector<GameRecord> GamesOf(AccountId account) override {
    return Rows(Select(kGameColumns, "FROM games WHERE account_id = ? ORDER BY id"), ReadGame, account);
  }

  // The entry shares the transaction of the change it describes, so a rollback removes both. Once
  // committed, the triggers keep it from being altered.
  void AppendAudit(const AuditEntry& e) override {
    auto q = db_.Query("INSERT INTO audit (actor, action, target, detail, created_at) VALUES (?,?,?,?,?)");
    q.Bind(1, e.actor).Bind(2, e.action).Bind(3, e.target).Bind(4, e.detail).Bind(5, e.time);
    q.Run();
  }

  std::vector<AuditEntry> AuditOf(const std::string& target) override {
    return Rows(
        "SELECT id, actor, action, target, detail, created_at FROM audit WHERE target = ? ORDER BY id",
        [](const SqliteQuery& q) { return AuditEntry{q.Int(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Int(5)}; },
        target);
  }

  // Returns nothing when the name is taken.
  std::optional<std::int64_t> InsertOperator(const Operator& op) override {
    auto q = db_.Query(
        "INSERT INTO operators (name, password_hash, disabled, created_at) VALUES (?,?,?,?) ON CONFLICT DO NOTHING");
    q.Bind(1, op.name).Bind(2, op.passwordHash).Bind(3, std::int64_t{op.disabled}).Bind(4, op.createdAt);
    q.Run();
    if (db_.Changes() == 0) return std::nullopt;
    return db_.LastInsertId();
  }

  // Disabled operators are found as well, so a sign-in has to test `disabled` itself.
  std::optional<Operator> OperatorByName(const std::string& name) override {
    return FirstRow(std::string(kOperatorSelect) + " WHERE name = ?", ReadOperator, name);
  }

  std::vector<Operator> AllOperators() override {
    return Rows(std::string(kOperatorSelect) + " ORDER BY name", ReadOperator);
  }

  // The name cannot be changed this way, and an unknown id passes silently.
  void UpdateOperator(const Operator& op) override {
    auto q = db_.Query("UPDATE operators SET password_hash = ?, disabled = ? WHERE id = ?");
    q.Bind(1, op.passwordHash).Bind(2, std::int64_t{op.disabled}).Bind(3, op.id);
    q.Run();
  }

 private:
  static constexpr const char* kOperatorSelect = "SELECT id, name, password_hash, disabled, created_at FROM operators";
  // The reads sit in a braced list, which C++ evaluates from left to right and assigns to the
  // members in order. The column list above must match the field order of Operator.
  static Operator ReadOperator(const SqliteQuery& q) {
    return Operator{q.Int(0), q.Text(1), q.Text(2), q.Int(3) != 0, q.Int(4)};
  }

  AccountId NextAccountId() {
    // On an empty table MAX is NULL, so COALESCE picks the bound 100001; with 100001 as the
    // highest id the next is 100002.
    auto q = db_.Query("SELECT COALESCE(MAX(id) + 1, ?) FROM accounts");
    q.Bind(1, kFirstAccountId);
    q.Next();
    return q.Int(0);
  }

  // Every row of `sql`, each read by `read`; `args` fill the '?' marks in order.
  template <class ReadFn, class... Args>
  auto Rows(const std::string& sql, ReadFn read, const Args&... args)
      -> std::vector<std::invoke_result_t<ReadFn, const SqliteQuery&>> {
    // The fold after this calls Arg from left to right, so the first argument fills the first '?'.
    // While the loop runs, `read` must not start a query with the same text, as it would get the
    // very statement being stepped.
    auto q = db_.Query(sql);
    (q.Arg(args), ...);
    std::vector<std::invoke_result_t<ReadFn, const SqliteQuery&>> out;
    while (q.Next()) out.push_back(read(q));
    return out;
  }

  // The first row of `sql`, or nothing.
  template <class ReadFn, class... Args>
  auto FirstRow(const std::string& sql, ReadFn read, const Args&... args)
      -> std::optional<std::invoke_result_t<ReadFn, const SqliteQuery&>> {
    auto q = db_.Query(sql);
    (q.Arg(args), ...);
    // Later rows are never fetched. The statement may still be in the middle of its result here,
    // and the destructor of `q` resets it after `read` has copied the values out.
    if (!q.Next()) return std::nullopt;
    return read(q);
  }

  // `where` becomes part of the SQL and must hold exactly one '?', which `key` fills.
  template <class Key>
  std::optional<Account> OneAccount(const char* where, const Key& key) {
    return FirstRow(Select(kAccountColumns, std::string("FROM accounts ") + where), ReadAccount, key);
  }

  SqliteConnection& db_;
};

}  // namespace

// Members are initialised in the order of their declaration, so db_ must be declared before txn_,
// which keeps a reference to the connection. Destruction then runs the other way and removes txn_
// first.
SqliteStore::SqliteStore(std::unique_ptr<SqliteConnection> db)
    : db_(std::move(db)), txn_(std::make_unique<SqliteTxn>(*db_)) {}

// Defined here because deleting through unique_ptr needs the complete SqliteConnection type.
SqliteStore::~SqliteStore() = default;

Result<std::unique_ptr<SqliteStore>> SqliteStore::Open(const std::filesystem::path& file) {
  try {
    auto db = std::make_unique<SqliteConnection>(file);
    // Set first, so that the journal switch and the lock taken by Migrate wait up to ten seconds
    // for another process instead of failing at once.
    db->Exec("PRAGMA busy_timeout = 10000");
    // SQLite answers with the mode really in force and raises no error when it cannot switch; an
    // in-memory database, for example, answers "memory".
    if (db->Pragma("journal_mode = WAL") != "wal")
      return Status::Refuse("the database " + file.string() + " cannot use write-ahead logging");
    // In WAL mode FULL syncs the log at each commit, so a committed payment survives a power cut;
    // NORMAL could lose the latest commits.
    db->Exec("PRAGMA synchronous = FULL");
    // Enforcement is off by default, belongs to the connection and cannot be changed inside a
    // transaction, so it has to come before Migrate. Without it the REFERENCES clauses would not
    // be checked.
    db->Exec("PRAGMA foreign_keys = ON");
    // The store is owned before Migrate runs, so a failed migration frees it and closes the
    // connection on the way out.
    std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(db)));
    store->Migrate();
    return store;
  } catch (const StoreError& e) {
    return Status::Refuse(e.what());
  }
}

// Needs the schema_version table to exist, since preparing the query throws otherwise; Migrate
// creates it first.
int SqliteStore::SchemaVersion() {
  auto q = db_->Query("SELECT version FROM schema_version");
  return q.Next() ? static_cast<int>(q.Int(0)) : 0;
}

void SqliteStore::Migrate() {
  // The write lock is taken before the version is read, so two servers starting on one file cannot
  // both apply the same step. Schema changes are transactional in SQLite, so a failure in any step
  // leaves the file at the version it had.
  db_->Exec("BEGIN IMMEDIATE");
  try {
    db_->Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    if (!db_->Query("SELECT 1 FROM schema_version").Next()) db_->Exec("INSERT INTO schema_version (version) VALUES (0)");
    int version = SchemaVersion();
    // Older code would not know the tables of a later schema, so it refuses to open the file.
    if (version > kSchemaVersion)
      throw StoreError("the database was written by a newer server (schema " + std::to_string(version) + ")");
    const auto& migrations = SqliteMigrations();
    // With kSchemaVersion at 4 and a file at version 2, this runs elements 2 and 3 and stores 3,
    // then 4. A current file skips the loop.
    for (int v = version; v < kSchemaVersion; ++v) {
      db_->Exec(migrations[static_cast<std::size_t>(v)]);
      db_->Query("UPDATE schema_version SET version = ?").Bind(1, std::int64_t{v + 1}).Run();
    }
    db_->Exec("COMMIT");
  } catch (...) {
    db_->Exec("ROLLBACK");
    throw;
  }
}

Status SqliteStore::Write(const std::function<Status(StoreTxn&)>& work) {
  try {
    // IMMEDIATE takes the write lock up front, so any waiting happens before `work` runs. A plain
    // BEGIN would start as a reader and could fail halfway through when it tried to become a
    // writer. A "storage busy" refusal therefore means that `work` was never called.
    db_->Exec("BEGIN IMMEDIATE");
  } catch (const StoreError& e) {
    return Status::Refuse(std::string("storage busy: ") + e.what());
  }
  try {
    Status status = work(*txn_);
    // A refusing Status undoes everything `work` wrote, so a callback may write first and refuse
    // later. A COMMIT that fails throws and is reported as a storage fault, not as success.
    db_->Exec(status.ok() ? "COMMIT" : "ROLLBACK");
    return status;
  } catch (const StoreError& e) {
    try {
      db_->Exec("ROLLBACK");
    } catch (const StoreError&) {
      // The transaction is gone already (SQLite rolls back by itself on some faults).
    }
    return Status::Refuse(std::string("storage fault: ") + e.what());
  }
}

Status SqliteStore::Read(const std::function<Status(StoreTxn&)>& work) {
  try {
    // A plain BEGIN takes no write lock. The snapshot starts with the first SELECT, and all later
    // reads in `work` see that same state while, under WAL, a writer can go on.
    db_->Exec("BEGIN");
    Status status = work(*txn_);
    // Commits whatever the Status says, since a read has nothing to undo. For the same reason
    // `work` must not write here: its changes would stay even when it refuses.
    db_->Exec("COMMIT");
    return status;
  } catch (const StoreError& e) {
    try {
      db_->Exec("ROLLBACK");
    } catch (const StoreError&) {
    }
    return Status::Refuse(std::string("storage fault: ") + e.what());
  }
}

}  // namespace server
