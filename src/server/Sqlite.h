// A thin RAII layer over libsqlite3: one connection, prepared statements cached by their text,
// faults raised as StoreError with SQLite's own message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

// One prepared statement in use: bind, then step through the rows. Resets itself when destroyed
// so the cached statement can be used again.
class SqliteQuery {
 public:
  SqliteQuery(sqlite3* db, sqlite3_stmt* stmt);
  ~SqliteQuery();
  SqliteQuery(const SqliteQuery&) = delete;
  SqliteQuery& operator=(const SqliteQuery&) = delete;

  // Parameters are numbered from 1 in the order of the '?' marks.
  SqliteQuery& Bind(int index, std::int64_t value);
  SqliteQuery& Bind(int index, const std::string& value);
  SqliteQuery& Bind(int index, std::string_view value);
  SqliteQuery& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
  SqliteQuery& BindNull(int index);
  // Binds the next parameter after the last one bound through Arg (starting at 1).
  template <class T>
  SqliteQuery& Arg(const T& value) {
    return Bind(++nextArg_, value);
  }

  // Advances to the next row; false when there is none.
  bool Next();
  // Runs a statement that returns no rows.
  void Run();

  // Columns are numbered from 0.
  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  int nextArg_ = 0;
};

class SqliteConnection {
 public:
  // Opens (creating when missing) the database file. Throws StoreError.
  explicit SqliteConnection(const std::filesystem::path& file);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs one or more statements without parameters.
  void Exec(std::string_view sql);
  // A cached prepared statement for `sql`.
  SqliteQuery Query(const std::string& sql);
  std::int64_t LastInsertId() const;
  // Rows changed by the last statement (0 after an insert skipped by ON CONFLICT DO NOTHING).
  int Changes() const;
  // Text of a one-value PRAGMA answer ("wal", "2").
  std::string Pragma(std::string_view pragma);

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace server
