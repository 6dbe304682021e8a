// GameUIController: panel slides, the rules text, keep-awake and the warning banner loop.
#include "round/GameUIController.h"

#include <algorithm>

#include "appstate/GameManager.h"
#include "board/MatchRules.h"
#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"

// Runs the game screen's overlays: sliding panels, a rules text written for the current match, a
// repeating warning banner and a short notice over the board. Start sets the screen up from
// GameManager's mode, hiding the chat buttons in offline and computer matches and starting
// BannerLoop in online and private-room ones. The timed parts are routines that hold a Handle to
// the controller and test it again after a wait, because the scene can close while they sleep.
// Notices share one child object, and a serial number decides which routine may hide it.
void GameUIController::Start() {
  GameManager& gm = *GameManager::Instance();
  if (warningBanner) warningBanner->SetActive(false);
  if (gm._Wifi == WIFI::offline || gm._Wifi == WIFI::vsComputer)
    for (engine::GameObject* b : chatButtons)
      if (b) b->SetActive(false);
  engine::Platform::Get().SetKeepAwake(true);
  if (gm._Wifi == WIFI::online || gm._Wifi == WIFI::privateRoom)
    StartRoutine(BannerLoop(engine::Handle<GameUIController>(this)));
}

engine::Routine GameUIController::BannerLoop(engine::Handle<GameUIController> self) {
  constexpr float kEvery = 300.0f;
  while (self) {
    // The clamp keeps both waits at zero or more and their sum at 300 s. With bannerSeconds at 6
    // the banner shows for 6 s and hides for 294 s; a value of 400 becomes 300 and leaves a hidden
    // wait of 0.
    const float shown = std::clamp(self->bannerSeconds, 0.0f, kEvery);
    if (engine::GameObject* banner = self->warningBanner) {
      banner->SetActive(true);
      if (auto* a = banner->GetComponent<engine::Animator>(); a && a->HasState("SlideIn")) a->Play("SlideIn");
    }
    co_await engine::WaitSeconds(shown);
    if (!self) co_return;
    if (self->warningBanner) self->warningBanner->SetActive(false);
    co_await engine::WaitSeconds(kEvery - shown);
  }
}

// A panel with a TweenPosition is moved by it and not deactivated here after sliding out; one
// without is simply switched on or off. A null panel returns before isOpenAnyPanel changes.
void GameUIController::Slide(engine::GameObject* panel, bool in) {
  if (!panel) return;
  if (in) panel->SetActive(true);
  if (auto* tween = panel->GetComponent<engine::TweenPosition>()) {
    if (in) tween->PlayForward();
    else tween->PlayReverse();
  } else if (!in) {
    panel->SetActive(false);
  }
  isOpenAnyPanel = in;
}

void GameUIController::OpenChat() { Slide(chatPanel, true); }
void GameUIController::CloseChat() { Slide(chatPanel, false); }
void GameUIController::OpenSettings() { Slide(settingsPanel, true); }
void GameUIController::CloseSettings() { Slide(settingsPanel, false); }

void GameUIController::OpenGameRule() {
  if (rulesPanel) {
    rulesPanel->SetActive(true);
    // The text is rebuilt at each opening, so it follows the mode of the match in play, and it is
    // set before ResetPosition so that the view is reset with its new content.
    if (engine::GameObject* text = rulesPanel->child("RulesView/Content/RulesText"))
      if (auto* l = text->GetComponent<engine::Label>()) l->text = GameRulesText(*GameManager::Instance());
    if (engine::GameObject* view = rulesPanel->child("RulesView"))
      if (auto* v = view->GetComponent<engine::ScrollView>()) v->ResetPosition();
  }
  Slide(rulesPanel, true);
}

void GameUIController::CloseGameRule() { Slide(rulesPanel, false); }

std::string GameUIController::GameRulesText(const GameManager& gm) {
  std::string text =
      "Roll the die and move a pawn that many squares. A six, capturing a pawn or bringing a pawn "
      "home gives you another roll. A pawn alone on a square without a star is sent back when "
      "another player's pawn lands on it; star squares are safe.";
  if (DicePlanSteers(gm))
    text += " In this free match against the computer, the computer's dice favour the moves it plans, "
            "more so at a harder difficulty. Your own dice are fair random rolls.";
  else
    text += " Every die in this match, yours and your opponents', is a fair random roll.";
  // With fair dice the first roll of a pair is a six in 6 of 36 cases and the second in 5 of 36,
  // since a six after a six is replaced. Over both rolls that is 11 in 72, about 15.3 percent
  // against 16.7.
  if (gm._Wifi != WIFI::jackpot)
    text += " Your rolls count in pairs: when the first of a pair was a six, a second six is replaced by a value "
            "from 1 to 4, so a six comes up a little less often than one roll in six.";
  if (IsOnlineWifi(gm._Wifi))
    text += " Before the first roll the server shows a fingerprint (SHA-256) of its secret seed, and your app adds "
            "a random seed of its own; every die is computed from both. At the end the server reveals its seed, your "
            "app recomputes every die and the result panel says \"Dice verified\" or names the first die that does "
            "not match.";
  return text;
}

// ---- Notices

engine::GameObject* GameUIController::NoticeObject() {
  if (engine::GameObject* notice = gameObject()->child("Notice")) return notice;
  engine::GameObject* notice = engine::GameObject::Create("Notice", gameObject());
  // Under the board, over the match clock: near the player's own seat, clear of every seat panel.
  notice->transform().localPosition = {0, -790, 0};
  notice->transform().depth = 40;
  auto* back = notice->AddComponent<engine::Sprite>();
  back->spriteName = "popup_bg";
  back->width = 840;
  back->height = 124;
  engine::GameObject* text = engine::GameObject::Create("Text", notice);
  auto* label = text->AddComponent<engine::Label>();
  label->fontSize = 28;
  label->bold = true;
  label->width = 780;
  label->maxLines = 2;
  // Left inactive so that noticeText returns nothing until ShowNotice has filled the label.
  notice->SetActive(false);
  return notice;
}

void GameUIController::ShowNotice(const std::string& text, float seconds) {
  engine::GameObject* notice = NoticeObject();
  if (engine::GameObject* t = notice->child("Text"))
    if (auto* label = t->GetComponent<engine::Label>()) label->text = text;
  notice->SetActive(true);
  // The raised serial outdates earlier hide routines. A 3 s notice at second 0 gets serial 1,
  // another at second 2 gets serial 2; the first routine wakes at second 3, sees 2 and leaves the
  // newer text up until second 5.
  StartRoutine(HideNoticeLater(engine::Handle<GameUIController>(this), ++noticeSerial_, seconds));
}

engine::Routine GameUIController::HideNoticeLater(engine::Handle<GameUIController> self, int serial, float seconds) {
  co_await engine::WaitSeconds(seconds);
  if (!self || self->noticeSerial_ != serial) co_return;
  if (engine::GameObject* notice = self->gameObject()->child("Notice")) notice->SetActive(false);
}

void GameUIController::Notify(const std::string& text, float seconds) {
  engine::GameObject* camera = engine::GameObject::Find("UI Root/Camera");
  if (auto* ui = camera ? camera->GetComponent<GameUIController>() : nullptr) ui->ShowNotice(text, seconds);
}

std::string GameUIController::noticeText() const {
  engine::GameObject* notice = gameObject()->child("Notice");
  if (!notice || !notice->activeSelf()) return "";
  engine::GameObject* t = notice->child("Text");
  auto* label = t ? t->GetComponent<engine::Label>() : nullptr;
  return label ? label->text : "";
}
