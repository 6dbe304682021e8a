// BotIntel: the computer player of the game scene: at every turn it plans a pawn and a die value.
#pragma once

#include <string>
#include <vector>

#include "engine/Singleton.h"
#include "rules/BotIntel.h"

class LudoPawnController;

// One per game scene (a per-scene singleton). The plan itself is the rules core's (rules::GetSteps)
// on the round's match; this component writes it where the pieces read it: the round's dice plan
// and the chosen pawn's IntelBotmove.
class BotIntel : public engine::Singleton<BotIntel> {
 public:
  // The pawns of the match's seats in seat order (four per seat); entries 0-3 the local player's.
  std::vector<LudoPawnController*> Pawns;
  // What the plan remembers for the whole match (the pawn planned last and how often in a row).
  rules::BotMemory memory;
  // The plan of the current turn.
  rules::BotPlan lastPlan;

  // Makes the plan for the seat taking the turn (the round's TurnId). Only a computer seat plans;
  // at another seat's turn the plan is empty (the round's dice plan empty, no pawn marked).
  void GetSteps();
  // Wherever the dice are fair (the dice plan does not steer them), the Hard computer player
  // decides once its die is known: the pawn the rules core's ChooseHardMove picks for the turn
  // seat and `die` becomes the one marked (IntelBotmove) for the automatic move. No change for
  // other difficulties, where the plan steers the dice, or at a seat not played by the computer.
  void ChooseWithDie(int die);
  // gp and δ of the turn seat: the larger of its and its opposition's progress, and the
  // opposition's progress minus its own.
  float GetGameProgress() const;
  float GetDeficit() const;
  rules::BotProgress Progress() const;
  // "Easy", "Medium" or "Hard" from the app state's BotMode.
  std::string ModeStr() const;

  void Awake() override;
};
