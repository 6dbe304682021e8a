// Opens the store the settings name: a PostgreSQL database for a postgresql:// URI, otherwise the
// SQLite file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "server/Store.h"

namespace server {

// `database` is the settings' database (empty: SQLite); `sqliteFile` the file used then.
Result<std::unique_ptr<Store>> OpenStore(const std::string& database, const std::filesystem::path& sqliteFile);

// How the log names the store: "PostgreSQL" (the URI may hold a password) or the file.
std::string StoreName(const std::string& database, const std::filesystem::path& sqliteFile);

}  // namespace server
