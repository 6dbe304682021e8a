// Tween playback.
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"

namespace engine {

// Moves a factor between 0 and 1 each frame and hands its eased value to the subclass through
// Apply. PlayForward and PlayReverse set the direction and arm the delay; Update spends the delay,
// then steps the factor through Sample. The stored factor stays linear, so easing does not affect
// the pace.
float Ease(Tweener::Method method, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (method) {
    case Tweener::Method::Linear: return t;
    case Tweener::Method::EaseIn: return t * t;
    case Tweener::Method::EaseOut: return 1 - (1 - t) * (1 - t);
    case Tweener::Method::EaseInOut: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  }
  return t;
}

void Tweener::PlayForward() {
  direction_ = 1;
  // A finished tween starts over, while one stopped midway goes on from where it stands.
  if (factor_ >= 1 && style == Style::Once) factor_ = 0;
  delayLeft_ = delay;
  playing_ = true;
  SetEnabled(true);
}

void Tweener::PlayReverse() {
  direction_ = -1;
  if (factor_ <= 0 && style == Style::Once) factor_ = 1;
  delayLeft_ = delay;
  playing_ = true;
  SetEnabled(true);
}

void Tweener::ResetToBeginning() {
  factor_ = direction_ > 0 ? 0.0f : 1.0f;
  delayLeft_ = delay;
  Sample(factor_);
}

void Tweener::Sample(float factor) {
  factor_ = std::clamp(factor, 0.0f, 1.0f);
  Apply(Ease(method, factor_));
}

void Tweener::Update() {
  if (!playing_) return;
  float dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  if (delayLeft_ > 0) {
    delayLeft_ -= dt;
    if (delayLeft_ > 0) return;
    // Time left over from the delay goes into the motion: delay 0.1 and dt 0.25 leave 0.15.
    dt = -delayLeft_;
    delayLeft_ = 0;
  }
  float step = duration > 0 ? dt / duration : 1.0f;
  float f = factor_ + step * direction_;
  if (style == Style::Once) {
    bool ended = direction_ > 0 ? f >= 1 : f <= 0;
    Sample(f);
    if (ended) {
      // Cleared before the handlers run, so that a handler can start the tween again.
      playing_ = false;
      auto handlers = onFinished;
      for (auto& fn : handlers)
        if (fn) fn();
    }
    return;
  }
  if (style == Style::Loop) {
    // Wraps both ways: 1.25 becomes 0.25, and -0.25 becomes 0.75.
    f = f - std::floor(f);
  } else if (f > 1 || f < 0) {  // PingPong turns at either end
    direction_ = -direction_;
    // Folds the overshoot back: 1.2 becomes 0.8. A step too long for one fold is clamped in
    // Sample.
    f = f > 1 ? 2 - f : -f;
  }
  Sample(f);
}

void TweenPosition::Apply(float t) { transform().localPosition = Lerp(from, to, t); }
void TweenScale::Apply(float t) { transform().localScale = Lerp(from, to, t); }
void TweenAlpha::Apply(float t) {
  for (auto* w : gameObject()->GetComponents<Widget>()) w->SetAlpha(from + (to - from) * t);
}

}  // namespace engine
