// The schema of the PostgreSQL store as a list of migrations: migration i brings the database from
// version i to version i + 1, in step with the SQLite store's versions (the same records, the same
// rules). Applied migrations are never edited; a change is a new entry.
#pragma once

#include <string_view>
#include <vector>

namespace server {

const std::vector<std::string_view>& PostgresMigrations();

}  // namespace server
