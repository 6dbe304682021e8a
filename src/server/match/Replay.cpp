// Match replay.
#include "server/match/Replay.h"

#include "rules/MatchEnd.h"
#include "rules/MoveRules.h"

namespace server::match {

namespace {

rules::GameMode ModeOf(const std::string& name) {
  if (name == "quick") return rules::GameMode::quick;
  if (name == "arrow") return rules::GameMode::arrow;
  return rules::GameMode::classic;
}

}  // namespace

Result<rules::MatchState> ReplayMatch(const MatchRecord& record, const std::vector<MatchEvent>& events) {
  net::Json rulesJson;
  if (!net::TryParse(record.rules, rulesJson) || !rulesJson.is_object()) return Status::Refuse("unreadable rules");
  const int players = static_cast<int>(record.seats.size());
  if (players < 2 || players > rules::kMaxSeats) return Status::Refuse("bad seat count");
  rules::MatchSetup setup;
  setup.players = players;
  setup.mode = ModeOf(rulesJson.value("mode", "classic"));
  setup.yardStart = rulesJson.value("yardStart", false);
  setup.killPoint = rulesJson.value("killPoint", 10);
  setup.homePoint = rulesJson.value("homePoint", 20);
  rules::MatchState state = rules::NewMatch(setup);
  int die = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const MatchEvent& e = events[i];
    const bool seatOk = e.seat >= 0 && e.seat < players;
    if (e.kind == "turn" && seatOk) {
      state.turnSeat = static_cast<std::int8_t>(e.seat);
      die = e.value;
    } else if (e.kind == "move" && seatOk) {
      rules::Move move{static_cast<std::int8_t>(e.seat), static_cast<std::int8_t>(e.value)};
      if (rules::MoveRefusal refusal = rules::ValidateMove(state, move, die); refusal != rules::MoveRefusal::None)
        return Status::Refuse("event " + std::to_string(i) + ": " + std::string(rules::RefusalText(refusal)));
      rules::ApplyMove(state, move, die);
    } else if (e.kind == "miss" && seatOk) {
      rules::RecordMissedTurn(state, e.seat);
    } else if (e.kind == "out" && seatOk) {
      rules::MarkOut(state, e.seat);
    } else if (e.kind == "end" && !state.Over()) {
      rules::EndByClock(state);
    }
  }
  return state;
}

}  // namespace server::match
