// RoomLobby: the way from a private room or a jackpot match to the game scene: the room's creation
// or the room check, the join, the wait for the seats to fill with the server's list of players,
// and the start. It fills the navigator's room lobby panel (JoinRoomLobbyPanel), where the
// players wait; the creator of a private room sees the room code there, with its share button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appstate/Records.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/AnswerReader.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"
#include "lobby/RoomManager.h"
#include "net/Json.h"

class MenuManager;
class RoomLobby;
class ShareCodeManager;

// The players of a room are read with the room manager's ReadRoomUserList.

// REQ_CREATE_ROOM_RESULT and REQ_CHECK_ROOMS_RESULT: "result" and "roomID"; an optional "message".
struct RoomAnswer {
  std::string result, message;
  int roomId = 0;
};
RoomAnswer ReadRoomAnswer(kit::AnswerReader& r);

struct BuiltRoomLobby {
  engine::Handle<RoomLobby> lobby;
  engine::Handle<engine::Label> status;
  engine::Handle<engine::GameObject> players;  // one row per listed player ("Player0", ...)
  engine::Handle<engine::GameObject> codeArea;  // the creator's room code and share button
  engine::Handle<ShareCodeManager> share;
  engine::Handle<engine::Button> shareButton, leave;
};

class RoomLobby : public kit::Screen {
 public:
  enum class Stage { Idle, Creating, Joining, Waiting, Starting };
  // From the room's full house to the game scene, in seconds.
  static constexpr float kStartSeconds = 2.5f;

  // Fills the navigator's JoinRoomLobbyPanel (its stand-in content goes).
  static BuiltRoomLobby Build(MenuManager* menu);
  // The lobby of this menu scene, null when it was not built.
  static RoomLobby* Find();

  // Each starts only from Idle (a second tap while one runs is ignored) and shows the lobby.
  // A private room at the fee and seats already in the app state (RoomStakeMoney, _GamePlayType).
  void CreatePrivateRoom();
  // The private room with this id, whose data are in the app state (ApplyRoomInfo).
  void JoinPrivateRoom(int roomId);
  // The next series match of the jackpot in the app state (JackpotID, CurrentRounds).
  void PlayJackpotMatch();
  // Leaves the room and goes home (the LEAVE button).
  void Leave();

  void OnShow() override;
  void OnHide() override;
  bool OnBack() override;

  Stage stage() const { return stage_; }
  const RoomUserList& listed() const { return listed_; }

  engine::Handle<MenuManager> menu;
  BuiltRoomLobby built;

 private:
  static engine::Routine Create(engine::Handle<RoomLobby> self);
  static engine::Routine CheckJackpotRoom(engine::Handle<RoomLobby> self);
  static engine::Routine Join(engine::Handle<RoomLobby> self);
  static engine::Routine StartMatch(engine::Handle<RoomLobby> self);
  static engine::Routine WatchConnection(engine::Handle<RoomLobby> self);
  // Shows the wait for the seats (today this panel; the opponent search screen may take its place).
  void ShowRoomSearch();
  bool Begin(Stage stage);
  void Listen();
  void StopListening();
  void OnUserList(const net::Json& push);
  void OnEntered(const net::Json& push);
  void OnPlayerLeft(const net::Json& push);
  void OnGameEnd(const net::Json& push);
  // Back to Idle with a message; the player is taken home (or back to where they came from).
  void Fail(const std::string& message);
  void ShowStatus();
  void ShowPlayers();

  // Lays the panel out again for what it shows now.
  void Refit();

  kit::BuiltModal modal_;
  Stage stage_ = Stage::Idle;
  RoomUserList listed_;
  std::vector<std::pair<std::string, std::uint64_t>> handlers_;
  engine::RoutineHandle work_, watch_;
};
