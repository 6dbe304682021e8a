// The PostgreSQL implementation of the store, for several server processes on one database. Each
// write transaction runs at READ COMMITTED and first takes one transaction-scoped advisory lock,
// so writers of every process run one after another exactly as the interface promises (see
// docs/server.md for why); reads run on a REPEATABLE READ, READ ONLY snapshot. The schema is
// created and migrated when the store opens, under the same lock, so processes starting together
// migrate once. Use from one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "server/Store.h"

namespace server {

class PgConnection;

class PostgresStore final : public Store {
 public:
  // The schema version this build writes (the SQLite store's numbering).
  static constexpr int kSchemaVersion = 4;

  // Connects with `conninfo` (a libpq URI or key=value string) and brings the schema up to
  // kSchemaVersion. Refuses a database written by a newer build.
  static Result<std::unique_ptr<PostgresStore>> Open(const std::string& conninfo);
  ~PostgresStore() override;

  Status Write(const std::function<Status(StoreTxn&)>& work) override;
  Status Read(const std::function<Status(StoreTxn&)>& work) override;

  int SchemaVersion();

 private:
  explicit PostgresStore(std::unique_ptr<PgConnection> db);
  void Migrate();
  Status Run(const char* begin, bool takeWriteLock, const std::function<Status(StoreTxn&)>& work);

  std::unique_ptr<PgConnection> db_;
  std::unique_ptr<StoreTxn> txn_;
};

// True when `database` names a PostgreSQL database ("postgresql://..." or "postgres://...").
bool IsPostgresUri(const std::string& database);

}  // namespace server
