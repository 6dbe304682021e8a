// The handler groups; each registers its events with the router.
#pragma once

#include "server/Router.h"

namespace server {

// Phone check, registration, sign-in and out, push token, player info, profile and payout details.
void AddAccountHandlers(Router& router, const ServerContext& ctx);
// The three settings blocks, the advertisement pictures and the deposit offers.
void AddSettingsHandlers(Router& router, const ServerContext& ctx);
// Balances, claims the server does not act on, picture uploads, deposits, withdrawals and KYC.
void AddMoneyHandlers(Router& router, const ServerContext& ctx);
// Wallet, deposit, withdrawal and game histories, leaderboard, contest ranking, game reports.
void AddRecordHandlers(Router& router, const ServerContext& ctx);
// The player's own controls: deposit limits, pauses, reminders, session figures, statements.
void AddResponsiblePlayHandlers(Router& router, const ServerContext& ctx);

// All of the above.
void AddAllHandlers(Router& router, const ServerContext& ctx);

}  // namespace server
