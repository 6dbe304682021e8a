// The choice of store.
#include "server/OpenStore.h"

#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

namespace server {

// Opens one of two stores behind the same Store interface, and gives the name the log uses for it.
// Text that is not a PostgreSQL URI is refused and never falls back to SQLite, so a mistyped
// address cannot start the server on another store.
Result<std::unique_ptr<Store>> OpenStore(const std::string& database, const std::filesystem::path& sqliteFile) {
  if (!database.empty()) {
    if (!IsPostgresUri(database))
      return Status::Refuse("database must be a postgresql:// address (leave it out for the SQLite file)");
    auto pg = PostgresStore::Open(database);
    // A failed open is passed on with its own reason.
    if (!pg) return pg.status();
    return std::unique_ptr<Store>(std::move(pg.value()));
  }
  auto sqlite = SqliteStore::Open(sqliteFile);
  if (!sqlite) return sqlite.status();
  return std::unique_ptr<Store>(std::move(sqlite.value()));
}

std::string StoreName(const std::string& database, const std::filesystem::path& sqliteFile) {
  return database.empty() ? sqliteFile.string() : "PostgreSQL";
}

}  // namespace server
