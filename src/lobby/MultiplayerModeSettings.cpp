// MultiplayerModeSettings: the mode panel's choices and the start of a local match.
#include "lobby/MultiplayerModeSettings.h"

#include <algorithm>
#include <cctype>

#include "appstate/GameManager.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "rules/BoardGeometry.h"

namespace {

// Turns taps on the mode panel into the settings of a match and starts it. Mode, way of play and
// seat count go into GameManager as they are chosen, while colours and typed names stay in the
// panel until OnStartGame hands them over, keeps a copy in modePanelChoices and loads the game
// scene. When a panel is made later, Awake takes the mode from that copy and Start the rest.
// Changes to seats or colours end in ShowSeats, which redraws the selectors and the board preview
// from playercount and players.
constexpr const char* kColourNames[7] = {"", "blue", "red", "green", "yellow", "purple", "orange"};

// Colours count from 1, so 3 gives "green" and place 0 of the table is unused. A number outside 1
// to 6 falls back to blue, which keeps the sprite names built from it complete.
std::string ColourOf(int playerType) {
  return playerType >= 1 && playerType <= 6 ? kColourNames[playerType] : "blue";
}

// The whole number in a label such as "PKR 1,000" (digits only); 0 without digits.
long DigitsOf(const std::string& text) {
  // Commas and letters are skipped and a dot ends the number, so "PKR 1,000.50" gives 1000.
  std::string digits;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    if (c == '.') break;
  }
  // At most the first 12 digits are converted.
  return digits.empty() ? 0 : std::stol(digits.substr(0, 12));
}

// The reverse search's base() points just past the last character to keep. A text of spaces alone
// is emptied by the first erase, and the second then has nothing to remove. The unsigned char
// parameter matters because isspace is undefined for negative values.
std::string Trimmed(std::string s) {
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
  s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
  return s;
}

}  // namespace

// Only the mode is taken from the kept choices here. Seats, colours and names wait for
// RestoreChoices, which needs the panel's widgets.
void MultiplayerModeSettings::Awake() {
  GameManager* gm = GameManager::Instance();
  if (!gm) {
    engine::LogWarning("[MENU] mode panel without app state");
    return;
  }
  const ModePanelChoices& kept = gm->modePanelChoices;
  gm->_GameMode = kept.kept ? kept.mode : GameMode::classic;
  gm->speedMode = gm->_GameMode == GameMode::quick;
  gm->_GamePlayType = GamePlayType::two;
  gm->_PlayerType = PlayerType::blue;
}

void MultiplayerModeSettings::Start() {
  // The handlers hold this handle and test it, so a tap after the component is gone does nothing.
  engine::Handle<MultiplayerModeSettings> self(this);
  for (size_t i = 0; i < GameModes.size(); ++i)
    if (engine::Button* b = GameModes[i].get())
      b->AddOnClick([self, i] {
        if (self) self->ChooseMode(int(i));
      });
  for (const auto& h : NumberOfPlayers) {
    engine::Button* b = h.get();
    if (!b) continue;
    // A name such as "4" gives 4 seats. One without a leading number gives 0 and is passed over by
    // the range check.
    int seats = std::atoi(b->gameObject()->name().c_str());
    if (seats < 2 || seats > 6) continue;
    b->AddOnClick([self, seats] {
      if (self) self->ChooseSeatCount(seats);
    });
  }
  for (auto* row : {&SelectPlayer, &SelectPlayer2})
    for (const auto& selector : *row) {
      engine::GameObject* o = selector.get();
      if (!o) continue;
      engine::Button* b = o->GetComponent<engine::Button>();
      if (!b)
        if (engine::GameObject* pawn = o->child("Pawn")) b = pawn->GetComponent<engine::Button>();
      if (b)
        b->AddOnClick([self] {
          if (self) self->RotateColours();
        });
    }
  // From here on OnShow may call Refresh; a show before this point only updates the tabs and the
  // difficulty row.
  started_ = true;
  Refresh();
  // Must follow Refresh, which sets two seats and would overwrite the restored count.
  RestoreChoices();
}

// Stores the names as typed, not the defaults, so an empty field comes back empty and shows its
// placeholder again.
void MultiplayerModeSettings::KeepChoices() const {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  ModePanelChoices& kept = gm->modePanelChoices;
  kept.kept = true;
  kept.mode = gm->_GameMode;
  kept.seats = playercount;
  kept.colours = players;
  for (int seat = 0; seat < 6; ++seat) kept.names[seat] = TypedName(seat);
}

void MultiplayerModeSettings::RestoreChoices() {
  GameManager* gm = GameManager::Instance();
  if (!gm || !gm->modePanelChoices.kept) return;
  const ModePanelChoices& kept = gm->modePanelChoices;
  // Staked ways of play offer only some seat counts; the kept count and its colours stand where
  // it is offered.
  engine::GameObject* holder = PlayersNumber.get();
  const int seats = std::clamp(kept.seats, 2, 6);
  // Child 0 is the caption, so 4 seats is child 3.
  engine::GameObject* seatToggle =
      holder && seats - 1 < int(holder->children().size()) ? holder->children()[seats - 1] : nullptr;
  // An inactive toggle means the count isn't offered: with 3 seats kept and a staked way of play,
  // the two seats set by Refresh stay. Without any toggle the kept count is used.
  if (!seatToggle || seatToggle->activeSelf()) {
    ChooseSeatCount(seats);
    if (auto* t = seatToggle ? seatToggle->GetComponent<engine::Toggle>() : nullptr) t->Set(true);
    // Copied after ChooseSeatCount, because going from 2 to 5 seats, for example, resets the
    // colours. _PlayerType must then be set again from the new first colour.
    players = kept.colours;
    gm->_PlayerType = static_cast<PlayerType>(players[0]);
  }
  for (auto* row : {&SelectPlayer, &SelectPlayer2})
    for (size_t seat = 0; seat < row->size() && seat < kept.names.size(); ++seat) {
      engine::GameObject* field = (*row)[seat] ? (*row)[seat]->child("PlayerName") : nullptr;
      if (auto* input = field ? field->GetComponent<engine::Input>() : nullptr) input->SetValue(kept.names[seat]);
    }
  // Redraws because the colours changed after the redraw inside ChooseSeatCount.
  ShowSeats();
}

void MultiplayerModeSettings::OnShow() {
  ShowWayOfPlay();
  if (started_) Refresh();
}

// Returns the panel to its defaults for the current way of play: first stake, two seats, and the
// mode group that fits. The mode itself is kept and only marked again.
void MultiplayerModeSettings::Refresh() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (!stakes.empty()) count = 0;
  ShowStake();
  for (auto* group : {&onlinemodes, &privatemodes})
    if (engine::GameObject* g = group->get(); g && !g->children().empty()) g->children()[0]->SetActive(false);
  if (engine::GameObject* holder = PlayersNumber.get()) {
    const auto& kids = holder->children();
    // Staked ways of play offer children 1 and 3, that is 2 and 4 seats; the others offer all of 2
    // to 6.
    bool staked = gm->_Wifi == WIFI::online || gm->_Wifi == WIFI::privateRoom;
    for (size_t i = 1; i < kids.size() && i <= 5; ++i) {
      if (auto* t = kids[i]->GetComponent<engine::Toggle>()) t->Set(i == 1);
      kids[i]->SetActive(staked ? (i == 1 || i == 3) : true);
    }
  }
  gm->_GamePlayType = GamePlayType::two;
  // Called directly so that the count is 2 even where there are no toggles.
  ChooseSeatCount(2);
  auto show = [](const engine::Handle<engine::GameObject>& g, bool on) {
    if (g) g->SetActive(on);
  };
  show(offlinemodes, gm->_Wifi == WIFI::offline);
  show(onlinemodes, gm->_Wifi == WIFI::online);
  show(vscomputermodes, gm->_Wifi == WIFI::vsComputer);
  show(privatemodes, gm->_Wifi == WIFI::privateRoom);
  int mode = static_cast<int>(gm->_GameMode);
  if (mode >= 0 && mode < int(GameModes.size()))
    if (auto* t = dynamic_cast<engine::Toggle*>(GameModes[mode].get())) t->Set(true);
}

// speedMode follows the mode, so the two must be set together. A number outside 0 to 2 changes
// nothing.
void MultiplayerModeSettings::ChooseMode(int mode) {
  GameManager* gm = GameManager::Instance();
  if (!gm || mode < 0 || mode > 2) return;
  gm->_GameMode = static_cast<GameMode>(mode);
  gm->speedMode = mode == static_cast<int>(GameMode::quick);
}

void MultiplayerModeSettings::ResetColours() { players = {1, 2, 3, 4, 5, 6}; }

// Colours survive a change within 2 to 4 or within 5 to 6, but not between these ranges. After one
// turn with six seats the places hold 2, 3, 4, 5, 6, 1, and colour 5 would then be among the first
// four places.
void MultiplayerModeSettings::ChooseSeatCount(int seats) {
  GameManager* gm = GameManager::Instance();
  if (seats < 2 || seats > 6) return;
  bool wasLarge = playercount > 4, large = seats > 4;
  if (wasLarge != large) ResetColours();
  playercount = seats;
  if (gm) {
    gm->_GamePlayType = static_cast<GamePlayType>(seats);
    gm->_PlayerType = static_cast<PlayerType>(players[0]);
  }
  ShowSeats();
}

void MultiplayerModeSettings::RotateColours() {
  int n = playercount > 4 ? 6 : 4;
  // With up to four seats 1, 2, 3, 4 becomes 2, 3, 4, 1 and the last two places stay untouched;
  // with more seats all six take part.
  for (int i = 0; i < n; ++i) players[i] = players[i] >= n ? 1 : players[i] + 1;
  if (GameManager* gm = GameManager::Instance()) gm->_PlayerType = static_cast<PlayerType>(players[0]);
  ShowSeats();
}

// players is indexed by board position, so a seat in play is first mapped to its position for the
// current count. A seat beyond the count uses its own index, clamped to 0 to 5.
int MultiplayerModeSettings::ShownColour(int seat) const {
  if (seat < 0 || seat >= playercount) return players[std::clamp(seat, 0, 5)];
  return players[rules::BoardPositionOfSeat(playercount, seat)];
}

// Seat 1 is "Computer 1" against the computer, as the player isn't counted, but "Player 2"
// otherwise.
std::string MultiplayerModeSettings::DefaultName(WIFI wifi, int seat) {
  if (seat == 0) return "You";
  if (wifi == WIFI::vsComputer) return "Computer " + std::to_string(seat);
  return "Player " + std::to_string(seat + 1);
}

void MultiplayerModeSettings::ShowSelector(const engine::Handle<engine::GameObject>& selector, bool on) {
  if (selector) selector->SetActive(on);
}

void MultiplayerModeSettings::ShowSeats() {
  GameManager* gm = GameManager::Instance();
  WIFI wifi = gm ? gm->_Wifi : WIFI::offline;
  for (auto* row : {&SelectPlayer, &SelectPlayer2})
    for (size_t i = 0; i < row->size(); ++i) {
      engine::GameObject* o = (*row)[i].get();
      if (!o) continue;
      // Seats beyond the count have no player: their selectors go away.
      ShowSelector((*row)[i], int(i) < playercount);
      engine::GameObject* pawn = o->child("Pawn");
      // A selector without a "Pawn" child shows the colour on its own sprite.
      engine::Sprite* sprite = pawn ? pawn->GetComponent<engine::Sprite>() : o->GetComponent<engine::Sprite>();
      if (sprite) sprite->spriteName = "pawn_" + ColourOf(ShownColour(int(i)));
      if (engine::GameObject* field = o->child("PlayerName"))
        if (auto* input = field->GetComponent<engine::Input>()) input->placeholder = DefaultName(wifi, int(i));
    }
  ShowBoardPreview();
}

void MultiplayerModeSettings::ShowBoardPreview() {
  engine::Sprite* preview = boardPreview.get();
  if (!preview) return;
  // The preview pictures the four-place board, so it is hidden for 5 and 6 seats.
  preview->gameObject()->SetActive(playercount <= 4);
  preview->spriteName = "board_thumb4p_" + ColourOf(players[0]);
}

void MultiplayerModeSettings::ShowStake() {
  if (stakes.empty() || wins.empty()) return;
  // The shorter list sets the limit: with 5 stakes and 3 wins the index stops at 2. The return
  // above keeps the upper bound from falling below 0, which clamp doesn't allow.
  count = std::clamp(count, 0, int(std::min(stakes.size(), wins.size())) - 1);
  if (stake_money) stake_money->text = std::to_string(stakes[count]);
  if (win_money) win_money->text = std::to_string(wins[count]);
}

void MultiplayerModeSettings::NextStake() {
  // Stops at the last pair without wrapping round.
  if (count + 1 < int(std::min(stakes.size(), wins.size()))) ++count;
  ShowStake();
}

void MultiplayerModeSettings::PreviousStake() {
  if (count > 0) --count;
  ShowStake();
}

void MultiplayerModeSettings::SetBids(std::vector<int> stakeList) {
  GameManager* gm = GameManager::Instance();
  int commission = gm ? gm->Commission : 0;
  stakes = std::move(stakeList);
  wins.clear();
  // The prize is twice the stake less the commission: a stake of 100 at 10 percent gives 100 * 90
  // * 2 / 100 = 180. Fractions are cut off.
  for (int s : stakes) wins.push_back(int(long(s) * (100 - commission) * 2 / 100));
  count = 0;
  ShowStake();
}

// Online and private play take the amounts from the labels and hand over to a callback, if one is
// set. Private play also hides the panel, jackpot does nothing, and the remaining ways start a
// match here.
void MultiplayerModeSettings::OnStart() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  auto takeStake = [&] {
    gm->RoomStakeMoney = stake_money ? int(DigitsOf(stake_money->text)) : 0;
    gm->RoomWinMoney = win_money ? float(DigitsOf(win_money->text)) : 0;
  };
  switch (gm->_Wifi) {
    case WIFI::online:
      takeStake();
      if (checkRoom) checkRoom();
      return;
    case WIFI::privateRoom:
      takeStake();
      if (createRoom) createRoom();
      gameObject()->SetActive(false);
      return;
    case WIFI::jackpot:
      return;
    default:
      OnStartGame();
  }
}

// A name in SelectPlayer2 wins over one in SelectPlayer. Spaces alone count as empty, so the
// caller falls back to the default name.
std::string MultiplayerModeSettings::TypedName(int seat) const {
  auto typed = [seat](const std::vector<engine::Handle<engine::GameObject>>& row) -> std::string {
    if (seat >= int(row.size()) || !row[seat]) return "";
    engine::GameObject* field = row[seat]->child("PlayerName");
    auto* input = field ? field->GetComponent<engine::Input>() : nullptr;
    return input ? Trimmed(input->value) : "";
  };
  std::string second = typed(SelectPlayer2);
  return second.empty() ? typed(SelectPlayer) : second;
}

void MultiplayerModeSettings::OnStartGame() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // In Online_Bot_Mode the names already in GameManager stand. Otherwise all six are filled in,
  // whatever the seat count.
  if (!gm->Online_Bot_Mode) {
    playersName.clear();
    for (int seat = 0; seat < 6; ++seat) {
      std::string name = TypedName(seat);
      playersName.push_back(name.empty() ? DefaultName(gm->_Wifi, seat) : name);
    }
    gm->playerNames = playersName;
  }
  // A signed-in player plays under their account name; without one the typed name stands.
  if (!gm->UserName.empty()) {
    // Makes sure there is a first place to write the account name to.
    if (gm->playerNames.empty()) gm->playerNames.resize(1);
    gm->playerNames[0] = gm->UserName;
  }
  gm->playerColors = players;
  // Done before the load, while the name fields can still be read.
  KeepChoices();
  engine::SceneManager::Load("GameScene");
}
