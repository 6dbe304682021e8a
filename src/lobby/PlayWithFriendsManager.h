// PlayWithFriendsManager: the private-room panel: a create side (seat count and entry fee) and a
// join side (a friend's room code). PrivateJoinManager: the smaller panel that only joins by code.
// Both hand the room over to the room lobby (RoomLobby).
#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class PlayWithFriendsManager;
class PrivateJoinManager;

// A panel that joins a room by its typed code: it asks for the room's data and, when the room is
// open, has the room lobby join it. One request at a time: a tap while one is under way does nothing.
class RoomCodeScreen : public kit::Screen {
 public:
  // False when nothing was sent (a bad code, or a request under way). A code of fewer than eight
  // characters says "Please input the Room Code again." unless `quietOnShortCode`.
  bool AskRoomByCode(const std::string& code, bool quietOnShortCode);
  bool asking() const { return asking_; }

  engine::Handle<MenuManager> menuManager;

 private:
  static engine::Routine AskRoomInfo(engine::Handle<RoomCodeScreen> self, int roomId);
  bool asking_ = false;
};

struct BuiltPlayWithFriends {
  engine::Handle<PlayWithFriendsManager> screen;
  kit::BuiltTabBar tabs;  // CREATE ROOM (0) and JOIN ROOM (1); absent on the create-only panel
  engine::Handle<engine::GameObject> CreateRoomPanel, JoinRoomPanel;
  engine::Handle<engine::Toggle> twoPlayers, fourPlayers;
  engine::Handle<engine::Input> inputEntry, inputRoomCode;
  engine::Handle<engine::Label> prize;
  engine::Handle<engine::Button> create, join;
};

class PlayWithFriendsManager : public RoomCodeScreen {
 public:
  // Fills the navigator's PlayWithFriendsPanel (both sides, with tabs) or, with createOnly, the
  // CreateRoomPanel (the create side alone). The stand-in's content goes.
  static BuiltPlayWithFriends Build(MenuManager* menu, bool createOnly = false);

  // Each showing: private-room play, two seats, the create side.
  void OnShow() override;

  void OnCreatePanel();
  void OnJoinPanel();
  void Select_TwoPlayer();
  void Select_FourPlayer();
  // Checks the fee and has the room lobby create the room.
  void OnCreatePrivateRoom();
  // Checks the code and asks for the room's data; the room lobby joins when they come.
  void OnJoinPrivateRoom();

  BuiltPlayWithFriends built;

 private:
  void ShowPrize();
  void Refit();

  kit::BuiltModal modal_;
  bool createOnly_ = false;
};

struct BuiltPrivateJoin {
  engine::Handle<PrivateJoinManager> screen;
  engine::Handle<engine::Input> PrivateRoomValue;
  engine::Handle<engine::Button> join;
};

class PrivateJoinManager : public RoomCodeScreen {
 public:
  // Fills the navigator's JoinRoomPanel.
  static BuiltPrivateJoin Build(MenuManager* menu);
  // Each showing: this player is not the creator of a room.
  void OnShow() override;
  // A code of fewer than eight characters is ignored; else the room's data are asked for.
  void Join();

  BuiltPrivateJoin built;
};
