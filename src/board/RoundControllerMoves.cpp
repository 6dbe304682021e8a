// RoundControllerBase: the pieces' taps and walks wired to each other: a yard pawn leaving for the
// roll, a square's tap moving the first pawn of the turn seat, the landing (capture, arrival home,
// the finish) and the layout of the pawns sharing a square.
#include <algorithm>
#include <string>

#include "appstate/GameManager.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "board/RoundControllerBase.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace {

// Whether the outcome itself keeps the turn, whatever the die: the core's TurnDiceAfter for a die
// that would not.
bool EarnsExtraRoll(const rules::MoveOutcome& outcome) {
  return rules::TurnDiceAfter(1, &outcome) != rules::TurnDiceAfter(1, nullptr);
}

void Vibrate() {
  if (GameManager* gm = GameManager::Instance()) gm->Vibrating();
}

bool InYard(const LudoPlayerController* seat, const LudoPawnController* pawn) {
  return seat && std::find(seat->PawnsStatic.begin(), seat->PawnsStatic.end(), pawn) != seat->PawnsStatic.end();
}

}  // namespace

// ---- Leaving the yard

void RoundControllerBase::PlayServerYardMove(LudoPawnController* pawn) {
  if (!pawn || !GameManager::Instance()) return;
  LudoPlayerController* seat = SeatOfPawn(pawn);
  if (!seat || TurnId != pawn->turnId || MoveSteps != 6 || !InYard(seat, pawn)) return;
  PawnChosen();
  LeaveYard(pawn);
}

void RoundControllerBase::YardPawnTapped(LudoPawnController* pawn) {
  GameManager* gm = GameManager::Instance();
  if (!pawn || !gm) return;
  LudoPlayerController* seat = SeatOfPawn(pawn);
  if (PawnMoved() || !pawn->isMinePawn || TurnId != pawn->turnId || MoveSteps != 6) return;
  if (!InYard(seat, pawn)) return;
  engine::Log("Move-Start");
  if (IsOnlineWifi(gm->_Wifi)) {
    // The pawn leaves the yard when the server echoes the move back (PlayServerYardMove).
    if (pawn->turnId != 0) return;
    auto it = std::find(seat->PawnsStatic.begin(), seat->PawnsStatic.end(), pawn);
    Move_StartToken_Event(static_cast<int>(it - seat->PawnsStatic.begin()));
    return;
  }
  // One move per roll: a second tap during the slide out of the yard must not start another pawn.
  PawnChosen();
  LeaveYard(pawn);
}

void RoundControllerBase::LeaveYard(LudoPawnController* pawn) {
  NotifyMove({pawn->turnId, pawn->pawnIndex, MoveSteps, true});
  const rules::MoveOutcome outcome = PlayMove(pawn->turnId, pawn->pawnIndex, MoveSteps);
  PlaySound(clips::token_start);
  Vibrate();
  pawn->transform().localScale = pawn->tokenScale;
  if (LudoPlayerController* seat = SeatOfPawn(pawn)) seat->ControlPawnsArray(pawn);
  pawn->LeaveYardWith(outcome);
}

// ---- A square's tap

void RoundControllerBase::SquareChosen(LudoPathController* square) {
  if (!square) return;
  // The turn seat's automatic choice, or a move the server reported: the first pawn of the turn
  // seat that can move, nothing sent.
  MoveFirstMovablePawn(square);
  SnapLonePawn(square);
}

void RoundControllerBase::SquareTapped(LudoPathController* square) {
  GameManager* gm = GameManager::Instance();
  if (!square || !gm) return;
  const auto& pawns = square->Pawns;
  if (PawnMoved() || pawns.empty() || MoveSteps == 0) return;
  const bool online = IsOnlineWifi(gm->_Wifi);
  if (online && std::none_of(pawns.begin(), pawns.end(), [](auto* p) { return p->turnId == 0; })) return;
  if (online) {
    // Online the server is the referee: the choice goes to it, and the pawn walks on every board,
    // this one included, when the server echoes the move back (SquareChosen).
    if (TurnId != 0 || PlayerControllers.empty()) return;
    const auto& list = PlayerControllers[0]->PawnsMoved;
    for (LudoPawnController* pawn : pawns) {
      if (pawn->turnId != 0 || !pawn->IsMovePossible()) continue;
      auto it = std::find(list.begin(), list.end(), pawn);
      if (it != list.end()) Move_Token_Event(static_cast<int>(it - list.begin()));
      return;
    }
    return;
  }
  MoveFirstMovablePawn(square);
  SnapLonePawn(square);
}

LudoPawnController* RoundControllerBase::MoveFirstMovablePawn(LudoPathController* square) {
  if (!GameManager::Instance()) return nullptr;
  auto& pawns = square->Pawns;
  if (PawnMoved() || pawns.empty() || MoveSteps == 0) return nullptr;
  for (LudoPawnController* pawn : pawns) {
    if (pawn->turnId != TurnId) continue;
    if (!pawn->IsMovePossible()) continue;
    if (LudoPlayerController* seat = SeatOfPawn(pawn)) seat->OnDisable_PawnHighlight();
    pawn->transform().localScale = pawn->tokenScale;
    pawn->transform().SetWorldPosition(square->Position());
    pawn->transform().depth = 3;
    PawnChosen();
    const int steps = MoveSteps;
    NotifyMove({pawn->turnId, pawn->pawnIndex, steps, false});
    const rules::MoveOutcome outcome = PlayMove(pawn->turnId, pawn->pawnIndex, steps);
    // The turn seat's turn shows off as the pawn starts its walk.
    TurnOff();
    pawn->Move(outcome);
    std::erase(pawns, pawn);
    square->CheckPawns();
    return pawn;
  }
  return nullptr;
}

// ---- The layout of a square's pawns

void RoundControllerBase::SquareSettled(LudoPathController* square) {
  if (!square) return;
  const auto& pawns = square->Pawns;
  const int n = static_cast<int>(pawns.size());
  const engine::Vec3 centre = square->Position();
  if (n >= 2) {
    for (int i = 0; i < n; ++i) {
      LudoPawnController* pawn = pawns[i];
      if (pawn->walking()) continue;
      pawn->transform().localScale = {1, 1, 1};
      pawn->transform().SetWorldPosition(centre + LudoPathController::SharedOffset(i, n));
    }
  } else if (n == 1) {
    SnapLonePawn(square);
  }
}

RoundReports::SquareSpot RoundControllerBase::SpotOf(const LudoPathController* square) const {
  if (!square) return {};
  return {square->Position(), square->transform().rotation, square->PawnDepth, static_cast<int>(square->Pawns.size())};
}

void RoundControllerBase::PawnRests(LudoPawnController* pawn, LudoPathController* square) {
  if (!pawn || !square) return;
  square->Pawns.push_back(pawn);
  square->CheckPawns();
}

void RoundControllerBase::SnapLonePawn(LudoPathController* square) {
  if (square->Pawns.size() != 1) return;
  LudoPawnController* pawn = square->Pawns.front();
  if (pawn->walking()) return;
  pawn->transform().localScale = pawn->tokenScale;
  pawn->transform().SetWorldPosition(square->Position());
  pawn->transform().depth = square->PawnDepth;
}

// ---- The landing

void RoundControllerBase::WalkEnded(LudoPawnController* pawn, LudoPathController* square) {
  if (!pawn || !square) return;
  const rules::MoveOutcome outcome = pawn->outcome();
  if (outcome.safeLanding) {
    PlaySound(clips::star_path);
  } else if (outcome.landedOnLone) {
    if (LudoPlayerController* seat = SeatOfPawn(pawn)) seat->SetQuickModeMarker(false);
    Vibrate();
    if (LudoPawnController* victim = VictimOf(outcome)) Capture(pawn, victim, square);
  }
  pawn->PlaceOn(square);
  // The move itself earned another roll (a capture, an arrival with pawns still out): the turn
  // goes on with the value the core gives. Otherwise the roll's value stands as the round has it.
  if (EarnsExtraRoll(outcome)) MoveSteps = outcome.turnDice;
  ShowMatchScores();
  if (outcome.arrivedHome) {
    PlaySound(clips::token_finish);
    Vibrate();
    pawn->ShowArrivalEffect();
    PawnArrived(square, pawn);
  }
  Initialize_Dices();
}

LudoPawnController* RoundControllerBase::VictimOf(const rules::MoveOutcome& outcome) const {
  const rules::Capture& c = outcome.capture;
  if (c.seat < 0 || c.seat >= static_cast<int>(PlayerControllers.size())) return nullptr;
  for (LudoPawnController* pawn : PlayerControllers[c.seat]->AllPawns())
    if (pawn->pawnIndex == c.pawn) return pawn;
  return nullptr;
}

// Plays out the capture the round's rules decided: the victim slides back (to its yard in a
// jackpot match), the effect shows; the scores come from the match.
void RoundControllerBase::Capture(LudoPawnController* mover, LudoPawnController* victim, LudoPathController* square) {
  GameManager* gm = GameManager::Instance();
  LudoPlayerController* loser = SeatOfPawn(victim);
  PlaySound(clips::token_cut);
  Vibrate();
  const bool jackpot = gm && gm->_Wifi == WIFI::jackpot;
  victim->SendBack(jackpot);
  mover->ShowCaptureEffect();
  if (jackpot && loser) {
    victim->SetTapEnabled(true);
    std::erase(loser->PawnsMoved, victim);
    loser->PawnsStatic.push_back(victim);
  }
  std::erase(square->Pawns, victim);
}

// ---- Home

void RoundControllerBase::PawnArrived(LudoPathController* square, LudoPawnController* arrived) {
  GameManager* gm = GameManager::Instance();
  if (!gm || !square || square->Pawns.empty()) return;
  engine::Log("check point add" + std::to_string(square->Pawns.size()));
  // On a home square every pawn belongs to the arriving seat. A quick-mode route ends on a loop
  // square that other seats share: there only the arriving pawn is done.
  std::vector<LudoPawnController*> done = square->Pawns;
  if (!square->IsHomeSquare() && arrived) done = {arrived};
  LudoPawnController* first = done.front();
  for (LudoPawnController* pawn : done) {
    LudoPlayerController* owner = SeatOfPawn(pawn);
    if (!owner) continue;
    std::erase(owner->PawnsMoved, pawn);
    auto& home = owner->PawnsCompleted;
    if (std::find(home.begin(), home.end(), pawn) == home.end()) home.push_back(pawn);
  }
  // The home points and the extra roll are the round's rules (MoveOutcome); here the finish.
  LudoPlayerController* seat = SeatOfPawn(first);
  const bool pawnsOut = seat && (!seat->PawnsMoved.empty() || !seat->PawnsStatic.empty());
  if (gm->_GameMode == GameMode::quick) {
    OnRank(first->turnId);
  } else if (pawnsOut) {
    // Play goes on for the seat.
  } else if (gm->_Wifi == WIFI::vsComputer) {
    OnRank(first->turnId);
  } else if (gm->_Wifi == WIFI::offline) {
    OnSeatFinished(first->turnId);
  }
  for (LudoPlayerController* s : PlayerControllers)
    if (s) s->OnDisable_PawnHighlight();
}
