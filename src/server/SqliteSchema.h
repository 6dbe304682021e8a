// The schema of the SQLite store as a list of migrations: migration i brings the file from
// version i to version i + 1. Applied migrations are never edited; a change is a new entry.
#pragma once

#include <string_view>
#include <vector>

namespace server {

const std::vector<std::string_view>& SqliteMigrations();

}  // namespace server
