// LudoDiceRollController: sits on the roll animation and reports the end of each roll to its die.
#pragma once

#include "engine/Component.h"

class LudoDiceRollController : public engine::Component {
 public:
  // Length of one roll animation in seconds.
  float rollSeconds = 0.6f;

  // The animation ended: hides it, logs "Rolling.....", settles the die's value.
  void Finish_RollDice();

  // Showing the animation object starts one roll; its end calls Finish_RollDice.
  void OnEnable() override;
  void Update() override;

 private:
  float elapsed_ = 0;
  bool running_ = false;
};
