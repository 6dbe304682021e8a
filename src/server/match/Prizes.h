// Prizes by place for tables, private rooms and jackpots: what the lobby shows and the server pays.
#pragma once

#include <vector>

#include "server/Money.h"
#include "server/match/MatchSettings.h"

namespace server::match {

// The prize of each place, best first, for a table match of `players` seated players. A table
// that starts with fewer players than seats pays its prizes scaled by players / seats (rounded
// down to the paisa), so what a match pays out never exceeds what its seats paid in.
std::vector<Paisa> TablePrizes(const TableConfig& table, int players);

// A private room: two seats pay the winner fee × (100 − commission) × 2 / 100 in whole rupees;
// four seats pay fee × 2 to the first and fee × 120 / 100 to the second (whole rupees).
std::vector<Paisa> PrivatePrizes(Paisa fee, int seats, int commission);

// A jackpot edition's pool less the commission, in whole rupees: members × entry × (100 − c) / 100.
Paisa JackpotPrize(Paisa entry, int members, int commission);

// The prize of `place` (0 = first) in `prizes`; 0 past the end.
Paisa PrizeOfPlace(const std::vector<Paisa>& prizes, int place);

}  // namespace server::match
