// BotIntel: the computer player of the game scene: at every turn it plans a pawn and a die value.
#pragma once

#include <string>

#include "engine/Singleton.h"
#include "rules/BotIntel.h"
#include "rules/MatchState.h"
#include "rules/RandomSource.h"

// One per game scene (a per-scene singleton). The plan itself is the rules core's (rules::GetSteps)
// on the match the round gives it; the round writes the plan where the pieces read it (its dice
// plan, the chosen pawn's IntelBotmove).
class BotIntel : public engine::Singleton<BotIntel> {
 public:
  // What the plan remembers for the whole match (the pawn planned last and how often in a row).
  rules::BotMemory memory;
  // The plan of the current turn.
  rules::BotPlan lastPlan;

  // Plans the turn of seat `seat` on `state` (the match as the computer player plans on it) at
  // the app state's difficulty; the plan is empty where the core makes none.
  const rules::BotPlan& GetSteps(const rules::MatchState& state, int seat, rules::RandomSource& random);
  // "Easy", "Medium" or "Hard" from the app state's BotMode.
  std::string ModeStr() const;

  void Awake() override;
};
