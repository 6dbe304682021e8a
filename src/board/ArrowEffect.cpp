// ArrowEffect: restarts the arrow-mode effect object.
#include "board/ArrowEffect.h"

#include "engine/GameObject.h"

void ArrowEffect::On() {
  engine::GameObject* fx = effect;
  if (!fx && !gameObject()->children().empty()) fx = gameObject()->children().front();
  if (!fx) return;
  fx->SetActive(false);
  fx->SetActive(true);
}
