// Match replay.
#include "server/match/Replay.h"

#include "rules/MatchEnd.h"
#include "rules/MoveRules.h"
#include "server/match/Wire.h"

namespace server::match {

namespace {

// Rebuilds a match's board from its journal events and writes the record its dice are checked
// with, as JSON or as text. ReplayMatch feeds the events in journal order to the rules core, where
// a turn event sets the holder and the die that the moves after it are checked against. The dice
// record runs no rules: it pairs each turn's die with the roll that showed it and lists the events
// as they were stored. The text form takes the server seed from the JSON form, so both follow one
// rule on when it is shown.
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
  // Checked before the rules core is set up, and it also bounds the seat numbers accepted below,
  // so they fit the narrow integer casts.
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
    // A turn, move, miss or out event whose seat is outside the match changes nothing; it is
    // passed over, not refused.
    const bool seatOk = e.seat >= 0 && e.seat < players;
    if (e.kind == "turn" && seatOk) {
      state.turnSeat = static_cast<std::int8_t>(e.seat);
      // The die stays in force until the next turn event. With turn value 4 and then a move, the
      // move is validated and applied with 4.
      die = e.value;
    } else if (e.kind == "move" && seatOk) {
      rules::Move move{static_cast<std::int8_t>(e.seat), static_cast<std::int8_t>(e.value)};
      // Validation comes before ApplyMove, so a refused move never reaches the board; the index in
      // the reason counts from 0 over all events.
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

namespace {

// Settling matches have ended and shown their seed to the seats already.
bool Revealed(const MatchRecord& record) { return record.status != match_status::kRunning; }

}  // namespace

net::Json DiceRecordJson(const MatchRecord& record, const std::vector<MatchEvent>& events) {
  net::Json rulesJson;
  // Unreadable rules do not stop the record as they stop a replay: it then shows an empty rules
  // object and a pair rule of true.
  const bool rulesOk = net::TryParse(record.rules, rulesJson) && rulesJson.is_object();
  net::Json seats = net::Json::array();
  for (const SeatRecord& s : record.seats)
    seats.push_back({{"userid", s.userid}, {"name", s.name}, {"client_seed", s.clientSeed}});
  net::Json dice = net::Json::array();
  net::Json list = net::Json::array();
  for (const MatchEvent& e : events) {
    if (e.kind == "turn") {
      net::Json die = {{"seat", e.seat}, {"die", e.value}, {"rolled", false}};
      if (std::optional<std::int64_t> turn = ParseWhole(e.detail)) die["turn"] = *turn;
      dice.push_back(std::move(die));
    }
    // A roll belongs to the latest turn's die. Turn 3, roll, turn 5 gives a 3 marked rolled and a
    // 5 that is not.
    if (e.kind == "roll" && !dice.empty()) dice.back()["rolled"] = true;
    list.push_back({{"time_ms", e.timeMs}, {"kind", e.kind}, {"seat", e.seat}, {"value", e.value}, {"detail", e.detail}});
  }
  net::Json out = net::Json::object();
  out["match"] = record.id;
  out["room"] = record.roomId;
  out["kind"] = record.kind;
  out["status"] = record.status;
  out["rules"] = rulesOk ? rulesJson : net::Json::object();
  out["pair_rule"] = rulesOk ? rulesJson.value("pairRule", true) : true;
  out["seats"] = std::move(seats);
  out["commitment"] = record.commitment;
  out["server_seed"] = Revealed(record) ? record.serverSeed : "";
  out["dice"] = std::move(dice);
  out["events"] = std::move(list);
  return out;
}

std::string DiceRecordText(const MatchRecord& record, const std::vector<MatchEvent>& events) {
  const net::Json j = DiceRecordJson(record, events);
  std::string out = "match " + std::to_string(record.id) + " room " + std::to_string(record.roomId) + " " + record.kind +
                    " " + record.status + " rules " + record.rules + "\n";
  for (std::size_t i = 0; i < record.seats.size(); ++i) {
    const SeatRecord& s = record.seats[i];
    out += "seat " + std::to_string(i) + " userid=" + s.userid + " name=\"" + s.name + "\" client_seed=" +
           (s.clientSeed.empty() ? "(none)" : s.clientSeed) + "\n";
  }
  out += "commitment " + record.commitment + "\n";
  const std::string seed = j["server_seed"].get<std::string>();
  out += "server_seed " + (seed.empty() ? std::string("(not revealed: the match is ") + record.status + ")" : seed) + "\n";
  int die = 0;
  for (const MatchEvent& e : events) {
    out += std::to_string(e.timeMs) + " " + e.kind;
    if (e.seat >= 0) out += " seat " + std::to_string(e.seat);
    // Dice are numbered from 1 in turn order, so a first turn at 1200 ms for seat 1 with die 4 and
    // detail 7 reads "1200 turn seat 1 die#1 4 turn 7".
    if (e.kind == "turn") out += " die#" + std::to_string(++die) + " " + std::to_string(e.value) + (e.detail.empty() ? "" : " turn");
    else if (e.kind == "roll") out += " die " + std::to_string(e.value);
    else if (e.kind == "move") out += " pawn " + std::to_string(e.value);
    else if (e.value != 0) out += " " + std::to_string(e.value);
    if (!e.detail.empty()) out += " " + e.detail;
    out += "\n";
  }
  out += std::to_string(die) + " dice, " + std::to_string(events.size()) + " events\n";
  return out;
}

}  // namespace server::match
