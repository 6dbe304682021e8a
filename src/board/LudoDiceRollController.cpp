// LudoDiceRollController: times one roll animation and hands the end to the die.
#include "board/LudoDiceRollController.h"

#include "board/LudoDiceController.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"

// Counts frame time from the moment its object is shown and, once rollSeconds have passed, hides
// it and has the die on its parent settle a value.
void LudoDiceRollController::OnEnable() {
  elapsed_ = 0;
  running_ = true;
}

void LudoDiceRollController::Update() {
  if (!running_) return;
  elapsed_ += engine::Time::deltaTime();
  if (elapsed_ >= rollSeconds) Finish_RollDice();
}

void LudoDiceRollController::Finish_RollDice() {
  running_ = false;
  // Hidden before the die settles, so rollShowing is already false then.
  gameObject()->SetActive(false);
  engine::Log("Rolling.....");
  engine::GameObject* parent = gameObject()->parent();
  if (auto* die = parent ? parent->GetComponent<LudoDiceController>() : nullptr) die->Dice_RandomValue();
}
