// Copying the rooms of the match service.
#include "server/console/LiveMatches.h"

#include "server/match/MatchService.h"

namespace server::console {

namespace {

// Turns the match service's rooms into plain LiveMatch records, so that pages can be drawn without
// touching live game objects. A room not yet seated is described from its member list; a seated
// one from its referee, which supplies players and connections, and from the rules state, which
// supplies scores.
const char* PhaseName(match::RefereePhase phase) {
  switch (phase) {
    case match::RefereePhase::Waiting: return "seated";
    case match::RefereePhase::Playing: return "playing";
    case match::RefereePhase::Over: return "over";
    case match::RefereePhase::Cancelled: return "cancelled";
  }
  return "seated";
}

LiveMatch Copy(const match::Room& room) {
  LiveMatch m;
  m.roomId = room.id;
  m.matchId = room.matchId;
  m.kind = std::string(match::WifiName(room.kind));
  m.title = room.title;
  m.mode = std::string(match::ModeName(room.mode));
  m.seatLimit = room.seatLimit;
  m.entry = room.entry;
  m.prizes = room.prizes;
  // Must return before the referee is dereferenced below. Nobody can be out, computer-played or
  // scoring yet, hence the fixed false, false and 0.
  if (!room.Seated()) {
    m.phase = "waiting for players";
    for (const match::RoomMember& member : room.members)
      m.seats.push_back({member.player.userid, member.player.name, member.connected, false, false, 0});
    return m;
  }
  const match::Referee& referee = *room.referee;
  const rules::MatchState& state = referee.State();
  m.phase = PhaseName(referee.Phase());
  for (int i = 0; i < referee.SeatCount(); ++i) {
    const match::RefereeSeat& seat = referee.Seat(i);
    // Referee seats and rules seats share one index, so seat i describes the same player in both.
    const rules::SeatState& rules = state.seats[static_cast<std::size_t>(i)];
    m.seats.push_back({seat.player.userid, seat.player.name, seat.connected, rules.out || seat.left, rules.computer,
                       rules.score});
  }
  // Turn details are copied only during play; in other phases they keep LiveMatch's defaults.
  if (referee.Phase() == match::RefereePhase::Playing) {
    m.turnSeat = referee.TurnSeat();
    m.turnDie = referee.TurnDie();
    m.rolled = referee.TurnRolled();
  }
  m.turns = state.turns;
  return m;
}

}  // namespace

std::vector<LiveMatch> SnapshotMatches(const match::MatchService& service) {
  std::vector<LiveMatch> out;
  for (const auto& [id, room] : service.Rooms()) out.push_back(Copy(*room));
  return out;
}

}  // namespace server::console
