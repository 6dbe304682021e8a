// EmojiAnimation: replays the emoji's position tween each time it is shown.
#include "board/EmojiAnimation.h"

#include "engine/GameObject.h"
#include "engine/Tween.h"

void EmojiAnimation::OnEnable() {
  auto* tween = gameObject()->GetComponent<engine::TweenPosition>();
  if (!tween) tween = gameObject()->AddComponent<engine::TweenPosition>();
  tween->from = from;
  tween->to = to;
  tween->duration = duration;
  tween->ResetToBeginning();
  tween->PlayForward();
}
