// What the console's pages show, read from the store in one snapshot each.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/Store.h"
#include "server/console/ConsolePages.h"

namespace server::console {

// Waiting requests, and the last 30 UTC days up to the one holding `now`: fees taken (entry fees
// less refunds and prizes), prizes paid, approved deposits and paid withdrawals.
Overview ReadOverview(Store& store, EpochSeconds now);
// Requests of one status (request_status / kyc values), each with its player's summary; pending
// ones oldest first, decided ones newest first.
std::vector<DepositItem> ReadDeposits(Store& store, const std::string& status);
std::vector<WithdrawalItem> ReadWithdrawals(Store& store, const std::string& status);
std::vector<KycItem> ReadKyc(Store& store, const std::string& status);
// Accounts whose name or phone holds `query` (any case), or whose number it is; at most 500.
std::vector<PlayerSummary> ReadAccounts(Store& store, const std::string& query);
// One account with its ledger, audit rows and requests, and a fresh reference for its forms.
std::optional<AccountView> ReadAccount(Store& store, AccountId id);

}  // namespace server::console
