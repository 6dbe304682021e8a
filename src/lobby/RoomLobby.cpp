// RoomLobby: the first requests of a private room or a jackpot match, and the hand-over to the
// opponent search screen with the join.
#include "lobby/RoomLobby.h"

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "lobby/MenuManager.h"
#include "lobby/PrivateRoom.h"
#include "lobby/SearchUserManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "net/Json.h"
#include "net/SocketIOClient.h"
#include "lobby/kit/Pieces.h"

namespace {

using engine::GameObject;
using engine::Handle;

constexpr const char* kNoAnswer = "No answer from the server. Please try again.";
constexpr const char* kConnectionLost = "The connection to the server was lost: you left the room.";

std::shared_ptr<net::SocketIOClient> Socket() {
  SocketManager* sm = SocketManager::Instance();
  return sm ? sm->GetSocketIOComponent() : nullptr;
}

int PlayTimeFor(const GameManager& gm) {
  if (gm._Wifi == WIFI::privateRoom) return gm.privatetime > 0 ? gm.privatetime : 900;
  return gm.classictime > 0 ? gm.classictime : 480;
}

// The search screen's room manager holds the room this lobby handed over (and the player has not
// left it since).
bool StillHandedOver(int roomId) {
  const RoomManager* rooms = RoomManager::Instance();
  const GameManager* gm = GameManager::Instance();
  return rooms && gm && rooms->adopted() && gm->RoomID == roomId;
}

}  // namespace

// ---- Building

BuiltRoomLobby RoomLobby::Build(MenuManager* menu) {
  BuiltRoomLobby b;
  if (!menu || !menu->JoinRoomLobbyPanel) return b;
  const kit::BuiltModal modal = kit::RefillModal(menu->JoinRoomLobbyPanel.get());
  if (!modal.body) return b;
  GameObject* body = modal.body->gameObject();
  auto* lobby = modal.root->AddComponent<RoomLobby>();
  lobby->menu = menu;
  b.lobby = lobby;
  b.status = kit::MakeLabel(body, {.name = "WaitLabel", .text = "", .style = kit::TextStyle::Heading, .width = 860});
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

void RoomLobby::OnShow() { ShowStatus(); }

bool RoomLobby::OnBack() {
  if (stage_ != Stage::Creating) Leave();
  return true;
}

void RoomLobby::ShowStatus() {
  std::string text;
  switch (stage_) {
    case Stage::Idle: text = ""; break;
    case Stage::Creating: text = "Creating the room..."; break;
    case Stage::Checking:
    case Stage::Joining: text = "Joining the room..."; break;
  }
  if (built.status) built.status->text = text;
  // Nothing to leave while the room is being made: a leave then forgot a room the server still
  // made, with the player in it (and the second tap of a double tap on CREATE ROOM landed on it).
  if (built.leave) built.leave->gameObject()->SetActive(stage_ != Stage::Creating);
  if (!modal_.body) return;
  modal_.body->Reposition();
  kit::FitModal(modal_);
}

bool RoomLobby::ShowRoomSearch() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return false;
  WaitSpec wait;
  wait.waitSeconds = gm->_Wifi == WIFI::privateRoom ? kPrivateWaitSeconds : kJackpotWaitSeconds;
  if (!SearchUserManager::Show(wait)) return false;
  gameObject()->SetActive(false);
  return true;
}

// ---- The ways in

bool RoomLobby::CanBegin() {
  if (!GameManager::Instance() || stage_ != Stage::Idle) return false;
  // One room at a time: a table's join (or a room handed over) runs in the room manager.
  if (const RoomManager* rooms = RoomManager::Instance(); rooms && rooms->stage() != RoomManager::Stage::Idle) {
    engine::LogWarning("[ROOM] a room is under way already; the new one is not started");
    if (menu) menu->On_MessagePanel(RoomManager::kAlreadyJoined);
    return false;
  }
  return true;
}

bool RoomLobby::Begin(Stage stage) {
  GameManager* gm = GameManager::Instance();
  if (!CanBegin()) return false;
  stage_ = stage;
  gm->EnableStartGame = false;
  gm->JoinedJackpot = false;
  gm->Users.clear();
  gm->selectedPlayTime = PlayTimeFor(*gm);
  if (menu) {
    menu->Off_Panel(menu->PlayWithFriendsPanel.get());
    menu->Off_Panel(menu->CreateRoomPanel.get());
    menu->Off_Panel(menu->JoinRoomPanel.get());
  }
  gameObject()->SetActive(true);
  ShowStatus();
  StopRoutine(watch_);
  watch_ = StartRoutine(WatchConnection(Handle<RoomLobby>(this)));
  return true;
}

void RoomLobby::CreatePrivateRoom() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !CanBegin()) return;
  gm->_Wifi = WIFI::privateRoom;
  gm->isCreateRoom = false;
  if (!Begin(Stage::Creating)) return;
  work_ = StartRoutine(Create(Handle<RoomLobby>(this)));
}

void RoomLobby::JoinPrivateRoom(int roomId) {
  GameManager* gm = GameManager::Instance();
  if (!gm || !CanBegin()) return;
  gm->_Wifi = WIFI::privateRoom;
  gm->isCreateRoom = false;
  gm->RoomID = roomId;
  if (!Begin(Stage::Joining)) return;
  HandOver();
}

void RoomLobby::PlayJackpotMatch() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !CanBegin()) return;
  gm->RoomStakeMoney = 0;
  gm->RoomWinMoney = 0;
  gm->_Wifi = WIFI::jackpot;
  gm->_GameMode = GameMode::classic;
  gm->speedMode = false;
  gm->_GamePlayType = GamePlayType::two;
  gm->isCreateRoom = false;
  gm->PrivateRoomId.clear();
  if (!Begin(Stage::Checking)) return;
  work_ = StartRoutine(CheckJackpotRoom(Handle<RoomLobby>(this)));
}

engine::Routine RoomLobby::Create(Handle<RoomLobby> self) {
  GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  if (gm->_Wifi == WIFI::privateRoom) gm->PrivateRoomId = private_room::DrawRoomDigits();
  JsonRequest request = CreateRoomRequest(*gm);
  std::optional<RoomAnswer> answer =
      co_await kit::Ask(self, "REQ_CREATE_ROOM", request, "REQ_CREATE_ROOM_RESULT", kit::kAnswerSeconds, ReadRoomAnswer);
  if (!self) co_return;
  gm = GameManager::Instance();
  if (!gm) co_return;
  if (!answer) co_return self->Fail(kNoAnswer);
  if (answer->result != "success") {
    engine::Log("[ROOM] the room was not created: " + answer->message);
    co_return self->Fail(CreateRefusalText(*answer));
  }
  gm->joinedRoomPlayTime = gm->selectedPlayTime;
  gm->RoomID = answer->roomId;
  if (gm->_Wifi == WIFI::jackpot) gm->JoinedJackpot = true;
  if (gm->_Wifi == WIFI::privateRoom) {
    gm->isCreateRoom = true;
    gm->PrivateRoomId += std::to_string(answer->roomId);
    engine::Log("[ROOM] private room " + std::to_string(answer->roomId) + " created");
  }
  self->HandOver();
}

engine::Routine RoomLobby::CheckJackpotRoom(Handle<RoomLobby> self) {
  GameManager* gm = GameManager::Instance();
  if (!gm) co_return;
  JsonRequest request = CheckRoomsRequest(*gm);
  std::optional<RoomAnswer> answer =
      co_await kit::Ask(self, "REQ_CHECK_ROOMS", request, "REQ_CHECK_ROOMS_RESULT", kit::kAnswerSeconds, ReadRoomAnswer);
  if (!self) co_return;
  gm = GameManager::Instance();
  if (!gm) co_return;
  if (!answer) co_return self->Fail(kNoAnswer);
  if (answer->result == "timeout") co_return self->Fail(RoomManager::kWaitNextStart);
  if (answer->result == "success") {
    gm->RoomID = answer->roomId;
    co_return self->HandOver();
  }
  // No open room of this series: this player opens one.
  self->stage_ = Stage::Creating;
  self->ShowStatus();
  co_await Create(self);
}

void RoomLobby::HandOver() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  stage_ = Stage::Joining;
  // This panel goes (its routines with it); the room manager watches the connection from here.
  if (!ShowRoomSearch()) return Fail(RoomManager::kSomethingWrong);
  stage_ = Stage::Idle;
  SearchUserManager* search = SearchUserManager::Find();
  search->StartRoutine(Join(Handle<RoomLobby>(this), Handle<SearchUserManager>(search), gm->RoomID));
}

engine::Routine RoomLobby::Join(Handle<RoomLobby> self, Handle<SearchUserManager> owner, int roomId) {
  GameManager* gm = GameManager::Instance();
  if (!gm || !self || !owner) co_return;
  JsonRequest request = JoinRoomRequest(*gm);
  std::optional<kit::ResultAnswer> answer =
      co_await kit::Ask(owner, "REQ_JOIN_ROOM", request, "REQ_JOIN_ROOM_RESULT", kit::kAnswerSeconds, kit::ReadResultAnswer);
  // The player left the search screen meanwhile, or the room manager gave the room up: its leave
  // went out after the join, and its message stands.
  if (!self || !owner || !StillHandedOver(roomId)) co_return;
  if (!answer) {
    if (RoomManager* rooms = RoomManager::Instance()) rooms->LeaveRoom();
    co_return self->Fail(kNoAnswer);
  }
  if (!answer->success()) {
    engine::Log("[ROOM] the join was refused: " + answer->message);
    co_return self->Fail(JoinRefusalText(*answer));
  }
}

engine::Routine RoomLobby::WatchConnection(Handle<RoomLobby> self) {
  auto dropped = [self] {
    std::shared_ptr<net::SocketIOClient> socket = Socket();
    return !self || !socket || !socket->IsConnected();
  };
  co_await engine::WaitUntil(dropped);
  if (!self || self->stage_ == Stage::Idle) co_return;
  // The server releases the seat of a connection that closed; no fee was taken before the start.
  self->Fail(kConnectionLost);
}

// ---- Failure, leaving

void RoomLobby::Fail(const std::string& message) {
  GameManager* gm = GameManager::Instance();
  RoomManager* rooms = RoomManager::Instance();
  const bool handedOver = rooms && rooms->adopted();
  // A private room that was not made or not joined: back to the panel, to try another fee or code.
  const bool backToFriends = gm && gm->_Wifi == WIFI::privateRoom && (stage_ != Stage::Idle || handedOver);
  stage_ = Stage::Idle;
  StopRoutine(work_);
  StopRoutine(watch_);
  if (gm) gm->EnableStartGame = false;
  if (handedOver) {
    // The search screen showed already: it closes, and the room manager forgets the room.
    rooms->ResetJoin();
    if (SearchUserManager* search = SearchUserManager::Find(); search && search->shown()) search->Hide();
  }
  if (gm) gm->Users.clear();
  if (!menu) {
    gameObject()->SetActive(false);
    return;
  }
  if (handedOver) menu->SwitchScreen(0);
  menu->On_MessagePanel(message);
  if (backToFriends && menu->PlayWithFriendsPanel) {
    gameObject()->SetActive(false);
    menu->On_PlayWithFriends();
    return;
  }
  menu->ClosePopupToHome(gameObject());
}

void RoomLobby::Leave() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (stage_ != Stage::Idle && gm->RoomID != 0) {
    if (std::shared_ptr<net::SocketIOClient> socket = Socket()) {
      socket->Emit("REQ_LEAVE_ROOM", LeaveRoomRequest(*gm).json());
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
  if (menu) menu->ClosePopupToHome(gameObject());
  else gameObject()->SetActive(false);
}
