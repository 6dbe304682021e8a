// LudoRoundController: the requests the round sends to the server, and its frame step.
#include "appstate/JsonRequest.h"
#include "net/SocketIOClient.h"
#include "round/LudoRoundController.h"

void LudoRoundController::Emit(std::string_view event, const JsonRequest& request) {
  if (onEmit) onEmit(event, request.json());
  if (!socket) return;
  socket->Emit(event, request.json());
}

void LudoRoundController::Update() { turns_.DrainTurnMessages(); }
