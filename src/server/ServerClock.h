// The server's one source of wall-clock time, injectable so that tests step it.
#pragma once

#include <functional>
#include <string>

#include "server/StoreRecords.h"

namespace server {

using Clock = std::function<EpochSeconds()>;

// Seconds since 1970-01-01 UTC from the system clock.
Clock SystemClock();

// "Monday 05 January 2025 14:30" (UTC): the wallet history's date form for deposits and
// withdrawals (weekday, day, month, year, time).
std::string WalletDateText(EpochSeconds t);
// "Monday January 5th 2025 14:30" (UTC): the wallet history's date form for games.
std::string GameDateText(EpochSeconds t);
// "2025-01-05 14:30:00" (UTC): the form shown as sent by the history screens.
std::string PlainDateText(EpochSeconds t);
// Start of the UTC day, week (Monday) and month that hold `t`.
EpochSeconds StartOfDay(EpochSeconds t);
EpochSeconds StartOfWeek(EpochSeconds t);
EpochSeconds StartOfMonth(EpochSeconds t);

}  // namespace server
