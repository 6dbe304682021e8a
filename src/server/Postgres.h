// A thin RAII layer over libpq: one connection, statements prepared once and kept by their text,
// parameters written with '?' marks as in the SQLite layer, faults raised as StoreError with
// PostgreSQL's own message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace server {

// The rows of one statement. Columns are numbered from 0.
class PgRows {
 public:
  explicit PgRows(pg_result* result);
  ~PgRows();
  PgRows(PgRows&& other) noexcept;
  PgRows(const PgRows&) = delete;
  PgRows& operator=(const PgRows&) = delete;
  PgRows& operator=(PgRows&&) = delete;

  int Count() const;
  int Columns() const;
  // Rows an INSERT, UPDATE or DELETE changed (0 after an insert skipped by ON CONFLICT DO NOTHING).
  int Changed() const;
  std::int64_t Int(int row, int column) const;
  std::string Text(int row, int column) const;
  bool IsNull(int row, int column) const;

 private:
  pg_result* result_;
};

// The values for a statement's '?' marks, in order; nullopt is SQL NULL.
class PgArgs {
 public:
  PgArgs& Arg(std::int64_t value) {
    values_.emplace_back(std::to_string(value));
    return *this;
  }
  PgArgs& Arg(int value) { return Arg(std::int64_t{value}); }
  PgArgs& Arg(const std::string& value) {
    values_.emplace_back(value);
    return *this;
  }
  PgArgs& Arg(std::string_view value) { return Arg(std::string(value)); }
  PgArgs& Arg(const char* value) { return Arg(std::string(value)); }
  PgArgs& Null() {
    values_.emplace_back(std::nullopt);
    return *this;
  }
  const std::vector<std::optional<std::string>>& values() const { return values_; }

 private:
  std::vector<std::optional<std::string>> values_;
};

class PgConnection {
 public:
  // Connects with a libpq connection string or URI ("postgresql://user@host/db"). Throws StoreError.
  explicit PgConnection(const std::string& conninfo);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs one or more statements without parameters; the command tag of the last ("COMMIT", or
  // "ROLLBACK" when a COMMIT found the transaction failed).
  std::string Exec(std::string_view sql);
  // Runs `sql` (its '?' marks filled from `args`), prepared on first use.
  PgRows Query(const std::string& sql, const PgArgs& args = {});
  // Connects again when the server has closed the connection (restart, network); the prepared
  // statements went with it. Throws StoreError when it cannot.
  void EnsureOpen();

 private:
  pg_conn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // text -> statement name
};

// `sql` with its '?' marks numbered as PostgreSQL writes them ($1, $2, ...). The texts given to
// PgConnection hold no '?' inside quotes.
std::string NumberMarks(std::string_view sql);

}  // namespace server
