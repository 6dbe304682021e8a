// Migrations of the SQLite store.
#include "server/SqliteSchema.h"

namespace server {

namespace {

// Version 1: accounts, the append-only ledger and audit trail (guarded by triggers), requests
// waiting for operators, uploads and game records.
constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL,
  phone TEXT UNIQUE,
  google_subject TEXT UNIQUE,
  email TEXT NOT NULL DEFAULT '',
  photo_url TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL DEFAULT '',
  referral_code TEXT NOT NULL UNIQUE,
  referred_by INTEGER NOT NULL DEFAULT 0,
  password_hash TEXT NOT NULL DEFAULT '',
  banned INTEGER NOT NULL DEFAULT 0,
  level INTEGER NOT NULL DEFAULT 1,
  online_played INTEGER NOT NULL DEFAULT 0,
  online_won INTEGER NOT NULL DEFAULT 0,
  friend_played INTEGER NOT NULL DEFAULT 0,
  friend_won INTEGER NOT NULL DEFAULT 0,
  tokens_mine INTEGER NOT NULL DEFAULT 0,
  tokens_opponents INTEGER NOT NULL DEFAULT 0,
  streak_current INTEGER NOT NULL DEFAULT 0,
  streak_best INTEGER NOT NULL DEFAULT 0,
  device_token TEXT NOT NULL DEFAULT '',
  kyc_status TEXT NOT NULL DEFAULT '',
  bank_id TEXT NOT NULL DEFAULT '',
  upi_id TEXT NOT NULL DEFAULT '',
  upi_name TEXT NOT NULL DEFAULT '',
  acc_holder TEXT NOT NULL DEFAULT '',
  bank_name TEXT NOT NULL DEFAULT '',
  acc_number TEXT NOT NULL DEFAULT '',
  ifsc TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  CHECK (phone IS NOT NULL OR google_subject IS NOT NULL)
);
CREATE INDEX accounts_referred_by ON accounts(referred_by);

CREATE TABLE ledger (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL CHECK (kind IN ('points', 'winnings', 'bonus')),
  amount INTEGER NOT NULL CHECK (amount <> 0),
  reason TEXT NOT NULL,
  reference TEXT NOT NULL,
  natural_key TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL
);
CREATE INDEX ledger_account ON ledger(account_id, kind);
CREATE INDEX ledger_reason_time ON ledger(reason, created_at);
CREATE TRIGGER ledger_no_update BEFORE UPDATE ON ledger
  BEGIN SELECT RAISE(ABORT, 'ledger rows are never changed'); END;
CREATE TRIGGER ledger_no_delete BEFORE DELETE ON ledger
  BEGIN SELECT RAISE(ABORT, 'ledger rows are never removed'); END;

CREATE TABLE deposits (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  order_id TEXT NOT NULL,
  txn_id TEXT NOT NULL,
  amount INTEGER NOT NULL CHECK (amount > 0),
  method TEXT NOT NULL,
  sender_title TEXT NOT NULL,
  sender_number TEXT NOT NULL,
  screenshot_token TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  decided_at INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  UNIQUE (account_id, order_id)
);
CREATE INDEX deposits_status ON deposits(status);
CREATE INDEX deposits_reference ON deposits(method, txn_id);

CREATE TABLE withdrawals (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  amount INTEGER NOT NULL CHECK (amount > 0),
  from_winnings INTEGER NOT NULL,
  from_points INTEGER NOT NULL,
  method TEXT NOT NULL,
  account_title TEXT NOT NULL,
  wallet_number TEXT NOT NULL,
  bank_name TEXT NOT NULL,
  account_number TEXT NOT NULL,
  ifsc TEXT NOT NULL,
  upi_id TEXT NOT NULL,
  bank_id TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  decided_at INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  CHECK (from_winnings + from_points = amount)
);
CREATE INDEX withdrawals_account ON withdrawals(account_id);
CREATE INDEX withdrawals_status ON withdrawals(status);

CREATE TABLE kyc_submissions (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  document_number TEXT NOT NULL,
  first_name TEXT NOT NULL,
  last_name TEXT NOT NULL,
  dob TEXT NOT NULL,
  document_type TEXT NOT NULL,
  front_token TEXT NOT NULL,
  back_token TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  decided_at INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX kyc_status ON kyc_submissions(status);

CREATE TABLE uploads (
  token TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL CHECK (kind IN ('avatar', 'document')),
  file_name TEXT NOT NULL UNIQUE,
  mime TEXT NOT NULL,
  size INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);

CREATE TABLE games (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  username TEXT NOT NULL,
  creator TEXT NOT NULL,
  seat_limit INTEGER NOT NULL,
  type TEXT NOT NULL,
  game_mode TEXT NOT NULL,
  stake INTEGER NOT NULL,
  win_money INTEGER NOT NULL,
  game_status TEXT NOT NULL,
  match_ref TEXT NOT NULL,
  played_at INTEGER NOT NULL
);
CREATE INDEX games_account ON games(account_id);

CREATE TABLE audit (
  id INTEGER PRIMARY KEY,
  actor TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  detail TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX audit_target ON audit(target);
CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit
  BEGIN SELECT RAISE(ABORT, 'audit rows are never changed'); END;
CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit
  BEGIN SELECT RAISE(ABORT, 'audit rows are never removed'); END;
)sql";

// Version 2: the play counts shown to other players are the server's, counted from the matches it
// refereed. The counts clients had reported move to columns of their own (play on the device),
// and played and won are counted again from the refereed game records; captures and streaks of
// earlier matches were never counted by the server and start from 0.
constexpr std::string_view kVersion2 = R"sql(
ALTER TABLE accounts ADD COLUMN device_online_played INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN device_online_won INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN device_friend_played INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN device_friend_won INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN device_tokens_mine INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN device_tokens_opponents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN device_streak_current INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN device_streak_best INTEGER NOT NULL DEFAULT 0;
UPDATE accounts SET
  device_online_played = online_played, device_online_won = online_won,
  device_friend_played = friend_played, device_friend_won = friend_won,
  device_tokens_mine = tokens_mine, device_tokens_opponents = tokens_opponents,
  device_streak_current = streak_current, device_streak_best = streak_best,
  online_played = (SELECT COUNT(*) FROM games g WHERE g.account_id = accounts.id
                   AND g.match_ref LIKE 'match:%' AND g.type <> 'privateRoom'),
  online_won = (SELECT COUNT(*) FROM games g WHERE g.account_id = accounts.id
                AND g.match_ref LIKE 'match:%' AND g.type <> 'privateRoom' AND g.game_status = 'Win'),
  friend_played = (SELECT COUNT(*) FROM games g WHERE g.account_id = accounts.id
                   AND g.match_ref LIKE 'match:%' AND g.type = 'privateRoom'),
  friend_won = (SELECT COUNT(*) FROM games g WHERE g.account_id = accounts.id
                AND g.match_ref LIKE 'match:%' AND g.type = 'privateRoom' AND g.game_status = 'Win'),
  tokens_mine = 0, tokens_opponents = 0, streak_current = 0, streak_best = 0;
)sql";

// Version 3: the operators of the web console.
constexpr std::string_view kVersion3 = R"sql(
CREATE TABLE operators (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  disabled INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX ledger_time ON ledger(created_at);
)sql";

// Version 4: responsible play. Deposit limits per account and calendar period (amounts in paisa,
// -1 for none; a raised or removed limit waits in next_amount until next_at), the pauses of
// staked play (append-only: the one ending last holds), and the reminder interval.
constexpr std::string_view kVersion4 = R"sql(
CREATE TABLE deposit_limits (
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  period TEXT NOT NULL CHECK (period IN ('day', 'week', 'month')),
  amount INTEGER NOT NULL CHECK (amount >= -1),
  next_amount INTEGER NOT NULL DEFAULT -1 CHECK (next_amount >= -1),
  next_at INTEGER NOT NULL DEFAULT 0,
  set_at INTEGER NOT NULL,
  PRIMARY KEY (account_id, period)
);
CREATE TABLE play_blocks (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL CHECK (kind IN ('cool_off', 'self_exclusion')),
  starts_at INTEGER NOT NULL,
  ends_at INTEGER NOT NULL CHECK (ends_at > starts_at),
  set_by TEXT NOT NULL
);
CREATE INDEX play_blocks_account ON play_blocks(account_id);
CREATE TRIGGER play_blocks_no_update BEFORE UPDATE ON play_blocks
  BEGIN SELECT RAISE(ABORT, 'pauses are never changed'); END;
CREATE TRIGGER play_blocks_no_delete BEFORE DELETE ON play_blocks
  BEGIN SELECT RAISE(ABORT, 'pauses are never removed'); END;
CREATE TABLE play_settings (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id),
  reality_check_minutes INTEGER NOT NULL
);
CREATE INDEX ledger_account_time ON ledger(account_id, created_at);
)sql";

}  // namespace

// Migrate uses the stored version as an index into this list, so the position of an entry is its
// meaning. The entries run inside Migrate's own transaction and must not contain BEGIN or COMMIT.
// Foreign key enforcement is already on and cannot be switched off within that transaction, which
// matters to a step that rebuilds a referenced table. A step that must rewrite ledger, audit or
// play_blocks rows has to drop their triggers first, because these abort every UPDATE and DELETE.
// A column added as NOT NULL needs a default, as the accounts columns of kVersion2 have, since
// existing rows must get a value.
const std::vector<std::string_view>& SqliteMigrations() {
  // A new entry goes at the end, and kSchemaVersion must be raised with it: Migrate stops at that
  // number and indexes the list without a bounds check. A file at version 2 runs elements 2 and 3,
  // which are kVersion3 and kVersion4; a new file runs from element 0. Later entries build on
  // earlier ones: kVersion2 recounts from the games table that kVersion1 creates. Its single
  // UPDATE can both save the old counts and reset them, because SQL evaluates the right-hand sides
  // against the row as it was before the statement.
  static const std::vector<std::string_view> migrations = {kVersion1, kVersion2, kVersion3, kVersion4};
  // The reference stays valid until the program ends, since the vector is a local static built on
  // the first call, and the views in it point at string literals. Callers can therefore hold on to
  // it without copying.
  return migrations;
}

}  // namespace server
