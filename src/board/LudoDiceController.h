// LudoDiceController: a seat's die: tappable face, roll animation, settling the value.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "rules/DieHistory.h"

class RoundReports;
namespace engine {
class GameObject;
class Sprite;
class Button;
}  // namespace engine

class LudoDiceController : public engine::Component {
 public:
  engine::GameObject* diceInit = nullptr;   // the tappable face (scene)
  engine::GameObject* diceRoll = nullptr;   // child "diceRoll", the roll animation
  engine::GameObject* diceValue = nullptr;  // child "diceValue", the face of the result
  RoundReports* RoundController = nullptr;  // the scene's round, found when unset
  bool isTurn = false;
  bool isRolled = false;
  bool isRolling = false;
  bool isBotDice = false;
  bool isMyDice = false;
  int value = 1;
  // Values settled since the history was last cleared (pairs; see rules::DieHistory).
  std::vector<int> diceHistory;

  void Dice_Roll();
  // A player's tap on the tappable face: rolls only when the tap can act (the seat holds the turn,
  // nothing is settled or under way, the match runs; online only the local seat's die, while the
  // round lets the local user roll). Any other tap does nothing and sends nothing.
  void Dice_Tap();
  bool TapCanRoll() const;
  void Rool();
  void Dice_RandomValue();
  void Dice_Init();
  void OnEnable_DiceInit();
  void OnDisable_DiceInit();
  void DiceValue_Disable();
  void Active_DiceInit_Click();
  void NoneActive_DiceInit_Click();
  // The difficulty name of the app state's BotMode ("Easy", "Medium", "Hard").
  std::string GetBotMode() const;
  // Animation showing.
  bool rollShowing() const;
  engine::Button* tapTarget() const;

  void Awake() override;
  void Update() override;

 private:
  RoundReports* Round() const;
  int DrawComputerValue();
  void Settle(int v);
  engine::Sprite* valueSprite() const;
  void SetAlpha(engine::GameObject* object, float alpha);

  rules::DieHistory history_;
};
