// MultiplayerModeSettings: the mode panel — mode, seat count, seat colours, names and stakes of a
// match against the computer or on one device, and its start.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "appstate/Enums.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "lobby/kit/Screen.h"

class MultiplayerModeSettings;

// The mode panel as built: "MultiplayerModePanel" with its title, the way-of-play tabs
// ("PlayTabs/Offline", "PlayTabs/Computer"), the rows "Difficulty", "Modes", "Players" and "Seats"
// laid out from the top (the difficulty row only against the computer), the stakes, the board
// preview, "Back" and "Play".
struct BuiltModePanel {
  engine::Handle<engine::GameObject> root;
  engine::Handle<MultiplayerModeSettings> panel;
  engine::Handle<engine::Toggle> offline, computer;
  std::vector<engine::Handle<engine::Toggle>> difficulty;  // Easy, Medium, Hard
  engine::Handle<engine::Button> back, play;
};

// A popup over home (UIPopup); its back button closes it and home comes back.
class MultiplayerModeSettings : public kit::Screen {
 public:
  // Builds the panel, hidden, under parent, on the app state's way of play and difficulty.
  static BuiltModePanel Build(engine::GameObject* parent);

  // ---- Set up by the scene
  // Stake list and the prize of each (whole numbers, same length); empty when matches are free.
  std::vector<int> stakes, wins;
  // Two rows of six seat selectors. A selector is tapped to turn the colours; its child "Pawn"
  // (or its own sprite) shows the seat's colour and its child "PlayerName" is the name field.
  std::vector<engine::Handle<engine::GameObject>> SelectPlayer, SelectPlayer2;
  // Holder of the seat-count toggles: child 1 is two seats ... child 5 six seats.
  engine::Handle<engine::GameObject> PlayersNumber;
  // The seat-count buttons, each object named by its seat count ("2" .. "6").
  std::vector<engine::Handle<engine::Button>> NumberOfPlayers;
  // The mode buttons, index = GameMode (classic, quick, arrow).
  std::vector<engine::Handle<engine::Button>> GameModes;
  // Mode button groups shown by how the match is played.
  engine::Handle<engine::GameObject> offlinemodes, onlinemodes, vscomputermodes, privatemodes;
  engine::Handle<engine::Label> stake_money, win_money;
  // Optional: a small picture of the board the seat count plays on, in the seats' colours.
  engine::Handle<engine::Sprite> boardPreview;
  // Lobby hooks for staked play (the room manager fills them; empty does nothing).
  std::function<void()> checkRoom, createRoom;

  // ---- State
  int count = 0;                            // index of the shown stake
  std::array<int, 6> players{1, 2, 3, 4, 5, 6};  // PlayerType of each seat, in seat order
  int playercount = 2;
  std::vector<std::string> playersName;     // names collected at the start, seat by seat

  // ---- Operations (bound to the panel's buttons when it starts)
  void ChooseMode(int mode);
  void ChooseSeatCount(int seats);
  // Any seat selector: every seat's colour steps on by one, within the first four colours (all
  // six with more than four seats); the first seat's colour becomes _PlayerType.
  void RotateColours();
  void NextStake();
  void PreviousStake();
  // New stake list; each prize is stake x (100 - Commission) x 2 / 100 in whole numbers.
  void SetBids(std::vector<int> stakeList);
  // Start with the panel's choices: staked online/private play goes through the lobby hooks,
  // every other way of play starts the match.
  void OnStart();
  // Collects the names, writes the choices into the app state (kept there for the run, so that
  // the panel shows them again when the menu comes back) and loads "GameScene".
  void OnStartGame();
  // The panel's look for the app state's way of play (also run each time it is shown).
  void Refresh();
  // The way of play of the panel's tabs: writes _Wifi, shows the difficulty row for matches
  // against the computer and refreshes the panel.
  void ChooseWayOfPlay(WIFI wifi);
  // The tabs and the difficulty row for the app state's way of play (each showing runs it, so the
  // panel opens on the way of play home chose).
  void ShowWayOfPlay();
  // The back button: closes the panel as a popup, then home.
  void Close();

  // The name a seat gets when its field is left empty.
  static std::string DefaultName(WIFI wifi, int seat);
  // The seat colour shown by seat selector `seat` (the colour of that seat's board position).
  int ShownColour(int seat) const;

  // The panel's buttons are bound (it has run its Start).
  bool started() const { return started_; }

  void Awake() override;
  void Start() override;
  void OnShow() override;

 private:
  // The choices of the run's last match go into / come back from the app state.
  void KeepChoices() const;
  void RestoreChoices();
  void ShowStake();
  void ShowSeats();
  void ShowBoardPreview();
  void ResetColours();
  static void ShowSelector(const engine::Handle<engine::GameObject>& selector, bool on);
  std::string TypedName(int seat) const;
  bool started_ = false;
};
