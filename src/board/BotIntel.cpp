// BotIntel: the rules core's plan on the match the round gives it.
#include "board/BotIntel.h"

#include <cstdio>

#include "appstate/GameManager.h"
#include "board/BotModeSetting.h"
#include "engine/Log.h"

namespace {

// Rounds for the log line, so 0.456 gives "0.46"; snprintf cuts text longer than the buffer
// instead of writing past it.
std::string TwoDecimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

void BotIntel::Awake() { ClaimSingleton(false); }

std::string BotIntel::ModeStr() const {
  GameManager* gm = GameManager::Instance();
  // Without an app state the empty text is passed on, which names the default, "Medium".
  return GetBotModeName(gm ? gm->BotMode : std::string());
}

const rules::BotPlan& BotIntel::GetSteps(const rules::MatchState& state, int seat, rules::RandomSource& random) {
  GameManager* gm = GameManager::Instance();
  const rules::BotMode mode = rules::ParseBotMode(gm ? gm->BotMode : std::string());
  // The plan is kept in a member because a reference to it is returned; the next call overwrites
  // it, so a caller that needs an older plan must copy it.
  lastPlan = rules::GetSteps(state, seat, mode, memory, random);
  if (lastPlan.HasPlan() && mode != rules::BotMode::Hard) {
    engine::Log("[BOT] mode=" + std::string(rules::BotModeName(mode)) + " gp=" +
                TwoDecimals(lastPlan.progress.gameProgress) + " deficit=" + TwoDecimals(lastPlan.progress.deficit) +
                " smart=" + TwoDecimals(lastPlan.weights.smart) + " playSmart=" + (lastPlan.playSmart ? "True" : "False"));
  }
  return lastPlan;
}
