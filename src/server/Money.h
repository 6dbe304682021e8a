// Amounts of money: whole paisa (1/100 PKR) in 64-bit integers, parsed from and printed as the
// decimal text of the protocol; and the three balance kinds of an account.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

using Paisa = std::int64_t;

inline constexpr Paisa kPaisaPerRupee = 100;
// No single amount the server accepts is larger (ten crore rupees): anything above is refused as
// absurd before any arithmetic, so sums of amounts cannot overflow.
inline constexpr Paisa kMaxAmount = Paisa{1'000'000'000} * kPaisaPerRupee;

enum class BalanceKind { Points, Winnings, Bonus };

// "points", "winnings", "bonus".
std::string_view KindName(BalanceKind kind);
std::optional<BalanceKind> KindFromName(std::string_view name);

// Whole rupees without sign, leading zeros allowed, no decimals ("20", "0500"); nullopt for
// anything else, for zero when !allowZero, and above kMaxAmount.
std::optional<Paisa> ParseWholeRupees(std::string_view text, bool allowZero = false);
// Rupees with at most two decimals ("12.5", "100", "0.75"), no sign; nullopt otherwise.
std::optional<Paisa> ParseRupees(std::string_view text);
// The protocol's number text: 100, 12.5, 0.75, -3 (shortest form, no trailing zeros).
std::string RupeeText(Paisa amount);
// Whole rupees, rounded toward zero: 12 for 12.99.
std::int64_t WholeRupees(Paisa amount);

}  // namespace server
