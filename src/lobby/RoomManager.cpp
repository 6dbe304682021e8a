// RoomManager: the table list, the room protocol and the table's start.
#include "lobby/RoomManager.h"

#include <algorithm>
#include <cstdio>

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "appstate/UserDataUpdater.h"
#include "board/MatchRules.h"
#include "engine/Bind.h"
#include "engine/Clock.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "lobby/MenuManager.h"
#include "lobby/MultiplayerModeSettings.h"
#include "lobby/RoomLobby.h"
#include "lobby/SearchUserManager.h"
#include "round/FairDiceWitness.h"

namespace {

// C++ gives a remainder the sign of the dividend, so the second step lifts it into 0..b-1 for a
// positive b: -10 and 300 give -10, then 290.
std::int64_t PositiveRemainder(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }

// Only bare digits pass: a sign, a space or a decimal point gives nullopt, as does empty text. The
// limit of 18 digits keeps the sum below within 64 bits, so it needs no overflow check.
std::optional<std::int64_t> WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string ModeText(GameMode mode) {
  return mode == GameMode::quick ? "quick" : mode == GameMode::arrow ? "arrow" : "classic";
}

// A setting of zero or less counts as not set and falls back to the fixed time. Arrow tables take
// the classic time.
int PlaySeconds(const GameManager& gm, GameMode mode) {
  if (mode == GameMode::quick) return gm.fivemingame > 0 ? gm.fivemingame : 300;
  return gm.classictime > 0 ? gm.classictime : 480;
}

}  // namespace

// ---- Pure rules

TableListAnswer ReadTableList(kit::AnswerReader& r) { return ReadTableListAt(r, engine::EpochMillis() / 1000); }

// The time comes in as a parameter, in whole seconds, so the reading depends on its arguments
// alone. One malformed table fails the whole answer through r.Fail; tables read before it are not
// offered on their own.
TableListAnswer ReadTableListAt(kit::AnswerReader& r, std::int64_t now) {
  TableListAnswer answer;
  answer.success = r.Loose("result") == "success";
  // An answer other than "success" is still well formed: it returns no tables and no error, so
  // OnTables empties its list instead of keeping the previous one.
  if (!answer.success) return answer;
  const net::Json& list = r.List("tournaments");
  const int length = r.Int("tournam_length");
  if (!r.ok()) return answer;
  // The length may be shorter than the list, and then only the first entries are read. The
  // negative test comes first because the cast would turn -1 into a huge unsigned number.
  if (length < 0 || static_cast<std::size_t>(length) > list.size()) {
    r.Fail("tournam_length " + std::to_string(length) + " for " + std::to_string(list.size()) + " tables");
    return answer;
  }
  for (int i = 0; i < length; ++i) {
    kit::AnswerReader t(list[i]);
    const int interval = t.Int("tournament_interval");
    // A table with interval 0 is skipped before its other fields are read, so gaps in them don't
    // fail the list. An interval that could not be read is not skipped; it reaches the t.ok()
    // check below.
    if (t.ok() && interval == 0) continue;
    LobbyTable table;
    const auto id = WholeNumber(t.Loose("id"));
    const auto created = WholeNumber(t.Loose("created_at"));
    const auto serverTime = WholeNumber(t.Loose("server_time"));
    table.title = t.Loose("title");
    table.entry = t.Int("bid_amount");
    table.seats = t.Int("no_of_player");
    table.winners = t.Int("no_of_winner");
    table.win2 = t.Float("two_player_winning");
    table.win4_1 = t.Float("four_player_winning_1");
    table.win4_2 = t.Float("four_player_winning_2");
    table.win4_3 = t.Float("four_player_winning_3");
    table.prize = t.Loose("display_price");
    const std::string mode = t.Optional("game_mode");
    if (!t.ok()) {
      r.Fail("table " + std::to_string(i) + ": " + t.error());
      return answer;
    }
    // Seats must be exactly 2 or 4 because ApplyTable turns everything but 4 into a two-seat game.
    if (!id || !created || !serverTime || interval < 0 || table.entry < 0 || (table.seats != 2 && table.seats != 4)) {
      r.Fail("table " + std::to_string(i) + " has a bad id, time, interval, fee or seat count");
      return answer;
    }
    table.id = *id;
    // The device's clock may be off the server's: the start moves by the same offset, so the
    // countdown is the server's whatever the device's clock says.
    const std::int64_t offset = now - *serverTime;
    // With created_at 1000, server_time 1600 and a device clock at 1650, the offset is 50 and the
    // start becomes 1050: 600 seconds have passed on either clock.
    table.startSeconds = *created + offset;
    table.intervalSeconds = interval;
    // An absent or unknown mode is shown as classic but remembered as not given, so that
    // ApplyTable can use the mode the player chose in the menu instead.
    table.modeGiven = mode == "classic" || mode == "quick" || mode == "arrow";
    table.mode = mode == "quick" ? GameMode::quick : mode == "arrow" ? GameMode::arrow : GameMode::classic;
    answer.tables.push_back(std::move(table));
  }
  return answer;
}

// The result runs from 1 to the full interval, never 0: exactly at a start it already counts to
// the next one. With start 1050 s and interval 300 s, a clock at 1700 s is 50 s into a round and
// gives 250000 ms. Before the first start it also holds: at 1040 s it gives 10000 ms. The minimum
// of 1 prevents a division by zero.
std::int64_t MillisToStart(const LobbyTable& table, std::int64_t nowMs) {
  const std::int64_t interval = std::max<std::int64_t>(1, table.intervalSeconds) * 1000;
  return interval - PositiveRemainder(nowMs - table.startSeconds * 1000, interval);
}

// Taking one millisecond off first makes a full second show as the one below it: 60000 ms gives
// 59, 1001 gives 1, and 1000 down to 0 all give 0.
std::int64_t CountdownSeconds(std::int64_t millis) { return millis <= 0 ? 0 : (millis - 1) / 1000; }

// Minutes are not carried into hours, so 3725 seconds read "62:05".
std::string CountdownText(std::int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

// True for the last seconds from 10 down to 0. The minute test is needed because 70 seconds also
// leave a remainder of 10.
bool CountdownIsRed(std::int64_t seconds) { return seconds / 60 == 0 && seconds % 60 <= 10; }

// A refusal gives an empty list without an error, which makes OnMembers leave the counts it has as
// they are.
std::vector<std::pair<std::int64_t, int>> ReadJoinedCounts(kit::AnswerReader& r) {
  std::vector<std::pair<std::int64_t, int>> counts;
  if (r.Loose("result") != "success") return counts;
  const net::Json& members = r.List("members");
  const int length = r.Int("length");
  if (!r.ok()) return counts;
  // Here a length beyond the list is tolerated and cut to the rows present, while ReadTableListAt
  // rejects it.
  for (int i = 0; i < length && i < static_cast<int>(members.size()); ++i) {
    kit::AnswerReader m(members[i]);
    const auto id = WholeNumber(m.Loose("key"));
    const int count = m.Int("play_count");
    // One bad row discards the rows read before it too, so counts are merged from a complete
    // answer or not at all.
    if (!m.ok() || !id || count < 0) {
      r.Fail("member row " + std::to_string(i) + " is malformed");
      return {};
    }
    counts.emplace_back(*id, count);
  }
  return counts;
}

// The names and photos are pushed together after the check, so the same index in both vectors
// means the same player. A malformed player fails the whole list, and OnUserList then keeps the
// players it had.
RoomUserList ReadRoomUserList(kit::AnswerReader& r) {
  RoomUserList list;
  list.roomId = r.Int("roomid");
  const net::Json& users = r.List("userlist");
  if (!r.ok()) return list;
  for (const net::Json& u : users) {
    kit::AnswerReader ur(u);
    UserInfo info;
    info.name = ur.Loose("username");
    info.userid = ur.Loose("userid");
    info.points = ur.Int("points");
    info.level = ur.Int("level");
    std::string photo = ur.Optional("photo");
    if (!ur.ok()) {
      r.Fail("a player of the list: " + ur.error());
      return list;
    }
    list.users.push_back(std::move(info));
    list.photos.push_back(std::move(photo));
  }
  return list;
}

// The room id is read only if present, since a refusal may come without one; a.roomId then keeps
// its default. Callers must look at the result before they use the id.
RoomAnswer ReadRoomAnswer(kit::AnswerReader& r) {
  RoomAnswer a;
  a.result = r.Loose("result");
  a.message = r.Optional("message");
  if (r.Has("roomID")) a.roomId = r.Int("roomID");
  return a;
}

// An empty message, or one with "coins" in lower case anywhere in it, becomes the app's own text
// about money. Other messages reach the player as the server wrote them.
std::string CreateRefusalText(const RoomAnswer& answer) {
  const bool coins = answer.message.empty() || answer.message.find("coins") != std::string::npos;
  return coins ? RoomManager::kInsufficient : answer.message;
}

std::string JoinRefusalText(const kit::ResultAnswer& answer) {
  return answer.message.empty() ? RoomManager::kNotEnoughMoney : answer.message;
}

// Everything comes from the app state, so ApplyTable, or RoomLobby for a jackpot, must have filled
// it first. CreateRoomRequest reads the same fields, which keeps a room opened after a failed
// check in line with what was asked for.
JsonRequest CheckRoomsRequest(const GameManager& gm) {
  JsonRequest request;
  request.Add("refresh_time", gm.refreshTime)
      .Add("refresh_interval", gm.refreshInterval)
      .Add("seat_limit", static_cast<int>(gm._GamePlayType))
      .Add("game_mode", ModeText(gm._GameMode))
      .Add("wifi_mode", std::string(WifiName(gm._Wifi)))
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("win_money", gm.RoomWinMoney)
      .Add("jackpot_id", gm.JackpotID);
  return request;
}

// The title depends on the kind of room: a private room sends its PrivateRoomId, which
// RoomLobby::Create draws before it calls this, and a jackpot room sends an empty title.
JsonRequest CreateRoomRequest(const GameManager& gm) {
  std::string title;
  if (gm._Wifi == WIFI::online) title = gm.UserName + " has set a challenge";
  if (gm._Wifi == WIFI::privateRoom) title = gm.PrivateRoomId;
  JsonRequest request;
  request.Add("userid", gm.UserID)
      .Add("username", gm.UserName)
      .Add("refresh_time", gm.refreshTime)
      .Add("refresh_interval", gm.refreshInterval)
      .Add("room_title", title)
      .Add("seat_limit", static_cast<int>(gm._GamePlayType))
      .Add("status", "ready")
      .Add("game_mode", ModeText(gm._GameMode))
      .Add("wifi_mode", std::string(WifiName(gm._Wifi)))
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("win_money", gm.RoomWinMoney)
      .Add("tournament_id", gm.TournamentID)
      .Add("jackpot_id", gm.JackpotID);
  return request;
}

// gm.RoomID must already hold the room to join, because the client seed is drawn for that id as
// well as the id being sent.
JsonRequest JoinRoomRequest(const GameManager& gm) {
  JsonRequest request;
  request.Add("username", gm.UserName)
      .Add("userid", gm.UserID)
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("roomID", gm.RoomID)
      .Add("photo", gm.AvatarURL)
      .Add("jackpot_id", gm.JackpotID)
      .Add("client_seed", FairDiceWitness::SeedForJoin(gm.RoomID));  // this seat's share of the match's dice
  return request;
}

// The room id goes out as text here, while the join sends it as a number. Build this before
// ResetJoin, which sets RoomID to 0.
JsonRequest LeaveRoomRequest(const GameManager& gm) {
  JsonRequest request;
  request.Add("userid", gm.UserID).Add("roomid", std::to_string(gm.RoomID)).Add("username", gm.UserName);
  return request;
}

// ---- Life

void RoomManager::Awake() { ClaimSingleton(false); }

void RoomManager::Start() {
  GameManager* gm = GameManager::Instance();
  if (gm) {
    gm->RoomID = 0;
    gm->isCreateRoom = false;
    gm->RoomStakeMoney = 0;
    gm->RoomWinMoney = 0;
    gm->PrivateRoomId.clear();
    gm->Users.clear();
    // These flags live in the GameManager, which this object doesn't own. A JoinTM or selectedRoom
    // left set would make JoinTournament refuse tables, and a left EnableStartGame would count as
    // permission to start.
    gm->JoinTM = gm->selectedRoom = gm->EnableStartGame = false;
  }
  if (SocketManager* sm = SocketManager::Instance()) socket_ = sm->GetSocketIOComponent();
  if (!socket_) return;
  wasConnected_ = socket_->IsConnected();
  Listen("REQ_TOURNAMENT_RESULT", &RoomManager::OnTables);
  Listen("REQ_TOURNAMENT_MEMBERS", &RoomManager::OnMembers);
  Listen("REQ_CLICKED_TM_MEMBER", &RoomManager::OnClickedMember);
  // RoomLobby waits for the check, create and join answers under the same event names. The stage
  // tests in these three handlers keep this manager from acting on answers to requests it did not
  // send.
  Listen("REQ_CHECK_ROOMS_RESULT", &RoomManager::OnCheckResult);
  Listen("REQ_CREATE_ROOM_RESULT", &RoomManager::OnCreateResult);
  Listen("REQ_JOIN_ROOM_RESULT", &RoomManager::OnJoinResult);
  Listen("REQ_ENTER_ROOM_RESULT", &RoomManager::OnEnterResult);
  Listen("REQ_USERLIST_ROOM_RESULT", &RoomManager::OnUserList);
  Listen("REQ_LEAVE_ROOM_RESULT", &RoomManager::OnLeaveResult);
  Listen("GAME_END", &RoomManager::OnGameEnd);
}

// The handlers are bound to this object while the socket is shared with SocketManager, so each one
// is taken off by the id that Listen kept.
void RoomManager::OnDestroy() {
  if (socket_)
    for (const auto& [event, id] : handlers_) socket_->Off(event, id);
  handlers_.clear();
}

// Idle has no room to give up, and from Starting on the match is under way, so quitting then sends
// nothing.
void RoomManager::OnApplicationQuit() {
  GameManager* gm = GameManager::Instance();
  if (!gm || stage_ == Stage::Idle || stage_ == Stage::Starting) return;
  Emit("Game_Fore_End", net::Request({{"userid", gm->UserID}}));
  LeaveRoom();
}

void RoomManager::Listen(const char* event, void (RoomManager::*handler)(const net::Json&)) {
  // Needs a socket: Start returns before the first call when there is none. The id from On is the
  // only means to remove this handler later.
  handlers_.emplace_back(event, socket_->On(event, engine::Bind(this, handler)));
}

// The count goes up even without a socket, so Sent tells how often a request was made, not whether
// it went out.
void RoomManager::Emit(const std::string& event, const net::Json& payload) {
  auto it = std::find_if(sent_.begin(), sent_.end(), [&](const auto& s) { return s.first == event; });
  if (it == sent_.end()) sent_.emplace_back(event, 1);
  else ++it->second;
  if (socket_) socket_->Emit(event, payload);
}

int RoomManager::Sent(const std::string& event) const {
  auto it = std::find_if(sent_.begin(), sent_.end(), [&](const auto& s) { return s.first == event; });
  return it == sent_.end() ? 0 : it->second;
}

void RoomManager::Message(const std::string& text) const {
  if (MenuManager* m = MenuManager::Instance()) m->On_MessagePanel(text);
}

void RoomManager::Changed() {
  if (onChanged) onChanged();
}

// An empty result means the server has not told the count yet, which differs from a count of 0.
std::optional<int> RoomManager::JoinedCount(std::int64_t tableId) const {
  for (const auto& [id, count] : counts_)
    if (id == tableId) return count;
  return std::nullopt;
}

// The pointer leads into tables_ and is good only until OnTables replaces the list; don't keep it
// across frames.
const LobbyTable* RoomManager::Table(std::int64_t id) const {
  for (const LobbyTable& t : tables_)
    if (t.id == id) return &t;
  return nullptr;
}

// The joined table's start, a lost connection and the list's refresh are watched frame by frame.
void RoomManager::Update() {
  if (!socket_) return;
  const bool connected = socket_->IsConnected();
  // True only in the frame where the connection goes, so one loss gives one message however long
  // it lasts.
  const bool dropped = wasConnected_ && !connected;
  wasConnected_ = connected;
  if (dropped && stage_ != Stage::Idle && stage_ != Stage::Starting) {
    // The server releases the seat of a connection that goes; no fee was taken before the start.
    engine::LogWarning("[ROOM] the connection dropped while waiting in room " +
                       std::to_string(GameManager::Instance() ? GameManager::Instance()->RoomID : 0));
    // No leave request is sent, as there is no connection to carry it.
    GiveUp(kConnectionLost, false);
    return;
  }
  // An adopted room has joinedTable_ 0 and so has no timed start; OnEnterResult completes it.
  // OnTableStart moves the stage off InRoom on every path, so this fires once per join.
  if (stage_ == Stage::InRoom && joinedTable_ != 0 && startAtMs_ > 0 &&
      engine::EpochMillis() >= startAtMs_ + kStartMarginMs)
    OnTableStart();
  const bool lobbyShown = MenuManager::Instance() && MenuManager::Instance()->allScreens.size() > 7 &&
                          MenuManager::Instance()->allScreens[7] && MenuManager::Instance()->allScreens[7]->activeInHierarchy();
  const bool waiting = search && search->shown();
  if ((lobbyShown || waiting) && connected) {
    // Until a list came (the first ask may have gone before the connection or the sign-in), it is
    // asked for again soon.
    sinceRefresh_ += engine::Time::unscaledDeltaTime();
    // AskForTables sets the timer back to 0, and time adds up only while the lobby or the search
    // screen shows and the connection stands.
    if (sinceRefresh_ >= (listArrived_ ? kRefreshSeconds : kFirstListRetrySeconds)) AskForTables();
  }
}

// ---- The list

void RoomManager::OnPlayOnlineRoom() {
  // Idle with a room id still set means a room remains from before, and it is left first. During a
  // wait neither that room nor _Wifi is touched, because the handlers still depend on both.
  if (stage_ == Stage::Idle) {
    if (GameManager* gm = GameManager::Instance(); gm && gm->RoomID != 0) LeaveRoom();
  }
  if (GameManager* gm = GameManager::Instance(); gm && stage_ == Stage::Idle) gm->_Wifi = WIFI::online;
  AskForTables();
}

void RoomManager::AskForTables() {
  sinceRefresh_ = 0;
  Emit("REQ_TOURNAMENT", net::Json::object());
}

void RoomManager::PlayGameOnline() {
  if (GameManager* gm = GameManager::Instance()) {
    // Mode and time are only a starting choice here: ApplyTable sets both again from the table the
    // player joins.
    gm->selectedPlayTime = PlaySeconds(*gm, GameMode::classic);
    gm->_GameMode = GameMode::classic;
    gm->speedMode = gm->isPracticeMode = false;
  }
  ShowLobby();
}

void RoomManager::PlayGameSpeedMode() {
  if (GameManager* gm = GameManager::Instance()) {
    gm->selectedPlayTime = PlaySeconds(*gm, GameMode::quick);
    gm->_GameMode = GameMode::quick;
    gm->speedMode = true;
    gm->isPracticeMode = false;
  }
  ShowLobby();
}

// The lobby asks for the list each time it shows; shown already, it asks now.
void RoomManager::ShowLobby() {
  MenuManager* m = MenuManager::Instance();
  const bool shown = m && m->allScreens.size() > 7 && m->allScreens[7] && m->allScreens[7]->activeInHierarchy();
  if (m && !shown) return m->SwitchScreen(7);
  OnPlayOnlineRoom();
}

void RoomManager::PlayPracticeMode(int seats) {
  GameManager* gm = GameManager::Instance();
  // Practice needs no server room, but it would overwrite the mode and seats of a wait under way,
  // so it starts from Idle only.
  if (!gm || stage_ != Stage::Idle) return Message(kAlreadyJoined);
  gm->JoinTM = false;
  gm->_Wifi = WIFI::vsComputer;
  gm->_GamePlayType = seats >= 4 ? GamePlayType::four : GamePlayType::two;
  gm->isPracticeMode = true;
  gm->selectedPlayTime = 60;
  StartComputerMatch();
}

void RoomManager::OnTables(const net::Json& p) {
  std::optional<TableListAnswer> answer = kit::ReadAnswer("REQ_TOURNAMENT_RESULT", p, ReadTableList);
  if (!answer) {
    engine::LogWarning("[ROOM] a malformed table list; the previous one stands");
    return;
  }
  // The flag is set afresh from the stage with each list, so a stale one stops blocking
  // JoinTournament at the next refresh.
  if (GameManager* gm = GameManager::Instance()) gm->selectedRoom = stage_ != Stage::Idle;
  listArrived_ = true;
  listOffered_ = answer->success;
  tables_ = std::move(answer->tables);
  std::string ids;
  // Each id is followed by a comma, the last one too: tables 12 and 15 give "12,15,".
  for (const LobbyTable& t : tables_) ids += std::to_string(t.id) + ",";
  if (!tables_.empty()) Emit("REQ_TOURNAMENT_MEMBERS", net::Request({{"tournament_ids", ids}}));
  Changed();
  // A joined table the server no longer offers will not start: the wait ends.
  if (joinedTable_ != 0 && stage_ != Stage::Starting && !Table(joinedTable_)) {
    engine::LogWarning("[ROOM] table " + std::to_string(joinedTable_) + " left the list while the player waited");
    // The connection still stands here, so the leave request goes out to give up the seat. This
    // comes last because it clears joinedTable_.
    GiveUp(kTableGone, true);
  }
}

void RoomManager::OnMembers(const net::Json& p) {
  std::optional<std::vector<std::pair<std::int64_t, int>>> counts =
      kit::ReadAnswer("REQ_TOURNAMENT_MEMBERS", p, ReadJoinedCounts);
  if (!counts) return;
  // Counts are merged by id, not replaced: a table missing from this answer keeps its last known
  // count.
  for (const auto& [id, count] : *counts) {
    auto it = std::find_if(counts_.begin(), counts_.end(), [id = id](const auto& c) { return c.first == id; });
    if (it == counts_.end()) counts_.emplace_back(id, count);
    else it->second = count;
  }
  Changed();
}

void RoomManager::OnClickedMember(const net::Json& p) {
  kit::AnswerReader r(p);
  if (r.Loose("result") != "success") return;
  const auto id = WholeNumber(r.Loose("tournament_id"));
  const int count = r.Int("members");
  if (!r.ok() || !id || count < 0) return;
  // The push concerns a single table, so only its entry is updated or added.
  auto it = std::find_if(counts_.begin(), counts_.end(), [&](const auto& c) { return c.first == *id; });
  if (it == counts_.end()) counts_.emplace_back(*id, count);
  else it->second = count;
  Changed();
}

// ---- Joining a table

void RoomManager::JoinTournament(std::int64_t tableId) {
  GameManager* gm = GameManager::Instance();
  const LobbyTable* table = Table(tableId);
  // The row tapped may belong to a table that a refresh has just removed.
  if (!gm || !table) return;
  const RoomLobby* rooms = RoomLobby::Find();
  const bool roomUnderWay = rooms && rooms->stage() != RoomLobby::Stage::Idle;
  // The stage covers this manager's own wait, JoinTM and selectedRoom the shared state, and
  // roomUnderWay a private or jackpot room whose first request is still out, when this manager is
  // Idle.
  if (stage_ != Stage::Idle || gm->JoinTM || gm->selectedRoom || roomUnderWay) return Message(kAlreadyJoined);
  // Only the points pay an entry; winnings and bonus do not.
  if (gm->Points < static_cast<float>(table->entry)) return Message(kInsufficient);
  // The app state must be filled before Check_Match_Way, since the requests are built from it and
  // not from the table.
  ApplyTable(*gm, *table);
  joinedTable_ = tableId;
  // The start is fixed once as a clock time: at 1700 s with 250000 ms to go it is 1950000 ms.
  // Later lists don't move it.
  startAtMs_ = engine::EpochMillis() + MillisToStart(*table, engine::EpochMillis());
  Check_Match_Way();
  Emit("REQ_CLICK_TOURNAMENT_MEMBER", net::Request({{"tournament_id", gm->TournamentID}}));
  gm->selectedRoom = true;
  // Lets the first player list of this join send the report before play once.
  reported_ = false;
  Changed();
}

void RoomManager::ApplyTable(GameManager& gm, const LobbyTable& table) const {
  gm.TournamentID = std::to_string(table.id);
  gm._Wifi = WIFI::online;
  // The old speedMode is read here as the fallback and rewritten from the result on the next line,
  // so these two lines can't change places. The play time further down needs the final mode as
  // well.
  gm._GameMode = table.modeGiven ? table.mode : gm.speedMode ? GameMode::quick : GameMode::classic;
  gm.speedMode = gm._GameMode == GameMode::quick;
  gm.isPracticeMode = false;
  gm.Online_Bot_Mode = false;
  gm.selectedPlayTime = PlaySeconds(gm, gm._GameMode);
  gm.refreshTime = std::to_string(table.startSeconds);
  gm.refreshInterval = std::to_string(table.intervalSeconds);
  gm.RoomStakeMoney = table.entry;
  gm.RoomWinMoney = table.win();
  gm.WinAmt_2 = table.win2;
  gm.WinAmt_4_1 = table.win4_1;
  gm.WinAmt_4_2 = table.win4_2;
  gm.WinAmt_4_3 = table.win4_3;
  gm._GamePlayType = table.seats == 4 ? GamePlayType::four : GamePlayType::two;
}

void RoomManager::Check_Match_Way() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // The stage is set before the request goes out, since OnCheckResult drops answers that arrive in
  // another stage.
  stage_ = Stage::Checking;
  Emit("REQ_CHECK_ROOMS", CheckRoomsRequest(*gm).json());
}

void RoomManager::OnCheckResult(const net::Json& p) {
  if (stage_ != Stage::Checking) return;
  const RoomAnswer answer = kit::ReadAnswer("REQ_CHECK_ROOMS_RESULT", p, ReadRoomAnswer).value_or(RoomAnswer{});
  GameManager& gm = *GameManager::Instance();
  if (answer.result == "success") {
    gm.RoomID = answer.roomId;
    Join_Room();
  } else if (answer.result == "failed") {
    // "failed" means that no open room was found, so this player opens one and joins it in
    // OnCreateResult.
    CreateRoom();
  } else if (answer.result == "timeout") {
    // No room was entered yet, so there is none to leave.
    GiveUp(kWaitNextStart, false);
  }
}

void RoomManager::CreateRoom() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  stage_ = Stage::Creating;
  Emit("REQ_CREATE_ROOM", CreateRoomRequest(*gm).json());
}

void RoomManager::OnCreateResult(const net::Json& p) {
  if (stage_ != Stage::Creating) return;
  GameManager& gm = *GameManager::Instance();
  const RoomAnswer answer = kit::ReadAnswer("REQ_CREATE_ROOM_RESULT", p, ReadRoomAnswer).value_or(RoomAnswer{});
  if (answer.result != "success") {
    return GiveUp(CreateRefusalText(answer), false);
  }
  gm.joinedRoomPlayTime = gm.selectedPlayTime;
  gm.RoomID = answer.roomId;
  // Creating a room does not seat its creator: the join goes out as for a room that was found.
  Join_Room();
}

void RoomManager::Join_Room() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  stage_ = Stage::Joining;
  Emit("REQ_JOIN_ROOM", JoinRoomRequest(*gm).json());
}

void RoomManager::OnJoinResult(const net::Json& p) {
  if (stage_ != Stage::Joining) return;
  const kit::ResultAnswer answer =
      kit::ReadAnswer("REQ_JOIN_ROOM_RESULT", p, kit::ReadResultAnswer).value_or(kit::ResultAnswer{});
  // An unreadable answer becomes a default ResultAnswer and is treated as a refusal unless that
  // reads as success. A refused join holds no seat, so no leave is sent.
  if (!answer.success()) return GiveUp(JoinRefusalText(answer), false);
  GameManager& gm = *GameManager::Instance();
  gm.joinedRoomPlayTime = gm.selectedPlayTime;
  stage_ = Stage::InRoom;
  engine::Log("[ROOM] joined room " + std::to_string(gm.RoomID) + " of table " + std::to_string(joinedTable_) +
              "; it starts in " + std::to_string((startAtMs_ - engine::EpochMillis()) / 1000) + " s");
  if (search) {
    WaitSpec wait;
    wait.startAtMs = startAtMs_;
    // A room that starts when full (not a table's) waits this long for its players.
    wait.waitSeconds = gm._Wifi == WIFI::privateRoom ? 40 : 60;
    SearchUserManager::Show(wait);
  }
  Changed();
}

void RoomManager::AdoptRoom() {
  // The room skips the check, create and join stages here because RoomLobby handles them.
  // RoomLobby sets gm.RoomID before the hand-over, and the pushes are matched against that id.
  stage_ = Stage::InRoom;
  adopted_ = true;
  joinedTable_ = 0;
  startAtMs_ = 0;
  reported_ = true;  // the screen that joined reports what it must
  roomPlayers_.clear();
}

// A push that names another room than the one waited in is not this player's.
static bool OfAnotherRoom(const net::Json& p, std::int64_t roomId) {
  // A push without a room id is accepted. The ids are compared as text, so it doesn't matter
  // whether the server sent a number or a string.
  return p.is_object() && p.contains("roomid") && net::GetValueFromKey(p, "roomid") != std::to_string(roomId);
}

void RoomManager::OnEnterResult(const net::Json& p) {
  // Joining is accepted too, as this push may arrive before the answer to the join.
  if (stage_ != Stage::InRoom && stage_ != Stage::Joining) return;
  GameManager& gm = *GameManager::Instance();
  if (OfAnotherRoom(p, gm.RoomID)) return;
  // The join may already have gone through, so the room is left explicitly.
  if (net::GetValueFromKey(p, "result") != "success") return GiveUp(kSomethingWrong, true);
  gm.EnableStartGame = true;
  if (gm._Wifi == WIFI::jackpot) gm.JoinedJackpot = true;
  // A room that starts when it is full starts now; a table starts at its countdown's end.
  if (joinedTable_ == 0 && search) search->Complete();
}

void RoomManager::OnUserList(const net::Json& p) {
  GameManager& gm = *GameManager::Instance();
  if (stage_ != Stage::InRoom && stage_ != Stage::Joining) return;
  std::optional<RoomUserList> list = kit::ReadAnswer("REQ_USERLIST_ROOM_RESULT", p, ReadRoomUserList);
  if (!list || list->roomId != gm.RoomID) return;
  gm.Users = list->users;
  roomPlayers_.clear();
  // roomPlayers_ holds the opponents only, for the search screen, while gm.Users keeps the full
  // list that OnTableStart counts.
  for (const UserInfo& u : list->users)
    if (u.userid != gm.UserID) roomPlayers_.push_back(u);
  if (gm._Wifi == WIFI::online) {
    gm.JoinTM = true;
    if (!reported_) ReportBeforePlay(gm);
  }
  if (search) search->ShowPlayers(roomPlayers_);
  Changed();
}

// The client's report of its stake before play; the server takes fees from its own records.
void RoomManager::ReportBeforePlay(GameManager& gm) {
  // Marked before sending, so later lists in the same wait don't report again. The "points" field
  // carries the table's fee, not the player's balance.
  reported_ = true;
  JsonRequest request;
  request.Add("username", gm.UserName)
      .Add("userid", gm.UserID)
      .Add("points", gm.RoomStakeMoney)
      .Add("updatetype", "BeforePlay")
      .Add("level", gm.Level);
  UserDataUpdater::AddPlayStatistics(request, gm);
  Emit("REQ_UPDATE_USERINFO", request.json());
}

void RoomManager::OnLeaveResult(const net::Json& p) {
  GameManager& gm = *GameManager::Instance();
  gm.JoinedJackpot = false;
  const std::string userid = net::GetValueFromKey(p, "userid");
  if (userid.empty() || userid == gm.UserID) return;  // the answer to the player's own leave
  if (stage_ != Stage::InRoom) return;
  roomPlayers_.erase(std::remove_if(roomPlayers_.begin(), roomPlayers_.end(),
                                    [&](const UserInfo& u) { return u.userid == userid; }),
                     roomPlayers_.end());
  if (search) search->ShowPlayers(roomPlayers_);
  Changed();
}

void RoomManager::OnGameEnd(const net::Json& p) {
  if (stage_ == Stage::Idle || stage_ == Stage::Starting) return;
  if (OfAnotherRoom(p, GameManager::Instance()->RoomID)) return;
  // In the menu the server ends a wait this way: the room fell back to one player, or the start
  // was called off.
  engine::Log("[ROOM] GAME_END while waiting in room " + std::to_string(GameManager::Instance()->RoomID));
  // The server ended the room itself, so no leave is sent back.
  GiveUp(kOthersLeft, false);
}

void RoomManager::LeaveRoom() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // Only sends the request. The stage and RoomID stay as they are, and a caller that ends a wait
  // must call ResetJoin afterwards.
  Emit("REQ_LEAVE_ROOM", LeaveRoomRequest(*gm).json());
}

void RoomManager::CancelWaiting() {
  if (stage_ == Stage::Idle || stage_ == Stage::Starting) return;
  GameManager* gm = GameManager::Instance();
  // While the check or creation is still out there is no room id and nothing to leave. Both
  // messages carry the id, so they go before ResetJoin clears it.
  if (gm && gm->RoomID != 0) {
    LeaveRoom();
    Emit("Game_Fore_End", net::Request({{"roomid", std::to_string(gm->RoomID)}}));
  }
  // Kept in a local because ResetJoin clears adopted_, and the screen to return to depends on it:
  // home for a handed-over room, the table list for a table.
  const bool adopted = adopted_;
  ResetJoin();
  if (search && search->shown()) search->Hide();
  if (MenuManager* m = MenuManager::Instance()) m->SwitchScreen(adopted ? 0 : 7);
  Changed();
}

void RoomManager::ResetJoin() {
  stage_ = Stage::Idle;
  // With adopted_ and RoomID cleared, RoomLobby::Join sees that its room is gone and drops a late
  // answer. The fee, mode and seats in the app state are left alone.
  adopted_ = false;
  joinedTable_ = 0;
  startAtMs_ = 0;
  roomPlayers_.clear();
  if (GameManager* gm = GameManager::Instance()) {
    gm->JoinTM = gm->selectedRoom = gm->EnableStartGame = false;
    gm->RoomID = 0;
    gm->Users.clear();
  }
}

void RoomManager::GiveUp(const std::string& message, bool leave) {
  if (leave) LeaveRoom();
  // Read before anything is hidden: the screen changes only if the player was on the search
  // screen, otherwise just the message appears.
  const bool wasWaiting = search && search->shown();
  const bool adopted = adopted_;
  ResetJoin();
  if (wasWaiting) {
    search->Hide();
    if (MenuManager* m = MenuManager::Instance()) m->SwitchScreen(adopted ? 0 : 7);
  }
  Message(message);
  Changed();
}

// ---- The start

void RoomManager::OnTableStart() {
  GameManager& gm = *GameManager::Instance();
  // Three pushes' worth of state must agree: the enter result set EnableStartGame, a player list
  // set JoinTM, and that list named at least two players, this one included.
  if (gm.EnableStartGame && gm.JoinTM && gm.Users.size() >= 2) {
    stage_ = Stage::Starting;
    engine::Log("[ROOM] table " + std::to_string(joinedTable_) + " starts in room " + std::to_string(gm.RoomID) +
                " with " + std::to_string(gm.Users.size()) + " players");
    if (search) search->SetStatus(SearchUserManager::kLoading);
    MenuManager* m = MenuManager::Instance();
    auto* mode = m && m->MultiplayerModePanel ? m->MultiplayerModePanel->GetComponent<MultiplayerModeSettings>() : nullptr;
    if (mode) mode->OnStartGame();
    else engine::SceneManager::Load("GameScene");
    return;
  }
  engine::Log("Timer ended. Game not started.");
  // The server closes a table room that starts with one player; leaving says the same at once.
  LeaveRoom();
  // The leave went out just above, so GiveUp must not send it again.
  if (gm.EnableBot != 1) return GiveUp(kNoPlayer, false);
  const int seats = static_cast<int>(gm._GamePlayType);
  ResetJoin();
  gm._Wifi = WIFI::vsComputer;
  gm._GamePlayType = seats >= 4 ? GamePlayType::four : GamePlayType::two;
  gm.isPracticeMode = false;
  // Must follow ResetJoin, which sets Idle. Starting keeps new joins, a cancel and the connection
  // watch from acting while the notice is on screen.
  stage_ = Stage::Starting;
  if (search) search->SetStatus(kComputerMatch);
  Message(kComputerMatch);
  Invoke(engine::Bind(this, &RoomManager::StartComputerMatch), kNoticeSeconds);
}

// A free match on the device: computer seats, marked as such by the board, with fair dice; no
// stake and no prize.
void RoomManager::StartComputerMatch() {
  GameManager& gm = *GameManager::Instance();
  stage_ = Stage::Starting;
  gm.Online_Bot_Mode = true;
  gm.RoomStakeMoney = 0;
  gm.RoomWinMoney = 0;
  gm.Users.clear();
  gm.playerNames.clear();
  gm.playerNames.push_back(gm.UserName.empty() ? "Player 1" : gm.UserName);
  // Counting from 1 leaves the first seat to the player: four seats give the player and "Computer
  // 1" to "Computer 3".
  for (int i = 1; i < static_cast<int>(gm._GamePlayType); ++i) gm.playerNames.push_back("Computer " + std::to_string(i));
  engine::Log("[ROOM] a free match against the computer with " + std::to_string(static_cast<int>(gm._GamePlayType)) +
              " seats");
  engine::SceneManager::Load("GameScene");
}
