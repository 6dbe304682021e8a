// Time and the date texts of the protocol.
#include "server/ServerClock.h"

#include <chrono>
#include <ctime>
#include <string>

namespace server {

namespace {

std::tm Utc(EpochSeconds t) {
  std::time_t value = static_cast<std::time_t>(t);
  std::tm out{};
  // gmtime_r fills the caller's own struct, where gmtime would share one buffer between callers.
  gmtime_r(&value, &out);
  return out;
}

std::string Format(EpochSeconds t, const char* pattern) {
  std::tm tm = Utc(t);
  char buffer[64];
  // strftime gives 0 when the text does not fit, and the result is then empty; a longer pattern
  // may need a larger buffer.
  std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
  return std::string(buffer, n);
}

const char* Ordinal(int day) {
  // 11, 12 and 13 break the last-digit rule: 11 is "11th", but 21 is "21st".
  if (day >= 11 && day <= 13) return "th";
  switch (day % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

}  // namespace

Clock SystemClock() {
  return [] {
    using namespace std::chrono;
    return static_cast<EpochSeconds>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
  };
}

// strftime's %A and %B use the C locale, which is English unless the program changes it.
std::string WalletDateText(EpochSeconds t) { return Format(t, "%A %d %B %Y %H:%M"); }

std::string GameDateText(EpochSeconds t) {
  std::tm tm = Utc(t);
  // strftime has no ordinal form, so the day is set between two formatted pieces, without a
  // leading zero.
  return Format(t, "%A %B ") + std::to_string(tm.tm_mday) + Ordinal(tm.tm_mday) + Format(t, " %Y %H:%M");
}

std::string PlainDateText(EpochSeconds t) { return Format(t, "%Y-%m-%d %H:%M:%S"); }

EpochSeconds StartOfDay(EpochSeconds t) {
  // Division truncates towards zero, so times before 1970 are shifted first to round down: -1
  // gives day -1, not day 0.
  EpochSeconds day = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  return day * 86400;
}

EpochSeconds StartOfWeek(EpochSeconds t) {
  EpochSeconds dayStart = StartOfDay(t);
  int weekday = Utc(dayStart).tm_wday;  // 0 = Sunday
  // Turns Sunday = 0 into days since Monday: Monday 1 gives 0, Sunday 0 gives 6.
  int sinceMonday = (weekday + 6) % 7;
  return dayStart - static_cast<EpochSeconds>(sinceMonday) * 86400;
}

EpochSeconds StartOfMonth(EpochSeconds t) {
  std::tm tm = Utc(StartOfDay(t));
  // On the 15th, 14 days are taken off. Every UTC day counts 86400 seconds here, so plain
  // subtraction lands on midnight.
  return StartOfDay(t) - static_cast<EpochSeconds>(tm.tm_mday - 1) * 86400;
}

}  // namespace server
