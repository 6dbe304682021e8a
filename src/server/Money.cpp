// Parsing and printing of amounts.
#include "server/Money.h"

namespace server {

std::string_view KindName(BalanceKind kind) {
  switch (kind) {
    case BalanceKind::Points: return "points";
    case BalanceKind::Winnings: return "winnings";
    case BalanceKind::Bonus: return "bonus";
  }
  return "points";
}

std::optional<BalanceKind> KindFromName(std::string_view name) {
  if (name == "points") return BalanceKind::Points;
  if (name == "winnings") return BalanceKind::Winnings;
  if (name == "bonus") return BalanceKind::Bonus;
  return std::nullopt;
}

namespace {

// Digits only, at most 12 of them (leading zeros beyond that are refused too: no real amount
// needs them), value in rupees.
std::optional<std::int64_t> ParseDigits(std::string_view digits) {
  // Twelve digits are at most 999999999999; even times 100 that fits easily in 64 bits, so the
  // callers can multiply before they check the upper limit.
  if (digits.empty() || digits.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<Paisa> ParseWholeRupees(std::string_view text, bool allowZero) {
  auto rupees = ParseDigits(text);
  if (!rupees) return std::nullopt;
  Paisa amount = *rupees * kPaisaPerRupee;
  // The limit itself is allowed: "1000000000" passes and "1000000001" is refused.
  if (amount > kMaxAmount || (amount == 0 && !allowZero)) return std::nullopt;
  return amount;
}

// Parses both sides of the dot as whole numbers, so no floating point is involved. Each side needs
// a digit: ".5" and "5." are refused. A second dot fails as a non-digit.
std::optional<Paisa> ParseRupees(std::string_view text) {
  auto dot = text.find('.');
  if (dot == std::string_view::npos) return ParseWholeRupees(text, true);
  auto whole = ParseDigits(text.substr(0, dot));
  std::string_view fraction = text.substr(dot + 1);
  if (!whole || fraction.empty() || fraction.size() > 2) return std::nullopt;
  auto cents = ParseDigits(fraction);
  if (!cents) return std::nullopt;
  // A single decimal means tenths: "12.5" gives 1200 + 50 = 1250, whereas "12.05" gives 1200 + 5 =
  // 1205.
  if (fraction.size() == 1) *cents *= 10;
  Paisa amount = *whole * kPaisaPerRupee + *cents;
  if (amount > kMaxAmount) return std::nullopt;
  return amount;
}

std::string RupeeText(Paisa amount) {
  // The sign is kept apart because division would lose it: -50 / 100 is 0, yet the text must be
  // "-0.5".
  std::string sign = amount < 0 ? "-" : "";
  Paisa magnitude = amount < 0 ? -amount : amount;
  std::string text = sign + std::to_string(magnitude / kPaisaPerRupee);
  Paisa cents = magnitude % kPaisaPerRupee;
  if (cents != 0) {
    text += '.';
    // The tens digit is written even when it is zero, the last digit only when it is not: 1205
    // becomes "12.05" and 1250 becomes "12.5".
    text += static_cast<char>('0' + cents / 10);
    if (cents % 10 != 0) text += static_cast<char>('0' + cents % 10);
  }
  return text;
}

std::int64_t WholeRupees(Paisa amount) { return amount / kPaisaPerRupee; }

}  // namespace server
