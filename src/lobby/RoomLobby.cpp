// RoomLobby: the room protocol of private rooms and jackpot matches, and the panel players wait in.
#include "lobby/RoomLobby.h"

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "board/MatchRules.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "lobby/MenuManager.h"
#include "lobby/PanelRefill.h"
#include "lobby/PrivateRoom.h"
#include "lobby/ShareCodeManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "round/FairDiceWitness.h"
#include "net/Json.h"
#include "net/SocketIOClient.h"

namespace {

using engine::GameObject;
using engine::Handle;

constexpr const char* kInsufficient = "Insufficient coins. Try a lower entry game or top up your wallet.";
constexpr const char* kNoAnswer = "No answer from the server. Please try again.";
constexpr const char* kConnectionLost = "The connection to the server was lost: you left the room.";

std::shared_ptr<net::SocketIOClient> Socket() {
  SocketManager* sm = SocketManager::Instance();
  return sm ? sm->GetSocketIOComponent() : nullptr;
}

bool IsRoomWifi(WIFI wifi) { return wifi == WIFI::privateRoom || wifi == WIFI::jackpot; }

int PlayTimeFor(const GameManager& gm) {
  if (gm._Wifi == WIFI::privateRoom) return gm.privatetime > 0 ? gm.privatetime : 900;
  return gm.classictime > 0 ? gm.classictime : 480;
}

JsonRequest CreateRequest(const GameManager& gm) {
  const bool priv = gm._Wifi == WIFI::privateRoom;
  JsonRequest r;
  r.Add("userid", gm.UserID)
      .Add("username", gm.UserName)
      .Add("refresh_time", gm.refreshTime)
      .Add("refresh_interval", gm.refreshInterval)
      .Add("room_title", priv ? gm.PrivateRoomId : std::string())
      .Add("seat_limit", static_cast<int>(gm._GamePlayType))
      .Add("status", "ready")
      .Add("game_mode", gm.speedMode ? "quick" : "classic")
      .Add("wifi_mode", std::string(WifiName(gm._Wifi)))
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("win_money", gm.RoomWinMoney)
      .Add("tournament_id", gm.TournamentID)
      .Add("jackpot_id", gm.JackpotID);
  return r;
}

JsonRequest CheckRequest(const GameManager& gm) {
  const char* mode = gm._GameMode == GameMode::quick ? "quick" : gm._GameMode == GameMode::arrow ? "arrow" : "classic";
  JsonRequest r;
  r.Add("refresh_time", gm.refreshTime)
      .Add("refresh_interval", gm.refreshInterval)
      .Add("seat_limit", static_cast<int>(gm._GamePlayType))
      .Add("game_mode", mode)
      .Add("wifi_mode", std::string(WifiName(gm._Wifi)))
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("win_money", gm.RoomWinMoney)
      .Add("jackpot_id", gm.JackpotID);
  return r;
}

JsonRequest JoinRequest(const GameManager& gm) {
  JsonRequest r;
  r.Add("username", gm.UserName)
      .Add("userid", gm.UserID)
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("roomID", gm.RoomID)
      .Add("photo", gm.AvatarURL)
      .Add("jackpot_id", gm.JackpotID)
      .Add("client_seed", FairDiceWitness::SeedForJoin(gm.RoomID));  // this seat's share of the match's dice
  return r;
}

JsonRequest LeaveRequest(const GameManager& gm) {
  JsonRequest r;
  r.Add("userid", gm.UserID).Add("roomid", gm.RoomID).Add("username", gm.UserName);
  return r;
}

std::string RoomId(const net::Json& push, const char* key) { return net::GetValueFromKey(push, key); }

}  // namespace

RoomAnswer ReadRoomAnswer(kit::AnswerReader& r) {
  RoomAnswer a;
  a.result = r.Loose("result");
  a.message = r.Optional("message");
  if (r.Has("roomID")) a.roomId = r.Int("roomID");
  return a;
}

// ---- Building

BuiltRoomLobby RoomLobby::Build(MenuManager* menu) {
  BuiltRoomLobby b;
  if (!menu || !menu->JoinRoomLobbyPanel) return b;
  const kit::BuiltModal modal = RefillPanel(menu->JoinRoomLobbyPanel.get());
  if (!modal.body) return b;
  GameObject* body = modal.body->gameObject();
  auto* lobby = modal.root->AddComponent<RoomLobby>();
  lobby->menu = menu;
  b.lobby = lobby;
  b.status = kit::MakeLabel(body, {.name = "WaitLabel", .text = "", .style = kit::TextStyle::Heading, .width = 860});
  // The creator's code, to pass on to friends.
  GameObject* code = kit::MakeColumn(body, {.name = "PrivateRoomID", .spacing = 16})->gameObject();
  kit::MakeLabel(code, {.name = "Caption", .text = "ROOM CODE", .style = kit::TextStyle::Caption});
  auto* share = code->AddComponent<ShareCodeManager>();
  share->joinNumber = kit::MakeLabel(code, {.name = "joinNumber", .style = kit::TextStyle::Value, .fontSize = 60});
  b.shareButton = kit::MakeButton(code, {.name = "ShareButton", .style = kit::Style::Accent, .text = "SHARE CODE",
                                         .width = 420, .height = 96, .fontSize = 34,
                                         .onClick = engine::Bind(share, &ShareCodeManager::OnShare)});
  code->GetComponent<engine::Layout>()->Reposition();
  b.codeArea = code;
  b.share = share;
  b.players = kit::MakeColumn(body, {.name = "Players", .spacing = 12})->gameObject();
  b.leave = kit::MakeButton(body, {.name = "Leave", .style = kit::Style::Danger, .text = "LEAVE ROOM", .width = 420,
                                   .height = 96, .fontSize = 34, .onClick = engine::Bind(lobby, &RoomLobby::Leave)});
  // Leaving is the one way out: the close button would leave the player in the room.
  if (modal.close) modal.close->gameObject()->SetActive(false);
  modal.body->Reposition();
  kit::FitModal(modal);
  lobby->modal_ = modal;
  lobby->built = b;
  menu->AddScreen(lobby);
  return b;
}

RoomLobby* RoomLobby::Find() {
  MenuManager* menu = MenuManager::Instance();
  if (!menu || !menu->JoinRoomLobbyPanel) return nullptr;
  return menu->JoinRoomLobbyPanel->GetComponent<RoomLobby>();
}

// ---- Showing

void RoomLobby::OnShow() {
  Listen();
  ShowStatus();
  ShowPlayers();
}

void RoomLobby::OnHide() { StopListening(); }

bool RoomLobby::OnBack() {
  if (stage_ != Stage::Starting) Leave();
  return true;
}

void RoomLobby::ShowRoomSearch() {
  if (menu) {
    menu->Off_Panel(menu->PlayWithFriendsPanel.get());
    menu->Off_Panel(menu->CreateRoomPanel.get());
    menu->Off_Panel(menu->JoinRoomPanel.get());
  }
  gameObject()->SetActive(true);
  ShowStatus();
  ShowPlayers();
}

void RoomLobby::ShowStatus() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  const bool creator = gm->_Wifi == WIFI::privateRoom && gm->isCreateRoom;
  if (built.codeArea) built.codeArea->SetActive(creator && stage_ != Stage::Creating);
  if (built.share && creator) built.share->OnShow();
  // Nothing to leave while the room is being made: a leave then forgot a room the server still
  // made, with the player in it (and a double tap on CREATE ROOM landed on it).
  if (built.leave) built.leave->gameObject()->SetActive(stage_ != Stage::Starting && stage_ != Stage::Creating);
  std::string text;
  switch (stage_) {
    case Stage::Idle: text = ""; break;
    case Stage::Creating: text = "Creating the room..."; break;
    case Stage::Joining: text = "Joining the room..."; break;
    case Stage::Waiting:
      text = "Waiting for players: " + std::to_string(listed_.users.size()) + " of " +
             std::to_string(static_cast<int>(gm->_GamePlayType));
      break;
    case Stage::Starting: text = "Match found! Loading..."; break;
  }
  if (built.status) built.status->text = text;
  Refit();
}

void RoomLobby::ShowPlayers() {
  if (!built.players) return;
  for (GameObject* row : built.players->children()) {
    row->SetActive(false);
    GameObject::Destroy(row);
  }
  const GameManager* gm = GameManager::Instance();
  for (std::size_t i = 0; i < listed_.users.size(); ++i) {
    const UserInfo& u = listed_.users[i];
    const bool me = gm && u.userid == gm->UserID;
    kit::MakeListRow(built.players.get(), {.name = "Player" + std::to_string(i), .text = u.name + (me ? " (you)" : ""),
                                           .value = "Level " + std::to_string(u.level), .icon = "avatar_default",
                                           .width = 760, .height = 90});
  }
  if (auto* layout = built.players->GetComponent<engine::Layout>()) layout->Reposition();
  Refit();
}

void RoomLobby::Refit() {
  if (!modal_.body) return;
  modal_.body->Reposition();
  kit::FitModal(modal_);
}

// ---- The ways in

bool RoomLobby::Begin(Stage stage) {
  GameManager* gm = GameManager::Instance();
  if (!gm || stage_ != Stage::Idle) return false;
  stage_ = stage;
  listed_ = {};
  gm->EnableStartGame = false;
  gm->JoinedJackpot = false;
  gm->Users.clear();
  gm->selectedPlayTime = PlayTimeFor(*gm);
  ShowRoomSearch();
  StopRoutine(watch_);
  watch_ = StartRoutine(WatchConnection(Handle<RoomLobby>(this)));
  return true;
}

void RoomLobby::CreatePrivateRoom() {
  GameManager* gm = GameManager::Instance();
  if (!gm || stage_ != Stage::Idle) return;
  gm->_Wifi = WIFI::privateRoom;
  gm->isCreateRoom = false;
  if (!Begin(Stage::Creating)) return;
  work_ = StartRoutine(Create(Handle<RoomLobby>(this)));
}

void RoomLobby::JoinPrivateRoom(int roomId) {
  GameManager* gm = GameManager::Instance();
  if (!gm || stage_ != Stage::Idle) return;
  gm->_Wifi = WIFI::privateRoom;
  gm->isCreateRoom = false;
  gm->RoomID = roomId;
  if (!Begin(Stage::Joining)) return;
  work_ = StartRoutine(Join(Handle<RoomLobby>(this)));
}

void RoomLobby::PlayJackpotMatch() {
  GameManager* gm = GameManager::Instance();
  if (!gm || stage_ != Stage::Idle) return;
  gm->RoomStakeMoney = 0;
  gm->RoomWinMoney = 0;
  gm->_Wifi = WIFI::jackpot;
  gm->_GameMode = GameMode::classic;
  gm->speedMode = false;
  gm->_GamePlayType = GamePlayType::two;
  gm->isCreateRoom = false;
  gm->PrivateRoomId.clear();
  if (!Begin(Stage::Joining)) return;
  work_ = StartRoutine(CheckJackpotRoom(Handle<RoomLobby>(this)));
}

engine::Routine RoomLobby::Create(Handle<RoomLobby> self) {
  GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  if (gm->_Wifi == WIFI::privateRoom) gm->PrivateRoomId = private_room::DrawRoomDigits();
  JsonRequest request = CreateRequest(*gm);
  std::optional<RoomAnswer> answer =
      co_await kit::Ask(self, "REQ_CREATE_ROOM", request, "REQ_CREATE_ROOM_RESULT", kit::kAnswerSeconds, ReadRoomAnswer);
  if (!self) co_return;
  gm = GameManager::Instance();
  if (!gm) co_return;
  if (!answer) co_return self->Fail(kNoAnswer);
  if (answer->result != "success") {
    engine::Log("[ROOM] the room was not created: " + answer->message);
    const bool coins = answer->message.empty() || answer->message.find("coins") != std::string::npos;
    co_return self->Fail(coins ? kInsufficient : answer->message);
  }
  gm->joinedRoomPlayTime = gm->selectedPlayTime;
  gm->RoomID = answer->roomId;
  if (gm->_Wifi == WIFI::jackpot) gm->JoinedJackpot = true;
  if (gm->_Wifi == WIFI::privateRoom) {
    gm->isCreateRoom = true;
    gm->PrivateRoomId += std::to_string(answer->roomId);
    engine::Log("[ROOM] private room " + std::to_string(answer->roomId) + " created");
  }
  self->stage_ = Stage::Joining;
  self->ShowStatus();
  co_await Join(self);
}

engine::Routine RoomLobby::CheckJackpotRoom(Handle<RoomLobby> self) {
  GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  JsonRequest request = CheckRequest(*gm);
  std::optional<RoomAnswer> answer =
      co_await kit::Ask(self, "REQ_CHECK_ROOMS", request, "REQ_CHECK_ROOMS_RESULT", kit::kAnswerSeconds, ReadRoomAnswer);
  if (!self) co_return;
  gm = GameManager::Instance();
  if (!gm) co_return;
  if (!answer) co_return self->Fail(kNoAnswer);
  if (answer->result == "timeout") co_return self->Fail("You should wait for next \r\n refresh time.");
  if (answer->result == "success") {
    gm->RoomID = answer->roomId;
    co_await Join(self);
    co_return;
  }
  // No open room of this series: this player opens one.
  self->stage_ = Stage::Creating;
  self->ShowStatus();
  co_await Create(self);
}

engine::Routine RoomLobby::Join(Handle<RoomLobby> self) {
  GameManager* gm = GameManager::Instance();
  if (!gm || !self) co_return;
  JsonRequest request = JoinRequest(*gm);
  std::optional<kit::ResultAnswer> answer =
      co_await kit::Ask(self, "REQ_JOIN_ROOM", request, "REQ_JOIN_ROOM_RESULT", kit::kAnswerSeconds, kit::ReadResultAnswer);
  if (!self) co_return;
  if (!answer) co_return self->Fail(kNoAnswer);
  if (!answer->success()) {
    engine::Log("[ROOM] the join was refused: " + answer->message);
    // The server's own words; the money text is what it says of a short balance.
    co_return self->Fail(answer->message.empty() ? "Not enough money!" : answer->message);
  }
  if (self->stage_ == Stage::Joining) self->stage_ = Stage::Waiting;
  self->ShowStatus();
}

// ---- The server's pushes while in the room

void RoomLobby::Listen() {
  StopListening();
  std::shared_ptr<net::SocketIOClient> socket = Socket();
  if (!socket) return;
  auto on = [&](const char* event, void (RoomLobby::*handle)(const net::Json&)) {
    Handle<RoomLobby> self(this);
    handlers_.emplace_back(event, socket->On(event, [self, handle](const net::Json& evt) {
      if (self) ((*self).*handle)(evt);
    }));
  };
  on("REQ_USERLIST_ROOM_RESULT", &RoomLobby::OnUserList);
  on("REQ_ENTER_ROOM_RESULT", &RoomLobby::OnEntered);
  on("REQ_LEAVE_ROOM_RESULT", &RoomLobby::OnPlayerLeft);
  on("GAME_END", &RoomLobby::OnGameEnd);
}

void RoomLobby::StopListening() {
  if (std::shared_ptr<net::SocketIOClient> socket = Socket())
    for (const auto& [event, id] : handlers_) socket->Off(event, id);
  handlers_.clear();
}

void RoomLobby::OnUserList(const net::Json& push) {
  GameManager* gm = GameManager::Instance();
  if (!gm || stage_ == Stage::Idle || !IsRoomWifi(gm->_Wifi)) return;
  std::optional<RoomUserList> list = kit::ReadAnswer("REQ_USERLIST_ROOM_RESULT", push, ReadRoomUserList);
  if (!list || list->roomId != gm->RoomID) return;
  listed_ = *list;
  gm->Users = listed_.users;
  if (stage_ == Stage::Joining) stage_ = Stage::Waiting;
  ShowStatus();
  ShowPlayers();
}

void RoomLobby::OnEntered(const net::Json& push) {
  GameManager* gm = GameManager::Instance();
  if (!gm || stage_ == Stage::Idle || stage_ == Stage::Starting || !IsRoomWifi(gm->_Wifi)) return;
  if (push.contains("roomid") && RoomId(push, "roomid") != std::to_string(gm->RoomID)) return;
  if (net::GetValueFromKey(push, "result") != "success") return Fail("Something Is Wrong \r\n Please Reopen Game Again");
  gm->EnableStartGame = true;
  if (gm->_Wifi == WIFI::jackpot) gm->JoinedJackpot = true;
  StopRoutine(work_);
  work_ = StartRoutine(StartMatch(Handle<RoomLobby>(this)));
}

void RoomLobby::OnPlayerLeft(const net::Json& push) {
  GameManager* gm = GameManager::Instance();
  if (!gm || stage_ == Stage::Idle) return;
  if (gm->_Wifi == WIFI::jackpot) gm->JoinedJackpot = false;
  const std::string name = net::GetValueFromKey(push, "username");
  for (std::size_t i = 0; i < listed_.users.size(); ++i)
    if (listed_.users[i].name == name && listed_.users[i].userid != gm->UserID) {
      listed_.users.erase(listed_.users.begin() + static_cast<long>(i));
      listed_.photos.erase(listed_.photos.begin() + static_cast<long>(i));
      break;
    }
  gm->Users = listed_.users;
  ShowStatus();
  ShowPlayers();
}

void RoomLobby::OnGameEnd(const net::Json& push) {
  GameManager* gm = GameManager::Instance();
  if (!gm || stage_ == Stage::Idle || stage_ == Stage::Starting) return;
  if (push.contains("roomid") && RoomId(push, "roomid") != std::to_string(gm->RoomID)) return;
  Fail("The room was closed. Please try again.");
}

// ---- Start, failure, leaving

engine::Routine RoomLobby::StartMatch(Handle<RoomLobby> self) {
  GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  self->stage_ = Stage::Starting;
  self->StopRoutine(self->watch_);
  self->ShowStatus();
  // The server charged the fee when it seated the match; the balance shown follows at once.
  if (gm->_Wifi == WIFI::privateRoom) gm->Points -= static_cast<float>(gm->RoomStakeMoney);
  co_await engine::WaitSeconds(kStartSeconds);
  if (!self) co_return;
  gm = GameManager::Instance();
  if (!gm) co_return;
  engine::Log("SearchManager--ConC");
  gm->joinedRoomPlayTime = gm->selectedPlayTime;
  gm->playerNames.assign(static_cast<std::size_t>(gm->_GamePlayType), "");
  gm->playerNames[0] = gm->UserName;
  engine::Log("[ROOM] starting the match of room " + std::to_string(gm->RoomID) + " with " +
              std::to_string(gm->Users.size()) + " players");
  self->StopListening();
  engine::SceneManager::Load("GameScene");
}

engine::Routine RoomLobby::WatchConnection(Handle<RoomLobby> self) {
  auto dropped = [self] {
    std::shared_ptr<net::SocketIOClient> socket = Socket();
    return !self || !socket || !socket->IsConnected();
  };
  co_await engine::WaitUntil(dropped);
  if (!self || self->stage_ == Stage::Idle || self->stage_ == Stage::Starting) co_return;
  // The server releases the seat of a connection that closed; no fee was taken before the start.
  self->Fail(kConnectionLost);
}

void RoomLobby::Fail(const std::string& message) {
  GameManager* gm = GameManager::Instance();
  // A private room that was not made or not joined: back to the panel, to try another fee or code.
  const bool backToFriends = gm && gm->_Wifi == WIFI::privateRoom && (stage_ == Stage::Creating || stage_ == Stage::Joining);
  stage_ = Stage::Idle;
  StopRoutine(work_);
  StopRoutine(watch_);
  if (gm) {
    gm->EnableStartGame = false;
    gm->Users.clear();
  }
  listed_ = {};
  if (menu) {
    menu->On_MessagePanel(message);
    if (backToFriends && menu->PlayWithFriendsPanel) {
      gameObject()->SetActive(false);
      menu->On_PlayWithFriends();
      return;
    }
    menu->ClosePopupToHome(gameObject());
  } else {
    gameObject()->SetActive(false);
  }
}

void RoomLobby::Leave() {
  GameManager* gm = GameManager::Instance();
  if (stage_ == Stage::Starting || !gm) return;
  if (stage_ != Stage::Idle) {
    if (std::shared_ptr<net::SocketIOClient> socket = Socket()) {
      JsonRequest leave = LeaveRequest(*gm);
      socket->Emit("REQ_LEAVE_ROOM", leave.json());
      JsonRequest fore;
      fore.Add("roomid", gm->RoomID);
      socket->Emit("Game_Fore_End", fore.json());
    }
  }
  stage_ = Stage::Idle;
  StopRoutine(work_);
  StopRoutine(watch_);
  gm->EnableStartGame = false;
  gm->JoinedJackpot = false;
  gm->Users.clear();
  listed_ = {};
  if (menu) menu->ClosePopupToHome(gameObject());
  else gameObject()->SetActive(false);
}
