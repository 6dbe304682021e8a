// The SQLite wrapper.
#include "server/Sqlite.h"

#include <sqlite3.h>

#include "server/Store.h"

namespace server {

namespace {

// Turns the result codes of the SQLite C API into return values and StoreError. A connection owns
// the handle and the statements cached by Query; a SqliteQuery only borrows them, so it must be
// destroyed before the connection. Two live queries with the same text would share one statement
// and disturb each other's bindings and row position. The order of use is bind, Next, then read
// columns, and the destructor makes the statement ready for its next user. Fail reads the message
// from the handle, so it has to run before another call on that connection replaces it.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

SqliteQuery::SqliteQuery(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

SqliteQuery::~SqliteQuery() {
  // An unfinished SELECT would otherwise stay active and hold its read open. The result is ignored
  // because reset only repeats an error that Next has already raised.
  sqlite3_reset(stmt_);
  // Resetting keeps the old bindings; clearing them makes a parameter the next user leaves out
  // NULL instead of a leftover value.
  sqlite3_clear_bindings(stmt_);
}

SqliteQuery& SqliteQuery::Bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

SqliteQuery& SqliteQuery::Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }

SqliteQuery& SqliteQuery::Bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may die before the
  // statement runs. The explicit length means no terminator is needed.
  if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    Fail(db_, "bind");
  return *this;
}

// Like Bind with an explicit index, this leaves nextArg_ alone, so mixing it with Arg on one query
// would make Arg fill an index already used.
SqliteQuery& SqliteQuery::BindNull(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

bool SqliteQuery::Next() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  // Callers must stop here: stepping a finished statement again would run it from the start.
  if (rc == SQLITE_DONE) return false;
  Fail(db_, "step");
}

void SqliteQuery::Run() {
  while (Next()) {
  }
}

std::int64_t SqliteQuery::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SqliteQuery::Text(int column) const {
  // The text must be fetched before its byte count, since fetching may convert the value and so
  // change its length.
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  // NULL reads as empty text; only IsNull tells the two apart.
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

// Ask this before Text or Int on the same column, as the type is undefined after a conversion.
bool SqliteQuery::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

SqliteConnection::SqliteConnection(const std::filesystem::path& file) {
  // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use it at the same
  // time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.string().c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle. Its message is copied before the close, and the
    // close happens here because the destructor does not run when a constructor throws.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open " + file.string() + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
}

SqliteConnection::~SqliteConnection() {
  // sqlite3_close refuses to close a connection that still has unfinalized statements, so these go
  // first.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void SqliteConnection::Exec(std::string_view sql) {
  // sqlite3_exec needs terminated text, which a string_view does not promise.
  std::string text(sql);
  char* error = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw StoreError(message);
  }
}

SqliteQuery SqliteConnection::Query(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    // The statement lives until the connection closes, hence the PERSISTENT hint. A failed prepare
    // throws before anything enters the cache. Just the first statement in the text is compiled;
    // use Exec for several.
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      Fail(db_, "prepare");
    it = statements_.emplace(sql, stmt).first;
  }
  return SqliteQuery(db_, it->second);
}

std::int64_t SqliteConnection::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteConnection::Changes() const { return sqlite3_changes(db_); }

std::string SqliteConnection::Pragma(std::string_view pragma) {
  std::string sql = "PRAGMA " + std::string(pragma);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(db_, "pragma");
  std::string value;
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0))
    value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  // Finalized before the result is judged, so that a failing step does not leak the statement.
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(db_, "pragma");
  return value;
}

}  // namespace server
