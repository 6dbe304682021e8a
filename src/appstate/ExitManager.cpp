// ExitManager: the leave notice on the way out.
#include "appstate/ExitManager.h"

#include <chrono>
#include <thread>

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "engine/Log.h"

void ExitManager::Awake() { ClaimSingleton(); }

void ExitManager::OnApplicationQuit() {
  if (Instance() != this || !LeaveRoom()) return;
  // The socket writes on its own thread and the process ends right after the quit callbacks; a
  // short pause lets the frame reach the wire. Bounded, so a stuck link cannot hold the exit.
  if (flushSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<float>(flushSeconds));
}

bool ExitManager::LeaveRoom() {
  SocketManager* sockets = SocketManager::Instance();
  std::shared_ptr<net::SocketIOClient> socket = sockets ? sockets->GetSocketIOComponent() : nullptr;
  if (!socket || !socket->IsConnected()) return false;
  const GameManager* gm = GameManager::Instance();
  JsonRequest request;
  request.Add("userid", gm ? gm->UserID : std::string())
      .Add("roomid", gm ? gm->RoomID : 0)
      .Add("username", gm ? gm->UserName : std::string());
  socket->Emit("REQ_LEAVE_ROOM", request.json());
  engine::Log("[NET] REQ_LEAVE_ROOM sent on exit (room " + std::to_string(gm ? gm->RoomID : 0) + ")");
  return true;
}
