// The PostgreSQL match journal.
#include "server/match/PostgresJournal.h"
#include "server/match/JournalText.h"

#include "net/Json.h"
#include "net/Log.h"
#include "server/Postgres.h"
#include "server/Store.h"

namespace server::match {

namespace {

// Stores matches, their events and jackpot editions over one PostgreSQL connection, creating or
// upgrading the tables before a serving process uses them. Open inserts a match row and starts its
// event numbering; Record then numbers each event and holds it in pending_, and Flush writes the
// whole buffer in one transaction. SetStatus and Events flush first, to bring the table up to the
// buffer, and the destructor flushes what is left. Reads turn rows back into records by column
// position, so a SELECT list and its reader must keep the same order.
constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE matches (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  room_id BIGINT NOT NULL,
  kind TEXT NOT NULL,
  source TEXT NOT NULL,
  rules TEXT NOT NULL,
  entry BIGINT NOT NULL,
  seats TEXT NOT NULL,
  status TEXT NOT NULL,
  detail TEXT NOT NULL DEFAULT '',
  created_ms BIGINT NOT NULL
);
CREATE INDEX matches_room ON matches(room_id);
CREATE INDEX matches_status ON matches(status);
CREATE TABLE match_events (
  match_id BIGINT NOT NULL REFERENCES matches(id),
  seq BIGINT NOT NULL,
  time_ms BIGINT NOT NULL,
  kind TEXT NOT NULL,
  seat BIGINT NOT NULL,
  value BIGINT NOT NULL,
  detail TEXT NOT NULL,
  PRIMARY KEY (match_id, seq)
);
CREATE FUNCTION match_events_refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'match events are never changed or removed';
END
$$;
CREATE TRIGGER match_events_append_only BEFORE UPDATE OR DELETE ON match_events
  FOR EACH ROW EXECUTE FUNCTION match_events_refuse_change();
CREATE TABLE jackpot_editions (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  jackpot_id BIGINT NOT NULL,
  status TEXT NOT NULL,
  data TEXT NOT NULL
);
CREATE INDEX jackpot_editions_status ON jackpot_editions(status);
)sql";

// The session lock of the process that serves the database's matches, and the lock that
// serialises the schema's creation (the store's writers' lock).
constexpr const char* kTakeMatchesLock = "SELECT pg_try_advisory_lock(73182019, hashtext(current_schema()))";
// Scoped to the transaction: COMMIT or ROLLBACK releases it, so Migrate has no unlock step.
constexpr const char* kTakeSchemaLock = "SELECT pg_advisory_xact_lock(7318201946)";

// The dice's server seed (revealed at the match's end) and its commitment; the client seeds go
// with the seats.
constexpr std::string_view kVersion2 = R"sql(
ALTER TABLE matches ADD COLUMN server_seed TEXT NOT NULL DEFAULT '';
ALTER TABLE matches ADD COLUMN commitment TEXT NOT NULL DEFAULT '';
)sql";

// Bounds the memory used while the database cannot take events; at this size Record drops new
// events and keeps the older ones.
constexpr std::size_t kMaxPendingEvents = 200000;

// ReadMatch reads these by index, so a new column goes at the end here and gets the next index
// there.
const char* kMatchColumns = "id, room_id, kind, source, rules, entry, seats, status, detail, created_ms, server_seed, commitment";

MatchRecord ReadMatch(const PgRows& q, int row) {
  MatchRecord r;
  r.id = q.Int(row, 0);
  r.roomId = q.Int(row, 1);
  r.kind = q.Text(row, 2);
  r.source = q.Text(row, 3);
  r.rules = q.Text(row, 4);
  r.entry = q.Int(row, 5);
  r.seats = SeatsFrom(q.Text(row, 6));
  r.status = q.Text(row, 7);
  r.detail = q.Text(row, 8);
  r.createdMs = q.Int(row, 9);
  r.serverSeed = q.Text(row, 10);
  r.commitment = q.Text(row, 11);
  return r;
}

// Both edition queries select id, jackpot_id, status, data in this order; the remaining fields are
// unpacked from the data text.
JackpotEditionRecord ReadEdition(const PgRows& q, int row) {
  JackpotEditionRecord e;
  e.id = q.Int(row, 0);
  e.jackpotId = q.Int(row, 1);
  e.status = q.Text(row, 2);
  ReadEditionData(q.Text(row, 3), e);
  return e;
}

}  // namespace

Result<std::unique_ptr<PostgresJournal>> PostgresJournal::Open(const std::string& conninfo) {
  try {
    auto db = std::make_unique<PgConnection>(conninfo);
    // PostgreSQL sends a boolean as "t" or "f". The try variant returns at once instead of waiting
    // for the other holder, and the schema's hash in the key lets servers on different schemas of
    // one database run side by side.
    if (db->Query(kTakeMatchesLock).Text(0, 0) != "t")
      return Status::Refuse("another ludo-server serves the matches of this database");
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<PostgresJournal> journal(new PostgresJournal(std::move(db)));
    journal->Migrate();
    return journal;
  } catch (const StoreError& e) {
    return Status::Refuse(std::string("match journal: ") + e.what());
  }
}

Result<std::unique_ptr<PostgresJournal>> PostgresJournal::OpenForReading(const std::string& conninfo) {
  try {
    auto db = std::make_unique<PgConnection>(conninfo);
    PgRows v = db->Query("SELECT version FROM match_schema_version");
    // The match must be exact: an older schema would lack columns that kMatchColumns names, and a
    // newer one may differ in ways this build does not know.
    if (v.Count() == 0 || v.Int(0, 0) != kSchemaVersion)
      return Status::Refuse("the match tables are missing or of another server version");
    return std::unique_ptr<PostgresJournal>(new PostgresJournal(std::move(db)));
  } catch (const StoreError& e) {
    return Status::Refuse(std::string("match journal: ") + e.what());
  }
}

PostgresJournal::PostgresJournal(std::unique_ptr<PgConnection> db) : db_(std::move(db)) {}

// Last chance for buffered events; a StoreError is logged inside Flush and does not leave the
// destructor.
PostgresJournal::~PostgresJournal() { Flush(); }

// Brings the tables to kSchemaVersion in one transaction, so a failure at any step leaves the
// database at the version it had. PostgreSQL rolls back table creation like any other change,
// which is what makes this work.
void PostgresJournal::Migrate() {
  db_->Exec("BEGIN");
  try {
    // Taken before the version table is looked at, so two processes starting together cannot both
    // find it empty and both create the tables.
    db_->Exec(kTakeSchemaLock);
    db_->Exec("CREATE TABLE IF NOT EXISTS match_schema_version (version BIGINT NOT NULL)");
    if (db_->Query("SELECT 1 FROM match_schema_version").Count() == 0)
      db_->Exec("INSERT INTO match_schema_version (version) VALUES (0)");
    PgRows v = db_->Query("SELECT version FROM match_schema_version");
    const int version = v.Count() > 0 ? static_cast<int>(v.Int(0, 0)) : 0;
    if (version > kSchemaVersion) throw StoreError("the match tables were written by a newer server");
    // The steps run in order from the version found: a new database reads 0 and runs both, one at
    // 1 runs only the second. A released step must stay as it is, since databases past it never
    // run it again; a change needs a new step and a higher kSchemaVersion.
    if (version < 1) {
      db_->Exec(kVersion1);
      db_->Exec("UPDATE match_schema_version SET version = 1");
    }
    if (version < 2) {
      db_->Exec(kVersion2);
      db_->Exec("UPDATE match_schema_version SET version = 2");
    }
    db_->Exec("COMMIT");
  } catch (...) {
    // A ROLLBACK that fails too, as on a lost connection, is swallowed so that the rethrow below
    // still carries the first error.
    try {
      db_->Exec("ROLLBACK");
    } catch (const StoreError&) {
    }
    throw;
  }
}

// The argument order must follow the column list in the INSERT. Numbering starts only once the
// database has returned the id, so a failed insert leaves no entry in nextSeq_.
std::int64_t PostgresJournal::Open(const MatchRecord& record) {
  PgArgs args;
  args.Arg(record.roomId).Arg(record.kind).Arg(record.source).Arg(record.rules).Arg(record.entry);
  args.Arg(SeatsJson(record.seats)).Arg(record.status).Arg(record.detail).Arg(record.createdMs);
  args.Arg(record.serverSeed).Arg(record.commitment);
  const std::int64_t id =
      db_->Query("INSERT INTO matches (room_id, kind, source, rules, entry, seats, status, detail, created_ms, "
                 "server_seed, commitment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                 args)
          .Int(0, 0);
  nextSeq_[id] = 0;
  return id;
}

void PostgresJournal::Record(std::int64_t match, const MatchEvent& event) {
  // The check comes before a number is taken, so a dropped event leaves no gap in the match's seq.
  if (pending_.size() >= kMaxPendingEvents) {
    net::LogError("[MATCH] the journal cannot keep up; an event of match " + std::to_string(match) + " is lost");
    return;
  }
  pending_.push_back({match, nextSeq_[match]++, event});
}

// Sends the buffer as one transaction and clears it only after a confirmed commit. On a StoreError
// the events stay in pending_ with the numbers they already have, and the next call sends them
// again.
void PostgresJournal::Flush() {
  if (pending_.empty()) return;
  try {
    db_->EnsureOpen();
    db_->Exec("BEGIN");
    for (const Pending& p : pending_) {
      PgArgs args;
      args.Arg(p.match).Arg(p.seq).Arg(p.event.timeMs).Arg(p.event.kind).Arg(p.event.seat).Arg(p.event.value);
      args.Arg(p.event.detail);
      // If a commit succeeded but its reply was lost, the events are sent a second time; the
      // (match_id, seq) key then makes the repeats do nothing.
      db_->Query("INSERT INTO match_events (match_id, seq, time_ms, kind, seat, value, detail) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
                 args);
    }
    // PostgreSQL answers COMMIT in a failed transaction with the tag ROLLBACK and no error, so the
    // tag has to be compared before the buffer may be cleared.
    if (db_->Exec("COMMIT") != "COMMIT") throw StoreError("the events' transaction was rolled back");
    pending_.clear();
  } catch (const StoreError& e) {
    try {
      db_->Exec("ROLLBACK");
    } catch (const StoreError&) {
    }
    net::LogError(std::string("[MATCH] journal events kept for the next flush: ") + e.what());
  }
}

void PostgresJournal::SetStatus(std::int64_t match, std::string_view status, const std::string& detail) {
  Flush();
  db_->Query("UPDATE matches SET status = ?, detail = ? WHERE id = ?", PgArgs().Arg(status).Arg(detail).Arg(match));
  // A finished or cancelled match takes no more events: a later Record would number from 0 again,
  // and its rows would be skipped as conflicts with the stored ones.
  if (status == match_status::kFinished || status == match_status::kCancelled) nextSeq_.erase(match);
}

// The where text is pasted into the SQL, so callers pass fixed text and give the value through
// arg. byArg tells whether the text has a placeholder to bind.
std::vector<MatchRecord> PostgresJournal::Matches(const std::string& where, std::int64_t arg, bool byArg) {
  PgArgs args;
  if (byArg) args.Arg(arg);
  PgRows rows = db_->Query(std::string("SELECT ") + kMatchColumns + " FROM matches " + where, args);
  std::vector<MatchRecord> out;
  for (int i = 0; i < rows.Count(); ++i) out.push_back(ReadMatch(rows, i));
  return out;
}

std::optional<MatchRecord> PostgresJournal::Find(std::int64_t match) {
  auto found = Matches("WHERE id = ?", match, true);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::optional<MatchRecord> PostgresJournal::FindByRoom(std::int64_t roomId) {
  // Nothing makes room_id unique, so the highest match id picks the newest match of the room.
  auto found = Matches("WHERE room_id = ? ORDER BY id DESC LIMIT 1", roomId, true);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<MatchRecord> PostgresJournal::Unfinished() {
  return Matches("WHERE status IN ('running', 'settling') ORDER BY id", 0, false);
}

std::vector<MatchEvent> PostgresJournal::Events(std::int64_t match) {
  Flush();
  PgRows rows = db_->Query(
      "SELECT time_ms, kind, seat, value, detail FROM match_events WHERE match_id = ? ORDER BY seq", PgArgs().Arg(match));
  std::vector<MatchEvent> out;
  for (int i = 0; i < rows.Count(); ++i) {
    out.push_back({rows.Int(i, 0), rows.Text(i, 1), static_cast<int>(rows.Int(i, 2)), static_cast<int>(rows.Int(i, 3)),
                   rows.Text(i, 4)});
  }
  return out;
}

std::int64_t PostgresJournal::MaxRoomIdBelow(std::int64_t limit) {
  // MAX over no rows is NULL, which COALESCE turns into 0. With rooms 5, 9 and 20 and a limit of
  // 10 the result is 9.
  return db_->Query("SELECT COALESCE(MAX(room_id), 0) FROM matches WHERE room_id < ?", PgArgs().Arg(limit)).Int(0, 0);
}

std::int64_t PostgresJournal::OpenEdition(const JackpotEditionRecord& edition) {
  return db_
      ->Query("INSERT INTO jackpot_editions (jackpot_id, status, data) VALUES (?, ?, ?) RETURNING id",
              PgArgs().Arg(edition.jackpotId).Arg(edition.status).Arg(EditionJson(edition)))
      .Int(0, 0);
}

// Rewrites status and data of the row with this id. The jackpot_id column is left alone, and an
// unknown id updates no row and raises no error.
void PostgresJournal::SaveEdition(const JackpotEditionRecord& edition) {
  db_->Query("UPDATE jackpot_editions SET status = ?, data = ? WHERE id = ?",
             PgArgs().Arg(edition.status).Arg(EditionJson(edition)).Arg(edition.id));
}

std::vector<JackpotEditionRecord> PostgresJournal::OpenEditions() {
  PgRows rows = db_->Query("SELECT id, jackpot_id, status, data FROM jackpot_editions WHERE status = 'open' ORDER BY id");
  std::vector<JackpotEditionRecord> out;
  for (int i = 0; i < rows.Count(); ++i) out.push_back(ReadEdition(rows, i));
  return out;
}

std::optional<JackpotEditionRecord> PostgresJournal::FindEdition(std::int64_t id) {
  PgRows rows = db_->Query("SELECT id, jackpot_id, status, data FROM jackpot_editions WHERE id = ?", PgArgs().Arg(id));
  if (rows.Count() == 0) return std::nullopt;
  return ReadEdition(rows, 0);
}

}  // namespace server::match
