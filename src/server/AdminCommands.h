// The operators' command line: `ludo-server admin --data DIR [--config FILE] <command> ...`.
// Works on the data folder's store directly (also while the server runs); every decision it
// makes is a ledger or audit row.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace server {

// `args` are the words after "admin". Returns the process exit code (0 done, 1 refused, 2 usage).
// `operator add` reads the new password from the first line of `in`.
int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in);
int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text of the admin commands.
const char* AdminUsage();

}  // namespace server
