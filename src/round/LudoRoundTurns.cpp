// LudoRoundController: the turn cycle: who plays next, turn hand-out, position resync, match clock.
#include <algorithm>

#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "round/LudoRoundController.h"
#include "round/TimerManager.h"
#include "rules/MoveRules.h"

// Gives out the next turn. A TurnId of -1 means that no turn has been given yet, and firstTurnId
// is used. An online match keeps the current TurnId and hands over to SetTurnUser, while a local
// match works out the next seat itself with PassTurn.
void LudoRoundController::OnNext_Turn() {
  GameManager& gm = *GameManager::Instance();
  engine::Log("OnNext_Turn called");
  if (IsOnlineWifi(gm._Wifi)) {
    // After the end no seat asks for another turn (the server has closed the match).
    if (matchOver() || gm.EndGame) return;
    // The turn given out last has been played out on this board.
    turns_.protocol().PlayedOut();
    if (TurnId == -1) TurnId = firstTurnId;
    // A seat index outside the list falls back to seat 0 before it is used.
    if (TurnId < 0 || TurnId >= static_cast<int>(PlayerControllers.size())) {
      engine::LogWarning("Invalid TurnId detected in OnNext_Turn. Resetting to 0.");
      TurnId = 0;
    }
    SetTurnUser();
    return;
  }
  // The match is over: no seat takes another turn.
  if (matchOver() || gm.EndGame) return;
  if (playerCount <= 0 || PlayerControllers.empty()) return;
  if (TurnId == -1) {
    TurnId = firstTurnId;
    // The opening turn returns here, because there is no earlier roll from which PassTurn could
    // choose a seat.
    PlayerControllers[TurnId]->TurnOn();
    return;
  }
  // Same seat on a value above 5; otherwise the next seat in seat order. A pass-and-play match
  // plays on for every place and passes over the seats that have finished.
  TurnId = PassTurn(MoveSteps);
  PlayerControllers[TurnId]->TurnOn();
  // The value is cleared only after PassTurn has used it. A 6 left standing could give the same
  // seat another turn.
  MoveSteps = 0;
}

// Ends the current turn and starts the next. A seat whose isCheckInit is already true is left
// alone, so the turn is not passed on for it.
void LudoRoundController::Initialize_Dices() {
  LudoPlayerController* seat = TurnSeat();
  if (!seat || seat->isCheckInit()) return;
  // The listener is told first, while TurnId and MoveSteps still describe the turn that is ending.
  // OnNext_Turn can change both.
  if (onTurnEnded) onTurnEnded(TurnId, MoveSteps);
  seat->Dice_Init();
  // TurnOff acts on the seat TurnId points to, so it has to come before OnNext_Turn.
  TurnOff();
  OnNext_Turn();
}

void LudoRoundController::TurnOff() {
  if (LudoPlayerController* seat = TurnSeat()) seat->TurnOff();
}

// Users and PlayerControllers share their indexes, so the place of the user in the list is the
// seat. An unknown userid leaves TurnId and MoveSteps unchanged.
void LudoRoundController::AssignTurnToUser(const std::string& userid, int diceValue) {
  GameManager& gm = *GameManager::Instance();
  for (size_t i = 0; i < gm.Users.size() && i < PlayerControllers.size(); ++i) {
    LudoPlayerController* seat = PlayerControllers[i];
    if (gm.Users[i].userid != userid) {
      seat->Dice_Init();
      continue;
    }
    TurnId = static_cast<int>(i);
    // The roll is stored in the round and on the die before TurnOn, so the seat starts its turn
    // with the value already in place.
    MoveSteps = diceValue;
    if (seat->DiceController) seat->DiceController->value = diceValue;
    seat->TurnOn();
    return;
  }
}

// Brings one seat's pawns in line with the given lists in three steps: pawns that got home, pawns
// that left the yard, then the position of each pawn on the way. The later steps compare counts
// that the earlier ones change, so the order must stay.
void LudoRoundController::UpdatePawnPositions(int playerIndex, const std::vector<std::string>& moved,
                                              const std::vector<std::string>& statics,
                                              const std::vector<std::string>& completed) {
  (void)statics;
  if (playerIndex < 0 || playerIndex >= static_cast<int>(PlayerControllers.size())) return;
  GameManager& gm = *GameManager::Instance();
  LudoPlayerController* s = PlayerControllers[playerIndex];
  BoardPlacedOutsideMoves();
  const int h = static_cast<int>(s->PawnsCompleted.size());
  // Only the number of finished pawns is compared. With two in the list and one already home, one
  // more pawn is sent home. A negative difference runs no step.
  const int newlyHome = static_cast<int>(completed.size()) - h;
  for (int k = 0; k < newlyHome && !s->PawnsMoved.empty(); ++k) {
    s->Score += gm.HomePoint;
    s->RefreshScore();
    // The pawn is taken from the front and kept in a local, since the erase below removes it from
    // the list.
    LudoPawnController* pawn = s->PawnsMoved.front();
    s->PawnsCompleted.push_back(pawn);
    std::erase(s->PawnsMoved, pawn);
    pawn->DirectMove_Completed();
    if (LudoPathController* home = pawn->CurrentSquare(); home && home->IsHomeSquare()) PawnArrived(home, pawn);
  }
  // Counted after the home step has shortened PawnsMoved. With three positions received and one
  // pawn on the way, two yard pawns are handed to ControlPawnsArray.
  const int m = static_cast<int>(s->PawnsMoved.size());
  for (int k = 0; k < static_cast<int>(moved.size()) - m && !s->PawnsStatic.empty(); ++k)
    s->ControlPawnsArray(s->PawnsStatic.front());
  // Positions are paired with pawns by index, so they are applied only when both lists have the
  // same length.
  if (moved.empty() || moved.size() != s->PawnsMoved.size()) return;
  for (size_t i = 0; i < s->PawnsMoved.size(); ++i) {
    LudoPawnController* pawn = s->PawnsMoved[i];
    int p = 0;
    try {
      // Text that is not a number, or a number too large for an int, throws. That pawn keeps its
      // place and the others are still updated.
      p = std::stoi(moved[i]);
    } catch (const std::exception&) {
      engine::LogWarning("Bad pawn position \"" + moved[i] + "\" ignored");
      continue;
    }
    if (p == pawn->currentPath) continue;
    // The score changes by the distance moved: from 10 to 14 adds 4, and a step back takes points
    // away.
    s->Score += p - pawn->currentPath;
    s->RefreshScore();
    pawn->currentPath = p;
    // The pawn is taken off every square of its path first, otherwise the square it left would
    // still list it.
    for (LudoPathController* square : pawn->real_paths) std::erase(square->Pawns, pawn);
    pawn->DirectMove();
  }
}

// ---- Local fall-back of online turns

void LudoRoundController::StartTurnTimer() {
  // A running timer is stopped first, so that two timeouts cannot each pass the turn on.
  StopTurnTimer();
  turnTimer_ = StartRoutine(TurnTimeoutRoutine(engine::Handle<LudoRoundController>(this), turnTimeoutSeconds));
}

void LudoRoundController::StopTurnTimer() {
  if (turnTimer_.running()) StopRoutine(turnTimer_);
}

engine::Routine LudoRoundController::TurnTimeoutRoutine(engine::Handle<LudoRoundController> self, float seconds) {
  co_await engine::WaitSeconds(seconds);
  // Once the match is over no seat takes another turn (a turn handed out now would run its clock
  // and end the match a second time on this board).
  if (!self || self->playerCount <= 0 || self->matchOver() || GameManager::Instance()->EndGame) co_return;
  engine::LogWarning("Turn timeout! Skipping to next player...");
  // The modulus uses playerCount and not the length of the list, which can include hidden seats.
  // With four players seat 3 is followed by seat 0.
  self->TurnId = (self->TurnId + 1) % self->playerCount;
  if (LudoPlayerController* seat = self->TurnSeat()) seat->TurnOn();
}

// ---- Match clock

void LudoRoundController::PlayTimer() {
  GameManager& gm = *GameManager::Instance();
  // A second call while the routine is running does nothing, so the clock is not started twice.
  if (playTimer_.running()) return;
  engine::Log("[LudoRound] PlayTimer started → selectedPlayTime = " + std::to_string(static_cast<int>(gm.selectedPlayTime)));
  if (TimerManager* clock = TimerManager::Instance()) {
    // The callback holds a handle, so a clock that runs out after this controller is destroyed
    // does nothing.
    clock->StartTimer([h = engine::Handle<LudoRoundController>(this)] {
      if (h) h->ShowGameOverScreen();
    });
  }
  playTimer_ = StartRoutine(PlayTimerRoutine(engine::Handle<LudoRoundController>(this)));
}

// Checks once a second whether a single player is left. A seat counts as out when its timeChance
// is 3.
engine::Routine LudoRoundController::PlayTimerRoutine(engine::Handle<LudoRoundController> self) {
  while (self) {
    co_await engine::WaitSeconds(1.0f);
    // The controller may have been destroyed during the wait, so the handle is tested again before
    // use.
    if (!self) co_return;
    self->alreadyPlayedTimer = true;
    int out = 0;
    for (int i = 0; i < self->playerCount && i < static_cast<int>(self->PlayerControllers.size()); ++i)
      if (self->PlayerControllers[i]->timeChance == 3) ++out;
    // With four players the match ends when three are out.
    if (out + 1 == self->playerCount) {
      engine::Log("GAME END _________");
      self->ShowGameOverScreen();
      co_return;
    }
  }
}

void LudoRoundController::SetPlayTime(int seconds) {
  TimerManager* clock = TimerManager::Instance();
  if (!clock) return;
  // A clock that is not running is started first, so the callback that ends the match is in place
  // before the remaining time is set.
  if (!clock->started()) {
    clock->StartTimer([h = engine::Handle<LudoRoundController>(this)] {
      if (h) h->ShowGameOverScreen();
    });
  }
  clock->SetRemaining(seconds);
}

// ---- Pause and resume of all seats

void LudoRoundController::StopPlay() {
  for (LudoPlayerController* seat : PlayerControllers) seat->Stopplay();
}

void LudoRoundController::Replay() {
  for (LudoPlayerController* seat : PlayerControllers) seat->ResumePlay();
  if (DisconnectedPanel) DisconnectedPanel->SetActive(false);
}

void LudoRoundController::showOuters(const std::string& id) {
  int i = SeatOfUser(id);
  if (i >= 0 && i < static_cast<int>(PlayerControllers.size())) PlayerControllers[i]->ShowOut();
}

void LudoRoundController::hidenOuters(const std::string& id) {
  int i = SeatOfUser(id);
  if (i >= 0 && i < static_cast<int>(PlayerControllers.size())) PlayerControllers[i]->HidenOut();
}

// The index also addresses PlayerControllers, as both lists have the same order. An unknown user
// gives -1, which the callers reject with their range check.
int LudoRoundController::SeatOfUser(const std::string& userid) const {
  const auto& users = GameManager::Instance()->Users;
  for (size_t i = 0; i < users.size(); ++i)
    if (users[i].userid == userid) return static_cast<int>(i);
  return -1;
}
