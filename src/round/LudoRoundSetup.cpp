// LudoRoundController: creation and start: board layout, seats, colours, names, player list turn.
#include <algorithm>

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "round/GameUIController.h"
#include "round/LudoRoundController.h"
#include "round/RoundText.h"
#include "rules/BoardGeometry.h"

namespace {

// A null object is ignored, so the layout code can pass optional scene references and the results
// of child lookups without testing them first.
void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

// An object that is missing or has no Sprite component is left as it is, so one absent piece of
// art does not stop the rest of the layout.
void SetSprite(engine::GameObject* o, const std::string& name) {
  if (!o) return;
  if (auto* s = o->GetComponent<engine::Sprite>()) s->spriteName = name;
}

void SetLabel(engine::GameObject* o, const std::string& text) {
  if (!o) return;
  if (auto* l = o->GetComponent<engine::Label>()) l->text = text;
}

// The yard's pawn places (children "0".."3") take the seat's socket; its "Ground" keeps the yard art.
void ColourYardPlaces(engine::GameObject* yard, const std::string& colour) {
  if (!yard) return;
  for (int n = 0; n < rules::kPawnsPerSeat; ++n) SetSprite(yard->child(std::to_string(n)), "pawnBg_" + colour);
}

// The clamp keeps the lookup inside entries 0 to 5 of playerColors, so a seat of 7 reads entry 5
// and a negative seat reads entry 0.
std::string ColourOf(const GameManager& gm, int seat) {
  return std::string(PlayerTypeName(gm.playerColors[std::clamp(seat, 0, 5)]));
}

}  // namespace

// The result is null when the current round controller is of another kind or does not exist, so
// callers have to test it.
LudoRoundController* LudoRoundController::Instance() {
  return dynamic_cast<LudoRoundController*>(RoundControllerBase::Instance());
}

// The order of the steps matters. playerCount decides the layout, the layout fills
// PlayerControllers, and SetUpMode and NameSeats walk that list. ReArray has to run before
// NameSeats, because online seat i takes its name from Users[i].
void LudoRoundController::Awake() {
  // When the singleton is not claimed, nothing is laid out and claimed_ is not set, which makes
  // Start return at once as well.
  if (!ClaimSingleton(false)) return;
  claimed_ = true;
  GameManager& gm = *GameManager::Instance();
  gm.EndGame = false;
  gm.CurrentRounds += 1;
  if (prizePool) prizePool->text = "PKR " + FloatText(gm.RoomWinMoney);
  // A match with computer opponents started from a lobby table: the lobby leaves its server room
  // itself before it loads this scene.
  ShowLoaderFor(2.0f);
  const bool showsStake = gm._Wifi == WIFI::online || gm._Wifi == WIFI::privateRoom || gm.Online_Bot_Mode;
  Show(WinmoneyUI, showsStake);
  Show(BidsUI, showsStake);
  if (showsStake) {
    if (WinmoneyUI) SetLabel(WinmoneyUI->child("Winmoney"), FloatText(gm.RoomWinMoney));
    if (BidsUI) SetLabel(BidsUI->child("Bids"), std::to_string(gm.RoomStakeMoney));
  }
  if (MyPoints) MyPoints->text = ThousandsNoDecimals(gm.Points);
  // The numeric value of the game type is used directly as the number of players, so its
  // enumerators have to match the seat counts.
  playerCount = static_cast<int>(gm._GamePlayType);
  LayOutBoard();
  SetUpDice();
  SetUpMode();
  if (IsOnlineWifi(gm._Wifi)) {
    // The front user is remembered before ReArray rotates the list, since that is the one who
    // moves first. With users A, B, C, D and C playing here, the list becomes C, D, A, B, and the
    // search below finds A at index 2, which becomes firstTurnId.
    firstUser = gm.Users.empty() ? UserInfo{} : gm.Users.front();
    ReArray();
    // Seat 0 starts when the list is empty.
    firstTurnId = 0;
    for (size_t i = 0; i < gm.Users.size(); ++i)
      if (gm.Users[i].userid == firstUser.userid) {
        firstTurnId = static_cast<int>(i);
        break;
      }
  } else if (!gm.Online_Bot_Mode) {
    // A match that is neither online nor in Online_Bot_Mode has no prize. The amount is cleared
    // here so that the label below is written from zero.
    gm.RoomWinMoney = 0;
  }
  if (WinMoneyLabel) WinMoneyLabel->text = ThousandsNoDecimals(gm.RoomWinMoney);
  NameSeats();
}

// PlayerControllers and UserDetails grow together, so one index serves both. A pawn's turnId is
// the seat's place in the turn order, not its corner: in a two-player match the seat at corner 2
// is added second and its pawns get turnId 1. The seat must not be null.
void LudoRoundController::AddSeat(LudoPlayerController* seat) {
  PlayerControllers.push_back(seat);
  UserDetails.emplace_back();
  const int index = static_cast<int>(PlayerControllers.size()) - 1;
  for (LudoPawnController* pawn : seat->AllPawns()) pawn->turnId = index;
}

// Both lists are emptied together to keep their indexes in step, then the chosen layout fills them
// through AddSeat. Up to four players use the small board, five or six the large one.
void LudoRoundController::LayOutBoard() {
  PlayerControllers.clear();
  UserDetails.clear();
  if (playerCount < 5) LayOutFourSeatBoard();
  else LayOutSixSeatBoard();
}

void LudoRoundController::LayOutFourSeatBoard() {
  GameManager& gm = *GameManager::Instance();
  for (auto* o : {Line6p, Board6p, Pawns6p, Yards6P, Paths6p, DiceController}) Show(o, false);
  for (auto* s : players6p) if (s) Show(s->gameObject(), false);
  for (auto* o : {Line4p, Board4p, Pawns4p, Yards4P, Paths4p}) Show(o, true);
  SetSprite(Board4p, "board");
  // Entry i is the board corner of the i-th seat in turn order. Two players sit at corners 0 and
  // 2, facing each other, while three or four fill the corners from 0 upwards.
  std::vector<int> corners = playerCount >= 4 ? std::vector<int>{0, 1, 2, 3}
                             : playerCount == 3 ? std::vector<int>{0, 1, 2}
                                                : std::vector<int>{0, 2};
  for (int c = 0; c < 4; ++c) {
    const std::string k = ColourOf(gm, c);
    LudoPlayerController* seat = players4p[c];
    if (!seat) continue;
    // Pawns and yard places are coloured for each corner that has a seat, whether or not it is
    // played. Visibility is settled separately below.
    for (LudoPawnController* pawn : seat->AllPawns()) SetSprite(pawn->gameObject(), k);
    engine::GameObject* yard = Yards4P ? Yards4P->child(std::to_string(c)) : nullptr;
    ColourYardPlaces(yard, k);
    // An unused corner has its seat, its pawns and its yard hidden together, so no part of it
    // stays on the board.
    const bool used = std::find(corners.begin(), corners.end(), c) != corners.end();
    Show(seat->gameObject(), used);
    Show(seat->Pawns, used);
    Show(yard, used);
  }
  // The seats are added in the order of corners, and this order is the turn order for the whole
  // match.
  for (int c : corners) AddSeat(players4p[c]);
  for (size_t i = 0; i < corners.size(); ++i) {
    const int c = corners[i];
    // The mark has to match the seat's pawns, which were coloured by corner. With two players the
    // second seat has i = 1 but stands at corner 2, so the corner is used. With three or four
    // players both numbers are the same.
    const int colourSeat = playerCount == 2 ? c : static_cast<int>(i);
    SetSprite(players4p[c]->gameObject()->child("FramePanel/Image"), "TurnMark_" + ColourOf(gm, colourSeat));
  }
  // The local player sits at corner 0 in every four-seat layout. NameSeats runs later in Awake and
  // may write this name again.
  if (players4p[0]) players4p[0]->SetNickName(gm.UserName);
}

// Each seat that exists is added to PlayerControllers, even one that is not played. A five-player
// match can therefore hold six controllers with playerCount at 5, and code that walks the players
// has to stop at playerCount as well as at the end of the list.
void LudoRoundController::LayOutSixSeatBoard() {
  GameManager& gm = *GameManager::Instance();
  for (auto* o : {Line4p, Board4p, Pawns4p, Yards4P, Paths4p}) Show(o, false);
  for (auto* s : players4p) if (s) Show(s->gameObject(), false);
  for (auto* o : {Line6p, Board6p, Pawns6p, Yards6P, Paths6p, DiceController}) Show(o, true);
  SetSprite(Board6p, "board6p_" + std::string(PlayerTypeName(static_cast<int>(gm._PlayerType))));
  for (int p = 0; p < 6; ++p) {
    LudoPlayerController* seat = players6p[p];
    if (!seat) continue;
    const std::string k = ColourOf(gm, p);
    for (LudoPawnController* pawn : seat->AllPawns()) SetSprite(pawn->gameObject(), "pawn_" + k);
    engine::GameObject* yard = Yards6P ? Yards6P->child(std::to_string(p)) : nullptr;
    ColourYardPlaces(yard, k);
    AddSeat(seat);
    // Players fill the large board from seat 0 upwards, so with five players only seat 5 is
    // hidden.
    const bool used = p < playerCount;
    Show(seat->gameObject(), used);
    Show(seat->Pawns, used);
    Show(yard, used);
    SetSprite(seat->gameObject()->child("Timer/Timer"), "timer_circle_" + k);
    SetSprite(seat->gameObject()->child("FramePanel/Image"), "TurnMark_" + k);
  }
}

void LudoRoundController::SetUpDice() {
  GameManager& gm = *GameManager::Instance();
  // In an offline match every seat gets an active die, because all players share this device.
  // Otherwise only the first seat does. Against the computer, each seat but the first is also
  // switched to automatic play.
  auto setUp = [&](LudoPlayerController* seat, bool first) {
    if (!seat || !seat->DiceController) return;
    if (gm._Wifi == WIFI::offline || first) seat->DiceController->Active_DiceInit_Click();
    else seat->DiceController->NoneActive_DiceInit_Click();
    if (gm._Wifi == WIFI::vsComputer && !first) {
      seat->isAUTO = true;
      seat->SetComputer(true);
    }
  };
  // The seats of both boards are prepared, shown or not, so this step does not depend on the
  // layout. On either board index 0 is the local seat.
  for (size_t i = 0; i < players4p.size(); ++i) setUp(players4p[i], i == 0);
  for (size_t i = 0; i < players6p.size(); ++i) setUp(players6p[i], i == 0);
}

void LudoRoundController::SetUpMode() {
  GameManager& gm = *GameManager::Instance();
  engine::GameObject* board = playerCount < 5 ? Board4p : Board6p;
  // The arrows are expected to be the first child of the board object, so the order of the
  // children in the scene matters here. A board without children is skipped.
  if (board && !board->children().empty()) Show(board->children().front(), gm._GameMode == GameMode::arrow);
  for (LudoPlayerController* seat : PlayerControllers) seat->SetQuickModeMarker(gm._GameMode == GameMode::quick);
}

// Online names come from the server's user list. Other matches pick the first that applies: a name
// entered for the seat, the local user's name for seat 0, then a numbered default.
void LudoRoundController::NameSeats() {
  GameManager& gm = *GameManager::Instance();
  const bool online = IsOnlineWifi(gm._Wifi);
  for (size_t i = 0; i < PlayerControllers.size(); ++i) {
    LudoPlayerController* seat = PlayerControllers[i];
    if (online) {
      // A seat without a user keeps its empty userid in UserDetails, and Start then sends no
      // request for it.
      if (static_cast<int>(i) >= playerCount || i >= gm.Users.size()) continue;
      seat->SetNickName(gm.Users[i].name);
      UserDetails[i].username = gm.Users[i].name;
      UserDetails[i].userid = gm.Users[i].userid;
      continue;
    }
    std::string name;
    // With no name entered, index 2 becomes "Computer 2" against the computer but "Player 3" in a
    // pass-and-play match, because the first seat is not counted among the computers.
    if (i < gm.playerNames.size() && !gm.playerNames[i].empty()) name = gm.playerNames[i];
    else if (i == 0 && !gm.UserName.empty()) name = gm.UserName;
    else if (gm._Wifi == WIFI::vsComputer && i > 0) name = "Computer " + std::to_string(i);
    else name = "Player " + std::to_string(i + 1);
    // Practice mode replaces even an entered name, on every seat but the first.
    if (gm.isPracticeMode && i > 0) name = "Ludo Kelo";
    seat->SetNickName(name);
    UserDetails[i].username = name;
  }
}

// Rotates Users so that the local user comes first and lands on seat 0, and labels the seats by
// order of play. A repeated call finds the local user already in front: the order stays, but the
// labels are then written as for a first mover.
void LudoRoundController::ReArray() {
  GameManager& gm = *GameManager::Instance();
  buffUsers.clear();
  int index = 0;
  for (size_t i = 0; i < gm.Users.size(); ++i) {
    buffUsers.push_back(gm.Users[i]);
    // If the local user is not in the list, index stays 0 and the order does not change.
    if (gm.Users[i].userid == gm.UserID) index = static_cast<int>(i);
  }
  auto label = [&](int i, const char* text) {
    if (moverNameList[i]) moverNameList[i]->text = text;
  };
  // The parent is switched rather than the label itself, so whatever surrounds the text appears
  // and disappears with it.
  auto showLabel = [&](int i, bool on) {
    if (moverNameList[i] && moverNameList[i]->gameObject()->parent())
      moverNameList[i]->gameObject()->parent()->SetActive(on);
  };
  if (playerCount == 4) {
    static const char* kTable[4][4] = {
        {"First Mover", "Second Mover", "Third Mover", "Fourth Mover"},
        {"Fourth Mover", "First Mover", "Seoncd Mover", "Third Mover"},
        {"Third Mover", "Fourth Mover", "First Mover", "Seoncd Mover"},
        {"Second Mover", "Third Mover", "Fourth Mover", "First Mover"},
    };
    // The clamp keeps the row inside the table when the list holds more than four users.
    const int row = std::clamp(index, 0, 3);
    for (int i = 0; i < 4; ++i) {
      label(i, kTable[row][i]);
      showLabel(i, true);
    }
  } else if (playerCount == 2) {
    // Two players sit at corners 0 and 2, so those two labels are used and the other two are
    // hidden. A local user who was second in the list is labelled as second at corner 0.
    label(0, index == 1 ? "Second Mover" : "First Mover");
    label(2, index == 1 ? "First Mover" : "Second Mover");
    showLabel(0, true);
    showLabel(2, true);
    showLabel(1, false);
    showLabel(3, false);
  }
  gm.Users.clear();
  // The copy is read in a circle from the local user, which keeps the turn order. With four users
  // and index 2 the old places are read as 2, 3, 0, 1. An empty list never enters the loop, so
  // there is no division by zero.
  for (size_t k = 0; k < buffUsers.size(); ++k) gm.Users.push_back(buffUsers[(index + k) % buffUsers.size()]);
}

// Runs after Awake has laid out and named the seats. The match handlers are registered before the
// first turn is given out.
void LudoRoundController::Start() {
  if (!claimed_) return;
  GameManager& gm = *GameManager::Instance();
  gm.JoinTM = false;
  if (SocketManager* sm = SocketManager::Instance()) {
    socket = sm->GetSocketIOComponent();
  }
  turns_.RegisterMatchHandlers();
  resilience_.StartHeartbeat();
  const bool online = IsOnlineWifi(gm._Wifi);
  if (online || gm.Online_Bot_Mode) {
    // The match counts as played from its start, not from its end.
    gm.Online_Multiplayer.played += 1;
    // NameSeats fills the userid only for online seats, so seats without a server account are
    // passed over.
    for (const UserDetail& d : UserDetails)
      if (!d.userid.empty()) GetUserInfo(d.userid);
  } else if (!PlayerControllers.empty() && PlayerControllers[0]->Photo) {
    engine::Texture* photo = PlayerControllers[0]->Photo;
    if (gm.AvatarURL.empty()) {
      photo->image = gm.AvatarImage;
    } else if (Global* global = Global::Instance()) {
      // The download may finish after the scene is gone. The handle is then empty and the image is
      // dropped instead of being written to a destroyed texture.
      global->DownloadImageFromURL(gm.AvatarURL, [h = engine::Handle<engine::Texture>(photo)](auto image) {
        if (h) h->image = std::move(image);
      });
    }
  }
  OnNext_Turn();
  if (online) resilience_.StartConnectionWatch();
  if (gm._Wifi == WIFI::vsComputer) {
    ReArray();
    PlayTimer();
  }
}

void LudoRoundController::GetUserInfo(const std::string& userid) {
  JsonRequest request;
  request.Add("userid", userid);
  Emit("REQ_USER_INFO", request);
}

void LudoRoundController::GetUserInfoResult(const net::Json& evt) {
  engine::Log("Get User Details Result is " + Global::PrintJsonObject(evt));
  // On any other result the seat keeps the details it already has.
  if (net::JsonToString(evt, "result") != "success") return;
  UserDetail got;
  got.username = net::JsonToString(evt, "username");
  got.userid = net::JsonToString(evt, "userid");
  got.photoURL = net::JsonToString(evt, "photo");
  got.points = Global::ParseInt(net::JsonToString(evt, "points"));
  got.level = Global::BareInt(evt, "level");
  got.referral_count = Global::BareInt(evt, "referral_count");
  const net::Json& om = net::Field(evt, "online_multiplayer");
  got.online_multiplayer = {Global::BareInt(om, "played"), Global::BareInt(om, "won")};
  const net::Json& fm = net::Field(evt, "friend_multiplayer");
  got.friend_multiplayer = {Global::BareInt(fm, "played"), Global::BareInt(fm, "won")};
  const net::Json& tc = net::Field(evt, "tokens_captured");
  got.tokens_captured = {Global::BareInt(tc, "mine"), Global::BareInt(tc, "opponents")};
  const net::Json& ws = net::Field(evt, "won_streaks");
  got.won_streaks = {Global::BareInt(ws, "current"), Global::BareInt(ws, "best")};
  // The reply is matched by username, so it takes effect only after NameSeats has stored the
  // names. The first seat with that name takes the whole record, and the search stops there.
  for (size_t i = 0; i < UserDetails.size(); ++i) {
    if (UserDetails[i].username != got.username) continue;
    UserDetails[i] = got;
    LudoPlayerController* seat = i < PlayerControllers.size() ? PlayerControllers[i] : nullptr;
    if (!got.photoURL.empty() && seat && seat->Photo) {
      if (Global* global = Global::Instance()) {
        global->DownloadImageFromURL(got.photoURL, [h = engine::Handle<engine::Texture>(seat->Photo)](auto image) {
          if (h) h->image = std::move(image);
        });
      }
    }
    break;
  }
}

void LudoRoundController::HideLoader() {
  if (Loading) Loading->SetActive(false);
}

// Without a loader object no routine is started either.
void LudoRoundController::ShowLoaderFor(float seconds) {
  if (!Loading) return;
  Loading->SetActive(true);
  StartRoutine(LoaderRoutine(engine::Handle<LudoRoundController>(this), seconds));
}

// The routine holds a handle instead of a plain pointer, because the controller can be destroyed
// during the wait.
engine::Routine LudoRoundController::LoaderRoutine(engine::Handle<LudoRoundController> self, float seconds) {
  co_await engine::WaitSeconds(seconds);
  if (self) self->HideLoader();
}

// The panel is looked up in the scene on each call. A missing camera or component counts as no
// open panel.
bool LudoRoundController::IsAnyPanelOpen() const {
  engine::GameObject* camera = engine::GameObject::Find("UI Root/Camera");
  auto* ui = camera ? camera->GetComponent<GameUIController>() : nullptr;
  return ui && ui->isOpenAnyPanel;
}

void LudoRoundController::OnDestroy() { DisableEvents(); }

void LudoRoundController::OnApplicationPause(bool paused) { resilience_.OnApplicationPause(paused); }

void LudoRoundController::OnApplicationQuit() { results_.OnApplicationQuit(); }

// ---- The end of the match: the entry points of the scene's buttons and the board pieces

void LudoRoundController::OnRank(int winner) { results_.OnRank(winner); }
void LudoRoundController::OnSeatFinished(int seat) { results_.OnSeatFinished(seat); }
void LudoRoundController::LeaveGame() { results_.LeaveGame(); }
void LudoRoundController::ShowGameOverScreen() { results_.ShowGameOverScreen(); }
void LudoRoundController::ShowRankResult(const std::string& outer) { results_.ShowRankResult(outer); }
void LudoRoundController::CloseRankingPanel() { results_.CloseRankingPanel(); }
void LudoRoundController::ClickExitGame() { results_.ClickExitGame(); }
void LudoRoundController::ClickYes() { results_.ClickYes(); }
void LudoRoundController::ClickNo() { results_.ClickNo(); }
void LudoRoundController::UserForceLeaveGame() { results_.UserForceLeaveGame(); }
void LudoRoundController::Click_PrizePool() { results_.Click_PrizePool(); }
void LudoRoundController::Click_Gotit() { results_.Click_Gotit(); }
