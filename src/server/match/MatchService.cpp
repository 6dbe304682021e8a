// The match service's dispatch, flood guard, connections and clocks.
#include "server/match/MatchService.h"

#include <algorithm>

#include "net/Log.h"
#include "server/match/Wire.h"

namespace server::match {

// Each event passes a per-connection token bucket, binds its account to the sending connection,
// and runs the handler found by name in one table. One map leads from connection to account, a
// second from account to its latest connection, and a third from account to room; when an account
// changes connection, the newest one wins. Tick does the work that waits on time rather than on an
// event: table starts, referee timers, empty rooms, jackpots and the journal flush. Whenever a
// referee has been ticked or told of a drop here, AfterMatch follows, so that a match which just
// ended is dealt with at once.
MatchService::MatchService(MatchSettings settings, const Clock& clock, Outbox& out, MoneyPort& money,
                           MatchJournal& journal, rules::RandomSource& dice)
    : settings_(std::move(settings)),
      clock_(clock),
      out_(out),
      money_(money),
      journal_(journal),
      dice_(dice),
      jackpots_(settings_, clock_, out_, money_, journal_) {
  bootMs_ = clock_.NowMs();
}

MatchService::~MatchService() = default;

// Built once, on the first call. The keys are views of string literals, which live as long as the
// program, so Events can keep copies of them.
const std::map<std::string_view, MatchService::Handler>& MatchService::HandlerTable() {
  static const std::map<std::string_view, Handler> table = {
      {"REQ_TOURNAMENT", &MatchService::OnTournament},
      {"REQ_TOURNAMENT_MEMBERS", &MatchService::OnTournamentMembers},
      {"REQ_CLICK_TOURNAMENT_MEMBER", &MatchService::OnClickTournamentMember},
      {"REQ_CHECK_ROOMS", &MatchService::OnCheckRooms},
      {"REQ_CREATE_ROOM", &MatchService::OnCreateRoom},
      {"REQ_JOIN_ROOM", &MatchService::OnJoinRoom},
      {"REQ_LEAVE_ROOM", &MatchService::OnLeaveRoom},
      {"REQ_ROOM_INFO", &MatchService::OnRoomInfo},
      {"Game_Fore_End", &MatchService::OnGameForeEnd},
      {"REQ_TURNUSER", &MatchService::OnTurnUser},
      {"REQ_ROLL_DICE", &MatchService::OnRollDice},
      {"REQ_MOVE_TOKEN", &MatchService::OnMoveToken},
      {"REQ_AUTO", &MatchService::OnAuto},
      {"HEARTBEAT", &MatchService::OnHeartbeat},
      {"REQ_PAUSE", &MatchService::OnPause},
      {"REQ_RESUME", &MatchService::OnResume},
      {"RECONNECTED", &MatchService::OnReconnected},
      {"REQ_GAME_STATE_SYNC", &MatchService::OnGameStateSync},
      {"REQ_MATCH_RECORD", &MatchService::OnMatchRecord},
      {"REQ_CHAT", &MatchService::OnChat},
      {"REQ_REDUCEEMOJIPRICE", &MatchService::OnReduceEmojiPrice},
      {"REQ_JACKPOT", &MatchService::OnJackpot},
      {"REQ_JACKPOT_STATUS", &MatchService::OnJackpotStatus},
      {"REQ_JOIN_JACKPOT", &MatchService::OnJoinJackpot},
      {"REQ_UPDATE_JACKPOTLIST", &MatchService::OnUpdateJackpotList},
      {"REQ_CHECK_JACKPOTINFO", &MatchService::OnCheckJackpotInfo},
  };
  return table;
}

const std::vector<std::string_view>& MatchService::Events() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& [name, handler] : HandlerTable()) out.push_back(name);
    return out;
  }();
  return names;
}

// An unknown event returns false before it costs a token or touches a binding. A flooded event
// still returns true, because the service does serve that name. Binding comes before the handler,
// so a lookup of the sender's connection already finds this one.
bool MatchService::Handle(ConnectionId conn, const Player& player, std::string_view event, const net::Json& payload) {
  auto it = HandlerTable().find(event);
  if (it == HandlerTable().end()) return false;
  if (!Admit(conn, event)) return true;
  Bind(conn, player);
  // The context refers to the caller's player instead of copying it, so it must not outlive this
  // call.
  Context c{conn, player};
  (this->*(it->second))(c, payload);
  return true;
}

// A token bucket per connection: a client that floods has its excess events dropped (with one
// log line a second) and keeps its seat.
bool MatchService::Admit(ConnectionId conn, std::string_view event) {
  const std::int64_t now = clock_.NowMs();
  Bucket& b = buckets_[conn];
  // A zero lastMs marks a bucket that was just created; it starts full.
  if (b.lastMs == 0) b.tokens = settings_.eventBurst;
  // Refill by elapsed time, capped at the burst: at 20 events per second, 50 ms add one token.
  // Tokens are fractional, so short gaps between events still add up.
  b.tokens = std::min<double>(settings_.eventBurst, b.tokens + (now - b.lastMs) * settings_.eventsPerSecond / 1000.0);
  b.lastMs = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  if (now - b.lastWarnMs >= 1000) {
    b.lastWarnMs = now;
    net::LogWarning("[NET] connection " + std::to_string(conn) + " floods events; dropped " + std::string(event));
  }
  return false;
}

// Only the account's entry moves to the new connection; an older connection keeps its own
// accountOf_ entry until it disconnects. That is why Disconnected compares connections before it
// removes anything.
void MatchService::Bind(ConnectionId conn, const Player& player) {
  accountOf_[conn] = player.account;
  connectionOf_[player.account] = conn;
}

// A sign-in on a new connection takes the account over at once: a waiting room's pushes go to the
// new connection (a seated match moves when the new connection sends a match event, as a return).
void MatchService::SignedIn(ConnectionId conn, const Player& player) {
  Bind(conn, player);
  auto r = roomOf_.find(player.account);
  if (r == roomOf_.end() || !rooms_.count(r->second)) return;
  Room& room = *rooms_[r->second];
  const int index = room.MemberIndex(player.account);
  if (room.Seated() || index < 0 || room.members[index].conn == conn) return;
  room.members[index].conn = conn;
  room.members[index].connected = true;
  net::Log("[ROOM] account " + std::to_string(player.account) + " waits in room " + std::to_string(room.id) +
           " on connection " + std::to_string(conn) + " now");
}

std::optional<ConnectionId> MatchService::ConnectionOf(AccountId account) const {
  auto it = connectionOf_.find(account);
  if (it == connectionOf_.end()) return std::nullopt;
  return it->second;
}

void MatchService::Answer(const Context& c, std::string_view event, const net::Json& payload) {
  out_.Emit(c.conn, event, payload);
}

// With an empty answerEvent the refusal is only logged. A null answer is replaced by a failure
// built from the log reason, so a caller passes its own answer when the player should read other
// words.
void MatchService::Refuse(const Context& c, std::string_view event, std::string_view reason,
                          std::string_view answerEvent, net::Json answer) {
  net::LogWarning("[ROOM] " + std::string(event) + " from account " + std::to_string(c.player.account) +
                  " refused: " + std::string(reason));
  if (answerEvent.empty()) return;
  Answer(c, answerEvent, answer.is_null() ? Failed(reason) : answer);
}

// A payload without the key names nobody else, so it gives false.
bool MatchService::NamesOther(const Context& c, const net::Json& payload, std::string_view key) const {
  auto named = TextField(payload, key);
  return named && *named != c.player.userid;
}

void MatchService::Disconnected(ConnectionId conn) {
  buckets_.erase(conn);
  auto it = accountOf_.find(conn);
  if (it == accountOf_.end()) return;
  const AccountId account = it->second;
  accountOf_.erase(it);
  // The account may have signed in elsewhere since; its entry is erased only while it still points
  // at the connection that went away.
  if (auto c = connectionOf_.find(account); c != connectionOf_.end() && c->second == conn) connectionOf_.erase(c);
  auto r = roomOf_.find(account);
  if (r == roomOf_.end()) return;
  Room* room = rooms_.count(r->second) ? rooms_[r->second].get() : nullptr;
  if (!room) return;
  if (room->Seated()) {
    const int seat = room->referee->SeatOf(account);
    // The same rule for a seat: if it has already moved to a newer connection, the late disconnect
    // of the old one must not drop the player.
    if (seat >= 0 && room->referee->Seat(seat).conn == conn) room->referee->Drop(seat);
    AfterMatch(*room);
    return;
  }
  const int index = room->MemberIndex(account);
  if (index >= 0 && room->members[index].conn == conn) {
    net::Log("[ROOM] account " + std::to_string(account) + " dropped out of waiting room " + std::to_string(room->id));
    RemoveMember(*room, index, true);
  }
}

void MatchService::Tick() {
  const std::int64_t now = clock_.NowMs();
  // The ids are copied first because seating, settling and closing may change rooms_ during the
  // pass. Each id is then looked up again, and one that has gone is skipped.
  std::vector<std::int64_t> ids;
  ids.reserve(rooms_.size());
  for (const auto& [id, room] : rooms_) ids.push_back(id);
  for (std::int64_t id : ids) {
    auto it = rooms_.find(id);
    if (it == rooms_.end()) continue;
    Room& room = *it->second;
    if (room.Seated()) {
      room.referee->Tick();
      AfterMatch(room);
    } else if (room.kind == RoomKind::Table && now >= room.startAtMs) {
      // A table whose start time has come needs two members to play; with fewer, its room is
      // closed. Rooms of other kinds are closed here only for standing empty too long.
      if (room.members.size() >= 2) SeatMatch(room);
      else CloseRoom(id);
    } else if (room.members.empty() && now - room.createdMs >= settings_.timings.emptyRoomMs) {
      CloseRoom(id);
    }
  }
  jackpots_.Tick([this](AccountId account) { return ConnectionOf(account); });
  // Flushing last also writes out the events which the referees recorded in this pass.
  journal_.Flush();
}

// The pointer is a view into rooms_, which owns the room; it is null for an unknown id.
const Room* MatchService::FindRoom(std::int64_t roomId) const {
  auto it = rooms_.find(roomId);
  return it == rooms_.end() ? nullptr : it->second.get();
}

std::optional<std::int64_t> MatchService::RoomOf(AccountId account) const {
  auto it = roomOf_.find(account);
  if (it == roomOf_.end()) return std::nullopt;
  return it->second;
}

std::size_t MatchService::SeatedMatches() const {
  return static_cast<std::size_t>(std::count_if(rooms_.begin(), rooms_.end(), [](const auto& entry) {
    return entry.second->Seated();
  }));
}

}  // namespace server::match
