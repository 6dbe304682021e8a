// LudoDiceController: roll requests, the computer's delay, and settling the value of a seat's die.
#include "board/LudoDiceController.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "appstate/GameManager.h"
#include "board/BotModeSetting.h"
#include "board/MatchRules.h"
#include "board/RoundReports.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"
#include "rules/BotDicePlan.h"

namespace {

// Takes one seat's die from a roll request to a settled value. Dice_Roll waits a random delay for
// a computer seat and otherwise goes straight to Rool, which swaps the tappable face for the
// animation. When that ends, Dice_RandomValue picks the value by kind of match, and Settle stores
// it, reports it to the round and shows the face. The flags isTurn, isRolled and isRolling and the
// animation object's active state decide whether a tap may start a roll.
const char* BoolText(bool b) { return b ? "True" : "False"; }
bool IsFace(int v) { return v >= 1 && v <= 6; }

std::string TwoDecimals(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

void LudoDiceController::Awake() {
  if (!diceRoll) diceRoll = gameObject()->child("diceRoll");
  if (!diceValue) diceValue = gameObject()->child("diceValue");
  if (!diceInit) diceInit = gameObject()->child("diceInit");
  // The die starts dimmed. Dice_Init does not touch the alpha of diceInit, so the 0.5 lasts until
  // OnEnable_DiceInit.
  OnDisable_DiceInit();
  Dice_Init();
  if (engine::Button* tap = tapTarget()) {
    tap->AddOnClick([h = engine::Handle<LudoDiceController>(this)] {
      if (h) h->Dice_Tap();
    });
  }
}

// Caches the round on first use, from const methods too, hence the const_cast. A null result is
// not kept: the next call looks again.
RoundReports* LudoDiceController::Round() const {
  auto* self = const_cast<LudoDiceController*>(this);
  if (!self->RoundController) self->RoundController = RoundReports::Instance();
  return self->RoundController;
}

engine::Button* LudoDiceController::tapTarget() const {
  return diceInit ? diceInit->GetComponent<engine::Button>() : nullptr;
}

engine::Sprite* LudoDiceController::valueSprite() const {
  return diceValue ? diceValue->GetComponent<engine::Sprite>() : nullptr;
}

void LudoDiceController::SetAlpha(engine::GameObject* object, float alpha) {
  if (!object) return;
  for (auto* w : object->GetComponents<engine::Widget>()) w->SetAlpha(alpha);
}

bool LudoDiceController::rollShowing() const { return diceRoll && diceRoll->activeSelf(); }

void LudoDiceController::Update() {
  RoundReports* round = Round();
  if (!round || round->SeatCount() < 5 || !diceRoll) return;
  // Only the sprite is switched, so the object stays active and rollShowing still reports the roll
  // while a panel covers it. Boards with fewer than five seats return above.
  if (auto* s = diceRoll->GetComponent<engine::Sprite>()) s->SetEnabled(!round->IsAnyPanelOpen());
}

// ---- Faces

void LudoDiceController::Dice_Init() {
  if (diceInit) diceInit->SetActive(true);
  if (diceRoll) diceRoll->SetActive(false);
  // Undoes the half alpha left by DiceValue_Disable, so the next result is drawn opaque.
  SetAlpha(diceValue, 1);
  if (diceValue) diceValue->SetActive(false);
  isRolled = false;
}

void LudoDiceController::OnEnable_DiceInit() {
  SetAlpha(diceInit, 1);
  Dice_Init();
}

void LudoDiceController::OnDisable_DiceInit() { SetAlpha(diceInit, 0.5f); }

void LudoDiceController::DiceValue_Disable() {
  if (diceInit) diceInit->SetActive(false);
  if (diceRoll) diceRoll->SetActive(false);
  if (diceValue) diceValue->SetActive(true);
  SetAlpha(diceValue, 0.5f);
  // The old result stays visible but no longer counts as rolled, so it does not block the seat's
  // next roll.
  isRolled = false;
}

void LudoDiceController::Active_DiceInit_Click() {
  if (engine::Button* tap = tapTarget()) tap->isEnabled = true;
}

void LudoDiceController::NoneActive_DiceInit_Click() {
  // Blocks the button only; a Dice_Roll called from code still goes through.
  if (engine::Button* tap = tapTarget()) tap->isEnabled = false;
}

std::string LudoDiceController::GetBotMode() const {
  GameManager* gm = GameManager::Instance();
  return GetBotModeName(gm ? gm->BotMode : std::string());
}

// ---- Rolling

void LudoDiceController::Dice_Roll() {
  if (isRolling) return;
  // Set before the delay starts, so a second request while a computer's roll is waiting returns at
  // the check above.
  isRolling = true;
  RoundReports* round = Round();
  GameManager* gm = GameManager::Instance();
  if (isBotDice && !isRolled && round && gm) {
    CancelInvoke();
    // The range depends on the difficulty and on the front of the dice plan; the actual wait is
    // then drawn between its two ends.
    rules::DelayRange range = rules::BotRollDelay(rules::ParseBotMode(gm->BotMode), round->DicePlan().First());
    float delay = round->RandomRange(static_cast<float>(range.min), static_cast<float>(range.max));
    Invoke([h = engine::Handle<LudoDiceController>(this)] {
      if (h) h->Rool();
    }, delay);
    return;
  }
  Rool();
}

void LudoDiceController::Dice_Tap() {
  if (TapCanRoll()) Dice_Roll();
}

bool LudoDiceController::TapCanRoll() const {
  GameManager* gm = GameManager::Instance();
  RoundReports* round = Round();
  if (!gm || !round || gm->EndGame || !isTurn || isRolled || isRolling || rollShowing()) return false;
  // When not online, the die of whichever seat holds the turn may be tapped.
  if (!IsOnlineWifi(gm->_Wifi)) return true;
  // Online each player rolls only their own die; the other seats' dice roll when the server says.
  return round->TurnSeatIndex() == 0 && round->IsLocalDie(this) && round->LocalMayRoll();
}

// Repeats the turn and match checks because a delay may have passed since Dice_Roll. Showing
// diceRoll is what starts the timing: LudoDiceRollController counts from its OnEnable and finally
// calls Dice_RandomValue.
void LudoDiceController::Rool() {
  GameManager* gm = GameManager::Instance();
  if (!gm || gm->EndGame || !isTurn || isRolled || rollShowing()) return;
  if (diceInit) diceInit->SetActive(false);
  if (diceRoll) diceRoll->SetActive(true);
  RoundReports* round = Round();
  // Online, only a roll during seat 0's turn raises the event; for other seats just the animation
  // is shown.
  if (round && IsOnlineWifi(gm->_Wifi) && round->TurnSeatIndex() == 0) round->Roll_Event();
}

// ---- Settling

int LudoDiceController::DrawComputerValue() {
  // App state and round are used unchecked here; Dice_RandomValue has tested both before calling.
  GameManager* gm = GameManager::Instance();
  rules::RandomSource& r = Round()->Random();
  rules::DicePlanQueue& queue = Round()->DicePlan();
  queue.notAllowedSteps = {gm->NotAllowedsteps1, gm->NotAllowedsteps2, gm->NotAllowedsteps3, gm->NotAllowedsteps4};
  const rules::BotMode mode = rules::ParseBotMode(gm->BotMode);
  const std::string modeName(rules::BotModeName(mode));
  int v;
  if (!DicePlanSteers(*gm)) {
    // Fair dice wherever money or an opponent presented as a person is involved.
    v = rules::FairDieValue(r);
    // Empties the plan so that values queued earlier cannot surface if steering applies to a later
    // roll.
    queue.Clear();
    engine::Log("[BOT] fair dice = " + std::to_string(v) + " mode=" + modeName);
  } else {
    const rules::BotProgress progress = Round()->TurnProgress();
    rules::ComputerRoll roll = rules::DrawComputerDie(mode, queue, progress, r);
    v = roll.value;
    if (roll.planned)
      engine::Log("[BOT] used planned dice = " + std::to_string(v) + " mode=" + modeName);
    else
      engine::Log("[BOT] random dice = " + std::to_string(v) + " mode=" + modeName + " gp=" +
                  TwoDecimals(static_cast<float>(progress.gameProgress)));
  }
  if (!IsFace(v)) v = r.UniformInt(1, 6);
  return v;
}

void LudoDiceController::Dice_RandomValue() {
  GameManager* gm = GameManager::Instance();
  RoundReports* round = Round();
  if (!gm || !round) return;
  engine::Log(std::string("Wifi=") + std::string(WifiName(gm->_Wifi)) + " isBotDice=" + BoolText(isBotDice) +
              " isMyDice=" + BoolText(isMyDice) + " BotMode=" + gm->BotMode);
  int v = value;
  // The bot test comes first, so in a match against the computer its seat uses this draw and the
  // human's seat the fair one below.
  if (isBotDice) {
    v = DrawComputerValue();
  } else if (gm->_Wifi == WIFI::vsComputer || gm->_Wifi == WIFI::offline) {
    // Pass and play draws each seat's value on the device, like the human's value against the
    // computer.
    v = rules::FairDieValue(round->Random());
    engine::Log("Real Player value " + std::to_string(v));
  }
  // Online, private-room and jackpot dice keep the value the server sent with the turn or roll.
  Settle(v);
}

void LudoDiceController::Settle(int v) {
  RoundReports* round = Round();
  GameManager* gm = GameManager::Instance();
  // Online the server has settled the value through the pair rule already. A board that missed
  // rolls (while away or reconnecting) holds another pair history, so the value stands as sent.
  const bool fromServer = gm && IsOnlineWifi(gm->_Wifi) && IsFace(v);
  // A server value bypasses history_ and leaves it unchanged. An online value of 0 fails IsFace,
  // so it goes through history_ like a local draw and is replaced there if reported invalid.
  rules::SettledDie settled = fromServer ? rules::SettledDie{v, false, false} : history_.Settle(v, round->Random());
  // Records the value as it came in, before settling. The list empties at its second entry: after
  // 4 and 2 it is empty, and a following 5 stands alone.
  diceHistory.push_back(v);
  if (diceHistory.size() >= 2) diceHistory.clear();
  // Logged before v is overwritten, so the warning shows the rejected number.
  if (settled.invalidReplaced)
    engine::LogWarning("Dice value invalid (" + std::to_string(v) + ") → fallback");
  v = settled.value;
  engine::Log("FINAL DICE = " + std::to_string(v));
  // The value is final before the round hears of it, but the face and isRolled change only after
  // DieRolled returns.
  value = v;
  // The round takes the roll and has the turn seat check its moves (a moment later).
  round->DieRolled(v);
  if (engine::Sprite* face = valueSprite()) face->spriteName = "Dice" + std::to_string(v);
  if (diceValue) diceValue->SetActive(true);
  isRolled = true;
}
