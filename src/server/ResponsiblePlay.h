// The player's own controls over staked play: deposit limits per calendar day, week and month
// (UTC), a cool-off or a self-exclusion that pauses staked play and deposits, the interval of the
// reality-check reminder, and the figures of a session and of a month taken from the ledger.
// Everything is kept in the store and judged by the server's clock.
//
// Rules: a lower limit (or a first one) holds at once; a higher one, or removing one, holds 24
// hours after it was asked for, and meanwhile the old one stays. Deposits waiting for review
// count against a limit as well as approved ones. A pause runs to its end: a new one may only
// end later, so neither the player nor an operator can shorten it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/ServerClock.h"
#include "server/ServerConfig.h"
#include "server/Store.h"

namespace server {

namespace play_block {
inline constexpr const char* kCoolOff = "cool_off";
inline constexpr const char* kSelfExclusion = "self_exclusion";
}  // namespace play_block

// A length of pause as the protocol names it: "24h", "7d", "30d", "6w" (cool-offs) and "6m",
// "1y", "5y" (self-exclusions).
struct BreakLength {
  std::string code;
  std::string kind;
  std::string label;  // "24 hours", "6 months", ...
};
std::optional<BreakLength> BreakLengthOf(const std::string& code);
const std::vector<BreakLength>& BreakLengths();
// When a pause of `length` taken at `from` ends (months and years by the calendar, UTC).
EpochSeconds BreakEnd(const BreakLength& length, EpochSeconds from);

// The deposit limit of one period as it stands at `now`.
struct LimitView {
  std::string period;                 // "day", "week", "month"
  std::optional<Paisa> limit;         // none when no limit holds
  bool changeWaiting = false;         // a raise or removal waits for nextAt
  std::optional<Paisa> next;          // the waiting limit (none: the limit goes)
  EpochSeconds nextAt = 0;
  Paisa used = 0;                     // deposits (waiting or approved) since the period began
  EpochSeconds resetsAt = 0;          // start of the next period
};

struct PlayOverview {
  std::vector<LimitView> limits;      // day, week, month
  std::optional<PlayBlock> block;     // the pause in force, if any
  int realityCheckMinutes = 60;
};

// Money of one account between two times, from the ledger's rows.
struct ActivityFigures {
  Paisa deposits = 0;     // approved deposits credited
  Paisa withdrawals = 0;  // held for withdrawal, less what was returned
  Paisa entryFees = 0;    // table, room and jackpot fees, less refunds
  Paisa prizes = 0;
  Paisa emoji = 0;        // spent on emoji during matches
  Paisa other = 0;        // bonuses and operators' adjustments
  // The result of play: prizes less entry fees and emoji.
  Paisa Net() const { return prizes - entryFees - emoji; }
};
ActivityFigures FiguresOf(StoreTxn& txn, AccountId account, EpochSeconds from, EpochSeconds to);

// The pause in force for `account` at `now`: the one that ends last, when it has not ended.
std::optional<PlayBlock> ActiveBlock(StoreTxn& txn, AccountId account, EpochSeconds now);
// Refuses with a message naming the pause's end while one runs.
Status RefuseWhilePaused(StoreTxn& txn, AccountId account, EpochSeconds now);
// Refuses a deposit of `amount` during a pause, or when it would pass a limit (the message names
// the limit and when it resets).
Status RefuseDeposit(StoreTxn& txn, AccountId account, Paisa amount, EpochSeconds now);
// The limits of `account` as they stand at `now`.
std::vector<LimitView> LimitsAt(StoreTxn& txn, AccountId account, EpochSeconds now);

class ResponsiblePlay {
 public:
  static constexpr EpochSeconds kRaiseDelay = 24 * 3600;
  static constexpr int kDefaultRealityCheckMinutes = 60;

  ResponsiblePlay(const ServerConfig& config, Store& store, Clock clock);

  PlayOverview Overview(AccountId account);
  // Sets (amount) or removes (nullopt) the limit of `period`; the answer says when it holds.
  Result<std::string> SetDepositLimit(AccountId account, const std::string& period, std::optional<Paisa> amount);
  // Starts a pause; `setBy` is "player" or the operator. Refused when one already runs to a later
  // end. The answer says when it ends.
  Result<PlayBlock> TakeBreak(AccountId account, const BreakLength& length, const std::string& setBy);
  Status SetRealityCheckMinutes(AccountId account, int minutes);
  // The month (UTC) that holds `monthStart`.
  Result<ActivityFigures> Statement(AccountId account, EpochSeconds monthStart);
  // Session figures since `since`.
  ActivityFigures Since(AccountId account, EpochSeconds since);
  EpochSeconds Now() const { return clock_(); }

 private:
  const ServerConfig& config_;
  Store& store_;
  Clock clock_;
};

// "daily", "weekly", "monthly" for "day", "week", "month".
std::string PeriodAdjective(const std::string& period);
// Start of the month after the one holding `t` (UTC).
EpochSeconds StartOfNextMonth(EpochSeconds t);
// "2025-01" for any time in January 2025 (UTC); nullopt for a malformed text.
std::string MonthText(EpochSeconds t);
std::optional<EpochSeconds> MonthStartOf(const std::string& text);

}  // namespace server
