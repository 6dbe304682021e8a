// MenuButtons: tabs, game-type buttons, the tutorial's indicator and the help-desk list.
#include "lobby/MenuButtons.h"

#include <cmath>

#include "engine/Bind.h"
#include "engine/GameObject.h"
#include "lobby/MenuManager.h"

namespace {

// Wires menu buttons to their handlers and keeps two small views in step with their state. The
// button components look up engine::Button on their own object in Start and bind a handler that
// forwards to MenuManager; without a button or a menu that step does nothing. Indicator and
// TicketManager poll each frame instead, so their visuals follow the scroll position and the "On"
// children without being notified.
template <class T>
void SubscribeClick(T* self, void (T::*method)()) {
  if (auto* button = self->gameObject()->template GetComponent<engine::Button>())
    button->AddOnClick(engine::Bind(self, method));
}

void Switch(int index) {
  if (MenuManager* menu = MenuManager::Instance()) menu->SwitchScreen(index);
}

}  // namespace

void BottomTabButton::Start() { SubscribeClick(this, &BottomTabButton::Open); }
void BottomTabButton::Open() { Switch(index); }

void GameTypeButton::Start() { SubscribeClick(this, &GameTypeButton::Open); }
void GameTypeButton::Open() { Switch(index); }

int Indicator::page() const {
  if (!scroll || pageWidth <= 0) return 0;
  engine::GameObject* content = scroll->gameObject()->child("Content");
  const float x = content ? content->transform().localPosition.x : 0;
  // Truncates toward zero: with pageWidth 100, x = -199 gives 1 and x = -200 gives 2, while a pull
  // past the start to x = 50 gives -0.5 and stays page 0.
  return static_cast<int>(std::trunc(-x / pageWidth));
}

void Indicator::Update() {
  const int now = page();
  for (int i = 0; i < static_cast<int>(dots.size()); ++i)
    if (dots[i]) dots[i]->spriteName = i == now ? onSprite : offSprite;
  if (NextButton) NextButton->SetActive(now == 2);
  if (forward) forward->SetActive(now < 2);
}

void NextButton::Start() { SubscribeClick(this, &NextButton::Next); }

void NextButton::Next() {
  if (MenuManager* menu = MenuManager::Instance()) menu->MoveToGamePlayScreen();
}

void TicketManager::Tap(int issue) {
  for (const auto& each : issues)
    if (engine::GameObject* on = each ? each->child("On") : nullptr) on->SetActive(false);
  // The bounds check comes after the hiding pass, so an index outside the list still closes the
  // open answer and flips toggle.
  if (issue >= 0 && issue < static_cast<int>(issues.size()) && issues[issue])
    if (engine::GameObject* on = issues[issue]->child("On")) on->SetActive(!toggle);
  toggle = !toggle;
}

void TicketManager::Update() {
  for (const auto& each : issues) {
    if (!each) continue;
    engine::GameObject* on = each->child("On");
    if (engine::GameObject* arrow = each->child("DownArrow")) arrow->SetActive(!(on && on->activeSelf()));
  }
}
