// LudoRoundController: the requests of the online turn protocol and the registration of the match's
// server handlers. The turn-protocol handlers themselves (OnGetTurnUser, OnGetNextTurn,
// OnGetRollDiceResult, OnGetMoveTokenResult, OnGetAUTOResult, OnTurnTimerUpdate, OnTurnSkipped,
// OnPlayerOut) are registered here when they are built.
#include <algorithm>

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "net/SocketIOClient.h"
#include "round/LudoRoundController.h"
#include "rules/OnlineIndex.h"

void LudoRoundController::Emit(std::string_view event, const JsonRequest& request) {
  if (onEmit) onEmit(event, request.json());
  if (!socket) return;
  socket->Emit(event, request.json());
}

void LudoRoundController::RegisterMatchHandlers() {
  if (!socket) return;
  auto on = [this](const char* event, void (LudoRoundController::*handler)(const net::Json&)) {
    auto id = socket->On(event, [h = engine::Handle<LudoRoundController>(this), handler](const net::Json& payload) {
      if (h) (h.get()->*handler)(payload);
    });
    handlers_.emplace_back(event, id);
  };
  on("REQ_LEAVE_ROOM_RESULT", &LudoRoundController::OnGetLeaveRoomResult);
  on("GAME_END", &LudoRoundController::OnGetEndGameResult);
  on("GET_USERINFO_RESULT", &LudoRoundController::GetUserInfoResult);
  on("REQ_UPDATE_USERINFO_RESULT", &LudoRoundController::GetUpdateUserInfoResult);
  on("EXIT_GAME", &LudoRoundController::OnGetExitGame);
}

void LudoRoundController::DisableEvents() {
  if (socket)
    for (const auto& [event, id] : handlers_) socket->Off(event, id);
  handlers_.clear();
}

void LudoRoundController::SetTurnUser() {
  GameManager& gm = *GameManager::Instance();
  if (_justReconnected && engine::Time::realtimeSinceStartup() < _reconnectGraceUntil) {
    engine::LogWarning("[TURN] REQ_TURNUSER skipped — inside reconnect grace.");
    return;
  }
  _justReconnected = false;
  engine::Log("Sending REQ_TURNUSER to server...");
  auto positions = [](const std::vector<LudoPawnController*>& pawns) {
    std::vector<int> out;
    for (const LudoPawnController* p : pawns) out.push_back(p->currentPath);
    return rules::JoinPositions(out);
  };
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("dice", MoveSteps).Add("username", gm.UserName).Add("userid", gm.UserID);
  const int mine = SeatOfUser(gm.UserID);
  if (mine >= 0 && mine < static_cast<int>(PlayerControllers.size())) {
    const LudoPlayerController* s = PlayerControllers[mine];
    request.Add("myTimechance", s->timeChance)
        .Add("pawns_moved", positions(s->PawnsMoved))
        .Add("pawns_statics", positions(s->PawnsStatic))
        .Add("pawns_completed", positions(s->PawnsCompleted));
  }
  const int holder = SeatOfUser(turnuser);
  if (holder >= 0 && holder < static_cast<int>(PlayerControllers.size())) {
    const LudoPlayerController* s = PlayerControllers[holder];
    request.Add("turnuserTimechance", s->timeChance)
        .Add("pawns_turn_moved", positions(s->PawnsMoved))
        .Add("pawns_turn_statics", positions(s->PawnsStatic))
        .Add("pawns_turn_completed", positions(s->PawnsCompleted))
        .Add("turnuser", turnuser);
  }
  Emit("REQ_TURNUSER", request);
}

void LudoRoundController::Roll_Event() {
  GameManager& gm = *GameManager::Instance();
  engine::Log(turnuser + " Roll Dice " + std::to_string(rollEvent));
  if (turnuser != gm.UserID) return;
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("roller", turnuser).Add("dice", diceNumber);
  Emit("REQ_ROLL_DICE", request);
  rollEvent += 1;
}

void LudoRoundController::Move_StartToken_Event(int tokenIndex) {
  GameManager& gm = *GameManager::Instance();
  if (turnuser != gm.UserID) {
    engine::LogError("Check turnuser logic again");
    return;
  }
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("mover", turnuser).Add("path", tokenIndex).Add("status", "startmove");
  Emit("REQ_MOVE_TOKEN", request);
}

void LudoRoundController::Move_Token_Event(int tokenIndex) {
  GameManager& gm = *GameManager::Instance();
  if (turnuser != gm.UserID && TurnId != 0) {
    engine::LogError("Check turnuser logic again");
    return;
  }
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("mover", turnuser).Add("path", tokenIndex).Add("status", "pathmove");
  Emit("REQ_MOVE_TOKEN", request);
}

void LudoRoundController::ChangeAutoStatus(bool isAuto) {
  GameManager& gm = *GameManager::Instance();
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("user", gm.UserName).Add("auto", isAuto);
  Emit("REQ_AUTO", request);
}
