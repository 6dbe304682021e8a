// MatchKeys: the turn seat, its die and its highlighted pawns, read from the round's pieces.
#include "frontend/MatchKeys.h"

#include <algorithm>

#include "appstate/GameManager.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "board/RoundControllerBase.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace frontend {
namespace {

// Hit-tests at the button's own world position and accepts only when the result is this very
// button, so another button found there makes it unreachable even while it is active and enabled.
bool Reachable(const engine::Button* b) {
  if (!b || !b->isActiveAndEnabled() || !b->isEnabled) return false;
  engine::Vec3 p = b->gameObject()->transform().worldPosition();
  return engine::HitTest(p.x, p.y) == b;
}

// Looks the pawn up by address in its seat's PawnsStatic list. With no round, or no seat for the
// pawn, the answer is false, and callers go on to CurrentSquare().
bool InYard(const LudoPawnController& pawn) {
  RoundControllerBase* round = RoundControllerBase::Instance();
  LudoPlayerController* seat = round ? round->SeatOfPawn(&pawn) : nullptr;
  return seat && std::find(seat->PawnsStatic.begin(), seat->PawnsStatic.end(), &pawn) != seat->PawnsStatic.end();
}

// The turn seat when this device plays it by hand: the first seat, or in a pass-and-play match
// any seat, while no computer plays it.
LudoPlayerController* KeyboardSeat() {
  RoundControllerBase* round = RoundControllerBase::Instance();
  GameManager* gm = GameManager::Instance();
  if (!round || !gm || gm->EndGame || round->PlayerControllers.empty()) return nullptr;
  LudoPlayerController* seat = round->TurnSeat();
  // The empty check above guards the [0] here. Outside a pass-and-play match only that first seat
  // passes.
  if (!seat || (gm->_Wifi != WIFI::offline && seat != round->PlayerControllers[0])) return nullptr;
  // A returned seat has a non-null DiceController; RollTarget and LitPawns use it without a test
  // of their own.
  if (seat->isAUTO || seat->isIgnored || !seat->DiceController || seat->DiceController->isBotDice) return nullptr;
  return seat;
}

}  // namespace

engine::Button* RollTarget() {
  LudoPlayerController* seat = KeyboardSeat();
  if (!seat) return nullptr;
  LudoDiceController* die = seat->DiceController;
  if (!die->isTurn || die->isRolled || die->isRolling || !die->diceInit || !die->diceInit->activeInHierarchy())
    return nullptr;
  engine::Button* tap = die->tapTarget();
  return tap && tap->isEnabled && Reachable(tap) ? tap : nullptr;
}

std::vector<LudoPawnController*> LitPawns() {
  std::vector<LudoPawnController*> lit;
  LudoPlayerController* seat = KeyboardSeat();
  if (!seat || !seat->DiceController->isRolled) return lit;
  for (LudoPawnController* pawn : seat->AllPawns()) {
    engine::GameObject* glow = pawn ? pawn->Highlight() : nullptr;
    // A pawn that is still walking is left out even if its highlight shows.
    if (glow && glow->activeInHierarchy() && !pawn->walking()) lit.push_back(pawn);
  }
  // Stable, so pawns with equal pawnIndex keep the order of AllPawns().
  std::stable_sort(lit.begin(), lit.end(),
                   [](const LudoPawnController* a, const LudoPawnController* b) { return a->pawnIndex < b->pawnIndex; });
  return lit;
}

std::vector<LudoPawnController*> LitChoices() {
  std::vector<LudoPawnController*> choices;
  // Keeps the first pawn of each place: with pawns 0 and 2 on one square and pawn 1 elsewhere, the
  // result is 0, 1.
  for (LudoPawnController* pawn : LitPawns())
    if (std::none_of(choices.begin(), choices.end(), [&](const LudoPawnController* c) { return SharePlace(*c, *pawn); }))
      choices.push_back(pawn);
  return choices;
}

bool IsLit(const LudoPawnController* pawn) {
  if (!pawn) return false;
  std::vector<LudoPawnController*> lit = LitPawns();
  return std::find(lit.begin(), lit.end(), pawn) != lit.end();
}

bool SharePlace(const LudoPawnController& a, const LudoPawnController& b) {
  // Tested before the yard rule, so that a yard pawn still shares a place with itself.
  if (&a == &b) return true;
  if (InYard(a) || InYard(b)) return false;
  // Two pawns without a square do not match, since the first test needs a non-null one.
  return a.CurrentSquare() && a.CurrentSquare() == b.CurrentSquare();
}

engine::Button* PawnTapTarget(const LudoPawnController& pawn) {
  engine::Vec3 p = pawn.gameObject()->transform().worldPosition();
  engine::Button* hit = engine::HitTest(p.x, p.y);
  // The hit may be any board piece, not just this pawn, because another pawn or the square itself
  // can be the one found there.
  if (!hit || !IsBoardPiece(*hit)) return nullptr;  // a panel lies over the board there
  engine::Button* tap = nullptr;
  if (InYard(pawn)) {
    tap = pawn.TapTarget();
  } else if (LudoPathController* square = pawn.CurrentSquare()) {
    tap = square->gameObject()->GetComponent<engine::Button>();
  }
  return tap && tap->isEnabled && tap->isActiveAndEnabled() ? tap : nullptr;
}

bool IsBoardPiece(const engine::Button& button) {
  engine::GameObject* o = button.gameObject();
  if (o->GetComponent<LudoPathController>() || o->GetComponent<LudoPawnController>()) return true;
  engine::GameObject* parent = o->parent();
  auto* die = parent ? parent->GetComponent<LudoDiceController>() : nullptr;
  // A die's tap target sits on a child of the object with the dice controller, hence the look at
  // the parent.
  return die && die->tapTarget() == &button;
}

}  // namespace frontend
