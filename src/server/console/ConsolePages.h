// The console's pages as HTML text, from plain records: no I/O here. Every text that comes from
// a player or an operator goes through Esc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/Ledger.h"
#include "server/StoreRecords.h"
#include "server/console/LiveMatches.h"

namespace server::console {

// Escapes & < > " ' for text and attribute values.
std::string Esc(std::string_view text);

// What every signed-in page shows around its body.
struct Frame {
  std::string operatorName;
  std::string csrf;
  std::string flash;
  bool flashIsError = false;
  std::string section;  // "overview", "deposits", ... (the highlighted link)
};

// The address of a picture on the console ("/pictures/TOKEN").
std::string PictureLink(const std::string& token);

// `refreshSeconds` > 0 reloads the page by itself (the live matches), without script.
std::string Layout(const Frame& frame, std::string_view title, const std::string& body, int refreshSeconds = 0);
std::string LoginPage(const std::string& loginCsrf, const std::string& name, const std::string& error);
// A refusal of a form, with a way back.
std::string RefusalPage(const Frame& frame, const std::string& reason, const std::string& back);
// A page for someone without a valid session or form token (no operator data on it), with one
// link onwards.
std::string BarePage(std::string_view title, const std::string& message, const char* href = "/login",
                     const char* linkText = "Sign in");
const std::string& StyleSheet();

// A player's past requests, shown beside each pending one.
struct PlayerSummary {
  Account account;
  Balances balances;
  int depositsApproved = 0, depositsRejected = 0, depositsPending = 0;
  Paisa depositedTotal = 0;
  int withdrawalsApproved = 0, withdrawalsRejected = 0, withdrawalsPending = 0;
  Paisa withdrawnTotal = 0;
  std::vector<Deposit> recentDeposits;  // the last few, newest first
  std::string verifiedName;             // the name of the verified identity, if any
};

struct DepositItem {
  Deposit deposit;
  PlayerSummary player;
  bool pictureMissing = false;
};
struct WithdrawalItem {
  Withdrawal withdrawal;
  PlayerSummary player;
};
struct KycItem {
  KycSubmission submission;
  PlayerSummary player;
};

// Totals of one UTC day.
struct DayFigures {
  EpochSeconds day = 0;
  Paisa fees = 0, prizes = 0, deposits = 0, withdrawals = 0;
};

struct Overview {
  int pendingDeposits = 0, pendingWithdrawals = 0, pendingKyc = 0;
  int accounts = 0;
  std::vector<DayFigures> days;  // the last 30, oldest first (the last is today)
};

struct AccountView {
  PlayerSummary player;
  std::vector<LedgerEntry> ledger;
  std::vector<AuditEntry> audit;
  std::vector<Deposit> deposits;
  std::vector<Withdrawal> withdrawals;
  std::string adjustRef;  // a fresh reference for the credit and debit forms
};

std::string OverviewBody(const Frame& frame, const Overview& overview);
std::string DepositsBody(const Frame& frame, const std::string& status, const std::vector<DepositItem>& items);
std::string WithdrawalsBody(const Frame& frame, const std::string& status, const std::vector<WithdrawalItem>& items);
std::string KycBody(const Frame& frame, const std::string& status, const std::vector<KycItem>& items);
std::string AccountsBody(const Frame& frame, const std::string& query, const std::vector<PlayerSummary>& rows);
std::string AccountBody(const Frame& frame, const AccountView& view);
std::string MatchesBody(const Frame& frame, const std::vector<LiveMatch>& matches);

}  // namespace server::console
