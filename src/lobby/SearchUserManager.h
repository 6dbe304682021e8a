// SearchUserManager: the waiting screen of a joined room (menu screen 15): the player's own seat,
// one seat per opponent filled as the server lists the room's players, the countdown, the game's
// mode and entry amount, and a button to leave.
//
// Entry for a room another screen joins (private rooms, jackpots; RoomLobby does this):
//
//   // GameManager's RoomID, _Wifi, _GameMode, _GamePlayType and RoomStakeMoney are set; the
//   // screen shows before REQ_JOIN_ROOM goes out, so that none of the room's pushes is missed:
//   SearchUserManager::Show({.waitSeconds = 40});
//   // ... then REQ_JOIN_ROOM; on its refusal the joining screen calls RoomManager::ResetJoin
//   // and hides this one.
//
// From then on the room manager hands this screen the room's pushes: players as they arrive and
// leave, and REQ_ENTER_ROOM_RESULT, on whose success the match starts (a short "Loading...",
// then the game scene). When nobody came in waitSeconds of game time the room is left and the
// message line says "No any players online". Leaving by the button leaves the room (the server
// releases the seat; no fee is taken before a match is seated). The creator of a private room sees
// the room's code with its share button in place of the countdown.
//
// A lobby table shows the same screen with startAtMs (its start in the device's clock): the
// countdown runs to the table's start, where the room manager decides how the wait ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appstate/Records.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

class MenuManager;
class SearchUserManager;
class ShareCodeManager;

struct WaitSpec {
  // Device epoch milliseconds of a table's start; 0 for a room that starts when it is full.
  std::int64_t startAtMs = 0;
  // Without a start: the longest wait for the room to fill, in seconds of game time.
  float waitSeconds = 60;
};

struct BuiltSearch {
  engine::Handle<engine::GameObject> root;
  engine::Handle<engine::Label> title, detail, timer, status, joined;
  // Seat 0 is the player; seat i the i-th other player of the room ("Seats/Seat<i>/Name").
  std::vector<engine::Handle<engine::GameObject>> seats;
  std::vector<engine::Handle<engine::Label>> names, levels;
  engine::Handle<engine::Button> leave;
  // A private room's code and its share button, shown to the room's creator only.
  engine::Handle<engine::GameObject> codeArea;
  engine::Handle<ShareCodeManager> share;
  engine::Handle<engine::Button> shareButton;
  engine::Handle<SearchUserManager> screen;
};

class SearchUserManager : public kit::Screen {
 public:
  static constexpr const char* kNoPlayers = "No any players online";
  static constexpr const char* kSearching = "Searching for player...";
  static constexpr const char* kLoading = "Loading...";
  static constexpr const char* kEveryoneHere = "Everyone is here. The match starts soon.";
  // From the room's completion to the game scene.
  static constexpr float kStartSeconds = 2.5f;
  static constexpr int kScreenIndex = 15;

  // Fills the screen's panel (allScreens[15]).
  static BuiltSearch Build(engine::GameObject* panel, MenuManager* menu);
  // Shows the screen for a room joined already (see above). False when the menu has no search
  // screen or no room manager.
  static bool Show(const WaitSpec& spec);
  static SearchUserManager* Find();

  // The room's other players, in the server's order: each fills the next seat.
  void ShowPlayers(const std::vector<UserInfo>& others);
  // The server let the player into a room that starts when full: the match starts.
  void Complete();
  // A line under the seats in place of the search status.
  void SetStatus(const std::string& text);
  // The leave button.
  void Exit();

  void OnShow() override;
  void OnHide() override;
  bool OnBack() override;
  void Update() override;

  BuiltSearch built;
  WaitSpec spec;
  bool complete() const { return complete_; }

 private:
  void Begin(const WaitSpec& wait);
  void ShowDetail();
  void ShowCode();
  void ShowTimer();
  void StartGame();

  float waited_ = 0;
  bool complete_ = false;
};
