// Operator accounts.
#include "server/console/Operators.h"

namespace server::console {

// The names go into "operator:NAME", "console:NAME" and quoted log text, so a colon, a quote, a
// blank or a line break must stay excluded. Plain ASCII ranges keep the result independent of the
// locale.
bool ValidOperatorName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string ActorName(std::string_view name) { return "console:" + std::string(name); }

Status AddOperator(Store& store, const PasswordHasher& hasher, const std::string& name, std::string_view password,
                   const std::string& actor, EpochSeconds now) {
  if (!ValidOperatorName(name)) return Status::Refuse("An operator name is 1 to 32 letters, digits, '.', '-' or '_'");
  if (password.size() < kMinOperatorPassword)
    return Status::Refuse("An operator password needs at least " + std::to_string(kMinOperatorPassword) + " characters");
  // Hashed before the write begins, so the slow work does not hold the transaction open.
  auto hash = hasher.Hash(password);
  if (!hash) return Status::Refuse("The password could not be hashed (out of memory)");
  return store.Write([&](StoreTxn& txn) {
    Operator op;
    op.name = name;
    op.passwordHash = *hash;
    op.createdAt = now;
    // A taken name is refused here, before the audit row is added.
    if (!txn.InsertOperator(op)) return Status::Refuse("Operator " + name + " already exists");
    txn.AppendAudit({0, actor, "operator_add", "operator:" + name, "", now});
    return Status::Ok();
  });
}

// Serves both disabling and enabling. Setting the state an operator already has still writes an
// audit row.
Status SetOperatorDisabled(Store& store, const std::string& name, bool disabled, const std::string& actor,
                           EpochSeconds now) {
  return store.Write([&](StoreTxn& txn) {
    auto op = txn.OperatorByName(name);
    if (!op) return Status::Refuse("No operator " + name);
    op->disabled = disabled;
    txn.UpdateOperator(*op);
    txn.AppendAudit({0, actor, disabled ? "operator_disable" : "operator_enable", "operator:" + name, "", now});
    return Status::Ok();
  });
}

namespace {

// A malformed name is not looked up at all and gives the same empty result as an unknown one.
std::optional<Operator> Load(Store& store, const std::string& name) {
  std::optional<Operator> found;
  if (!ValidOperatorName(name)) return found;
  store.Read([&](StoreTxn& txn) {
    found = txn.OperatorByName(name);
    return Status::Ok();
  });
  return found;
}

}  // namespace

std::optional<Operator> CheckOperator(Store& store, const PasswordHasher& hasher, const std::string& name,
                                      std::string_view password) {
  std::optional<Operator> op = Load(store, name);
  if (!op) {
    hasher.Hash(password);  // the same cost as a verification: unknown names answer no faster
    return std::nullopt;
  }
  // The password is verified before the disabled flag is looked at, so a disabled operator costs
  // the same time as an enabled one and gets the same empty answer as a wrong password.
  if (!hasher.Verify(op->passwordHash, password) || op->disabled) return std::nullopt;
  return op;
}

bool OperatorActive(Store& store, const std::string& name) {
  auto op = Load(store, name);
  return op && !op->disabled;
}

}  // namespace server::console
