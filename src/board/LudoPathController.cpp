// LudoPathController: pawn layout, taps and the arrival-home step of one square.
#include "board/LudoPathController.h"

#include <algorithm>
#include <string>

#include "appstate/GameManager.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/MatchRules.h"
#include "board/RoundControllerBase.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

const std::array<std::vector<float>, 6> LudoPathController::deltaWidth = {{
    {-10, 10},
    {-10, 0, 10},
    {-10, -3.5f, 3.5f, 10},
    {-10, -5, 0, 5, 10},
    {-12, -7.5f, -2.5f, 2.5f, 7.5f, 12},
    {-12, -8.5f, -4, 0, 4, 8.5f, 12},
}};

namespace {

engine::Routine LayoutLater(engine::Handle<LudoPathController> square) {
  co_await engine::WaitSeconds(0.2f);
  if (square) square->LayoutPawns();
}

}  // namespace

void LudoPathController::Start() { Round(); }

RoundControllerBase* LudoPathController::Round() {
  if (!RoundController) RoundController = RoundControllerBase::Instance();
  return RoundController;
}

bool LudoPathController::IsHomeSquare() const {
  const engine::GameObject* p = gameObject()->parent();
  return p && p->name() == "Center";
}

engine::Vec3 LudoPathController::Position() const {
  engine::Vec3 p = gameObject()->transform().worldPosition();
  p.z = 0;
  return p;
}

engine::Vec3 LudoPathController::SharedOffset(int index, int count) {
  if (count < 2) return {};
  if (count <= 7) return {deltaWidth[count - 2][index], 0, 0};
  // Eight or more: rows of at most seven, as even as possible, stacked top to bottom and spread
  // over the same -10..10 band vertically.
  int rows = (count + 6) / 7;
  int base = count / rows, extra = count % rows;
  int row = 0, first = 0;
  for (; row < rows; ++row) {
    int inRow = base + (row < extra ? 1 : 0);
    if (index < first + inRow) break;
    first += inRow;
  }
  int inRow = base + (row < extra ? 1 : 0);
  float x = inRow >= 2 ? deltaWidth[inRow - 2][index - first] : 0;
  float y = 10 - 20.0f * static_cast<float>(row) / static_cast<float>(rows - 1);
  return {x, y, 0};
}

void LudoPathController::CheckPawns() {
  if (!gameObject()->activeInHierarchy()) {
    LayoutPawns();
    return;
  }
  StartRoutine(LayoutLater(engine::Handle<LudoPathController>(this)));
}

void LudoPathController::LayoutPawns() {
  const int n = static_cast<int>(Pawns.size());
  const engine::Vec3 centre = Position();
  if (n >= 2) {
    for (int i = 0; i < n; ++i) {
      LudoPawnController* pawn = Pawns[i];
      if (pawn->walking()) continue;
      pawn->transform().localScale = {1, 1, 1};
      pawn->transform().SetWorldPosition(centre + SharedOffset(i, n));
    }
  } else if (n == 1) {
    SnapLonePawn();
  }
}

void LudoPathController::SnapLonePawn() {
  if (Pawns.size() != 1) return;
  LudoPawnController* pawn = Pawns.front();
  if (pawn->walking()) return;
  pawn->transform().localScale = pawn->tokenScale;
  pawn->transform().SetWorldPosition(Position());
  pawn->transform().depth = PawnDepth;
}

LudoPawnController* LudoPathController::MoveFirstMovablePawn(bool onlyLocalSeat) {
  GameManager* gm = GameManager::Instance();
  RoundControllerBase* round = Round();
  if (!gm || !round) return nullptr;
  if (round->PawnMoved() || Pawns.empty() || round->MoveSteps == 0) return nullptr;
  for (LudoPawnController* pawn : Pawns) {
    if (pawn->turnId != round->TurnId) continue;
    if (!pawn->IsMovePossible()) continue;
    if (onlyLocalSeat && pawn->turnId != 0) continue;
    if (LudoPlayerController* seat = pawn->Seat()) seat->OnDisable_PawnHighlight();
    pawn->transform().localScale = pawn->tokenScale;
    pawn->transform().SetWorldPosition(Position());
    pawn->transform().depth = 3;
    round->PawnChosen();
    const int steps = round->MoveSteps;
    round->NotifyMove({pawn->turnId, pawn->pawnIndex, steps, false});
    const rules::MoveOutcome outcome = round->PlayMove(pawn->turnId, pawn->pawnIndex, steps);
    pawn->Move(outcome);
    std::erase(Pawns, pawn);
    CheckPawns();
    return pawn;
  }
  return nullptr;
}

void LudoPathController::OnClick() {
  GameManager* gm = GameManager::Instance();
  RoundControllerBase* round = Round();
  if (!gm || !round) return;
  if (round->PawnMoved() || Pawns.empty() || round->MoveSteps == 0) return;
  const bool online = IsOnlineWifi(gm->_Wifi);
  if (online && std::none_of(Pawns.begin(), Pawns.end(), [](auto* p) { return p->turnId == 0; })) return;
  if (online) {
    // Online the server is the referee: the choice goes to it, and the pawn walks on every board,
    // this one included, when the server echoes the move back (OnlineClick).
    if (round->TurnId != 0 || round->PlayerControllers.empty()) return;
    const auto& list = round->PlayerControllers[0]->PawnsMoved;
    for (LudoPawnController* pawn : Pawns) {
      if (pawn->turnId != 0 || !pawn->IsMovePossible()) continue;
      auto it = std::find(list.begin(), list.end(), pawn);
      if (it != list.end()) round->Move_Token_Event(static_cast<int>(it - list.begin()));
      return;
    }
    return;
  }
  MoveFirstMovablePawn(false);
  SnapLonePawn();
}

void LudoPathController::OnlineClick() {
  MoveFirstMovablePawn(false);
  SnapLonePawn();
}

void LudoPathController::OnFinalPath() { OnFinalPath(nullptr); }

void LudoPathController::OnFinalPath(LudoPawnController* arrived) {
  GameManager* gm = GameManager::Instance();
  RoundControllerBase* round = Round();
  if (!gm || !round || Pawns.empty()) return;
  engine::Log("check point add" + std::to_string(Pawns.size()));
  // On a home square every pawn belongs to the arriving seat. A quick-mode route ends on a loop
  // square that other seats share: there only the arriving pawn is done.
  std::vector<LudoPawnController*> done = Pawns;
  if (!IsHomeSquare() && arrived) done = {arrived};
  LudoPawnController* first = done.front();
  for (LudoPawnController* pawn : done) {
    LudoPlayerController* owner = pawn->Seat();
    if (!owner) continue;
    std::erase(owner->PawnsMoved, pawn);
    auto& home = owner->PawnsCompleted;
    if (std::find(home.begin(), home.end(), pawn) == home.end()) home.push_back(pawn);
  }
  // The home points and the extra roll are the round's rules (MoveOutcome); here the finish.
  LudoPlayerController* seat = first->Seat();
  const bool pawnsOut = seat && (!seat->PawnsMoved.empty() || !seat->PawnsStatic.empty());
  if (gm->_GameMode == GameMode::quick) {
    round->OnRank(first->turnId);
  } else if (pawnsOut) {
    // Play goes on for the seat.
  } else if (gm->_Wifi == WIFI::vsComputer) {
    round->OnRank(first->turnId);
  } else if (gm->_Wifi == WIFI::offline) {
    round->OnSeatFinished(first->turnId);
  }
  for (LudoPlayerController* s : round->PlayerControllers)
    if (s) s->OnDisable_PawnHighlight();
}
