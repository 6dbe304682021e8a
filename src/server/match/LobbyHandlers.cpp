// The lobby's events: tables and their joined counts, room check, creation, joining, leaving,
// private room info.
#include <algorithm>
#include <numeric>

#include "net/Log.h"
#include "server/match/MatchService.h"
#include "server/match/Prizes.h"
#include "server/match/Wire.h"

namespace server::match {

namespace {

// Runs the lobby: it lists tables with their next start and joined counts, finds or opens rooms,
// and moves players in and out of them. Creating a room doesn't enter it; the client joins by id
// afterwards, and the join that fills the room seats the match. Two records must agree throughout:
// a room's members and roomOf_, which holds the one room an account is in. AddMember writes both,
// and RemoveMember and CloseRoom clear both. A seated match belongs to its referee, so leaving one
// goes through the referee instead of RemoveMember.
std::string Whole(Paisa amount) { return std::to_string(WholeRupees(amount)); }

net::Json RoomAnswer(std::string_view result, std::int64_t roomId, std::string_view message = {}) {
  net::Json answer = net::Json::object();
  answer["result"] = std::string(result);
  answer["roomID"] = roomId;
  // The message key is left out altogether when there is no text, rather than sent empty.
  if (!message.empty()) answer["message"] = std::string(message);
  return answer;
}

std::optional<rules::GameMode> ModeFromName(std::string_view name) {
  if (name == "classic") return rules::GameMode::classic;
  if (name == "quick") return rules::GameMode::quick;
  if (name == "arrow") return rules::GameMode::arrow;
  // No mode for an unknown name, so the caller can refuse it instead of quietly playing another
  // one.
  return std::nullopt;
}

}  // namespace

// ---- Tables -----------------------------------------------------------------------------------

const TableConfig* MatchService::Table(std::int64_t tableId) const {
  for (const TableConfig& t : settings_.tables) {
    if (t.id == tableId) return &t;
  }
  return nullptr;
}

const TableConfig* MatchService::FindTable(const net::Json& p) const {
  // A known id settles it. With a missing or unknown id, the table is looked up by its seats and
  // stake.
  if (auto id = WholeField(p, "tournament_id"); id && Table(*id)) return Table(*id);
  auto seats = WholeField(p, "seat_limit");
  auto stake = TextField(p, "stake_money");
  auto interval = WholeField(p, "refresh_interval");
  std::optional<Paisa> entry = stake ? ParseRupees(*stake) : std::nullopt;
  // Seats and stake are both required for the lookup; the interval narrows it when the client
  // sends one.
  if (!seats || !entry) return nullptr;
  for (const TableConfig& t : settings_.tables) {
    // The first match in configured order wins, so tables alike in seats and entry need the
    // interval or the id to be told apart.
    if (t.seats == *seats && t.entry == *entry && (!interval || *interval == t.intervalSeconds)) return &t;
  }
  return nullptr;
}

std::int64_t MatchService::NextStartMs(const TableConfig& table) const {
  const std::int64_t now = clock_.NowMs();
  const std::int64_t origin = table.originSeconds * 1000;
  const std::int64_t interval = table.intervalSeconds * 1000;
  // Before the origin, the first start is the origin itself.
  if (now < origin) return origin;
  // Whole intervals since the origin, plus one. With origin 0 and an interval of 300 s, 1000 s
  // gives 3 + 1 intervals, or 1200 s. At exactly 900 s it also gives 1200 s, so the result is
  // later than now. The interval must not be zero.
  return origin + ((now - origin) / interval + 1) * interval;
}

int MatchService::JoinedCount(std::int64_t tableId) const {
  int count = 0;
  for (const auto& [id, room] : rooms_) {
    if (room->kind != RoomKind::Table || room->tableId != tableId) continue;
    // An unseated room is waiting by definition, and testing that first means the referee is
    // consulted only in seated rooms. Once the referee leaves the Waiting phase, the room's
    // players stop counting.
    const bool waiting = !room->Seated() || room->referee->Phase() == RefereePhase::Waiting;
    if (waiting) count += static_cast<int>(room->members.size());
  }
  return count;
}

void MatchService::OnTournament(const Context& c, const net::Json&) {
  const std::int64_t now = clock_.NowMs();
  net::Json tables = net::Json::array();
  for (const TableConfig& t : settings_.tables) {
    // One interval before the next start, in seconds: a next start at 1200 with an interval of 300
    // gives 900. Before the table's origin this is a time at which nothing started.
    const std::int64_t lastStart = NextStartMs(t) / 1000 - t.intervalSeconds;
    // Places count from 0, so prize(0) is the first prize.
    auto prize = [&](std::size_t place) { return RupeeText(PrizeOfPlace(t.prizes, static_cast<int>(place))); };
    net::Json item = net::Json::object();
    item["id"] = std::to_string(t.id);
    item["title"] = t.title;
    item["created_at"] = std::to_string(lastStart);
    item["server_time"] = std::to_string(now / 1000);
    item["tournament_interval"] = t.intervalSeconds;
    item["bid_amount"] = Whole(t.entry);
    item["no_of_player"] = std::to_string(t.seats);
    item["no_of_winner"] = std::to_string(t.winnersCode);
    // Every prize field is sent for each table; those for the other seat count hold "0".
    item["two_player_winning"] = t.seats == 2 ? prize(0) : "0";
    item["four_player_winning_1"] = t.seats == 4 ? prize(0) : "0";
    item["four_player_winning_2"] = t.seats == 4 ? prize(1) : "0";
    item["four_player_winning_3"] = t.seats == 4 ? prize(2) : "0";
    // The sum of all the table's prizes, not the first one alone.
    item["display_price"] = RupeeText(std::accumulate(t.prizes.begin(), t.prizes.end(), Paisa{0}));
    // The board plays the table's own mode; the lobby has no other way to know it.
    item["game_mode"] = std::string(ModeName(t.mode));
    tables.push_back(std::move(item));
  }
  net::Json answer = net::Json::object();
  answer["result"] = tables.empty() ? "failed" : "success";
  // The size must be taken before the list is moved away below.
  answer["tournam_length"] = tables.size();
  answer["tournaments"] = std::move(tables);
  Answer(c, "REQ_TOURNAMENT_RESULT", answer);
}

void MatchService::OnTournamentMembers(const Context& c, const net::Json& p) {
  auto ids = TextField(p, "tournament_ids", 4000);
  if (!ids) return Refuse(c, "REQ_TOURNAMENT_MEMBERS", "no tournament_ids", "REQ_TOURNAMENT_MEMBERS");
  net::Json members = net::Json::array();
  std::size_t begin = 0;
  // Stops at 200 rows however long the list is. Pieces that are skipped don't count towards that.
  while (begin < ids->size() && members.size() < 200) {
    std::size_t comma = ids->find(',', begin);
    std::string piece = ids->substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    // Moves on before the piece is judged, so the `continue` below can't loop on the same piece.
    // "3,x,7" gives 3, skips x and ends with 7, where no comma is left.
    begin = comma == std::string::npos ? ids->size() : comma + 1;
    auto id = ParseWhole(piece);
    if (!id || !Table(*id)) continue;
    net::Json row = net::Json::object();
    row["key"] = std::to_string(*id);
    // JoinedCount walks all rooms, so the cost of this request grows with both the ids asked for
    // and the rooms open.
    row["play_count"] = JoinedCount(*id);
    members.push_back(std::move(row));
  }
  net::Json answer = net::Json::object();
  answer["result"] = "success";
  answer["length"] = members.size();
  answer["members"] = std::move(members);
  Answer(c, "REQ_TOURNAMENT_MEMBERS", answer);
}

void MatchService::OnClickTournamentMember(const Context& c, const net::Json& p) {
  auto id = WholeField(p, "tournament_id");
  if (!id || !Table(*id)) return Refuse(c, "REQ_CLICK_TOURNAMENT_MEMBER", "unknown table", "REQ_CLICKED_TM_MEMBER");
  net::Json answer = net::Json::object();
  answer["result"] = "success";
  answer["tournament_id"] = std::to_string(*id);
  answer["members"] = JoinedCount(*id);
  Answer(c, "REQ_CLICKED_TM_MEMBER", answer);
}

// ---- Rooms ------------------------------------------------------------------------------------

Room& MatchService::NewRoom(RoomKind kind, int seats, std::int64_t id) {
  auto room = std::make_unique<Room>();
  room->id = id;
  room->kind = kind;
  room->seatLimit = seats;
  room->createdMs = clock_.NowMs();
  // Seed and commitment are fixed before anyone joins. The members are then shown the commitment,
  // which ties the server to a seed chosen without knowing theirs.
  room->serverSeed = fairdice::NewServerSeed();
  room->commitment = fairdice::Commitment(room->serverSeed);
  // The room lives on the heap behind its pointer, so this reference outlasts the move into the
  // map and later insertions.
  Room& ref = *room;
  // The id has to be free, as assigning to one in use would destroy the room already there.
  rooms_[id] = std::move(room);
  return ref;
}

std::int64_t MatchService::DrawPrivateRoomId() {
  while (true) {
    std::int64_t id = dice_.UniformInt(static_cast<int>(kPrivateRoomIdBase), static_cast<int>(kPrivateRoomIdEnd - 1));
    // The id must be free among the live rooms and in the journal too; otherwise it draws again.
    // The loop has no other way out, so it relies on the range having free ids.
    if (!rooms_.count(id) && !journal_.FindByRoom(id)) return id;
  }
}

Room* MatchService::OpenTableRoom(const TableConfig& table) {
  const std::int64_t start = NextStartMs(table);
  for (auto& [id, room] : rooms_) {
    // The start must match exactly, so players for the next start don't land in a room made for
    // another one.
    if (room->kind == RoomKind::Table && room->tableId == table.id && !room->Seated() && room->startAtMs == start &&
        !room->Full())
      return room.get();
  }
  return nullptr;
}

Room* MatchService::OpenJackpotRoom(std::int64_t editionId, AccountId except) {
  for (auto& [id, room] : rooms_) {
    // Leaving out rooms the account is already in keeps a player from being matched with itself.
    if (room->kind == RoomKind::Jackpot && room->editionId == editionId && !room->Seated() && !room->Full() &&
        room->MemberIndex(except) < 0)
      return room.get();
  }
  return nullptr;
}

int MatchService::JackpotGamesInPlay(std::int64_t editionId, AccountId account) const {
  int count = 0;
  for (const auto& [id, room] : rooms_) {
    // Waiting and seated rooms both count. A player who left a seated match is still among its
    // members, so that game stays used until the room closes.
    if (room->kind == RoomKind::Jackpot && room->editionId == editionId && room->MemberIndex(account) >= 0) ++count;
  }
  return count;
}

// The first failing test supplies the reason the player sees. It changes nothing, which lets the
// room check use it as a trial and the join as the real test.
Status MatchService::CanEnter(const Player& player, const Room& room) const {
  if (room.Seated()) return Status::Refuse("the match has started");
  if (room.Full()) return Status::Refuse("the room is full");
  if (room.MemberIndex(player.account) >= 0) return Status::Refuse("already in this room");
  // An account can wait or play in one room at a time, because roomOf_ holds a single room for it.
  if (roomOf_.count(player.account)) return Status::Refuse("already in another room");
  // The cutoff applies to table rooms alone, since they start by the clock: with a cutoff of 5000
  // ms, a player arriving 4000 ms before the start is refused.
  if (room.kind == RoomKind::Table && room.startAtMs - clock_.NowMs() < settings_.timings.joinCutoffMs)
    return Status::Refuse("the table is about to start");
  if (room.entry > 0 && money_.Balance(player.account, BalanceKind::Points) < room.entry)
    return Status::Refuse("Not enough money!");
  if (room.kind == RoomKind::Jackpot) {
    const JackpotEditionRecord* edition = jackpots_.OpenEditionOf(room.jackpotId);
    // The jackpot may have a newer edition than the one this room was opened for, so the ids are
    // compared as well.
    if (!edition || edition->id != room.editionId) return Status::Refuse("the jackpot has closed");
    // Games in play count against the series, or a player could enter more matches than there are
    // scores left to record.
    if (jackpots_.GamesLeft(room.jackpotId, player.account, JackpotGamesInPlay(room.editionId, player.account)) <= 0)
      return Status::Refuse("no jackpot games left");
  }
  return Status::Ok();
}

void MatchService::OnCheckRooms(const Context& c, const net::Json& p) {
  const std::string_view answer = "REQ_CHECK_ROOMS_RESULT";
  if (roomOf_.count(c.player.account)) return Refuse(c, "REQ_CHECK_ROOMS", "already in a room", answer, RoomAnswer("failed", 0, "already in a room"));
  const std::string wifi = TextField(p, "wifi_mode").value_or("");
  // Stays null for any other wifi_mode, which then gets the plain "failed" answer below.
  Room* room = nullptr;
  if (wifi == "online") {
    const TableConfig* table = FindTable(p);
    if (!table) return Refuse(c, "REQ_CHECK_ROOMS", "no such table", answer, RoomAnswer("failed", 0, "no such table"));
    if (NextStartMs(*table) - clock_.NowMs() < settings_.timings.joinCutoffMs) {
      net::Log("[ROOM] table " + std::to_string(table->id) + " is about to start; account " +
               std::to_string(c.player.account) + " must wait for the next start");
      // "timeout" tells this case apart from "failed", which means there is no room to enter.
      return Answer(c, answer, RoomAnswer("timeout", 0));
    }
    room = OpenTableRoom(*table);
  } else if (wifi == "jackpot") {
    auto jackpotId = WholeField(p, "jackpot_id");
    const JackpotEditionRecord* edition = jackpotId ? jackpots_.OpenEditionOf(*jackpotId) : nullptr;
    if (edition) room = OpenJackpotRoom(edition->id, c.player.account);
  }
  // Success names a room but reserves nothing; OnJoinRoom runs CanEnter again, as the room may
  // fill in the meantime.
  if (!room || !CanEnter(c.player, *room)) return Answer(c, answer, RoomAnswer("failed", 0));
  Answer(c, answer, RoomAnswer("success", room->id));
}

void MatchService::OnCreateRoom(const Context& c, const net::Json& p) {
  const std::string_view event = "REQ_CREATE_ROOM", answer = "REQ_CREATE_ROOM_RESULT";
  // Sends the same reason as the refusal and as the message in the answer.
  auto refuse = [&](std::string_view why) { Refuse(c, event, why, answer, RoomAnswer("failed", 0, why)); };
  if (NamesOther(c, p, "userid")) return refuse("the payload names another user");
  if (roomOf_.count(c.player.account)) return refuse("already in a room");
  const std::string wifi = TextField(p, "wifi_mode").value_or("");
  Result<Room*> room = wifi == "online"        ? CreateTableRoom(c, p)
                       : wifi == "privateRoom" ? CreatePrivateRoom(c, p)
                       : wifi == "jackpot"     ? CreateJackpotRoom(c, p)
                                               : Result<Room*>(Status::Refuse("unknown wifi_mode"));
  if (!room) return refuse(room.reason());
  // A room that was already open keeps its first creator; a new one gets this account.
  if (room.value()->creator == 0) room.value()->creator = c.player.account;
  net::Log("[ROOM] account " + std::to_string(c.player.account) + " opened " + std::string(WifiName(room.value()->kind)) +
           " room " + std::to_string(room.value()->id));
  Answer(c, answer, RoomAnswer("success", room.value()->id));
}

// The open room of the table's next start, or a new one.
Result<Room*> MatchService::CreateTableRoom(const Context& c, const net::Json& p) {
  const TableConfig* table = FindTable(p);
  if (!table) return Status::Refuse("no such table");
  const std::int64_t start = NextStartMs(*table);
  if (start - clock_.NowMs() < settings_.timings.joinCutoffMs) return Status::Refuse("the table is about to start");
  if (money_.Balance(c.player.account, BalanceKind::Points) < table->entry) return Status::Refuse("Insufficient coins");
  // Sharing the open room brings together players who ask separately for the same start.
  if (Room* open = OpenTableRoom(*table)) return open;
  // Made only after the checks have passed, so a refused request leaves no empty room behind.
  Room& room = NewRoom(RoomKind::Table, table->seats, nextRoomId_++);
  room.tableId = table->id;
  room.mode = table->mode;
  room.entry = table->entry;
  // Mode, entry and prizes are copied into the room, which from then on doesn't depend on the
  // table entry.
  room.prizes = table->prizes;
  room.startAtMs = start;
  return &room;
}

// A new private room at the creator's fee; the prizes are the server's, whatever the client names.
Result<Room*> MatchService::CreatePrivateRoom(const Context& c, const net::Json& p) {
  auto seats = WholeField(p, "seat_limit");
  auto stake = TextField(p, "stake_money");
  std::optional<Paisa> fee = stake ? ParseWholeRupees(*stake) : std::nullopt;
  auto mode = ModeFromName(TextField(p, "game_mode").value_or("classic"));
  if (!seats || (*seats != 2 && *seats != 4)) return Status::Refuse("seat_limit must be 2 or 4");
  // Both limits are themselves allowed. An amount that doesn't parse as whole rupees is refused
  // with the same text.
  if (!fee || *fee < settings_.minPrivateEntry || *fee > settings_.maxPrivateEntry)
    return Status::Refuse("entry fee out of range");
  if (!mode) return Status::Refuse("unknown game_mode");
  if (money_.Balance(c.player.account, BalanceKind::Points) < *fee) return Status::Refuse("Insufficient coins");
  // Private rooms draw a random id from a range of their own, while table and jackpot rooms use
  // the running counter.
  Room& room = NewRoom(RoomKind::Private, static_cast<int>(*seats), DrawPrivateRoomId());
  room.entry = *fee;
  room.mode = *mode;
  room.prizes = PrivatePrizes(*fee, room.seatLimit, settings_.commission);
  room.title = TextField(p, "room_title", 40).value_or("");
  if (auto claimed = TextField(p, "win_money"); claimed && ParseRupees(*claimed) != room.prizes.front())
    net::Log("[ROOM] private room " + std::to_string(room.id) + ": client's prize " + *claimed + ", server's " +
             RupeeText(room.prizes.front()));
  return &room;
}

// A series match of a jackpot the player is a member of, with games left.
Result<Room*> MatchService::CreateJackpotRoom(const Context& c, const net::Json& p) {
  auto jackpotId = WholeField(p, "jackpot_id");
  const JackpotEditionRecord* edition = jackpotId ? jackpots_.OpenEditionOf(*jackpotId) : nullptr;
  if (!edition || !jackpots_.MemberOf(*jackpotId, c.player.account)) return Status::Refuse("not a member of that jackpot");
  // Tested before looking for an open room, so a finished series doesn't occupy a place. With 3
  // games, 2 scores and 1 match in play nothing is left.
  if (jackpots_.GamesLeft(*jackpotId, c.player.account, JackpotGamesInPlay(edition->id, c.player.account)) <= 0)
    return Status::Refuse("no jackpot games left");
  // Joins up with a waiting member of the same edition if there is one; otherwise this player's
  // new room waits for an opponent.
  if (Room* open = OpenJackpotRoom(edition->id, c.player.account)) return open;
  Room& room = NewRoom(RoomKind::Jackpot, 2, nextRoomId_++);
  room.jackpotId = *jackpotId;
  room.editionId = edition->id;
  return &room;
}

void MatchService::OnJoinRoom(const Context& c, const net::Json& p) {
  const std::string_view event = "REQ_JOIN_ROOM", answer = "REQ_JOIN_ROOM_RESULT";
  if (NamesOther(c, p, "userid")) return Refuse(c, event, "the payload names another user", answer);
  auto roomId = WholeField(p, "roomID");
  // A missing roomID takes the same path as an unknown one.
  auto it = roomId ? rooms_.find(*roomId) : rooms_.end();
  if (it == rooms_.end()) return Refuse(c, event, "no such room", answer);
  Room& room = *it->second;
  // The seat's own randomness for the match's dice: 16 bytes as 32 hex characters, or none.
  const std::optional<std::string> sent = TextField(p, "client_seed", 64);
  // Three cases: a seed sent as text is normalized and may be rejected, a client_seed present but
  // unreadable as text is rejected, and an absent one becomes the empty string, which is accepted.
  const std::optional<std::string> clientSeed =
      sent ? fairdice::NormalizeClientSeed(*sent) : p.contains("client_seed") ? std::nullopt : std::optional<std::string>("");
  if (!clientSeed) return Refuse(c, event, "malformed client_seed", answer, Failed(kBadClientSeed));
  // Tested afresh whatever an earlier room check said, and before anything changes, so a refusal
  // leaves the room as it was.
  if (Status can = CanEnter(c.player, room); !can) return Refuse(c, event, can.reason(), answer);
  AddMember(room, c, *clientSeed);
  net::Json ok = net::Json::object();
  ok["result"] = "success";
  // The joiner hears of its own success before the member list and any start messages arrive.
  Answer(c, answer, ok);
  PushUserList(room);
  // Two players are enough for a table to let its players in, even when it has four seats.
  if (room.kind == RoomKind::Table && room.members.size() >= 2) PushEntered(room);
  // Comes last, so the members have the list and the dice commitment before the match is seated.
  if (room.Full()) SeatMatch(room);
}

void MatchService::AddMember(Room& room, const Context& c, std::string clientSeed) {
  RoomMember member;
  member.player = c.player;
  member.conn = c.conn;
  member.clientSeed = std::move(clientSeed);
  room.members.push_back(std::move(member));
  // Written together with the member list; CanEnter and the leave handlers rely on the two
  // agreeing.
  roomOf_[c.player.account] = room.id;
  net::Log("[ROOM] account " + std::to_string(c.player.account) + " joined room " + std::to_string(room.id) + " (" +
           std::to_string(room.members.size()) + "/" + std::to_string(room.seatLimit) + ")");
}

// Each member sees its own points; other players' balances are nobody else's business ("0").
void MatchService::PushUserList(Room& room) {
  net::Json list = net::Json::array();
  for (const RoomMember& m : room.members) {
    net::Json user = net::Json::object();
    user["username"] = m.player.name;
    user["photo"] = m.player.photo;
    user["userid"] = m.player.userid;
    user["points"] = "0";
    user["level"] = std::to_string(m.player.level);
    list.push_back(std::move(user));
  }
  net::Json push = net::Json::object();
  push["roomid"] = std::to_string(room.id);
  push["userlist"] = std::move(list);
  push["dice_commitment"] = room.commitment;
  for (std::size_t i = 0; i < room.members.size(); ++i) {
    const RoomMember& m = room.members[i];
    net::Json own = push;
    // The list was built in member order, so index i is this member's own row. It is filled in on
    // a copy, which keeps the balance out of the next member's message.
    own["userlist"][i]["points"] = Whole(money_.Balance(m.player.account, BalanceKind::Points));
    out_.Emit(m.conn, "REQ_USERLIST_ROOM_RESULT", own);
  }
}

void MatchService::PushEntered(Room& room) {
  net::Json push = net::Json::object();
  push["result"] = "success";
  push["roomid"] = std::to_string(room.id);
  push["dice_commitment"] = room.commitment;
  for (RoomMember& m : room.members) {
    // Sent once to each member: when a third player joins a four-seat table, the first two have
    // been told already and only the third gets it.
    if (m.entered) continue;
    m.entered = true;
    out_.Emit(m.conn, "REQ_ENTER_ROOM_RESULT", push);
  }
}

void MatchService::RemoveMember(Room& room, int index, bool tellOthers) {
  // A copy, because the erase below destroys the original and its name, id and entered flag are
  // still needed. The index must be a valid one.
  RoomMember gone = room.members[index];
  room.members.erase(room.members.begin() + index);
  // Erases the entry only if it still names this room, so a player who has since gone elsewhere
  // keeps the newer one.
  if (auto it = roomOf_.find(gone.player.account); it != roomOf_.end() && it->second == room.id) roomOf_.erase(it);
  if (tellOthers && !room.members.empty()) {
    net::Json notice = net::Json::object();
    notice["result"] = "success";
    notice["username"] = gone.player.name;
    notice["userid"] = gone.player.userid;
    notice["roomid"] = std::to_string(room.id);
    notice["message"] = "";
    for (const RoomMember& m : room.members) out_.Emit(m.conn, "REQ_LEAVE_ROOM_RESULT", notice);
    // The notice tells who left, and the fresh list then shows who remains.
    PushUserList(room);
  }
  if (room.kind == RoomKind::Table && gone.entered && room.members.size() == 1) DissolveTableWait(room);
  if (room.members.empty() && room.kind != RoomKind::Private) CloseRoom(room.id);
}

// A table room that had let its players in fell back to one player: that player's lobby was
// told the match will start, so it is told the wait is over (GAME_END in the lobby) instead of
// opening a board nobody else will join.
void MatchService::DissolveTableWait(Room& room) {
  RoomMember last = room.members.front();
  net::Log("[ROOM] room " + std::to_string(room.id) + " fell back to one player; the wait ends");
  net::Json end = net::Json::object();
  // Empty, as nobody left or won a match here.
  end["outerid"] = "";
  end["roomid"] = std::to_string(room.id);
  out_.Emit(last.conn, "GAME_END", end);
  CloseRoom(room.id);
}

void MatchService::CloseRoom(std::int64_t roomId) {
  auto it = rooms_.find(roomId);
  if (it == rooms_.end()) return;
  for (const RoomMember& m : it->second->members) {
    // The same guard as in RemoveMember: someone who left this match and entered another room must
    // not lose that entry.
    if (auto r = roomOf_.find(m.player.account); r != roomOf_.end() && r->second == roomId) roomOf_.erase(r);
  }
  rooms_.erase(it);
}

void MatchService::OnLeaveRoom(const Context& c, const net::Json& p) {
  const std::string_view event = "REQ_LEAVE_ROOM", answer = "REQ_LEAVE_ROOM_RESULT";
  if (NamesOther(c, p, "userid")) return Refuse(c, event, "the payload names another user", answer);
  auto roomId = WholeField(p, "roomid");
  auto mine = roomOf_.find(c.player.account);
  if (roomId && mine == roomOf_.end()) {
    // The board's way back to the menu, and the exit notice on quit, send a leave after the
    // match is over too: the player is in no room, so there is nothing to refuse or to do.
    net::Log("[ROOM] account " + std::to_string(c.player.account) + " leaves room " + std::to_string(*roomId) +
             ", which it is in no longer: nothing to do");
    return Answer(c, answer, Failed("not in that room"));
  }
  // The remaining cases: no room id, or one that isn't the player's own room.
  if (!roomId || mine->second != *roomId || !rooms_.count(*roomId))
    return Refuse(c, event, "not in that room", answer);
  Room& room = *rooms_[*roomId];
  net::Json ok = net::Json::object();
  ok["result"] = "success";
  ok["username"] = c.player.name;
  ok["userid"] = c.player.userid;
  ok["roomid"] = std::to_string(room.id);
  ok["message"] = "";
  // Answered before the removal, so the leaver hears first and the others are told afterwards.
  Answer(c, answer, ok);
  if (room.Seated()) {
    // Removed at once, so the player can enter another room without waiting for this one to close.
    // The member list stays as it is, since the match and the count of jackpot games still need
    // it.
    roomOf_.erase(mine);
    const int seat = room.referee->SeatOf(c.player.account);
    net::Log("[ROOM] account " + std::to_string(c.player.account) + " left the match of room " + std::to_string(room.id));
    // The referee decides what leaving means for the match, and AfterMatch then deals with the
    // outcome.
    if (seat >= 0) room.referee->Leave(seat);
    AfterMatch(room);
    return;
  }
  // The index is valid because roomOf_ named this room, and AddMember wrote the two together.
  RemoveMember(room, room.MemberIndex(c.player.account), true);
}

void MatchService::OnRoomInfo(const Context& c, const net::Json& p) {
  auto roomId = WholeField(p, "roomID");
  auto it = roomId ? rooms_.find(*roomId) : rooms_.end();
  const Room* room = it == rooms_.end() ? nullptr : it->second.get();
  // Every reason gives the same answer, so the client can't tell a missing room from one that is
  // full, seated or of another kind.
  if (!room || room->kind != RoomKind::Private || room->Seated() || room->Full()) {
    net::Json failed = Failed("no such room");
    failed["seatlimit"] = 0;
    return Refuse(c, "REQ_ROOM_INFO", "no open private room " + TextField(p, "roomID").value_or("?"),
                  "REQ_ROOM_INFO_RESULT", failed);
  }
  net::Json answer = net::Json::object();
  answer["result"] = "success";
  answer["seatlimit"] = room->seatLimit;
  answer["gamemode"] = std::string(ModeName(room->mode));
  answer["stakemoney"] = Whole(room->entry);
  // Place 0, the winner's prize as the server worked it out when the room was created.
  answer["winmoney"] = Whole(PrizeOfPlace(room->prizes, 0));
  Answer(c, "REQ_ROOM_INFO_RESULT", answer);
}

void MatchService::OnGameForeEnd(const Context& c, const net::Json&) {
  auto mine = roomOf_.find(c.player.account);
  // A notice from a player in no room is ignored without an answer.
  if (mine == roomOf_.end() || !rooms_.count(mine->second)) return;
  Room& room = *rooms_[mine->second];
  if (room.Seated()) return;  // a seated match ends by the referee, not by this notice
  net::Log("[ROOM] account " + std::to_string(c.player.account) + " gave up waiting in room " + std::to_string(room.id));
  // The same path as leaving a waiting room, except that the sender gets no answer of its own.
  RemoveMember(room, room.MemberIndex(c.player.account), true);
}

}  // namespace server::match
