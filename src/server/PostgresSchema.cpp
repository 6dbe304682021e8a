// Migrations of the PostgreSQL store.
#include "server/PostgresSchema.h"

namespace server {

namespace {

// Version 1: accounts, the append-only ledger and audit trail (guarded by triggers that refuse
// UPDATE, DELETE and TRUNCATE, whoever the database user), requests waiting for operators,
// uploads and game records.
constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE accounts (
  id BIGINT PRIMARY KEY,
  username TEXT NOT NULL,
  phone TEXT UNIQUE,
  google_subject TEXT UNIQUE,
  email TEXT NOT NULL DEFAULT '',
  photo_url TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL DEFAULT '',
  referral_code TEXT NOT NULL UNIQUE,
  referred_by BIGINT NOT NULL DEFAULT 0,
  password_hash TEXT NOT NULL DEFAULT '',
  banned BIGINT NOT NULL DEFAULT 0,
  level BIGINT NOT NULL DEFAULT 1,
  online_played BIGINT NOT NULL DEFAULT 0,
  online_won BIGINT NOT NULL DEFAULT 0,
  friend_played BIGINT NOT NULL DEFAULT 0,
  friend_won BIGINT NOT NULL DEFAULT 0,
  tokens_mine BIGINT NOT NULL DEFAULT 0,
  tokens_opponents BIGINT NOT NULL DEFAULT 0,
  streak_current BIGINT NOT NULL DEFAULT 0,
  streak_best BIGINT NOT NULL DEFAULT 0,
  device_token TEXT NOT NULL DEFAULT '',
  kyc_status TEXT NOT NULL DEFAULT '',
  bank_id TEXT NOT NULL DEFAULT '',
  upi_id TEXT NOT NULL DEFAULT '',
  upi_name TEXT NOT NULL DEFAULT '',
  acc_holder TEXT NOT NULL DEFAULT '',
  bank_name TEXT NOT NULL DEFAULT '',
  acc_number TEXT NOT NULL DEFAULT '',
  ifsc TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  CHECK (phone IS NOT NULL OR google_subject IS NOT NULL)
);
CREATE INDEX accounts_referred_by ON accounts(referred_by);

CREATE TABLE ledger (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL CHECK (kind IN ('points', 'winnings', 'bonus')),
  amount BIGINT NOT NULL CHECK (amount <> 0),
  reason TEXT NOT NULL,
  reference TEXT NOT NULL,
  natural_key TEXT NOT NULL UNIQUE,
  created_at BIGINT NOT NULL
);
CREATE INDEX ledger_account ON ledger(account_id, kind);
CREATE INDEX ledger_reason_time ON ledger(reason, created_at);

CREATE FUNCTION refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION '% rows are never changed or removed', TG_TABLE_NAME;
END
$$;
CREATE TRIGGER ledger_append_only BEFORE UPDATE OR DELETE ON ledger
  FOR EACH ROW EXECUTE FUNCTION refuse_change();
CREATE TRIGGER ledger_no_truncate BEFORE TRUNCATE ON ledger
  FOR EACH STATEMENT EXECUTE FUNCTION refuse_change();

CREATE TABLE deposits (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  order_id TEXT NOT NULL,
  txn_id TEXT NOT NULL,
  amount BIGINT NOT NULL CHECK (amount > 0),
  method TEXT NOT NULL,
  sender_title TEXT NOT NULL,
  sender_number TEXT NOT NULL,
  screenshot_token TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  decided_at BIGINT NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  UNIQUE (account_id, order_id)
);
CREATE INDEX deposits_status ON deposits(status);
CREATE INDEX deposits_reference ON deposits(method, txn_id);

CREATE TABLE withdrawals (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  amount BIGINT NOT NULL CHECK (amount > 0),
  from_winnings BIGINT NOT NULL,
  from_points BIGINT NOT NULL,
  method TEXT NOT NULL,
  account_title TEXT NOT NULL,
  wallet_number TEXT NOT NULL,
  bank_name TEXT NOT NULL,
  account_number TEXT NOT NULL,
  ifsc TEXT NOT NULL,
  upi_id TEXT NOT NULL,
  bank_id TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  decided_at BIGINT NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  CHECK (from_winnings + from_points = amount)
);
CREATE INDEX withdrawals_account ON withdrawals(account_id);
CREATE INDEX withdrawals_status ON withdrawals(status);

CREATE TABLE kyc_submissions (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  document_number TEXT NOT NULL,
  first_name TEXT NOT NULL,
  last_name TEXT NOT NULL,
  dob TEXT NOT NULL,
  document_type TEXT NOT NULL,
  front_token TEXT NOT NULL,
  back_token TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  decided_at BIGINT NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX kyc_status ON kyc_submissions(status);

CREATE TABLE uploads (
  token TEXT PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL CHECK (kind IN ('avatar', 'document')),
  file_name TEXT NOT NULL UNIQUE,
  mime TEXT NOT NULL,
  size BIGINT NOT NULL,
  created_at BIGINT NOT NULL
);

CREATE TABLE games (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  username TEXT NOT NULL,
  creator TEXT NOT NULL,
  seat_limit BIGINT NOT NULL,
  type TEXT NOT NULL,
  game_mode TEXT NOT NULL,
  stake BIGINT NOT NULL,
  win_money BIGINT NOT NULL,
  game_status TEXT NOT NULL,
  match_ref TEXT NOT NULL,
  played_at BIGINT NOT NULL
);
CREATE INDEX games_account ON games(account_id);

CREATE TABLE audit (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  actor TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  detail TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX audit_target ON audit(target);
CREATE TRIGGER audit_append_only BEFORE UPDATE OR DELETE ON audit
  FOR EACH ROW EXECUTE FUNCTION refuse_change();
CREATE TRIGGER audit_no_truncate BEFORE TRUNCATE ON audit
  FOR EACH STATEMENT EXECUTE FUNCTION refuse_change();
)sql";

// Version 2: the server's own play counts beside the counts clients reported of play on the
// device (as the SQLite store's version 2; a database made at version 1 counts again from the
// refereed game records).
constexpr std::string_view kVersion2 = R"sql(
ALTER TABLE accounts
  ADD COLUMN device_online_played BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN device_online_won BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN device_friend_played BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN device_friend_won BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN device_tokens_mine BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN device_tokens_opponents BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN device_streak_current BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN device_streak_best BIGINT NOT NULL DEFAULT 0;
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

// Version 3: the operators of the web console (as the SQLite store's version 3).
constexpr std::string_view kVersion3 = R"sql(
CREATE TABLE operators (
  id BIGSERIAL PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  disabled BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE INDEX ledger_time ON ledger(created_at);
)sql";

// Version 4: responsible play (as the SQLite store's version 4): deposit limits, the pauses of
// staked play (append-only, guarded as the ledger is) and the reminder interval.
constexpr std::string_view kVersion4 = R"sql(
CREATE TABLE deposit_limits (
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  period TEXT NOT NULL CHECK (period IN ('day', 'week', 'month')),
  amount BIGINT NOT NULL CHECK (amount >= -1),
  next_amount BIGINT NOT NULL DEFAULT -1 CHECK (next_amount >= -1),
  next_at BIGINT NOT NULL DEFAULT 0,
  set_at BIGINT NOT NULL,
  PRIMARY KEY (account_id, period)
);
CREATE TABLE play_blocks (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id),
  kind TEXT NOT NULL CHECK (kind IN ('cool_off', 'self_exclusion')),
  starts_at BIGINT NOT NULL,
  ends_at BIGINT NOT NULL CHECK (ends_at > starts_at),
  set_by TEXT NOT NULL
);
CREATE INDEX play_blocks_account ON play_blocks(account_id);
CREATE TRIGGER play_blocks_append_only BEFORE UPDATE OR DELETE ON play_blocks
  FOR EACH ROW EXECUTE FUNCTION refuse_change();
CREATE TRIGGER play_blocks_no_truncate BEFORE TRUNCATE ON play_blocks
  FOR EACH STATEMENT EXECUTE FUNCTION refuse_change();
CREATE TABLE play_settings (
  account_id BIGINT PRIMARY KEY REFERENCES accounts(id),
  reality_check_minutes BIGINT NOT NULL
);
CREATE INDEX ledger_account_time ON ledger(account_id, created_at);
)sql";

}  // namespace

// Gives the schema scripts in the order they must run, the element at index 0 being version 1.
// Later scripts lean on earlier ones: version 2 fills its counts from the games table of version
// 1, and version 4 attaches the refuse_change() function made there to play_blocks. The scripts
// use plain CREATE and ADD COLUMN without IF NOT EXISTS, so running one twice on the same database
// fails instead of passing quietly.
const std::vector<std::string_view>& PostgresMigrations() {
  // New versions belong at the end; inserting or reordering would change the number of those that
  // follow, and editing an old text does nothing for databases that have already run it. A new
  // script cannot update or delete rows of ledger, audit or play_blocks while their triggers
  // stand. Each of these tables has two triggers because row triggers do not fire on TRUNCATE. In
  // version 2 the right-hand sides see the old row: an account with online_played 12 and three
  // refereed public games ends with device_online_played 12 and online_played 3.
  static const std::vector<std::string_view> migrations = {kVersion1, kVersion2, kVersion3, kVersion4};
  // The vector is built once, on the first call, and lives until the program ends, so callers may
  // keep the reference. Its views point at string literals and own nothing; a script put together
  // at run time would need storage of its own that lasts as long.
  return migrations;
}

}  // namespace server
