// LudoRoundController: the heartbeat and the places where connection resilience attaches (the
// connection watch, pause and resume notices, reconnection and state sync handlers).
#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "board/MatchRules.h"
#include "engine/Log.h"
#include "net/SocketIOClient.h"
#include "round/LudoRoundController.h"

namespace {

engine::Routine Heartbeat(engine::Handle<LudoRoundController> self) {
  while (self) {
    co_await engine::WaitRealSeconds(5.0f);
    if (!self) co_return;
    if (!self->socket || !self->socket->IsConnected()) continue;
    GameManager& gm = *GameManager::Instance();
    JsonRequest request;
    request.Add("roomid", gm.RoomID).Add("userid", gm.UserID);
    self->socket->Emit("HEARTBEAT", request.json());
  }
}

}  // namespace

void LudoRoundController::StartHeartbeat() {
  if (socket) StartRoutine(Heartbeat(engine::Handle<LudoRoundController>(this)));
}

// Online matches: each frame, a change of the client's connected state pauses the board and starts
// the reconnect countdown, or runs the reconnection routine. Built with the resilience work.
void LudoRoundController::StartConnectionWatch() {}

// Online matches: REQ_PAUSE / REQ_RESUME and REQ_GAME_STATE_SYNC notices. Built with the resilience
// work; a local match has nothing to tell.
void LudoRoundController::OnApplicationPause(bool paused) { (void)paused; }
