// RoomLobby: the way from a private room or a jackpot match into its room: the room's creation or
// the room check, and the join. While the server answers the first request, the navigator's room
// lobby panel (JoinRoomLobbyPanel) says what is under way; with the join the player goes on to the
// opponent search screen (SearchUserManager), as for a table, whose room manager (RoomManager)
// then takes the room's pushes, the wait and the start. The creator of a private room sees the
// room code there, with its share button.
#pragma once

#include <cstdint>
#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"
#include "lobby/RoomManager.h"

class MenuManager;
class RoomLobby;
class SearchUserManager;

struct BuiltRoomLobby {
  engine::Handle<RoomLobby> lobby;
  engine::Handle<engine::Label> status;
  engine::Handle<engine::Button> leave;
};

class RoomLobby : public kit::Screen {
 public:
  // Idle → Creating or Checking (the first answer awaited on this panel) → Joining → Idle: with the
  // join's request the search screen shows and the room manager has the room; the join's answer is
  // awaited there.
  enum class Stage { Idle, Creating, Checking, Joining };
  // How long the search screen waits for a private room's seats to fill, and for a jackpot's.
  static constexpr float kPrivateWaitSeconds = 40;
  static constexpr float kJackpotWaitSeconds = 60;

  // Fills the navigator's JoinRoomLobbyPanel (its stand-in content goes).
  static BuiltRoomLobby Build(MenuManager* menu);
  // The lobby of this menu scene, null when it was not built.
  static RoomLobby* Find();

  // Each starts only from Idle, and only while the room manager waits in no room (a second tap
  // while one runs is ignored).
  // A private room at the fee and seats already in the app state (RoomStakeMoney, _GamePlayType).
  void CreatePrivateRoom();
  // The private room with this id, whose data are in the app state (ApplyRoomInfo).
  void JoinPrivateRoom(int roomId);
  // The next series match of the jackpot in the app state (JackpotID, CurrentRounds).
  void PlayJackpotMatch();
  // Gives up before the join (the LEAVE button): a room made already is left; home again.
  void Leave();

  void OnShow() override;
  bool OnBack() override;

  Stage stage() const { return stage_; }

  engine::Handle<MenuManager> menu;
  BuiltRoomLobby built;

 private:
  static engine::Routine Create(engine::Handle<RoomLobby> self);
  static engine::Routine CheckJackpotRoom(engine::Handle<RoomLobby> self);
  // Runs on the search screen: its leave button ends the wait for the answer too.
  static engine::Routine Join(engine::Handle<RoomLobby> self, engine::Handle<SearchUserManager> owner, int roomId);
  static engine::Routine WatchConnection(engine::Handle<RoomLobby> self);
  // Hands the room over to the opponent search screen and its room manager, before the join goes
  // out, so that none of the room's pushes falls between the two. False when the menu has none.
  bool ShowRoomSearch();
  // The search screen shows and the join goes out.
  void HandOver();
  // Idle here and in the room manager; else false, said on the message line when a room waits.
  bool CanBegin();
  bool Begin(Stage stage);
  // Back to Idle with a message; the player is taken home (or back to where they came from).
  void Fail(const std::string& message);
  void ShowStatus();

  kit::BuiltModal modal_;
  Stage stage_ = Stage::Idle;
  engine::RoutineHandle work_, watch_;
};
