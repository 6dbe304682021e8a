// Operator accounts of the web console: a name and an Argon2id password, kept in the store and
// made with `ludo-server admin operator add NAME`. What an operator decides is audited under
// ActorName(name), beside the rows of the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/Result.h"
#include "server/Secrets.h"
#include "server/Store.h"

namespace server::console {

// Shortest operator password.
inline constexpr std::size_t kMinOperatorPassword = 10;

// 1 to 32 of letters, digits, '.', '-' and '_'.
bool ValidOperatorName(std::string_view name);
// "console:NAME": the actor of the audit rows an operator writes through the console.
std::string ActorName(std::string_view name);

// Adds an operator; refuses a bad or taken name and a short password. `actor` is audited.
Status AddOperator(Store& store, const PasswordHasher& hasher, const std::string& name, std::string_view password,
                   const std::string& actor, EpochSeconds now);
// A disabled operator can no longer sign in (sessions already open end at their next request).
Status SetOperatorDisabled(Store& store, const std::string& name, bool disabled, const std::string& actor,
                           EpochSeconds now);
// The operator when the name is known, enabled and the password matches. An unknown name costs
// one hash verification too, so that the time taken does not tell which names exist.
std::optional<Operator> CheckOperator(Store& store, const PasswordHasher& hasher, const std::string& name,
                                      std::string_view password);
// True when the operator exists and is enabled.
bool OperatorActive(Store& store, const std::string& name);

}  // namespace server::console
