// Prize rules.
#include "server/match/Prizes.h"

namespace server::match {

namespace {

// Works out prizes in integers, multiplying before dividing so that rounding happens once and
// downwards.
Paisa WholeRupeesOf(std::int64_t rupeesTimes100, std::int64_t divisor) {
  return (rupeesTimes100 / divisor) * kPaisaPerRupee;
}

}  // namespace

std::vector<Paisa> TablePrizes(const TableConfig& table, int players) {
  std::vector<Paisa> prizes;
  for (std::size_t place = 0; place < table.prizes.size() && static_cast<int>(place) < players; ++place) {
    Paisa prize = table.prizes[place];
    // A prize of 1000 paisa with 3 of 4 seats taken becomes 1000 * 3 / 4 = 750.
    if (players < table.seats) prize = prize * players / table.seats;
    prizes.push_back(prize);
  }
  return prizes;
}

std::vector<Paisa> PrivatePrizes(Paisa fee, int seats, int commission) {
  std::int64_t rupees = WholeRupees(fee);
  // Fee 7 rupees, commission 15: 7 * 85 * 2 = 1190, so 11 rupees.
  if (seats == 2) return {WholeRupeesOf(rupees * (100 - commission) * 2, 100)};
  return {rupees * 2 * kPaisaPerRupee, WholeRupeesOf(rupees * 120, 100)};
}

Paisa JackpotPrize(Paisa entry, int members, int commission) {
  // Widened first, so the product is 64-bit.
  return WholeRupeesOf(static_cast<std::int64_t>(members) * WholeRupees(entry) * (100 - commission), 100);
}

Paisa PrizeOfPlace(const std::vector<Paisa>& prizes, int place) {
  // A negative place gets 0 too.
  return place >= 0 && place < static_cast<int>(prizes.size()) ? prizes[place] : 0;
}

}  // namespace server::match
