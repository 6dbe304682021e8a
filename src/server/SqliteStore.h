// The SQLite implementation of the store: one file in the data folder, write-ahead log with full
// synchronous commits (a committed row survives a power loss), schema created and migrated when
// the store opens. Use from one thread at a time; other processes (the admin command) may use the
// same file at once.
#pragma once

#include <filesystem>
#include <memory>

#include "server/Store.h"

namespace server {

class SqliteConnection;

class SqliteStore final : public Store {
 public:
  // The schema version this build writes.
  static constexpr int kSchemaVersion = 4;

  // Opens or creates `file` and brings its schema up to kSchemaVersion. Refuses a file written
  // by a newer build, or a file system without write-ahead logging.
  static Result<std::unique_ptr<SqliteStore>> Open(const std::filesystem::path& file);
  ~SqliteStore() override;

  Status Write(const std::function<Status(StoreTxn&)>& work) override;
  Status Read(const std::function<Status(StoreTxn&)>& work) override;

  // The schema version found in the file (after migration: kSchemaVersion).
  int SchemaVersion();

 private:
  explicit SqliteStore(std::unique_ptr<SqliteConnection> db);
  void Migrate();

  std::unique_ptr<SqliteConnection> db_;
  std::unique_ptr<StoreTxn> txn_;
};

}  // namespace server
