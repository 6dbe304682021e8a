// BotIntel: the rules core's plan on the round's match, applied to the scene's pawns and the round's dice plan.
#include "board/BotIntel.h"

#include <cstdio>

#include "appstate/GameManager.h"
#include "board/BotModeSetting.h"
#include "board/LudoPawnController.h"
#include "board/MatchRules.h"
#include "board/LudoPlayerController.h"
#include "board/RoundControllerBase.h"
#include "engine/Log.h"
#include "rules/BotMoveChoice.h"

namespace {

std::string TwoDecimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

void BotIntel::Awake() { ClaimSingleton(false); }

std::string BotIntel::ModeStr() const {
  GameManager* gm = GameManager::Instance();
  return GetBotModeName(gm ? gm->BotMode : std::string());
}

rules::BotProgress BotIntel::Progress() const {
  RoundControllerBase* round = RoundControllerBase::Instance();
  if (!round || round->playerCount < 2) return {};
  const rules::MatchState state = round->MatchForTurn();
  return rules::GameProgress(state, state.turnSeat);
}

float BotIntel::GetGameProgress() const { return static_cast<float>(Progress().gameProgress); }
float BotIntel::GetDeficit() const { return static_cast<float>(Progress().deficit); }

void BotIntel::GetSteps() {
  GameManager* gm = GameManager::Instance();
  RoundControllerBase* round = RoundControllerBase::Instance();
  if (!gm || !round) return;
  round->DicePlan().Clear();
  for (LudoPawnController* p : Pawns)
    if (p) p->IntelBotmove = false;
  if (round->playerCount < 2 || round->TurnId < 0) return;
  const rules::MatchState state = round->MatchForTurn();
  const rules::BotMode mode = rules::ParseBotMode(gm->BotMode);
  lastPlan = rules::GetSteps(state, round->TurnId, mode, memory, round->Random());
  if (!lastPlan.HasPlan()) return;
  if (mode != rules::BotMode::Hard) {
    engine::Log("[BOT] mode=" + std::string(rules::BotModeName(mode)) + " gp=" +
                TwoDecimals(lastPlan.progress.gameProgress) + " deficit=" + TwoDecimals(lastPlan.progress.deficit) +
                " smart=" + TwoDecimals(lastPlan.weights.smart) + " playSmart=" + (lastPlan.playSmart ? "True" : "False"));
  }
  LudoPlayerController* seat = round->TurnSeat();
  if (!seat) return;
  for (LudoPawnController* p : seat->AllPawns())
    if (p->pawnIndex == lastPlan.pawn) p->IntelBotmove = true;
  round->DicePlan().botMoves[0] = lastPlan.value;
}

void BotIntel::ChooseWithDie(int die) {
  GameManager* gm = GameManager::Instance();
  RoundControllerBase* round = RoundControllerBase::Instance();
  if (!gm || !round || DicePlanSteers(*gm) || rules::ParseBotMode(gm->BotMode) != rules::BotMode::Hard) return;
  if (round->playerCount < 2 || round->TurnId < 0 || die < 1 || die > 6) return;
  LudoPlayerController* seat = round->TurnSeat();
  if (!seat || !seat->isComputer) return;
  const rules::MatchState state = round->MatchForTurn();
  const std::optional<rules::Move> move = rules::ChooseHardMove(state, round->TurnId, die);
  if (!move) return;
  for (LudoPawnController* p : seat->AllPawns()) p->IntelBotmove = p->pawnIndex == move->pawn;
  engine::Log("[BOT] mode=Hard die=" + std::to_string(die) + " pawn=" + std::to_string(move->pawn));
}
