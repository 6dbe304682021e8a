// RoundResults: places, the result panel, reports, leaving and the menu return.
#include "round/RoundResults.h"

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

// Does nothing when the row, the child or its label is missing, so callers can pass the result of
// Instantiate straight in and a row layout may leave out a label.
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

std::vector<float> RoundResults::PrizeList() const {
  const GameManager& gm = *GameManager::Instance();
  // The index is the place, counted from 0. With two players place 0 takes RoomWinMoney and place
  // 1 gets 0; larger tables have three paid places and a last one with 0.
  if (round_.playerCount > 2) return {gm.WinAmt_4_1, gm.WinAmt_4_2, gm.WinAmt_4_3, 0};
  return {gm.RoomWinMoney, 0};
}

float RoundResults::PrizeOf(int place) const {
  auto prizes = PrizeList();
  // A place outside the list is worth 0, so callers need no range check: with two players both
  // PrizeOf(1) and PrizeOf(5) give 0.
  return place >= 0 && place < static_cast<int>(prizes.size()) ? prizes[place] : 0;
}

// Goes by the popup, which StopAllRoutine opens two seconds after it starts. matchOver_ is set at
// the beginning of ShowRankResult, so for that time the match is over while this is still false.
bool RoundResults::resultShown() const { return round_.GameEndPopup && round_.GameEndPopup->activeSelf(); }

void RoundResults::OnRank(int winner) {
  const auto& seats = round_.PlayerControllers;
  auto& ranking = round_.Ranking;
  // `winner` is a seat index, but Ranking holds board positions (TurnId), so it is translated
  // first. A number that fits no seat is taken as a position itself.
  const int position = winner >= 0 && winner < static_cast<int>(seats.size()) ? seats[winner]->TurnId : winner;
  if (!Contains(ranking, position)) ranking.push_back(position);
  // Seats without a place follow in seat order. With four seats at positions 0 to 3 and Ranking
  // {2}, OnRank(0) first makes {2, 0} and this loop completes it to {2, 0, 1, 3}.
  for (int i = 0; i < round_.playerCount && i < static_cast<int>(seats.size()); ++i) {
    seats[i]->Stopplay();
    const int p = seats[i]->TurnId;
    if (!Contains(ranking, p)) ranking.push_back(p);
  }
  if (static_cast<int>(ranking.size()) >= round_.playerCount && !matchOver_) ShowRankResult("");
}

// Called with a seat index as seats finish. With four players the first two finishers are just
// noted; the third brings the count to 3, which is 4 - 1, and OnRank then fills the last place and
// shows the result. With two players the first finisher ends the match.
void RoundResults::OnSeatFinished(int seat) {
  if (seat < 0 || seat >= static_cast<int>(round_.PlayerControllers.size())) return;
  const int position = round_.PlayerControllers[seat]->TurnId;
  if (!Contains(round_.Ranking, position)) round_.Ranking.push_back(position);
  // Play goes on while two or more seats still race; the last one takes the last place.
  if (static_cast<int>(round_.Ranking.size()) >= round_.playerCount - 1) OnRank(seat);
}

void RoundResults::ShowGameOverScreen() {
  GameManager& gm = *GameManager::Instance();
  // The result is shown already (the server's places, or this board's own end): it stands.
  if (matchOver_) return;
  const auto& players = round_.PlayerControllers;
  auto& ranking = round_.Ranking;
  round_.alreadyPlayedTimer = false;
  gm.EndGame = true;
  // The order is worked out afresh from the scores; places noted earlier by OnSeatFinished are
  // dropped.
  ranking.clear();
  const int seats = std::min(round_.playerCount, static_cast<int>(players.size()));
  std::vector<int> scores;
  for (int i = 0; i < seats; ++i) scores.push_back(players[i]->Score);
  std::sort(scores.begin(), scores.end(), std::greater<int>());
  for (int s : scores) engine::Log("PlayerControllers >>>>>> :  " + std::to_string(s));
  std::vector<int> out;
  // Scores of equal seats appear several times in the sorted list, so tied seats are added once
  // per copy; the pass below keeps the first of each. Seats with timeChance of 3 or more are
  // collected apart and go behind all others. Example: positions 0, 1, 2 with scores 30, 50, 30
  // and timeChance 3 for position 1 give {0, 2, 0, 2} plus {1}, which becomes {0, 2, 1}.
  for (int s : scores) {
    for (int i = 0; i < seats; ++i) {
      LudoPlayerController* seat = players[i];
      if (seat->Score != s) continue;
      if (seat->timeChance < 3) ranking.push_back(seat->TurnId);
      else out.push_back(seat->TurnId);
    }
  }
  ranking.insert(ranking.end(), out.begin(), out.end());
  std::vector<int> unique;
  for (int p : ranking)
    if (!Contains(unique, p)) unique.push_back(p);
  ranking = unique;
  for (int p : ranking) engine::Log("TurnID List >>>>>> :  " + std::to_string(p));
  engine::Log("ranking Count >>>>>>>>  " + std::to_string(ranking.size()));
  PauseSeats();
  // Giving up overrides the scores: position 0 goes last. A two-seat board uses positions 0 and 2,
  // so the order is {2, 0}; with four seats the others keep their seat order. The flag is cleared
  // once it has been used.
  if (gm.giveUp) {
    if (seats == 2) {
      ranking = {2, 0};
      gm.giveUp = false;
    } else if (seats == 4) {
      ranking.clear();
      for (int i = 0; i < seats; ++i)
        if (players[i]->TurnId != 0) ranking.push_back(players[i]->TurnId);
      ranking.push_back(0);
      gm.giveUp = false;
    }
  }
  // Duplicates are gone by now, so equal counts mean every player has a place. With fewer the
  // result is not shown from here.
  if (static_cast<int>(ranking.size()) == round_.playerCount) ShowRankResult("");
}

// Shows the result in one of two ways: by the ranking, or, when `outer` names the local user, with
// seat 1 above seat 0. The callers fill Ranking beforehand. An empty `outer` leads to the ranking
// in either case.
void RoundResults::ShowRankResult(const std::string& outer) {
  GameManager& gm = *GameManager::Instance();
  const auto& players = round_.PlayerControllers;
  engine::GameObject* grid = round_.RankGrid;
  if (TimerManager* clock = TimerManager::Instance(); clock && clock->started()) clock->StopTimer();
  // Set before anything is built, so that OnRank and ShowGameOverScreen do not bring up a second
  // result.
  matchOver_ = true;
  // Starts the two-second wait for the popup; the rows are filled in below while it is still
  // pending.
  StartStopAll();
  // The test for an empty id matters for a user without one: an empty `outer` would equal it and
  // wrongly read as the local user having left.
  if (outer != gm.UserID || gm.UserID.empty()) {
    // The local place: where the local seat's board position stands in the ranking.
    int place = 0;
    if (LudoPlayerController* local = LocalSeat()) {
      for (size_t k = 0; k < round_.Ranking.size(); ++k)
        if (round_.Ranking[k] == local->TurnId) place = static_cast<int>(k);
    }
    BuildRankRows();
    ReportLocalResult(place);
    ShowResultLine(place);
  } else {
    // The server names the local user as the one who went away: the opponent wins.
    const bool jackpot = gm._Wifi == WIFI::jackpot;
    // Seat 1 comes first so that its row stands on top with the first place's prize; seat 0
    // follows as second. A seat that does not exist is passed over.
    for (int i : {1, 0}) {
      if (i >= static_cast<int>(players.size()) || !grid) continue;
      engine::GameObject* row = engine::Instantiate(round_.RankItem, grid);
      SetChildLabel(row, "Username", players[i]->nickName());
      SetChildLabel(row, "+balance", jackpot ? "0" : PrizeText(PrizeOf(i == 1 ? 0 : 1)));
      SetChildLabel(row, "Score", std::to_string(players[i]->Score));
      SetChildLabel(row, "RankNo", RankWord(i == 1 ? 0 : 1));
    }
    const bool opponentIsUser = players.size() > 1 && players[1]->nickName() == gm.UserName;
    ShowResultLine(opponentIsUser ? 0 : 1);
    if (opponentIsUser) {
      if (round_.Firework) round_.Firework->SetActive(true);
      round_.PlaySound(kWinClip);
      // The old total is kept for the count-up, because Points is raised at once. With 500 points
      // and a prize of 200, Points becomes 700 and the label runs from 500 to 700.
      const float before = gm.Points;
      gm.Points += PrizeOf(0);
      Count(gm.Points, before);
    }
    // Sent after Points was raised, since the request carries the new total; the winning amount
    // itself is reported as 0.
    UpdateUserInfo(0);
  }
  if (grid && static_cast<int>(grid->children().size()) > static_cast<int>(players.size())) {
    // The ranking was shown twice: the second set of rows goes, last row first.
    const auto& rows = grid->children();
    // With 8 rows and 4 seats this removes rows 7, 6, 5 and 4. Going downwards keeps the remaining
    // indices right even if a destroyed row leaves the list at once.
    for (size_t i = rows.size(); i-- > players.size();) engine::GameObject::Destroy(rows[i]);
  }
  UpdateJackpotInfo();
  RepositionGrid(grid);
  StartStopAll();
}

void RoundResults::BuildRankRows() {
  GameManager& gm = *GameManager::Instance();
  if (!round_.RankGrid || !round_.RankItem) return;
  const auto& players = round_.PlayerControllers;
  const int seats = std::min(round_.playerCount, static_cast<int>(players.size()));
  // Rows in order of places: the ranking first, then any seat it misses by score.
  std::vector<int> order;
  // Positions that belong to no seat in play, and repeated ones, are passed over, so each seat
  // gets at most one row.
  for (int position : round_.Ranking) {
    int i = SeatIndexOfPosition(position);
    if (i >= 0 && i < seats && !Contains(order, i)) order.push_back(i);
  }
  std::vector<int> rest;
  for (int i = 0; i < seats; ++i)
    if (!Contains(order, i)) rest.push_back(i);
  // The stable sort keeps seat order between equal scores. With seats 0, 1, 2 at positions 0, 1,
  // 2, Ranking {2} and scores 10 and 40 for seats 0 and 1, the rows are 2, 1, 0.
  std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) { return players[a]->Score > players[b]->Score; });
  order.insert(order.end(), rest.begin(), rest.end());
  const bool jackpot = gm._Wifi == WIFI::jackpot;
  // `k` is the place, which decides prize and rank word; `order[k]` is the seat, which supplies
  // name, score and picture. Mixing them up would pay the wrong player.
  for (size_t k = 0; k < order.size(); ++k) {
    LudoPlayerController* seat = players[order[k]];
    engine::GameObject* row = engine::Instantiate(round_.RankItem, round_.RankGrid);
    SetChildLabel(row, "Username", seat->nickName());
    SetChildLabel(row, "+balance", jackpot ? "0" : PrizeText(PrizeOf(static_cast<int>(k))));
    SetChildLabel(row, "Score", std::to_string(seat->Score));
    SetChildLabel(row, "RankNo", RankWord(static_cast<int>(k)));
    if (engine::GameObject* avatar = row ? row->child("Avatar") : nullptr)
      if (auto* t = avatar->GetComponent<engine::Texture>(); t && seat->Photo) t->image = seat->Photo->image;
    engine::Log("AllPlayer Score Index is " + std::to_string(seats));
  }
}

void RoundResults::ReportLocalResult(int place) {
  GameManager& gm = *GameManager::Instance();
  const int playerCount = round_.playerCount;
  engine::Label* winText = round_.winText;
  engine::GameObject* firework = round_.Firework;
  const bool jackpot = gm._Wifi == WIFI::jackpot;
  const float prize = PrizeOf(place);
  // Title and firework are set each time the result is shown; the guard further down limits just
  // the sound and the reports to one time. Two players see the prize as the title, four see their
  // place.
  if (playerCount == 2) {
    if (place == 0) {
      if (winText) winText->text = jackpot ? "" : PrizeText(PrizeOf(0));
      if (firework) firework->SetActive(true);
    } else {
      if (winText) winText->text = "";
      if (firework) firework->SetActive(false);
    }
  } else if (playerCount == 4) {
    // Places count from 0 inside the code and from 1 on screen: place 2 reads "3".
    if (winText) winText->text = std::to_string(place + 1);
    if (firework) firework->SetActive(place == 0);
  }
  // One result per player and match, reported once: a first place, and a second or third place
  // of a larger table, is a "Win" with its prize; the last places are a "Lose". A pass-and-play
  // match has no single local player and reports nothing, though its first seat's win sounds as
  // the panel shows it.
  if (resultReported_) return;
  // The flag is shared with ReportLeftMatch, so leaving or quitting after this point adds no
  // "Lose" to the recorded result.
  resultReported_ = true;
  if (place == 0) round_.PlaySound(kWinClip);
  if (gm._Wifi == WIFI::offline) return;
  // With 2 players just place 0 wins; with 3 it is min(2, 1), so places 0 and 1; with 4 it is
  // min(2, 2), so places 0 to 2. ShowResultLine uses the same rule, and the two must be changed
  // together.
  const int lastWinningPlace = playerCount == 2 ? 0 : std::min(2, playerCount - 2);
  const bool won = place <= lastWinningPlace;
  // A jackpot round records only its losses; the jackpot's own list carries the score.
  if (!(jackpot && won)) AddGameHistory(won ? prize : 0, won ? "Win" : "Lose");
  // A two-player loser sends no user update. At a larger table every place sends one, with 0 for a
  // lost match.
  if (!jackpot) {
    if (playerCount == 2 && won) UpdateUserInfo(gm.RoomWinMoney);
    else if (playerCount > 2) UpdateUserInfo(won ? prize : 0);
  }
}

// The sentence under the result's title. Pass and play has no single local player: it names the
// winner instead.
void RoundResults::ShowResultLine(int place) {
  engine::Label* resultLine = round_.resultLine;
  if (!resultLine) return;
  const GameManager& gm = *GameManager::Instance();
  if (gm._Wifi == WIFI::offline) {
    // The winner's name is read from the first row of the grid, so the rows must have been built
    // before this is called. Without a row or a name the line stays empty.
    engine::GameObject* grid = round_.RankGrid;
    const engine::GameObject* first = grid && !grid->children().empty() ? grid->children().front() : nullptr;
    const engine::GameObject* name = first ? first->child("Username") : nullptr;
    const auto* label = name ? name->GetComponent<engine::Label>() : nullptr;
    resultLine->text = label && !label->text.empty() ? label->text + " wins!" : "";
    return;
  }
  // The places that win, as the result reports count them: the first of two, else the first three
  // with at least one seat behind them.
  const int playerCount = round_.playerCount;
  const int lastWinningPlace = playerCount <= 2 ? 0 : std::min(2, playerCount - 2);
  const bool won = place <= lastWinningPlace;
  // A lost place and a jackpot match both pass 0 as the prize to ResultLine.
  const float prize = gm._Wifi == WIFI::jackpot || !won ? 0 : PrizeOf(place);
  resultLine->text = ResultLine(place, playerCount, won, prize);
}

// Without the server's order every board would put its own user first: each board's seat 0 is
// its local user, and the seat-order ranking makes board position 0 the winner everywhere.
bool RoundResults::RankingFromServer(const net::Json& evt) {
  // Returning false leaves Ranking untouched, which tells OnGetEndGameResult to use its own order.
  if (!evt.is_object() || !evt.contains("ranking") || !evt["ranking"].is_array()) return false;
  const auto& players = round_.PlayerControllers;
  const int seats = std::min(round_.playerCount, static_cast<int>(players.size()));
  std::vector<int> order;
  // Turns a seat into its board position and keeps the first mention, so a user listed twice holds
  // the better place.
  auto add = [&](int seat) {
    const int position = players[seat]->TurnId;
    if (std::find(order.begin(), order.end(), position) == order.end()) order.push_back(position);
  };
  for (const net::Json& row : evt["ranking"]) {
    // A malformed row is skipped on its own; the other rows still count.
    if (!row.is_object() || !row.contains("userid") || !row["userid"].is_string()) continue;
    const std::string userid = row["userid"].get<std::string>();
    for (int i = 0; i < seats && i < static_cast<int>(round_.UserDetails.size()); ++i)
      if (round_.UserDetails[i].userid == userid) add(i);
  }
  // No row matched a known user, so the list says nothing about this table.
  if (order.empty()) return false;
  // Seats the server left out follow in seat order. With positions 0 and 2 and a list naming just
  // the user at position 2, the order becomes {2, 0}.
  for (int i = 0; i < seats; ++i) add(i);
  round_.Ranking = order;
  engine::Log("[RESULT] places from the server: " + std::to_string(order.size()) + " seats");
  return true;
}

int RoundResults::SeatIndexOfPosition(int position) const {
  const auto& players = round_.PlayerControllers;
  for (size_t i = 0; i < players.size(); ++i)
    if (players[i]->TurnId == position) return static_cast<int>(i);
  // No seat stands at that position; BuildRankRows drops such an entry.
  return -1;
}

// The seat showing the user's name; else seat 0, which is always the local user's (a guest without
// an account name, or a name the seat does not show, must not read as first place).
LudoPlayerController* RoundResults::LocalSeat() const {
  // Null comes back just when there are no seats at all, which is what the callers check for.
  const auto& players = round_.PlayerControllers;
  const std::string& name = GameManager::Instance()->UserName;
  if (!name.empty())
    for (LudoPlayerController* seat : players)
      if (seat->nickName() == name) return seat;
  return players.empty() ? nullptr : players.front();
}

void RoundResults::PauseSeats() {
  const auto& players = round_.PlayerControllers;
  for (int i = 0; i < round_.playerCount && i < static_cast<int>(players.size()); ++i) players[i]->Stopplay();
}

// ---- Stop-all, count-up

void RoundResults::StartStopAll() { round_.StartRoutine(StopAllRoutine(engine::Handle<LudoRoundController>(&round_))); }

engine::Routine RoundResults::StopAllRoutine(engine::Handle<LudoRoundController> self) {
  engine::Log("----------All Play Stoped--------");
  // Raised before the wait, so code that tests EndGame, such as GraceEnd, already sees an ended
  // match while the popup is still to come.
  GameManager::Instance()->EndGame = true;
  co_await engine::WaitSeconds(2.0f);
  // The scene may have been left during the two seconds; then there is no popup to open.
  if (!self) co_return;
  GameManager::Instance()->settingData.sound = false;
  if (engine::GameObject* popup = self->GameEndPopup) {
    popup->SetActive(true);
    if (engine::GameObject* anim = popup->child("PopupAnimation"))
      if (auto* a = anim->GetComponent<engine::Animator>(); a && a->HasState("PopupOpen")) a->Play("PopupOpen");
  }
  // Every seat in play is stopped here as well, since not every way to the result has called
  // PauseSeats before.
  self->results().PauseSeats();
  self->DisableEvents();
}

void RoundResults::Count(float target, float current) {
  round_.StartRoutine(CountRoutine(engine::Handle<LudoRoundController>(&round_), target, current));
}

engine::Routine RoundResults::CountRoutine(engine::Handle<LudoRoundController> self, float target, float current) {
  // The whole way takes 0.8 seconds whatever its length: from 500 to 700 the speed is 250 a
  // second. Equal values give speed 0, and the loop is then skipped.
  const float speed = (target - current) / 0.8f;
  while (self && (speed > 0 ? current < target : current > target)) {
    current += speed * engine::Time::deltaTime();
    // Leaves before a value at or past the target is written; the exact target is set after the
    // loop.
    if (speed > 0 ? current >= target : current <= target) break;
    if (self->MyPoints) self->MyPoints->text = ThousandsNoDecimals(static_cast<float>(static_cast<long long>(current)));
    co_await engine::NextFrame();
  }
  if (!self) co_return;
  if (self->MyPoints) self->MyPoints->text = ThousandsNoDecimals(target);
  GameManager::Instance()->Vibrating();
  self->PlaySound(kCoinsClip);
  if (self->CoinEffect) {
    // Switched off and on again so that an effect still active from before starts anew.
    self->CoinEffect->SetActive(false);
    self->CoinEffect->SetActive(true);
    // The callback holds a handle because the effect may be destroyed within that second.
    self->Invoke([h = engine::Handle<engine::GameObject>(self->CoinEffect)] {
      if (h) h->SetActive(false);
    }, 1.0f);
  }
}

// ---- Prize pool

void RoundResults::Click_PrizePool() {
  GameManager& gm = *GameManager::Instance();
  engine::GameObject* trans = round_.prizeTrans;
  if (!trans || !round_.prizeDistribution) return;
  if (engine::GameObject* parent = trans->parent())
    if (engine::GameObject* fee = parent->child("EntryFee")) SetChildLabel(fee, "value", "PKR " + std::to_string(gm.RoomStakeMoney));
  const int playerCount = round_.playerCount;
  // Each opening adds a fresh set of rows; Click_Gotit removes them on closing, so the next
  // opening does not show them twice.
  for (int i = 0; i < playerCount; ++i) {
    engine::GameObject* row = engine::Instantiate(round_.prizeItem, trans);
    SetChildLabel(row, "Rankno", "Rank " + std::to_string(i + 1));
    if (playerCount == 2) {
      SetChildLabel(row, "prize", PrizeText(i == 0 ? gm.RoomWinMoney : 0));
    } else if (playerCount == 4) {
      // The fourth place has no entry in the array and is shown with a prize of 0.
      const float prizes[] = {gm.WinAmt_4_1, gm.WinAmt_4_2, gm.WinAmt_4_3};
      SetChildLabel(row, "prize", PrizeText(i < 3 ? prizes[i] : 0));
    }
  }
  // The layout is redone once, after the last row has been added.
  RepositionGrid(trans);
  round_.prizeDistribution->SetActive(true);
}

void RoundResults::Click_Gotit() {
  if (round_.prizeTrans)
    for (engine::GameObject* row : round_.prizeTrans->children()) engine::GameObject::Destroy(row);
  if (round_.prizeDistribution) round_.prizeDistribution->SetActive(false);
}

// ---- Leaving

void RoundResults::ClickExitGame() {
  // Asking to leave just opens the question; nothing is sent or ended until ClickYes.
  if (round_.ExitPanel) round_.ExitPanel->SetActive(true);
}

void RoundResults::ClickNo() {
  if (round_.ExitPanel) round_.ExitPanel->SetActive(false);
}

void RoundResults::ClickYes() {
  GameManager& gm = *GameManager::Instance();
  // The jackpot score is sent before the exit, while the seats still hold it.
  if (gm._Wifi == WIFI::jackpot) UpdateJackpotInfo();
  if (gm._Wifi == WIFI::vsComputer) gm.EndGame = true;
  ExitGameScene();
}

// The common way out, used by the player's own choice, the expired reconnect countdown, the
// server's exit answer and the closed result panel. The leave request is sent before the menu
// scene is loaded.
void RoundResults::ExitGameScene() {
  CancelGame();
  LeaveGame();
  engine::SceneManager::Load("MenuScene");
}

void RoundResults::CancelGame() {
  GameManager& gm = *GameManager::Instance();
  if (!IsOnlineWifi(gm._Wifi)) return;
  gm.WonStreaks.current = 0;
  if (!round_.PlayerControllers.empty()) {
    // Seat 0 is the local user's seat. Its counts for this match are added to the running totals,
    // so a second call for the same match would add them again.
    gm.TokensCaptued.mine += round_.PlayerControllers[0]->captured_opponent;
    gm.TokensCaptued.opponents += round_.PlayerControllers[0]->captured_mine;
  }
  // From here on PrizeOf(0) is 0 in a two-player match, so the result has to be shown and reported
  // before this runs.
  if (gm.RoomWinMoney > 0) gm.RoomWinMoney = 0;
}

void RoundResults::LeaveGame() {
  GameManager& gm = *GameManager::Instance();
  gm.EndGame = true;
  JsonRequest request;
  request.Add("roomid", gm.RoomID).Add("username", gm.UserName).Add("userid", gm.UserID);
  round_.Emit("REQ_LEAVE_ROOM", request);
}

// Unlike ExitGameScene this skips CancelGame, so streak, capture totals and RoomWinMoney stay as
// they are, and it records a loss if no result went out yet.
void RoundResults::UserForceLeaveGame() {
  LeaveGame();
  ReportLeftMatch();
  engine::SceneManager::Load("MenuScene");
}

// A player who leaves before the match's result records it as lost; once the result went out,
// leaving reports nothing more (one history entry per player and match).
bool RoundResults::ReportLeftMatch() {
  if (resultReported_) return false;
  // Set before the entry is sent, so that a forced leave followed by quitting the app writes one
  // entry. The return value tells the caller whether this call wrote it.
  resultReported_ = true;
  AddGameHistory(0, "Lose");
  return true;
}

void RoundResults::CloseRankingPanel() {
  GameManager& gm = *GameManager::Instance();
  if (engine::GameObject* popup = round_.GameEndPopup)
    if (engine::GameObject* anim = popup->child("PopupAnimation"))
      if (auto* a = anim->GetComponent<engine::Animator>(); a && a->currentState() == "PopupOpen" && a->HasState("PopupClose"))
        a->Play("PopupClose");
  // With EnableBot at 1 the server gets no Game_Fore_End, and the panel and EndGame are handled
  // here. Otherwise GameForceEnd sends the message and hides the panel itself.
  if (gm.EnableBot == 1) {
    if (round_.DisconnectedPanel) round_.DisconnectedPanel->SetActive(false);
    gm.EndGame = true;
  } else {
    GameForceEnd();
  }
  // The menu is loaded from a routine half a second later, which gives the closing animation time
  // to be seen.
  round_.StartRoutine(MenuReturnRoutine(engine::Handle<LudoRoundController>(&round_)));
}

engine::Routine RoundResults::MenuReturnRoutine(engine::Handle<LudoRoundController> self) {
  co_await engine::WaitSeconds(0.5f);
  if (!self) co_return;
  self->results().ExitGameScene();
  engine::SceneManager::Load("MenuScene");
}

void RoundResults::GameForceEnd() {
  GameManager& gm = *GameManager::Instance();
  engine::Log("------ Game_Fore_End ------");
  JsonRequest request;
  request.Add("roomid", gm.RoomID);
  round_.Emit("Game_Fore_End", request);
  if (round_.DisconnectedPanel) round_.DisconnectedPanel->SetActive(false);
}

// ---- Server answers about the end

void RoundResults::OnGetEndGameResult(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  engine::Log("----Arrived GameEnd response ----");
  // The turn clock stops first, so that it does not run on into the result.
  round_.StopTurnTimer();
  GameForceEnd();
  if (round_.DisconnectedPanel) round_.DisconnectedPanel->SetActive(false);
  // The empty branch is deliberate: a true answer means Ranking already holds the server's order,
  // and the orders below must not replace it.
  if (RankingFromServer(evt)) {
  } else if (round_.playerCount == 2) {
    // The two seats of a two-player board stand at positions 0 and 2, not 0 and 1.
    round_.Ranking = {0, 2};
  } else {
    for (int i = 0; i < round_.playerCount; ++i) round_.Ranking.push_back(i);
  }
  const std::string outer = net::JsonToString(evt, "outerid");
  // When the message names the local user as the one who left, ShowRankResult builds its rows
  // without the ranking prepared above.
  ShowRankResult(outer);
  gm.Users.clear();
}

void RoundResults::OnGetLeaveRoomResult(const net::Json& evt) {
  GameManager& gm = *GameManager::Instance();
  const std::string result = net::JsonToString(evt, "result");
  engine::Log(result);
  // A refused or unknown answer changes nothing on the board.
  if (result != "success") return;
  net::JsonToString(evt, "username");
  const std::string userid = net::JsonToString(evt, "userid");
  // A seat is cleared just in a four-player match; with any other number of players the answer has
  // no effect here.
  if (round_.playerCount != 4) return;
  for (size_t i = 0; i < gm.Users.size(); ++i) {
    if (gm.Users[i].userid != userid) continue;
    gm.Users.erase(gm.Users.begin() + static_cast<long>(i));
    engine::Log("check -----------------123123");
    if (i < round_.PlayerControllers.size()) {
      LudoPlayerController* seat = round_.PlayerControllers[i];
      seat->Initialize();
      seat->Stopplay();
      if (seat->DiceController) seat->DiceController->OnDisable_DiceInit();
    }
    // The erase has moved the later entries down by one, so the loop must not go on with this
    // index. One answer removes one user.
    break;
  }
}

void RoundResults::OnGetExitGame(const net::Json&) {
  if (round_.DisconnectedPanel) round_.DisconnectedPanel->SetActive(false);
  // An exit ordered by the server takes the same way as the player's own, so REQ_LEAVE_ROOM is
  // sent here too.
  ExitGameScene();
}

void RoundResults::GetUpdateUserInfoResult(const net::Json& evt) {
  engine::Log("User Data Update Result : " + Global::PrintJsonObject(evt));
}

// ---- Reports

void RoundResults::AddGameHistory(float point, const std::string& status) {
  GameManager& gm = *GameManager::Instance();
  JsonRequest request;
  // `point` goes out as win_money. Lost matches pass 0, and a jackpot match is recorded just when
  // it is lost.
  request.Add("userid", gm.UserID)
      .Add("username", gm.UserName)
      .Add("seat_limit", round_.playerCount)
      .Add("gamemode", std::string(WifiName(gm._Wifi)))
      .Add("stake_money", gm.RoomStakeMoney)
      .Add("game_status", status)
      .Add("win_money", point);
  round_.Emit("REQ_GAME_HIST", request);
}

void RoundResults::UpdateUserInfo(float money) {
  GameManager& gm = *GameManager::Instance();
  engine::Log("[RESULT] winnings=" + FloatText(gm.WinningAmount) + " points=" + FloatText(gm.Points) +
              " money=" + FloatText(money) + " stake=" + std::to_string(gm.RoomStakeMoney));
  // `points` is the running total and winning_amount is this match's `money`, so a caller that
  // changes Points has to do so before calling.
  JsonRequest request;
  request.Add("username", gm.UserName)
      .Add("userid", gm.UserID)
      .Add("points", gm.Points)
      .Add("winning_amount", money)
      .Add("level", gm.Level)
      .Add("updatetype", "AfterPlay");
  // Adds the play statistics to the same request, so it has to come before Emit.
  UserDataUpdater::AddPlayStatistics(request, gm);
  round_.Emit("REQ_UPDATE_USERINFO", request);
}

void RoundResults::UpdateJackpotInfo() {
  GameManager& gm = *GameManager::Instance();
  // Takes the score from the local seat just before sending; without any seat the last stored
  // score goes out. ShowRankResult calls this after every kind of match, and ClickYes when a
  // jackpot match is left.
  if (LudoPlayerController* local = LocalSeat()) gm.Score = local->Score;
  JsonRequest request;
  request.Add("userid", gm.UserID).Add("jackpotid", gm.JackpotID).Add("current", gm.CurrentRounds).Add("score", gm.Score);
  round_.Emit("REQ_UPDATE_JACKPOTLIST", request);
}

void RoundResults::OnApplicationQuit() {
  // Pass and play keeps no history. In other matches quitting counts as leaving: it records a loss
  // unless a result or an earlier leave was already reported.
  if (GameManager::Instance()->_Wifi == WIFI::offline) return;
  if (ReportLeftMatch()) engine::Log("One Quit Application Add History");
}
