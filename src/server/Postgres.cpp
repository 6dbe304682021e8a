// The libpq wrapper.
#include "server/Postgres.h"

#include <libpq-fe.h>

#include <cstdlib>

#include "server/Store.h"

namespace server {

namespace {

// Wraps libpq so that results free themselves and faults arrive as StoreError. PgConnection::Query
// prepares a text on first use, remembers its name in prepared_, and returns PgRows, which owns
// the result; Exec runs plain statements and frees the result itself. EnsureOpen restores a lost
// session and must forget the prepared names, since they belong to the old one. Both runners test
// results with Succeeded and leave through Fail.
std::string Message(pg_conn* conn) {
  std::string text = conn ? PQerrorMessage(conn) : "out of memory";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

[[noreturn]] void Fail(pg_conn* conn, std::string_view what, pg_result* result = nullptr) {
  // libpq may return no result at all, for example when memory runs out; the reason is then taken
  // from the connection.
  std::string text = result ? PQresultErrorMessage(result) : Message(conn);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // The message is copied into text before this, because clearing the result frees it. The throw
  // would otherwise leak the result.
  if (result) PQclear(result);
  throw StoreError(std::string(what) + ": " + text);
}

bool Succeeded(pg_result* result) {
  if (!result) return false;
  ExecStatusType s = PQresultStatus(result);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

}  // namespace

std::string NumberMarks(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  for (char c : sql) {
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2". Every '?' is replaced, so PostgreSQL
    // operators written with that character cannot be used in these texts.
    if (c == '?') out += "$" + std::to_string(++n);
    else out += c;
  }
  return out;
}

PgRows::PgRows(pg_result* result) : result_(result) {}
PgRows::~PgRows() {
  if (result_) PQclear(result_);
}
// The source is emptied so that only one of the two objects clears the result.
PgRows::PgRows(PgRows&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }

int PgRows::Count() const { return PQntuples(result_); }
int PgRows::Columns() const { return PQnfields(result_); }

int PgRows::Changed() const {
  const char* n = PQcmdTuples(result_);
  // PQcmdTuples gives an empty string for commands that have no row count, which reads as 0.
  return n && *n ? std::atoi(n) : 0;
}

std::int64_t PgRows::Int(int row, int column) const {
  // SQL NULL reads as 0 here and as empty text in Text(); IsNull tells them apart where it
  // matters.
  if (PQgetisnull(result_, row, column)) return 0;
  return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

std::string PgRows::Text(int row, int column) const {
  if (PQgetisnull(result_, row, column)) return {};
  return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

bool PgRows::IsNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

PgConnection::PgConnection(const std::string& conninfo) {
  conn_ = PQconnectdb(conninfo.c_str());
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    std::string why = Message(conn_);
    // A failed connection object must still be released, and the destructor does not run when a
    // constructor throws. The message is copied first, as it belongs to the connection.
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    throw StoreError("cannot connect to PostgreSQL: " + why);
  }
  // Notices (an index that exists already) are not faults; the log stays quiet about them.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
  if (conn_) PQfinish(conn_);
}

void PgConnection::EnsureOpen() {
  if (PQstatus(conn_) == CONNECTION_OK) return;
  // A new session knows none of the old statements, so keeping their names would make
  // PQexecPrepared fail. Clearing before the reset also leaves the map right if the reset fails.
  prepared_.clear();
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) throw StoreError("PostgreSQL connection lost: " + Message(conn_));
}

std::string PgConnection::Exec(std::string_view sql) {
  // PQexec accepts several statements in one text and returns the result of the last one run.
  pg_result* result = PQexec(conn_, std::string(sql).c_str());
  if (!Succeeded(result)) Fail(conn_, "statement failed", result);
  std::string tag = PQcmdStatus(result);
  PQclear(result);
  return tag;
}

PgRows PgConnection::Query(const std::string& sql, const PgArgs& args) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    // Entries are never removed singly, so the size gives an unused name: s1, s2 and so on,
    // starting over after EnsureOpen clears the map.
    std::string name = "s" + std::to_string(prepared_.size() + 1);
    pg_result* result = PQprepare(conn_, name.c_str(), NumberMarks(sql).c_str(), 0, nullptr);
    if (!Succeeded(result)) Fail(conn_, "prepare failed", result);
    PQclear(result);
    // Remembered only after the server has accepted it; a text that failed is prepared anew next
    // time.
    it = prepared_.emplace(sql, std::move(name)).first;
  }
  const auto& values = args.values();
  std::vector<const char*> pointers;
  pointers.reserve(values.size());
  // The pointers borrow the strings in args, which stay alive for the whole call. A null pointer
  // is how libpq takes SQL NULL.
  for (const auto& v : values) pointers.push_back(v ? v->c_str() : nullptr);
  // Null lengths and formats mean text parameters, and the final 0 asks for text results, which
  // PgRows::Int relies on when it parses digits.
  pg_result* result = PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(pointers.size()), pointers.data(),
                                     nullptr, nullptr, 0);
  if (!Succeeded(result)) Fail(conn_, "query failed", result);
  return PgRows(result);
}

}  // namespace server
