// UIPopup: the opening and closing animation of a panel shown as a popup.
#pragma once

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

// Sits on the panel's object; the scene sets the animated parts (any of them may be absent).
class UIPopup : public engine::Component {
 public:
  // Seconds from the start of closing to the panel's deactivation.
  static constexpr float kCloseSeconds = 0.5f;
  // Seconds after an opening by the tweens until the position tween is switched off.
  static constexpr float kPositionSeconds = 0.8f;

  engine::Handle<engine::Animator> animator;  // with states "PopupOpen" and "PopupClose"
  engine::Handle<engine::TweenAlpha> fade;
  engine::Handle<engine::TweenScale> scale;
  engine::Handle<engine::TweenPosition> position;

  // Each showing opens: "PopupOpen" after a close by the animator, else the tweens from the start.
  void OnEnable() override;
  // Plays "PopupClose" when the animator is in "PopupOpen" and deactivates the object
  // kCloseSeconds later (also without an animator). A second call while closing changes nothing.
  void Close();
  bool closing() const { return closing_.running(); }

 private:
  void Open();
  static engine::Routine CloseRoutine(engine::Handle<UIPopup> self);
  engine::RoutineHandle closing_;
};
