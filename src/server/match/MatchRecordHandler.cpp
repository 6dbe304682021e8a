// REQ_MATCH_RECORD: the record of a match that is over, for the players who sat in it, so that a
// board can check every die it was shown and play the match again.
#include "net/Log.h"
#include "server/match/MatchService.h"
#include "server/match/Replay.h"
#include "server/match/Wire.h"

namespace server::match {

namespace {

constexpr std::string_view kAnswer = "REQ_MATCH_RECORD_RESULT";

bool SatIn(const MatchRecord& record, AccountId account) {
  for (const SeatRecord& s : record.seats)
    if (s.account == account) return true;
  return false;
}

}  // namespace

// {"matchid"} -> {"result": "success", "matchid", "record"} with the record of docs/fair-dice.md,
// or "failed" with a message. A running match is refused: its seed is still secret and its end
// unknown, and a record without them would check nothing.
void MatchService::OnMatchRecord(const Context& c, const net::Json& p) {
  const std::optional<std::int64_t> id = WholeField(p, "matchid");
  if (!id) return Refuse(c, "REQ_MATCH_RECORD", "no match id", kAnswer, Failed("Which match? The match id is missing."));
  journal_.Flush();
  const std::optional<MatchRecord> record = journal_.Find(*id);
  if (!record || !SatIn(*record, c.player.account))
    return Refuse(c, "REQ_MATCH_RECORD", "not a match of this player", kAnswer,
                  Failed("That match is not one of yours."));
  if (record->status == match_status::kRunning)
    return Refuse(c, "REQ_MATCH_RECORD", "match still running", kAnswer, Failed("That match is still being played."));
  net::Json answer = net::Json::object();
  answer["result"] = "success";
  answer["matchid"] = std::to_string(*id);
  answer["record"] = DiceRecordJson(*record, journal_.Events(*id));
  Answer(c, kAnswer, answer);
}

}  // namespace server::match
