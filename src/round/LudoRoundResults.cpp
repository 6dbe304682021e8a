// LudoRoundController: the end of a match: places, the result panel, reports, leaving, menu return.
#include <algorithm>
#include <string_view>

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/JsonRequest.h"
#include "appstate/UserDataUpdater.h"
#include "board/LudoDiceController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "round/LudoRoundController.h"
#include "round/RoundText.h"
#include "round/TimerManager.h"

namespace {

void SetChildLabel(engine::GameObject* row, const char* name, const std::string& text) {
  if (!row) return;
  if (engine::GameObject* c = row->child(name))
    if (auto* l = c->GetComponent<engine::Label>()) l->text = text;
}

void RepositionGrid(engine::GameObject* grid) {
  if (!grid) return;
  if (auto* g = grid->GetComponent<engine::Grid>()) g->Reposition();
}

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Result sounds: the local player's first place, and the coin burst that ends the points count-up.
constexpr std::string_view kWinClip = "win";
constexpr std::string_view kCoinsClip = "coins";

}  // namespace

// ---- Places

std::vector<float> LudoRoundController::PrizeList() const {
  // Prizes by place, counted from 0. A table of more than two seats uses the three WinAmt_4
  // amounts, so with four seats place 2 gets WinAmt_4_3 and place 3 gets 0.
  const GameManager& gm = *GameManager::Instance();
  if (playerCount > 2) return {gm.WinAmt_4_1, gm.WinAmt_4_2, gm.WinAmt_4_3, 0};
  return {gm.RoomWinMoney, 0};
}

// Negative places and places past the end of the list, such as place 5 of a six-seat table, pay 0.
float LudoRoundController::PrizeOf(int place) const {
  auto prizes = PrizeList();
  return place >= 0 && place < static_cast<int>(prizes.size()) ? prizes[place] : 0;
}

// Not the same as matchOver_: ShowRankResult sets that flag at once, while StopAllRoutine
// activates the panel about 2 s later.
bool LudoRoundController::resultShown() const { return GameEndPopup && GameEndPopup->activeSelf(); }

// `winner` is a seat index, while Ranking holds board positions (TurnId). Places already entered
// stand; the winner is appended if missing, then the other seats in seat order. With seats at
// positions 0 and 2 and seat 1 winning, an empty Ranking becomes 2, 0, which is full and opens the
// result. The matchOver_ test keeps a later call from showing it again.
void LudoRoundController::OnRank(int winner) {
  const int position = winner >= 0 && winner < static_cast<int>(PlayerControllers.size())
                           ? PlayerControllers[winner]->TurnId : winner;
  if (!Contains(Ranking, position)) Ranking.push_back(position);
  for (int i = 0; i < playerCount && i < static_cast<int>(PlayerControllers.size()); ++i) {
    PlayerControllers[i]->Stopplay();
    const int p = PlayerControllers[i]->TurnId;
    if (!Contains(Ranking, p)) Ranking.push_back(p);
  }
  if (static_cast<int>(Ranking.size()) >= playerCount && !matchOver_) ShowRankResult("");
}

// With four seats the first two finishes are just noted; the third brings Ranking to 3, and OnRank
// then adds the last seat and ends the match. With two seats the first finish is enough.
void LudoRoundController::OnSeatFinished(int seat) {
  if (seat < 0 || seat >= static_cast<int>(PlayerControllers.size())) return;
  const int position = PlayerControllers[seat]->TurnId;
  if (!Contains(Ranking, position)) Ranking.push_back(position);
  // Play goes on while two or more seats still race; the last one takes the last place.
  if (static_cast<int>(Ranking.size()) >= playerCount - 1) OnRank(seat);
}

void LudoRoundController::ShowGameOverScreen() {
  GameManager& gm = *GameManager::Instance();
  // The result is shown already (the server's places, or this board's own end): it stands.
  if (matchOver_) return;
  alreadyPlayedTimer = false;
  gm.EndGame = true;
  Ranking.clear();
  const int seats = std::min(playerCount, static_cast<int>(PlayerControllers.size()));
  std::vector<int> scores;
  for (int i = 0; i < seats; ++i) scores.push_back(PlayerControllers[i]->Score);
  std::sort(scores.begin(), scores.end(), std::greater<int>());
  for (int s : scores) engine::Log("PlayerControllers >>>>>> :  " + std::to_string(s));
  // Seats with a timeChance of 3 or more are collected in `out` and go behind the others whatever
  // their score: 80 points with timeChance 3 comes after 10 points with timeChance 0.
  std::vector<int> out;
  for (int s : scores) {
    for (int i = 0; i < seats; ++i) {
      LudoPlayerController* seat = PlayerControllers[i];
      if (seat->Score != s) continue;
      if (seat->timeChance < 3) Ranking.push_back(seat->TurnId);
      else out.push_back(seat->TurnId);
    }
  }
  Ranking.insert(Ranking.end(), out.begin(), out.end());
  // Equal scores make the loop above visit the same seats again: 50, 30, 50 sorts to 50, 50, 30,
  // and both seats with 50 are entered twice. Keeping the first entry of each position leaves one
  // per seat, with ties in seat order.
  std::vector<int> unique;
  for (int p : Ranking)
    if (!Contains(unique, p)) unique.push_back(p);
  Ranking = unique;
  for (int p : Ranking) engine::Log("TurnID List >>>>>> :  " + std::to_string(p));
  engine::Log("ranking Count >>>>>>>>  " + std::to_string(Ranking.size()));
  PauseSeats();
  // Giving up puts the local player, at board position 0, last whatever the scores say. Four seats
  // at positions 0 to 3 give 1, 2, 3, 0, the others in seat order; in a two-seat match the
  // opponent sits at position 2.
  if (gm.giveUp) {
    if (seats == 2) {
      Ranking = {2, 0};
      gm.giveUp = false;
    } else if (seats == 4) {
      Ranking.clear();
      for (int i = 0; i < seats; ++i)
        if (PlayerControllers[i]->TurnId != 0) Ranking.push_back(PlayerControllers[i]->TurnId);
      Ranking.push_back(0);
      gm.giveUp = false;
    }
  }
  if (static_cast<int>(Ranking.size()) == playerCount) ShowRankResult("");
}

// Ends the match on this board: stops the clock, sets matchOver_, fills the rows and sends the
// reports. `outer` is the id of a player who went away, and the local user's own id selects the
// second branch. The test for an empty UserID keeps an unset id from matching an empty `outer`.
// The rows are filled while the panel is still hidden, since the routine behind StartStopAll opens
// it after 2 s.
void LudoRoundController::ShowRankResult(const std::string& outer) {
  GameManager& gm = *GameManager::Instance();
  if (TimerManager* clock = TimerManager::Instance(); clock && clock->started()) clock->StopTimer();
  matchOver_ = true;
  StartStopAll();
  if (outer != gm.UserID || gm.UserID.empty()) {
    // The local place: where the local seat's board position stands in the ranking.
    int place = 0;
    if (LudoPlayerController* local = LocalSeat()) {
      for (size_t k = 0; k < Ranking.size(); ++k)
        if (Ranking[k] == local->TurnId) place = static_cast<int>(k);
    }
    // The rows must exist before ShowResultLine runs, because in pass and play it reads the
    // winner's name from the first row.
    BuildRankRows();
    ReportLocalResult(place);
    ShowResultLine(place);
  } else {
    // The server names the local user as the one who went away: the opponent wins.
    const bool jackpot = gm._Wifi == WIFI::jackpot;
    // Seat 1, the opponent, is added first so that its row comes on top: it takes place 0 with the
    // first prize, and seat 0 takes place 1.
    for (int i : {1, 0}) {
      if (i >= static_cast<int>(PlayerControllers.size()) || !RankGrid) continue;
      engine::GameObject* row = engine::Instantiate(RankItem, RankGrid);
      SetChildLabel(row, "Username", PlayerControllers[i]->nickName());
      SetChildLabel(row, "+balance", jackpot ? "0" : PrizeText(PrizeOf(i == 1 ? 0 : 1)));
      SetChildLabel(row, "Score", std::to_string(PlayerControllers[i]->Score));
      SetChildLabel(row, "RankNo", RankWord(i == 1 ? 0 : 1));
    }
    const bool opponentIsUser = PlayerControllers.size() > 1 && PlayerControllers[1]->nickName() == gm.UserName;
    ShowResultLine(opponentIsUser ? 0 : 1);
    if (opponentIsUser) {
      if (Firework) Firework->SetActive(true);
      PlaySound(kWinClip);
      const float before = gm.Points;
      gm.Points += PrizeOf(0);
      Count(gm.Points, before);
    }
    UpdateUserInfo(0);
  }
  if (RankGrid && static_cast<int>(RankGrid->children().size()) > static_cast<int>(PlayerControllers.size())) {
    // The ranking was shown twice: the second set of rows goes, last row first.
    const auto& rows = RankGrid->children();
    // Runs from the last row down to the seat count: with 4 seats and 8 rows it destroys 7, 6, 5
    // and 4. Going backwards leaves the indices still to come valid should the list shrink.
    for (size_t i = rows.size(); i-- > PlayerControllers.size();) engine::GameObject::Destroy(rows[i]);
  }
  UpdateJackpotInfo();
  RepositionGrid(RankGrid);
  StartStopAll();
}

// Turns Ranking into seat indices and adds a row for each seat. Positions without a seat here and
// repeated ones are skipped, so a seat gets exactly one row, and its index in `order` is its
// place, which picks the prize and the rank word.
void LudoRoundController::BuildRankRows() {
  GameManager& gm = *GameManager::Instance();
  if (!RankGrid || !RankItem) return;
  const int seats = std::min(playerCount, static_cast<int>(PlayerControllers.size()));
  // Rows in order of places: the ranking first, then any seat it misses by score.
  std::vector<int> order;
  for (int position : Ranking) {
    int i = SeatIndexOfPosition(position);
    if (i >= 0 && i < seats && !Contains(order, i)) order.push_back(i);
  }
  std::vector<int> rest;
  for (int i = 0; i < seats; ++i)
    if (!Contains(order, i)) rest.push_back(i);
  // The stable sort keeps tied seats in seat order: if seats 1, 2 and 3 are left with 20, 35 and
  // 20 points, they follow as 2, 1, 3.
  std::stable_sort(rest.begin(), rest.end(),
                   [&](int a, int b) { return PlayerControllers[a]->Score > PlayerControllers[b]->Score; });
  order.insert(order.end(), rest.begin(), rest.end());
  const bool jackpot = gm._Wifi == WIFI::jackpot;
  for (size_t k = 0; k < order.size(); ++k) {
    LudoPlayerController* seat = PlayerControllers[order[k]];
    engine::GameObject* row = engine::Instantiate(RankItem, RankGrid);
    SetChildLabel(row, "Username", seat->nickName());
    SetChildLabel(row, "+balance", jackpot ? "0" : PrizeText(PrizeOf(static_cast<int>(k))));
    SetChildLabel(row, "Score", std::to_string(seat->Score));
    SetChildLabel(row, "RankNo", RankWord(static_cast<int>(k)));
    if (engine::GameObject* avatar = row ? row->child("Avatar") : nullptr)
      if (auto* t = avatar->GetComponent<engine::Texture>(); t && seat->Photo) t->image = seat->Photo->image;
    engine::Log("AllPlayer Score Index is " + std::to_string(seats));
  }
}

// `place` counts from 0. The label and the firework are set on every call, but the sound, the
// history entry and the user update stand behind resultReported_, so showing the result again does
// not report it twice.
void LudoRoundController::ReportLocalResult(int place) {
  GameManager& gm = *GameManager::Instance();
  const bool jackpot = gm._Wifi == WIFI::jackpot;
  const float prize = PrizeOf(place);
  if (playerCount == 2) {
    if (place == 0) {
      if (winText) winText->text = jackpot ? "" : PrizeText(PrizeOf(0));
      if (Firework) Firework->SetActive(true);
    } else {
      if (winText) winText->text = "";
      if (Firework) Firework->SetActive(false);
    }
  } else if (playerCount == 4) {
    if (winText) winText->text = std::to_string(place + 1);
    if (Firework) Firework->SetActive(place == 0);
  }
  // One result per player and match, reported once: a first place, and a second or third place
  // of a larger table, is a "Win" with its prize; the last places are a "Lose". A pass-and-play
  // match has no single local player and reports nothing, though its first seat's win sounds as
  // the panel shows it.
  if (resultReported_) return;
  // Set before the pass-and-play return, so that ReportLeftMatch stays silent after a shown result
  // in that mode too.
  resultReported_ = true;
  if (place == 0) PlaySound(kWinClip);
  if (gm._Wifi == WIFI::offline) return;
  // Two seats give 0, three give min(2, 1) = 1, and four give min(2, 2) = 2, which leaves place 3
  // as the one losing place. ShowResultLine uses the same rule; change both together, or the
  // sentence and the recorded result will disagree.
  const int lastWinningPlace = playerCount == 2 ? 0 : std::min(2, playerCount - 2);
  const bool won = place <= lastWinningPlace;
  // A jackpot round records only its losses; the jackpot's own list carries the score.
  if (!(jackpot && won)) AddGameHistory(won ? prize : 0, won ? "Win" : "Lose");
  if (!jackpot) {
    if (playerCount == 2 && won) UpdateUserInfo(gm.RoomWinMoney);
    else if (playerCount > 2) UpdateUserInfo(won ? prize : 0);
  }
}

// The sentence under the result's title. Pass and play has no single local player: it names the
// winner instead.
void LudoRoundController::ShowResultLine(int place) {
  if (!resultLine) return;
  const GameManager& gm = *GameManager::Instance();
  if (gm._Wifi == WIFI::offline) {
    const engine::GameObject* first = RankGrid && !RankGrid->children().empty() ? RankGrid->children().front() : nullptr;
    const engine::GameObject* name = first ? first->child("Username") : nullptr;
    const auto* label = name ? name->GetComponent<engine::Label>() : nullptr;
    resultLine->text = label && !label->text.empty() ? label->text + " wins!" : "";
    return;
  }
  // The places that win, as the result reports count them: the first of two, else the first three
  // with at least one seat behind them.
  const int lastWinningPlace = playerCount <= 2 ? 0 : std::min(2, playerCount - 2);
  const bool won = place <= lastWinningPlace;
  const float prize = gm._Wifi == WIFI::jackpot || !won ? 0 : PrizeOf(place);
  resultLine->text = ResultLine(place, playerCount, won, prize);
}

// ---- Stop-all, count-up

void LudoRoundController::StartStopAll() { StartRoutine(StopAllRoutine(engine::Handle<LudoRoundController>(this))); }

// EndGame is set before the wait, the rest follows 2 s later. The sound setting goes off after the
// wait, so the win clip started by ShowRankResult begins first. The handle is tested because the
// scene may have been left meanwhile.
engine::Routine LudoRoundController::StopAllRoutine(engine::Handle<LudoRoundController> self) {
  engine::Log("----------All Play Stoped--------");
  GameManager::Instance()->EndGame = true;
  co_await engine::WaitSeconds(2.0f);
  if (!self) co_return;
  GameManager::Instance()->settingData.sound = false;
  if (self->GameEndPopup) {
    self->GameEndPopup->SetActive(true);
    if (engine::GameObject* anim = self->GameEndPopup->child("PopupAnimation"))
      if (auto* a = anim->GetComponent<engine::Animator>(); a && a->HasState("PopupOpen")) a->Play("PopupOpen");
  }
  self->PauseSeats();
  self->DisableEvents();
}

void LudoRoundController::Count(float target, float current) {
  StartRoutine(CountRoutine(engine::Handle<LudoRoundController>(this), target, current));
}

// The speed is the whole difference over 0.8, so the count-up takes about 0.8 s for any amount and
// can also run downwards. From 100 to 260 it is 200 a second, about 3.3 a frame at 60 frames a
// second. With equal values the loop is skipped, and the final label, the vibration and the coins
// come at once.
engine::Routine LudoRoundController::CountRoutine(engine::Handle<LudoRoundController> self, float target, float current) {
  const float speed = (target - current) / 0.8f;
  while (self && (speed > 0 ? current < target : current > target)) {
    current += speed * engine::Time::deltaTime();
    if (speed > 0 ? current >= target : current <= target) break;
    // The cast drops the fraction, so 103.3 shows as 103; the exact target is written after the
    // loop.
    if (self->MyPoints) self->MyPoints->text = ThousandsNoDecimals(static_cast<float>(static_cast<long long>(current)));
    co_await engine::NextFrame();
  }
  if (!self) co_return;
  if (self->MyPoints) self->MyPoints->text = ThousandsNoDecimals(target);
  GameManager::Instance()->Vibrating();
  self->PlaySound(kCoinsClip);
  if (self->CoinEffect) {
    // Switching it off and on restarts an effect still showing from an earlier count. The delayed
    // hide holds a handle to the effect itself, which may be gone by the time the second is over.
    self->CoinEffect->SetActive(false);
    self->CoinEffect->SetActive(true);
    self->Invoke([h = engine::Handle<engine::GameObject>(self->CoinEffect)] {
      if (h) h->SetActive(false);
    }, 1.0f);
  }
}

// ---- Prize pool

void LudoRoundController::Click_PrizePool() {
  GameManager& gm = *GameManager::Instance();
  if (!prizeTrans || !prizeDistribution) return;
  if (engine::GameObject* parent = prizeTrans->parent())
    if (engine::GameObject* fee = parent->child("EntryFee")) SetChildLabel(fee, "value", "PKR " + std::to_string(gm.RoomStakeMoney));
  for (int i = 0; i < playerCount; ++i) {
    engine::GameObject* row = engine::Instantiate(prizeItem, prizeTrans);
    SetChildLabel(row, "Rankno", "Rank " + std::to_string(i + 1));
    if (playerCount == 2) {
      SetChildLabel(row, "prize", PrizeText(i == 0 ? gm.RoomWinMoney : 0));
    } else if (playerCount == 4) {
      const float prizes[] = {gm.WinAmt_4_1, gm.WinAmt_4_2, gm.WinAmt_4_3};
      SetChildLabel(row, "prize", PrizeText(i < 3 ? prizes[i] : 0));
    }
  }
  RepositionGrid(prizeTrans);
  prizeDistribution->SetActive(true);
}

void LudoRoundController::Click_Gotit() {
  if (prizeTrans)
    for (engine::GameObject* row : prizeTrans->children()) engine::GameObject::Destroy(row);
  if (prizeDistribution) prizeDistribution->SetActive(false);
}

// ---- Leaving

void LudoRoundController::ClickExitGame() {
  if (ExitPanel) ExitPanel->SetActive(true);
}

void LudoRoundController::ClickNo() {
  if (ExitPanel) ExitPanel->SetActive(false);
}

void LudoRoundController::ClickYes() {
  GameManager& gm = *GameManager::Instance();
  // The jackpot score goes out first, as UpdateJackpotInfo reads it from the local seat of the
  // scene about to be left.
  if (gm._Wifi == WIFI::jackpot) UpdateJackpotInfo();
  if (gm._Wifi == WIFI::vsComputer) gm.EndGame = true;
  ExitGameScene();
}

// The order matters: CancelGame reads the capture counts of seat 0 and LeaveGame sends through
// this controller, so both come before the scene change.
void LudoRoundController::ExitGameScene() {
  CancelGame();
  LeaveGame();
  engine::SceneManager::Load("MenuScene");
}

void LudoRoundController::CancelGame() {
  GameManager& gm = *GameManager::Instance();
  if (!IsOnlineWifi(gm._Wifi)) return;
  gm.WonStreaks.current = 0;
  if (!PlayerControllers.empty()) {
    gm.TokensCaptued.mine += PlayerControllers[0]->captured_opponent;
    gm.TokensCaptued.opponents += PlayerControllers[0]->captured_mine;
  }
  // This must come after the result reports, which read RoomWinMoney: cleared earlier, a two-seat
  // win would be sent with 0.
  if (gm.RoomWinMoney > 0) gm.RoomWinMoney = 0;
}

void LudoRoundController::LeaveGame() {
  GameManager& gm = *GameManager::Instance();
  gm.EndGame = true;
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("username", gm.UserName).Add("userid", gm.UserID);
  Emit("REQ_LEAVE_ROOM", request);
}

// Leaves without CancelGame, so the capture totals and RoomWinMoney stay as they are. The loss is
// recorded unless a result was reported already.
void LudoRoundController::UserForceLeaveGame() {
  LeaveGame();
  ReportLeftMatch();
  engine::SceneManager::Load("MenuScene");
}

// A player who leaves before the match's result records it as lost; once the result went out,
// leaving reports nothing more (one history entry per player and match).
bool LudoRoundController::ReportLeftMatch() {
  if (resultReported_) return false;
  resultReported_ = true;
  AddGameHistory(0, "Lose");
  return true;
}

// PopupClose plays when the popup's current state is PopupOpen, and MenuReturnRoutine waits half a
// second before leaving, which gives the animation time on screen. With EnableBot at 1 no
// Game_Fore_End request is sent; both branches hide DisconnectedPanel.
void LudoRoundController::CloseRankingPanel() {
  GameManager& gm = *GameManager::Instance();
  if (GameEndPopup)
    if (engine::GameObject* anim = GameEndPopup->child("PopupAnimation"))
      if (auto* a = anim->GetComponent<engine::Animator>(); a && a->currentState() == "PopupOpen" && a->HasState("PopupClose"))
        a->Play("PopupClose");
  if (gm.EnableBot == 1) {
    if (DisconnectedPanel) DisconnectedPanel->SetActive(false);
    gm.EndGame = true;
  } else {
    GameForceEnd();
  }
  StartRoutine(MenuReturnRoutine(engine::Handle<LudoRoundController>(this)));
}

engine::Routine LudoRoundController::MenuReturnRoutine(engine::Handle<LudoRoundController> self) {
  co_await engine::WaitSeconds(0.5f);
  if (!self) co_return;
  self->ExitGameScene();
  engine::SceneManager::Load("MenuScene");
}

void LudoRoundController::GameForceEnd() {
  GameManager& gm = *GameManager::Instance();
  engine::Log("------ Game_Fore_End ------");
  JsonRequest request;
  request.Add("roomid", gm.RoomID);
  Emit("Game_Fore_End", request);
  if (DisconnectedPanel) DisconnectedPanel->SetActive(false);
}

// ---- Server answers about the end

void LudoRoundController::OnGetEndGameResult(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  engine::Log("----Arrived GameEnd response ----");
  StopTurnTimer();
  GameForceEnd();
  if (DisconnectedPanel) DisconnectedPanel->SetActive(false);
  // RankingFromServer replaces Ranking when it returns true and leaves it untouched otherwise.
  // Without a usable order, a two-seat match puts the local player at position 0 ahead of the
  // opponent at position 2.
  if (RankingFromServer(evt)) {
  } else if (playerCount == 2) {
    Ranking = {0, 2};
  } else {
    for (int i = 0; i < playerCount; ++i) Ranking.push_back(i);
  }
  const std::string outer = net::JsonToString(evt, "outerid");
  ShowRankResult(outer);
  // Cleared after the result is shown; a leave answer that arrives later finds no user to remove.
  gm.Users.clear();
}

void LudoRoundController::OnGetLeaveRoomResult(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  const std::string result = net::JsonToString(evt, "result");
  engine::Log(result);
  if (result != "success") return;
  net::JsonToString(evt, "username");
  const std::string userid = net::JsonToString(evt, "userid");
  if (playerCount != 4) return;
  for (size_t i = 0; i < gm.Users.size(); ++i) {
    if (gm.Users[i].userid != userid) continue;
    gm.Users.erase(gm.Users.begin() + static_cast<long>(i));
    engine::Log("check -----------------123123");
    if (i < PlayerControllers.size()) {
      LudoPlayerController* seat = PlayerControllers[i];
      seat->Initialize();
      seat->Stopplay();
      if (seat->DiceController) seat->DiceController->OnDisable_DiceInit();
    }
    // The erase has shifted the list, so the loop ends here instead of going on with an outdated
    // index.
    break;
  }
}

void LudoRoundController::OnGetExitGame(const net::Json&) {
  if (DisconnectedPanel) DisconnectedPanel->SetActive(false);
  ExitGameScene();
}

void LudoRoundController::GetUpdateUserInfoResult(const net::Json& evt) {
  // The answer is logged and nothing is taken from it: the totals in GameManager stay as this
  // board has them.
  engine::Log("User Data Update Result : " + Global::PrintJsonObject(evt));
}

// ---- Reports

void LudoRoundController::AddGameHistory(float point, const std::string& status) {
  GameManager& gm = *GameManager::Instance();
  JsonRequest request;
  request.Add("userid", gm.UserID)
      .Add("username", gm.UserName)
      .Add("seat_limit", playerCount)
      .Add("gamemode", std::string(WifiName(gm._Wifi)))
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("game_status", status)
      .Add("win_money", point);
  Emit("REQ_GAME_HIST", request);
}

// `money` is what this match won, while "points" carries the total in gm.Points as it stands. A
// caller that changes the total must do so before this call, as ShowRankResult does.
void LudoRoundController::UpdateUserInfo(float money) {
  GameManager& gm = *GameManager::Instance();
  engine::Log("[RESULT] winnings=" + FloatText(gm.WinningAmount) + " points=" + FloatText(gm.Points) +
              " money=" + FloatText(money) + " stake=" + std::to_string(gm.RoomStakeMoney));
  ActualPoint = FloatText(gm.Points);
  JsonRequest request;
  request.Add("username", gm.UserName)
      .Add("userid", gm.UserID)
      .Add("points", gm.Points)
      .Add("winning_amount", money)
      .Add("level", gm.Level)
      .Add("updatetype", "AfterPlay");
  UserDataUpdater::AddPlayStatistics(request, gm);
  Emit("REQ_UPDATE_USERINFO", request);
}

void LudoRoundController::UpdateJackpotInfo() {
  GameManager& gm = *GameManager::Instance();
  if (LudoPlayerController* local = LocalSeat()) gm.Score = local->Score;
  JsonRequest request;
  request.Add("userid", gm.UserID).Add("jackpotid", gm.JackpotID).Add("current", gm.CurrentRounds).Add("score", gm.Score);
  Emit("REQ_UPDATE_JACKPOTLIST", request);
}

// Closing the app in mid-match counts as leaving and records a loss; once a result was reported,
// ReportLeftMatch returns false and nothing is sent.
void LudoRoundController::OnApplicationQuit() {
  if (GameManager::Instance()->_Wifi == WIFI::offline) return;
  if (ReportLeftMatch()) engine::Log("One Quit Application Add History");
}
