// The online turn events and presence: turn holder, roll, move, automatic play, heartbeat,
// pause and resume, reconnection and state sync, and the answers to players of ended matches.
#include "net/Log.h"
#include "server/match/MatchService.h"
#include "server/match/Wire.h"

namespace server::match {

namespace {

// Answers the events players send during a match. A typical handler checks that the payload names
// its sender, finds the seat through SeatOfPlayer, passes the action to the referee and answers a
// refusal. Finding the seat also moves it to the connection the event came from, so play resumes
// without a separate reconnect. Handlers for turns, rolls and moves then call AfterMatch, which
// may settle or cancel the match and close the room. Players without a running match are served by
// TellEnded from the remembered end or the journal.
std::optional<int> SmallInt(const net::Json& p, std::string_view key) {
  auto value = WholeField(p, key);
  if (!value || *value > 1000) return std::nullopt;
  return static_cast<int>(*value);
}

// Collects what the client believes about the turn. Fields that are absent or unusable stay empty,
// so the referee can tell a missing claim from a wrong one.
TurnClaim ReadClaim(const net::Json& p) {
  TurnClaim claim;
  claim.dice = SmallInt(p, "dice");
  claim.myTimechance = SmallInt(p, "myTimechance");
  claim.moved = TextField(p, "pawns_moved");
  claim.statics = TextField(p, "pawns_statics");
  claim.completed = TextField(p, "pawns_completed");
  claim.turnuser = TextField(p, "turnuser");
  // An empty name is treated as no claim at all.
  if (claim.turnuser && claim.turnuser->empty()) claim.turnuser.reset();
  claim.turnTimechance = SmallInt(p, "turnuserTimechance");
  claim.turnMoved = TextField(p, "pawns_turn_moved");
  claim.turnStatics = TextField(p, "pawns_turn_statics");
  claim.turnCompleted = TextField(p, "pawns_turn_completed");
  return claim;
}

// The notice of a cancelled match: why it was cancelled, and that the fee is returned.
std::string CancelNotice(const std::string& detail) {
  // Depends on the exact reason text that Recover writes to the journal. Detail that is not a JSON
  // object, or has another reason, gives the general message.
  net::Json reason;
  if (net::TryParse(detail, reason) && reason.is_object() && reason.value("reason", "") == "server restart")
    return "The server restarted during the match; it is cancelled and your entry fee is returned.";
  return "The match did not start; your entry fee is returned.";
}

}  // namespace

// Finds the caller's seat, or returns an empty SeatRef after the player has already been answered.
// Callers must therefore stop on a null room and send nothing more.
MatchService::SeatRef MatchService::SeatOfPlayer(const Context& c, const net::Json& p, std::string_view answerEvent,
                                                bool returning) {
  const std::optional<std::int64_t> roomId = WholeField(p, "roomid");
  auto mine = roomOf_.find(c.player.account);
  // The count check comes before the index operator, which would otherwise insert an empty room
  // for an unknown id.
  Room* room = mine == roomOf_.end() || !rooms_.count(mine->second) ? nullptr : rooms_[mine->second].get();
  // The room id is optional: without one the player's current room is used, but one that names a
  // different room is not accepted.
  if (!room || !room->Seated() || (roomId && *roomId != room->id)) {
    if (TellEnded(c, roomId.value_or(0), returning)) return {};
    Refuse(c, answerEvent, "not seated in room " + TextField(p, "roomid").value_or("?"), answerEvent);
    return {};
  }
  SeatRef ref{room, room->referee->SeatOf(c.player.account)};
  Rebind(ref, c.conn);
  return ref;
}

// Any event from a seated player on a new connection brings the seat back on it.
void MatchService::Rebind(SeatRef ref, ConnectionId conn) {
  const RefereeSeat& seat = ref.room->referee->Seat(ref.seat);
  // The usual case, where the event came over the seat's current connection; leaving here avoids a
  // Rejoin on every event.
  if (seat.connected && seat.conn == conn) return;
  net::Log("[RECONNECT] account " + std::to_string(seat.player.account) + " is back in room " +
           std::to_string(ref.room->id));
  ref.room->referee->Rejoin(ref.seat, conn);
}

// A player of a match it is no longer in. A match that was cancelled closes the board
// (EXIT_GAME, with the reason); a returning player (`replayEnd`) of a finished match is told the
// end again (GAME_END, then GAME_ALREADY_ENDED), and of a match that still runs without it (it
// left) only that it is out (PLAYER_OUT). False when there is nothing to tell.
bool MatchService::TellEnded(const Context& c, std::int64_t roomId, bool replayEnd) {
  // The end remembered in memory is tried first, and the journal only if that is missing or
  // concerns another room. If room 41 is remembered and the player asks about 38, the journal
  // decides. A roomId of 0 means that no room was named, so only the memory can answer.
  auto f = finished_.find(c.player.account);
  if (f == finished_.end() || (roomId != 0 && f->second.roomId != roomId)) {
    if (roomId == 0) return false;
    std::optional<MatchRecord> record = journal_.FindByRoom(roomId);
    if (!record) return false;
    bool seated = false;
    // Only accounts listed in the record learn anything about the match; to others it is as if
    // nothing were found.
    for (const SeatRecord& s : record->seats) seated = seated || s.account == c.player.account;
    if (!seated) return false;
    // The match is unfinished but the player has no seat in it. Nothing is stored in finished_,
    // because the real end is still to come.
    if (record->status == match_status::kRunning || record->status == match_status::kSettling) {
      if (!replayEnd) return false;
      net::Json out = net::Json::object();
      out["userid"] = c.player.userid;
      Answer(c, "PLAYER_OUT", out);
      return true;
    }
    // Rebuilds the end from the journal, for example after a restart has emptied the memory. A
    // finished match gets only outerid and roomid; the ranking sent at the live end is not
    // restored.
    Finished past{roomId, record->id, record->status == match_status::kCancelled, net::Json::object()};
    if (past.cancelled) {
      past.gameEnd["roomid"] = std::to_string(roomId);
      past.gameEnd["message"] = CancelNotice(record->detail);
    } else {
      net::Json plan;
      if (net::TryParse(record->detail, plan) && plan.is_object()) past.gameEnd["outerid"] = plan.value("outerid", "");
      past.gameEnd["roomid"] = std::to_string(roomId);
    }
    // Stores the rebuilt end in place of any earlier one, so the next event about this room needs
    // no journal lookup.
    f = finished_.insert_or_assign(c.player.account, past).first;
  }
  const Finished& past = f->second;
  // An ordinary action on a finished match returns false, and SeatOfPlayer then refuses it. Only a
  // returning player gets the replay, while a cancelled match is reported in both cases.
  if (!past.cancelled && !replayEnd) return false;
  if (past.cancelled) {
    Answer(c, "EXIT_GAME", past.gameEnd);
    return true;
  }
  Answer(c, "GAME_END", past.gameEnd);
  net::Json ended = net::Json::object();
  ended["message"] = "Your previous game has finished";
  Answer(c, "GAME_ALREADY_ENDED", ended);
  return true;
}

void MatchService::OnTurnUser(const Context& c, const net::Json& p) {
  if (NamesOther(c, p, "userid")) return Refuse(c, "REQ_TURNUSER", "the payload names another user", "REQ_TURNUSER_RESULT");
  SeatRef ref = SeatOfPlayer(c, p, "REQ_TURNUSER_RESULT");
  if (!ref.room) return;
  if (Status s = ref.room->referee->TurnUser(ref.seat, ReadClaim(p)); !s)
    Refuse(c, "REQ_TURNUSER", s.reason(), "REQ_TURNUSER_RESULT");
  // Runs after a refusal too, since it looks at the referee's phase and not at the answer. It
  // stays last because it may close the room that ref points to.
  AfterMatch(*ref.room);
}

void MatchService::OnRollDice(const Context& c, const net::Json& p) {
  const std::string_view answer = "REQ_ROLL_DICE_RESULT";
  if (NamesOther(c, p, "roller")) return Refuse(c, "REQ_ROLL_DICE", "the payload names another roller", answer);
  SeatRef ref = SeatOfPlayer(c, p, answer);
  if (!ref.room) return;
  if (Status s = ref.room->referee->Roll(ref.seat, SmallInt(p, "dice")); !s) Refuse(c, "REQ_ROLL_DICE", s.reason(), answer);
  AfterMatch(*ref.room);
}

void MatchService::OnMoveToken(const Context& c, const net::Json& p) {
  const std::string_view event = "REQ_MOVE_TOKEN", answer = "REQ_MOVE_TOKEN_RESULT";
  if (NamesOther(c, p, "mover")) return Refuse(c, event, "the payload names another mover", answer);
  // The payload is checked before the seat is looked up, so a malformed move does not move the
  // seat to this connection.
  auto kind = rules::ParseWireMoveStatus(TextField(p, "status").value_or(""));
  auto index = SmallInt(p, "path");
  if (!kind) return Refuse(c, event, "status must be startmove or pathmove", answer);
  if (!index || *index >= rules::kPawnsPerSeat) return Refuse(c, event, "pawn index out of range", answer);
  SeatRef ref = SeatOfPlayer(c, p, answer);
  if (!ref.room) return;
  if (Status s = ref.room->referee->Move(ref.seat, *kind, *index); !s) Refuse(c, event, s.reason(), answer);
  AfterMatch(*ref.room);
}

void MatchService::OnAuto(const Context& c, const net::Json& p) {
  const std::string_view answer = "REQ_AUTO_RESULT";
  auto user = TextField(p, "user");
  auto on = TextField(p, "auto");
  // This event identifies the player by name, not by user id, and the flag must be exactly "True"
  // or "False"; "true" is refused.
  if (!user || *user != c.player.name) return Refuse(c, "REQ_AUTO", "the payload names another user", answer);
  if (!on || (*on != "True" && *on != "False")) return Refuse(c, "REQ_AUTO", "auto must be True or False", answer);
  SeatRef ref = SeatOfPlayer(c, p, answer);
  if (!ref.room) return;
  net::Json result = net::Json::object();
  result["result"] = "success";
  result["user"] = c.player.name;
  result["auto"] = *on;
  Answer(c, answer, result);
}

// Answers without looking for a seat, so a heartbeat alone does not bring a dropped seat back.
void MatchService::OnHeartbeat(const Context& c, const net::Json&) { Answer(c, "HEARTBEAT_ACK", net::Json::object()); }

void MatchService::OnPause(const Context& c, const net::Json& p) {
  if (NamesOther(c, p, "outerID")) return Refuse(c, "REQ_PAUSE", "the payload names another user");
  // Without an answer event name, which the pause and resume handlers both leave empty.
  SeatRef ref = SeatOfPlayer(c, p, {});
  if (!ref.room) return;
  net::Json push = net::Json::object();
  push["roomid"] = std::to_string(ref.room->id);
  push["outerid"] = c.player.userid;
  push["outerName"] = c.player.name;
  ref.room->referee->Broadcast("REQ_PAUSE_RESULT", push);
}

void MatchService::OnResume(const Context& c, const net::Json& p) {
  if (NamesOther(c, p, "outerID")) return Refuse(c, "REQ_RESUME", "the payload names another user");
  SeatRef ref = SeatOfPlayer(c, p, {});
  if (!ref.room) return;
  net::Json push = net::Json::object();
  push["roomid"] = std::to_string(ref.room->id);
  // The key is outerID here but outerid in the pause push; clients read these names, so the
  // spelling must be kept.
  push["outerID"] = c.player.userid;
  push["allusers"] = ref.room->referee->AllUsers();
  ref.room->referee->Broadcast("REQ_RESUME_RESULT", push);
}

void MatchService::OnReconnected(const Context& c, const net::Json& p) {
  if (NamesOther(c, p, "userid")) return Refuse(c, "RECONNECTED", "the payload names another user");
  // A missing room id becomes 0, which accepts whatever room the player is seated in.
  const std::int64_t roomId = WholeField(p, "roomid").value_or(0);
  auto mine = roomOf_.find(c.player.account);
  Room* room = mine == roomOf_.end() || !rooms_.count(mine->second) ? nullptr : rooms_[mine->second].get();
  if (room && room->Seated() && (roomId == 0 || roomId == room->id)) {
    const int seat = room->referee->SeatOf(c.player.account);
    net::Log("[RECONNECT] account " + std::to_string(c.player.account) + " reconnected to room " + std::to_string(room->id));
    // Rejoins even when the seat already uses this connection, unlike Rebind, because the client
    // has explicitly asked to come back.
    room->referee->Rejoin(seat, c.conn);
    return;
  }
  // Passing true asks for the full replay of a finished match. Only when there is nothing to tell
  // does the player get the EXIT_GAME below.
  if (TellEnded(c, roomId, true)) return;
  net::LogWarning("[RECONNECT] account " + std::to_string(c.player.account) + " has no match in room " +
                  std::to_string(roomId));
  net::Json exit = net::Json::object();
  exit["roomid"] = std::to_string(roomId);
  exit["message"] = "There is no match to return to.";
  Answer(c, "EXIT_GAME", exit);
}

void MatchService::OnGameStateSync(const Context& c, const net::Json& p) {
  if (NamesOther(c, p, "userid")) return Refuse(c, "REQ_GAME_STATE_SYNC", "the payload names another user");
  // Marked as returning, so asking for the state of a finished match replays its end instead of
  // being refused.
  SeatRef ref = SeatOfPlayer(c, p, {}, true);
  if (!ref.room) return;
  // The state is built for this seat and sent to it alone; SeatOfPlayer has already bound the seat
  // to the asking connection.
  ref.room->referee->SendTo(ref.seat, "GAME_STATE_SYNC", ref.room->referee->StatePayload(ref.seat));
}

}  // namespace server::match
