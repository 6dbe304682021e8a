// JournalText: the JSON text in which every match journal keeps a match's seats and a jackpot
// edition's data, one format whatever the database.
#pragma once

#include <string>
#include <vector>

#include "server/match/MatchPorts.h"

namespace server::match {

std::string SeatsJson(const std::vector<SeatRecord>& seats);
// The seats of SeatsJson's text; none for text that is not such a list.
std::vector<SeatRecord> SeatsFrom(const std::string& text);

// An edition's entry, games, members' limit, times and members (its id, jackpot and status are
// columns of their own).
std::string EditionJson(const JackpotEditionRecord& e);
// Fills those fields of `e` from EditionJson's text; leaves them as they are for other text.
void ReadEditionData(const std::string& text, JackpotEditionRecord& e);

}  // namespace server::match
