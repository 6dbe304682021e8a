// Tweens: animate position, scale or alpha from one value to another over a duration.
#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace engine {

class Tweener : public Component {
 public:
  enum class Style { Once, Loop, PingPong };
  enum class Method { Linear, EaseIn, EaseOut, EaseInOut };

  float duration = 1;
  float delay = 0;
  Style style = Style::Once;
  Method method = Method::Linear;
  bool ignoreTimeScale = false;
  // Run once each time a Once tween reaches its end (either direction). Copies run.
  std::vector<std::function<void()>> onFinished;

  // Plays from the current factor toward 1 (PlayForward) or 0 (PlayReverse); enables the component.
  void PlayForward();
  void PlayReverse();
  // Factor back to the start of the play direction; applies it.
  void ResetToBeginning();
  // Applies a factor (0 = from, 1 = to) now.
  void Sample(float factor);
  float tweenFactor() const { return factor_; }
  bool playing() const { return playing_; }
  bool forward() const { return direction_ > 0; }

  void Update() override;
  bool Animating() const override { return playing_; }

 protected:
  // Applies the eased value.
  virtual void Apply(float t) = 0;

 private:
  float factor_ = 0;
  float direction_ = 1;
  float delayLeft_ = 0;
  bool playing_ = false;
};

class TweenPosition : public Tweener {
 public:
  Vec3 from, to;
 protected:
  void Apply(float t) override;
};

class TweenScale : public Tweener {
 public:
  Vec3 from{1, 1, 1}, to{1, 1, 1};
 protected:
  void Apply(float t) override;
};

// Sets the alpha of every widget on its object.
class TweenAlpha : public Tweener {
 public:
  float from = 1, to = 1;
 protected:
  void Apply(float t) override;
};

// Easing of a 0..1 factor.
float Ease(Tweener::Method method, float t);

}  // namespace engine
