// Replays a recorded match from its journal: the same rules core, the recorded dice and moves,
// so a disputed match can be checked move by move.
#pragma once

#include <string>
#include <vector>

#include "rules/MatchState.h"
#include "server/Result.h"
#include "server/match/MatchPorts.h"

namespace server::match {

// The board after every recorded step of the match. A move the rules refuse (a corrupted or
// forged journal) stops the replay with a reason naming the event.
Result<rules::MatchState> ReplayMatch(const MatchRecord& record, const std::vector<MatchEvent>& events);

// The record a player or ludo-sim --verify checks the dice with (docs/fair-dice.md): the match
// id, its seats and their client seeds, the commitment, the server seed once the match has
// ended (else ""), every die in order with its seat and whether it was rolled,
// and every recorded event.
net::Json DiceRecordJson(const MatchRecord& record, const std::vector<MatchEvent>& events);
// The same record as text, one line per seat and per event.
std::string DiceRecordText(const MatchRecord& record, const std::vector<MatchEvent>& events);

}  // namespace server::match
