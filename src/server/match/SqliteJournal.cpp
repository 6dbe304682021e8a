// The SQLite match journal.
#include "server/match/SqliteJournal.h"
#include "server/match/JournalText.h"

#include "net/Log.h"
#include "server/Sqlite.h"
#include "server/Store.h"

namespace server::match {

namespace {

// Stores matches, their events and jackpot editions in SQLite. Opening sets up the connection and
// brings the tables up to date before the journal is handed out. Events are numbered per match and
// gathered in memory, then written in one transaction by Flush, while match and edition rows are
// written at once. Reading events or changing a match's status flushes first, so neither runs
// ahead of what is still pending. The triggers below make a stored event row final.
constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE matches (
  id INTEGER PRIMARY KEY,
  room_id INTEGER NOT NULL,
  kind TEXT NOT NULL,
  source TEXT NOT NULL,
  rules TEXT NOT NULL,
  entry INTEGER NOT NULL,
  seats TEXT NOT NULL,
  status TEXT NOT NULL,
  detail TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL
);
CREATE INDEX matches_room ON matches(room_id);
CREATE INDEX matches_status ON matches(status);
CREATE TABLE match_events (
  match_id INTEGER NOT NULL REFERENCES matches(id),
  seq INTEGER NOT NULL,
  time_ms INTEGER NOT NULL,
  kind TEXT NOT NULL,
  seat INTEGER NOT NULL,
  value INTEGER NOT NULL,
  detail TEXT NOT NULL,
  PRIMARY KEY (match_id, seq)
) WITHOUT ROWID;
CREATE TRIGGER match_events_no_update BEFORE UPDATE ON match_events
  BEGIN SELECT RAISE(ABORT, 'match events are never changed'); END;
CREATE TRIGGER match_events_no_delete BEFORE DELETE ON match_events
  BEGIN SELECT RAISE(ABORT, 'match events are never removed'); END;
CREATE TABLE jackpot_editions (
  id INTEGER PRIMARY KEY,
  jackpot_id INTEGER NOT NULL,
  status TEXT NOT NULL,
  data TEXT NOT NULL
);
CREATE INDEX jackpot_editions_status ON jackpot_editions(status);
)sql";

// The dice's server seed (revealed at the match's end) and its commitment; the client seeds go
// with the seats.
constexpr std::string_view kVersion2 = R"sql(
ALTER TABLE matches ADD COLUMN server_seed TEXT NOT NULL DEFAULT '';
ALTER TABLE matches ADD COLUMN commitment TEXT NOT NULL DEFAULT '';
)sql";

// Bounds the memory used while flushes keep failing; past it Record logs and drops new events, and
// those already waiting are kept.
constexpr std::size_t kMaxPendingEvents = 200000;

// ReadMatch reads these columns by position, 0 to 11, so a change in the order here needs the same
// change there.
const char* kMatchColumns = "id, room_id, kind, source, rules, entry, seats, status, detail, created_ms, server_seed, commitment";

MatchRecord ReadMatch(const SqliteQuery& q) {
  MatchRecord r;
  r.id = q.Int(0);
  r.roomId = q.Int(1);
  r.kind = q.Text(2);
  r.source = q.Text(3);
  r.rules = q.Text(4);
  r.entry = q.Int(5);
  r.seats = SeatsFrom(q.Text(6));
  r.status = q.Text(7);
  r.detail = q.Text(8);
  r.createdMs = q.Int(9);
  r.serverSeed = q.Text(10);
  r.commitment = q.Text(11);
  return r;
}

// Both edition queries must select id, jackpot_id, status and data in this order, since the
// columns are read by position.
JackpotEditionRecord ReadEdition(const SqliteQuery& q) {
  JackpotEditionRecord e;
  e.id = q.Int(0);
  e.jackpotId = q.Int(1);
  e.status = q.Text(2);
  ReadEditionData(q.Text(3), e);
  return e;
}

}  // namespace

Result<std::unique_ptr<SqliteJournal>> SqliteJournal::Open(const std::filesystem::path& file) {
  try {
    auto db = std::make_unique<SqliteConnection>(file);
    // Set before the other statements so that they wait up to ten seconds for a lock held by
    // another connection instead of failing at once.
    db->Exec("PRAGMA busy_timeout = 10000");
    // SQLite answers with the mode actually in force, which may not be the one asked for, so the
    // answer is compared.
    if (db->Pragma("journal_mode = WAL") != "wal") return Status::Refuse("the match journal needs write-ahead logging");
    // The journal's commits are not flushed to the disk by themselves: every one that money
    // depends on is followed by a ledger commit in the same write-ahead log, whose full flush
    // makes it durable first (a match is opened before its fees, a result fixed before its
    // prizes). What a crash can lose is replayed safely: a match seen still running is
    // cancelled with its fees returned, one still settling is paid again by its natural keys.
    db->Exec("PRAGMA synchronous = NORMAL");
    std::unique_ptr<SqliteJournal> journal(new SqliteJournal(std::move(db)));
    journal->Migrate();
    return journal;
  } catch (const StoreError& e) {
    return Status::Refuse(std::string("match journal: ") + e.what());
  }
}

SqliteJournal::SqliteJournal(std::unique_ptr<SqliteConnection> db) : db_(std::move(db)) {}

SqliteJournal::~SqliteJournal() { Flush(); }

// Applies the missing steps in order: a new database starts at version 0 and runs both, one at
// version 1 runs only the second. All of it is one transaction, so a failing step leaves neither
// half-made tables nor a wrong version number.
void SqliteJournal::Migrate() {
  // Takes the write lock before the version is read, so two processes opening the same file cannot
  // both decide to run the same step.
  db_->Exec("BEGIN IMMEDIATE");
  try {
    db_->Exec("CREATE TABLE IF NOT EXISTS match_schema_version (version INTEGER NOT NULL)");
    if (!db_->Query("SELECT 1 FROM match_schema_version").Next())
      db_->Exec("INSERT INTO match_schema_version (version) VALUES (0)");
    auto q = db_->Query("SELECT version FROM match_schema_version");
    int version = q.Next() ? static_cast<int>(q.Int(0)) : 0;
    // Thrown inside the transaction, so it is rolled back, and Open turns it into a refusal.
    if (version > kSchemaVersion) throw StoreError("the match tables were written by a newer server");
    if (version < 1) {
      db_->Exec(kVersion1);
      db_->Query("UPDATE match_schema_version SET version = ?").Bind(1, std::int64_t{1}).Run();
    }
    if (version < 2) {
      db_->Exec(kVersion2);
      db_->Query("UPDATE match_schema_version SET version = ?").Bind(1, std::int64_t{2}).Run();
    }
    db_->Exec("COMMIT");
  } catch (...) {
    db_->Exec("ROLLBACK");
    throw;
  }
}

// The database assigns the match id, and the id in the record passed in is not used. Event
// numbering for the match starts at 0.
std::int64_t SqliteJournal::Open(const MatchRecord& record) {
  db_->Query("INSERT INTO matches (room_id, kind, source, rules, entry, seats, status, detail, created_ms, "
             "server_seed, commitment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .Bind(1, record.roomId)
      .Bind(2, record.kind)
      .Bind(3, record.source)
      .Bind(4, record.rules)
      .Bind(5, record.entry)
      .Bind(6, SeatsJson(record.seats))
      .Bind(7, record.status)
      .Bind(8, record.detail)
      .Bind(9, record.createdMs)
      .Bind(10, record.serverSeed)
      .Bind(11, record.commitment)
      .Run();
  const std::int64_t id = db_->LastInsertId();
  nextSeq_[id] = 0;
  return id;
}

// Touches memory only; the event reaches the database with the next Flush. The number is fixed
// here, so events keep the order they were recorded in.
void SqliteJournal::Record(std::int64_t match, const MatchEvent& event) {
  if (pending_.size() >= kMaxPendingEvents) {
    net::LogError("[MATCH] the journal cannot keep up; an event of match " + std::to_string(match) + " is lost");
    return;
  }
  pending_.push_back({match, nextSeq_[match]++, event});
}

void SqliteJournal::Flush() {
  if (pending_.empty()) return;
  try {
    db_->Exec("BEGIN IMMEDIATE");
    for (const Pending& p : pending_) {
      // The key is match and sequence number, so an event that is already stored is skipped when a
      // batch is tried again, instead of failing the whole batch.
      db_->Query("INSERT OR IGNORE INTO match_events (match_id, seq, time_ms, kind, seat, value, detail) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)")
          .Bind(1, p.match)
          .Bind(2, p.seq)
          .Bind(3, p.event.timeMs)
          .Bind(4, p.event.kind)
          .Bind(5, std::int64_t{p.event.seat})
          .Bind(6, std::int64_t{p.event.value})
          .Bind(7, p.event.detail)
          .Run();
    }
    db_->Exec("COMMIT");
    // Cleared only after the commit, so a failure at any earlier step keeps the whole batch for
    // the next flush.
    pending_.clear();
  } catch (const StoreError& e) {
    // When BEGIN itself failed there is no transaction to roll back and this fails too; that
    // second error is swallowed so that the first one is logged.
    try {
      db_->Exec("ROLLBACK");
    } catch (const StoreError&) {
    }
    net::LogError(std::string("[MATCH] journal events kept for the next flush: ") + e.what());
  }
}

void SqliteJournal::SetStatus(std::int64_t match, std::string_view status, const std::string& detail) {
  // Pending events go in ahead of the status. A failed flush is only logged, and the status is
  // still changed.
  Flush();
  db_->Query("UPDATE matches SET status = ?, detail = ? WHERE id = ?")
      .Bind(1, status)
      .Bind(2, detail)
      .Bind(3, match)
      .Run();
  // A settling match keeps its counter, so events recorded during settlement continue the
  // numbering.
  if (status == match_status::kFinished || status == match_status::kCancelled) nextSeq_.erase(match);
}

// The clause goes into the SQL as written, so a variable value belongs in `arg`. `byArg` is false
// for a clause with no placeholder, where there is nothing to bind.
std::vector<MatchRecord> SqliteJournal::Matches(const std::string& where, std::int64_t arg, bool byArg) {
  std::vector<MatchRecord> out;
  auto q = db_->Query(std::string("SELECT ") + kMatchColumns + " FROM matches " + where);
  if (byArg) q.Bind(1, arg);
  while (q.Next()) out.push_back(ReadMatch(q));
  return out;
}

std::optional<MatchRecord> SqliteJournal::Find(std::int64_t match) {
  auto found = Matches("WHERE id = ?", match, true);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::optional<MatchRecord> SqliteJournal::FindByRoom(std::int64_t roomId) {
  // A room id can appear on more than one match; the highest id, the latest opened, is the one
  // returned.
  auto found = Matches("WHERE room_id = ? ORDER BY id DESC LIMIT 1", roomId, true);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<MatchRecord> SqliteJournal::Unfinished() {
  // These literals must stay equal to the status texts that Open and SetStatus store, or
  // unfinished matches would not be found.
  return Matches("WHERE status IN ('running', 'settling') ORDER BY id", 0, false);
}

std::vector<MatchEvent> SqliteJournal::Events(std::int64_t match) {
  // Brings in events still held in memory, so a running match can be read up to its latest event.
  Flush();
  std::vector<MatchEvent> out;
  auto q = db_->Query("SELECT time_ms, kind, seat, value, detail FROM match_events WHERE match_id = ? ORDER BY seq");
  q.Bind(1, match);
  while (q.Next()) {
    out.push_back({q.Int(0), q.Text(1), static_cast<int>(q.Int(2)), static_cast<int>(q.Int(3)), q.Text(4)});
  }
  return out;
}

// With rooms 5, 12 and 100000007 and a limit of 100000000 the answer is 12; with no room below the
// limit it is 0.
std::int64_t SqliteJournal::MaxRoomIdBelow(std::int64_t limit) {
  auto q = db_->Query("SELECT COALESCE(MAX(room_id), 0) FROM matches WHERE room_id < ?");
  q.Bind(1, limit);
  return q.Next() ? q.Int(0) : 0;
}

std::int64_t SqliteJournal::OpenEdition(const JackpotEditionRecord& edition) {
  db_->Query("INSERT INTO jackpot_editions (jackpot_id, status, data) VALUES (?, ?, ?)")
      .Bind(1, edition.jackpotId)
      .Bind(2, edition.status)
      .Bind(3, EditionJson(edition))
      .Run();
  return db_->LastInsertId();
}

// The row is found by the edition's id, so the id from OpenEdition must be set in the record
// first; an unknown id updates no row.
void SqliteJournal::SaveEdition(const JackpotEditionRecord& edition) {
  db_->Query("UPDATE jackpot_editions SET status = ?, data = ? WHERE id = ?")
      .Bind(1, edition.status)
      .Bind(2, EditionJson(edition))
      .Bind(3, edition.id)
      .Run();
}

std::vector<JackpotEditionRecord> SqliteJournal::OpenEditions() {
  std::vector<JackpotEditionRecord> out;
  auto q = db_->Query("SELECT id, jackpot_id, status, data FROM jackpot_editions WHERE status = 'open' ORDER BY id");
  while (q.Next()) out.push_back(ReadEdition(q));
  return out;
}

std::optional<JackpotEditionRecord> SqliteJournal::FindEdition(std::int64_t id) {
  auto q = db_->Query("SELECT id, jackpot_id, status, data FROM jackpot_editions WHERE id = ?");
  q.Bind(1, id);
  if (!q.Next()) return std::nullopt;
  return ReadEdition(q);
}

}  // namespace server::match
